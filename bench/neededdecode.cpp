#include "neededdecode.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
}

namespace {

// This is the decoder's thread count, applied in decodeShown before the codec is opened.
constexpr int kThreads = 16;
// A stand-in picture carries its picture's number in its pixels, which a rate filter passes on.
constexpr int kStandInWidth = sizeof(uint32_t);

// Owns the demuxer context. `video` stays -1 when opening fails or there is no video stream, and
// stream() then returns null. Copying is deleted because the destructor closes the context.
struct Movie
{
    AVFormatContext *format = nullptr;
    int video = -1;

    explicit Movie(const std::string &path)
    {
        // On a failed open, avformat_open_input frees the context and sets it to null, so closing
        // it in the destructor has nothing left to free.
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0
            || avformat_find_stream_info(format, nullptr) < 0)
            return;
        video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
    ~Movie() { avformat_close_input(&format); }
    Movie(const Movie &) = delete;
    Movie &operator=(const Movie &) = delete;

    AVStream *stream() const { return video >= 0 ? format->streams[video] : nullptr; }
};

// The times of the pictures a player shows, in presentation order and the stream's time
// base: pictures a demuxer marks to discard (before an edit list's start) are decoded for
// others, never shown.
std::vector<int64_t> pictureTimes(Movie &movie)
{
    std::vector<int64_t> times;
    AVPacket *packet = av_packet_alloc();
    while (packet && av_read_frame(movie.format, packet) >= 0) {
        if (packet->stream_index == movie.video && packet->pts != AV_NOPTS_VALUE
            && !(packet->flags & AV_PKT_FLAG_DISCARD))
            times.push_back(packet->pts);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Packets arrive in decode order, which differs from presentation order when pictures are
    // reordered. Sorting the timestamps restores presentation order.
    std::sort(times.begin(), times.end());
    return times;
}

struct RateFilter
{
    // The graph is allocated as the object is built. A null result makes `built` false below.
    AVFilterGraph *graph = avfilter_graph_alloc();
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;

    RateFilter(AVRational timeBase, int rate)
    {
        AVFilterContext *fps = nullptr;
        // The source takes a gray picture 4 pixels wide and 1 high in the stream's own time base,
        // so the stream's timestamps go in unchanged. A 1/90000 base gives
        // "video_size=4x1:pix_fmt=gray:time_base=1/90000:pixel_aspect=1/1".
        const std::string input = "video_size=" + std::to_string(kStandInWidth) + "x1:pix_fmt=gray:time_base=" + std::to_string(timeBase.num)
                                  + "/" + std::to_string(timeBase.den) + ":pixel_aspect=1/1";
        const bool built =
            graph
            && avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", input.c_str(), nullptr, graph)
                   >= 0
            && avfilter_graph_create_filter(&fps, avfilter_get_by_name("fps"), "fps", std::to_string(rate).c_str(),
                                            nullptr, graph)
                   >= 0
            && avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph)
                   >= 0
            && avfilter_link(source, 0, fps, 0) >= 0 && avfilter_link(fps, 0, sink, 0) >= 0
            && avfilter_graph_config(graph, nullptr) >= 0;
        // A null sink is how shownTimes learns that the graph could not be built.
        if (!built)
            sink = nullptr;
    }
    ~RateFilter() { avfilter_graph_free(&graph); }
    RateFilter(const RateFilter &) = delete;
    RateFilter &operator=(const RateFilter &) = delete;
};

// The times, each once, of the pictures a rate filter shows; empty on failure.
std::vector<int64_t> shownTimes(const std::vector<int64_t> &times, AVRational timeBase, int rate)
{
    RateFilter filter(timeBase, rate);
    AVFrame *frame = av_frame_alloc();
    std::vector<int64_t> shown;
    // At least two times are needed, because the end time below is derived from the last two.
    bool ok = filter.sink && frame && times.size() > 1;
    const auto collect = [&] {
        while (ok && av_buffersink_get_frame(filter.sink, frame) >= 0) {
            uint32_t number = 0;
            // The first four bytes hold the index written at push time, which maps the output
            // frame back to its picture's timestamp.
            std::memcpy(&number, frame->data[0], sizeof number);
            av_frame_unref(frame);
            // A picture shown for several output frames counts once.
            if (shown.empty() || shown.back() != times[number])
                shown.push_back(times[number]);
        }
    };
    for (size_t i = 0; ok && i < times.size(); ++i) {
        // These fields are set again on every pass because av_buffersrc_add_frame takes the
        // frame's references and resets it.
        frame->format = AV_PIX_FMT_GRAY8;
        frame->width = kStandInWidth;
        frame->height = 1;
        const uint32_t number = uint32_t(i);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (ok) {
            std::memcpy(frame->data[0], &number, sizeof number);
            frame->pts = times[i];
            ok = av_buffersrc_add_frame(filter.source, frame) >= 0;
        }
        // Draining after each push stops output frames from piling up in the sink.
        collect();
    }
    // The last picture lasts as long as the one before it.
    const int64_t end = times.empty() ? 0 : 2 * times.back() - times[times.size() - 2];
    // The end timestamp lets fps emit frames up to the last picture's end. For times 0, 3000 and
    // 6000, the end is 9000.
    ok = ok && av_buffersrc_close(filter.source, end, 0) >= 0;
    collect();
    av_frame_free(&frame);
    // Any failure discards the partial list, so callers see only a complete list or an empty one.
    return ok ? shown : std::vector<int64_t>();
}

// Decodes the pictures shown and those others refer to; how many came out, -1 on failure.
int decodeShown(Movie &movie, const std::vector<int64_t> &shown)
{
    const AVStream *stream = movie.stream();
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = codec && decoder && packet && frame && avcodec_parameters_to_context(decoder, stream->codecpar) >= 0;
    if (ok) {
        // Must be set before avcodec_open2, which reads it when the decoder opens.
        decoder->thread_count = kThreads;
        ok = avcodec_open2(decoder, codec, nullptr) >= 0;
    }
    int decoded = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            ++decoded;
            av_frame_unref(frame);
        }
    };
    while (ok && av_read_frame(movie.format, packet) >= 0) {
        if (packet->stream_index == movie.video) {
            // binary_search needs `shown` in ascending order. Kept pictures decode normally.
            // Others use AVDISCARD_NONREF, which skips them unless other pictures refer to them.
            decoder->skip_frame = std::binary_search(shown.begin(), shown.end(), packet->pts) ? AVDISCARD_DEFAULT
                                                                                             : AVDISCARD_NONREF;
            const int sent = avcodec_send_packet(decoder, packet);
            // A packet with invalid data is tolerated so that one damaged packet does not abort
            // the count. Any other send error stops the loop.
            ok = sent >= 0 || sent == AVERROR_INVALIDDATA;
            receive();
        }
        av_packet_unref(packet);
    }
    // Sending a null packet flushes the decoder, releasing frames still held back by reordering or
    // by the threads.
    if (ok && avcodec_send_packet(decoder, nullptr) >= 0)
        receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    // The count includes every reference picture decoded, not only kept ones, so it may exceed
    // `shown`.
    return ok ? decoded : -1;
}

} // namespace

NeededDecode decodeNeeded(const std::string &path, int rate)
{
    NeededDecode needed;
    std::vector<int64_t> shown;
    {
        Movie movie(path);
        if (!movie.stream())
            return needed;
        const std::vector<int64_t> times = pictureTimes(movie);
        shown = shownTimes(times, movie.stream()->time_base, rate);
        needed.frames = int(times.size());
        needed.shown = int(shown.size());
    }
    // Empty means the filter failed or there were fewer than two pictures; `decoded` stays 0 and
    // `ok` stays false.
    if (shown.empty())
        return needed;
    std::sort(shown.begin(), shown.end());
    // Read again from the start, as a job does once it knows what it keeps.
    Movie movie(path);
    needed.decoded = movie.stream() ? decodeShown(movie, shown) : -1;
    // For example, a 300-picture 30 fps movie at rate 10 keeps about 100 pictures, and the decode
    // must yield at least that many.
    needed.ok = needed.decoded >= needed.shown;
    return needed;
}
