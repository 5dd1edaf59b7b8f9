/*
 * Picks a pixel format an encoder can take and turns single frames into complete image bytes by
 * one of three routes chosen at open. The routes are the PNG writer for formats it handles, the
 * full-range converter feeding the MJPEG encoder, or the FFmpeg encoder alone. open must come
 * before encode, which sends one frame and takes one packet back. The context and packet are freed
 * together in the destructor.
 */
#include "still/stillencoder.h"

#include <cmath>

#include "still/fullrangepicture.h"
#include "still/pngwriter.h"

namespace {

// Walks the encoder's list, which ends at AV_PIX_FMT_NONE; an encoder with no list accepts
// nothing.
bool accepts(const AVCodec *codec, AVPixelFormat format)
{
    for (const AVPixelFormat *f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

// 100 is the best JPEG quantiser scale (1), 1 the coarsest (31).
int jpegQScale(int quality)
{
    // Maps quality 100..1 linearly onto scale 1..31 and rounds: 100 gives 1, 50 gives 1 +
    // lround(50 * 30 / 99.0) = 1 + 15 = 16, and 1 gives 31.
    return 1 + static_cast<int>(std::lround((100 - quality) * 30 / 99.0));
}

} // namespace

StillEncoder::StillEncoder() = default;

StillEncoder::~StillEncoder()
{
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

AVPixelFormat StillEncoder::inputFormat(AVCodecID codec, AVPixelFormat requested, AVPixelFormat source)
{
    const AVCodec *encoder = avcodec_find_encoder(codec);
    if (!encoder)
        return AV_PIX_FMT_NONE;
    if (requested != AV_PIX_FMT_NONE && accepts(encoder, requested))
        return requested;
    // Checked after the request, so an accepted request is used even when the source could pass as
    // it is.
    if (codec == AV_CODEC_ID_MJPEG && FullRangePicture::takes(source))
        return source;
    switch (codec) {
    case AV_CODEC_ID_MJPEG:
        return AV_PIX_FMT_YUVJ420P;
    case AV_CODEC_ID_PNG:
    case AV_CODEC_ID_TIFF:
        return AV_PIX_FMT_RGB24;
    case AV_CODEC_ID_BMP:
        return AV_PIX_FMT_BGR24;
    default:
        // Any other codec gets the first format its encoder lists.
        return encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_NONE;
    }
}

bool StillEncoder::open(AVCodecID codec, int width, int height, AVPixelFormat format, int quality)
{
    if (codec == AV_CODEC_ID_PNG && PngWriter::handles(format)) {
        m_png = std::make_unique<PngWriter>();
        return m_png->open(width, height, format);
    }
    return openFfmpeg(codec, width, height, format, quality);
}

bool StillEncoder::openFfmpeg(AVCodecID codec, int width, int height, AVPixelFormat format, int quality)
{
    const AVCodec *encoder = avcodec_find_encoder(codec);
    m_context = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    m_packet = av_packet_alloc();
    if (!m_context || !m_packet)
        return false;
    // YUVJ420P goes to the encoder directly; other formats the full-range picture takes are
    // converted to it in encode, so the context is opened for YUVJ420P.
    if (codec == AV_CODEC_ID_MJPEG && format != AV_PIX_FMT_YUVJ420P && FullRangePicture::takes(format)) {
        m_fullRange = std::make_unique<FullRangePicture>();
        format = AV_PIX_FMT_YUVJ420P;
    }
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = format;
    m_context->time_base = {1, 25};
    if (codec == AV_CODEC_ID_MJPEG) {
        m_context->color_range = AVCOL_RANGE_JPEG;
        if (quality > 0) {
            m_context->flags |= AV_CODEC_FLAG_QSCALE;
            // global_quality is in lambda units, so the 1..31 scale is multiplied by FF_QP2LAMBDA;
            // qmin 1 lets the finest scale through.
            m_context->global_quality = jpegQScale(quality) * FF_QP2LAMBDA;
            m_context->qmin = 1;
        }
    } else if (codec == AV_CODEC_ID_PNG) {
        // zlib's level 4 deflates photographs about four times faster than its default
        // for files a few percent larger; PNG offers no quality choice to trade this.
        m_context->compression_level = 4;
    }
    return avcodec_open2(m_context, encoder, nullptr) >= 0;
}

bool StillEncoder::encode(AVFrame *frame, std::vector<uint8_t> &image)
{
    if (m_png)
        return m_png->encode(frame, image);
    if (m_fullRange)
        frame = m_fullRange->of(frame);
    if (!m_context || !frame)
        return false;
    // With a fixed quantiser the encoder reads the scale from each frame, not from the
    // context; a frame without one would be coded at the finest scale.
    if (m_context->flags & AV_CODEC_FLAG_QSCALE)
        frame->quality = m_context->global_quality;
    if (avcodec_send_frame(m_context, frame) < 0)
        return false;
    // Only a packet returned straight after the frame counts; a negative result, including a
    // request for more input, fails the still.
    const int received = avcodec_receive_packet(m_context, m_packet);
    if (received < 0)
        return false;
    image.assign(m_packet->data, m_packet->data + m_packet->size);
    // Unreferencing leaves the packet empty for the next frame.
    av_packet_unref(m_packet);
    return true;
}
