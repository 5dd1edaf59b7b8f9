/*
 * Decodes a track's packets into frames with libavcodec. open() must run first, since it builds
 * the decoder from the track's description and nextFrame() fails without one. nextFrame() drains
 * the decoder; when it asks for input, feedDecoder() sends the next packet, taken from the track
 * or replayed from the kept copies after rewind(). When no packet comes, the decoder is flushed.
 * Times stay in microseconds from packet to frame.
 */
#include "source/trackframesource.h"

#include <cstring>

#include "codecids.h"

namespace {
// The decoder's packet time base, so frame pts are microseconds already and frameTimeUs returns
// them unchanged.
constexpr AVRational kMicroseconds{1, 1000000};
// Packet sizes come from callers; anything beyond this is no picture of ours.
constexpr size_t kMaxPacketBytes = 256u * 1024 * 1024;
} // namespace

TrackFrameSource::TrackFrameSource(std::shared_ptr<Track> track, const std::atomic<bool> &cancel)
    : m_track(std::move(track)), m_cancel(cancel)
{
}

TrackFrameSource::~TrackFrameSource()
{
    av_packet_free(&m_packet);
    avcodec_free_context(&m_decoder);
}

bool TrackFrameSource::open()
{
    m_description = m_track->description();
    const AVCodec *codec = avcodec_find_decoder(CodecIds::toAv(m_description.codec));
    m_decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    m_packet = av_packet_alloc();
    if (!m_decoder || !m_packet)
        return false;
    m_decoder->width = static_cast<int>(m_description.width);
    m_decoder->height = static_cast<int>(m_description.height);
    m_decoder->pkt_timebase = kMicroseconds;
    if (!m_description.extraData.empty()) {
        const size_t size = m_description.extraData.size();
        // Zero-padded past the end, as libavcodec requires of extradata; the context frees it
        // along with itself.
        m_decoder->extradata = static_cast<uint8_t *>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_decoder->extradata)
            return false;
        std::memcpy(m_decoder->extradata, m_description.extraData.data(), size);
        m_decoder->extradata_size = static_cast<int>(size);
    }
    return avcodec_open2(m_decoder, codec, nullptr) >= 0;
}

VideoParams TrackFrameSource::videoParams() const
{
    VideoParams params;
    params.width = m_decoder ? m_decoder->width : 0;
    params.height = m_decoder ? m_decoder->height : 0;
    params.format = m_decoder ? m_decoder->pix_fmt : AV_PIX_FMT_NONE;
    params.timeBase = kMicroseconds;
    if (m_description.rateNum > 0 && m_description.rateDen > 0)
        params.frameRate = {static_cast<int>(m_description.rateNum), static_cast<int>(m_description.rateDen)};
    return params;
}

bool TrackFrameSource::feedDecoder()
{
    // A new packet is taken only once every kept one has been sent, so after rewind() the same
    // packets go again in order before the track is read further.
    if (m_replay == m_taken.size()) {
        PacketData packet;
        // An oversized packet is neither kept nor sent, and it ends input as an empty track does;
        // the bound also keeps the size within the int that av_new_packet takes.
        if (!m_track->take(packet, m_cancel) || packet.bytes.size() > kMaxPacketBytes)
            return false;
        m_taken.push_back(std::move(packet));
    }
    const PacketData &data = m_taken[m_replay++];
    if (av_new_packet(m_packet, static_cast<int>(data.bytes.size())) < 0)
        return false;
    std::memcpy(m_packet->data, data.bytes.data(), data.bytes.size());
    m_packet->pts = static_cast<int64_t>(data.pts);
    // A dts of 0 counts as none and falls back to pts.
    m_packet->dts = data.dts ? static_cast<int64_t>(data.dts) : m_packet->pts;
    m_packet->duration = data.duration;
    m_packet->flags = static_cast<int>(data.flags & AV_PKT_FLAG_KEY);
    const int sent = avcodec_send_packet(m_decoder, m_packet);
    av_packet_unref(m_packet);
    // A packet rejected as invalid data is dropped without ending the stream; any other error ends
    // it.
    return sent >= 0 || sent == AVERROR_INVALIDDATA;
}

int TrackFrameSource::nextFrame(AVFrame *frame)
{
    if (!m_decoder)
        return AVERROR_UNKNOWN;
    for (;;) {
        int error = AVERROR_UNKNOWN;
        const Decoded decoded = receive(m_decoder, frame, &error);
        if (decoded != Decoded::NeedsInput)
            return decoded == Decoded::Frame ? 1 : decoded == Decoded::End ? 0 : error;
        if (m_cancel.load())
            return AVERROR_EXIT;
        // Once flushed, a decoder still asking for input has no frames left.
        if (m_flushed)
            return 0;
        if (!feedDecoder()) {
            // A take stopped by cancelling reports the cancel rather than an end.
            if (m_cancel.load())
                return AVERROR_EXIT;
            m_flushed = true;
            // The null packet makes the decoder give out the frames it holds, then report the end.
            avcodec_send_packet(m_decoder, nullptr);
        }
    }
}

int64_t TrackFrameSource::frameTimeUs(const AVFrame *frame) const
{
    return frame->pts == AV_NOPTS_VALUE ? 0 : frame->pts;
}

int64_t TrackFrameSource::frameEndUs(const AVFrame *frame) const
{
    // -1 where the end cannot be known: no time, or no positive duration.
    return frame->pts == AV_NOPTS_VALUE || frame->pkt_duration <= 0 ? -1 : frame->pts + frame->pkt_duration;
}

bool TrackFrameSource::rewind()
{
    if (!m_decoder)
        return false;
    // Drops the frames held from the last pass; m_taken stays, so packets replay from the first.
    avcodec_flush_buffers(m_decoder);
    m_replay = 0;
    m_flushed = false;
    return true;
}
