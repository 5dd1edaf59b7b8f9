/*
 * Builds and runs the filter graph that turns decoded pictures into what the views draw: BGRA,
 * limited-range BT.601 4:2:0, or the picture as it is when a colour lookup goes with it. build()
 * picks one of three paths: a CPU colour pass to sRGB that feeds a BGRA graph, a lookup that
 * leaves the picture unconverted, or a graph that rotates and converts with scale. Subtitles are
 * drawn in after rotation and conversion. push() feeds frames in, through the colour pass when one
 * was built, and pull() takes them out and attaches the lookup to each. Each build discards the
 * previous graph, colour pass and lookup.
 */
#include "playback/playervideograph.h"

#include "pass/colourchain.h"
#include "pass/framechains.h"
#include "pass/framefilter.h"
#include "playback/colourlookup.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Views draw limited-range BT.601 4:2:0 or BGRA; anything else is converted on the way.
bool needsConversion(const VideoParams &input, AVColorSpace matrix, AVColorRange range)
{
    if (input.format == AV_PIX_FMT_BGRA)
        return false;
    // Unspecified matrices count as BT.601, so they pass unconverted when they are 4:2:0 and
    // limited range.
    const bool bt601 = matrix == AVCOL_SPC_UNSPECIFIED || matrix == AVCOL_SPC_BT470BG || matrix == AVCOL_SPC_SMPTE170M;
    return input.format != AV_PIX_FMT_YUV420P || range == AVCOL_RANGE_JPEG || !bt601;
}

// The pictures the colour steps hand on, once packed: upright, in BGRA.
VideoParams convertedParams(const VideoParams &input, int rotation)
{
    VideoParams converted = input;
    // Quarter turns swap the sides, e.g. 1920x1080 turned 90 becomes 1080x1920.
    if (rotation == 90 || rotation == 270)
        std::swap(converted.width, converted.height);
    converted.format = AV_PIX_FMT_BGRA;
    return converted;
}

} // namespace

PlayerVideoGraph::PlayerVideoGraph() = default;

PlayerVideoGraph::~PlayerVideoGraph()
{
    avfilter_graph_free(&m_graph);
    av_buffer_unref(&m_lookup);
}

AVFilterContext *PlayerVideoGraph::add(const char *filter, const char *options)
{
    AVFilterContext *context = avfilter_graph_alloc_filter(m_graph, avfilter_get_by_name(filter), nullptr);
    // Any failure returns null, and chain() treats a null next as failure, so add() can be nested
    // inside chain().
    if (!context || avfilter_init_str(context, options) < 0)
        return nullptr;
    return context;
}

bool PlayerVideoGraph::chain(AVFilterContext *&last, AVFilterContext *next)
{
    if (!next || avfilter_link(last, 0, next, 0) < 0)
        return false;
    last = next;
    return true;
}

bool PlayerVideoGraph::addSubtitles(AVFilterContext *&last, const std::string &mediaPath,
                                    const SubtitleChoice &subtitles)
{
    if (subtitles.none())
        return true;
    AVFilterContext *context = avfilter_graph_alloc_filter(m_graph, avfilter_get_by_name("subtitles"), nullptr);
    if (!context)
        return false;
    // An external file is read at stream 0; otherwise the chosen track of the media file itself.
    const std::string &file = subtitles.file.empty() ? mediaPath : subtitles.file;
    const int track = subtitles.file.empty() ? subtitles.track : 0;
    if (av_opt_set(context, "filename", file.c_str(), AV_OPT_SEARCH_CHILDREN) < 0
        || av_opt_set_int(context, "stream_index", track, AV_OPT_SEARCH_CHILDREN) < 0
        || avfilter_init_str(context, nullptr) < 0)
        return false;
    return chain(last, context);
}

bool PlayerVideoGraph::build(const VideoParams &input, int rotation, const std::string &mediaPath,
                             const SubtitleChoice &subtitles, AVColorSpace matrix, AVColorRange range,
                             bool lookups)
{
    // The lookup and colour pass of the previous build are dropped before choosing anew.
    m_colours.reset();
    av_buffer_unref(&m_lookup);
    // An empty chain means ColourChain has no sRGB conversion for this input.
    const std::string colours = ColourChain::toSrgb(input);
    if (colours.empty()) {
        // 8-bit pictures in another matrix or range go to the view as they are: its lookup
        // spares converting every picture on the CPU.
        const bool convert = needsConversion(input, matrix, range);
        // This lookup path takes 8-bit 4:2:0 only; when ColourLookup::make fails, scale converts
        // instead.
        if (convert && lookups && input.format == AV_PIX_FMT_YUV420P && (m_lookup = ColourLookup::make(input)))
            return buildGraph(input, rotation, mediaPath, subtitles, false);
        return buildGraph(input, rotation, mediaPath, subtitles, convert);
    }
    // Pictures with a lookup pass as they are, in their own matrix, range and depth: near
    // black, a channel of a saturated colour magnifies the error of 10-bit samples rounded
    // to 8 some twentyfold (3.4 levels mean on a BT.2020 test picture).
    if (lookups && (input.format == AV_PIX_FMT_YUV420P || input.format == AV_PIX_FMT_YUV420P10LE)
        && (m_lookup = ColourLookup::make(input)))
        return buildGraph(input, rotation, mediaPath, subtitles, false);
    // One thread, as the pass's workers run the steps: the decoder already takes the others.
    m_colours = std::make_unique<FrameFilter>(1);
    // The colour pass already rotates, so the graph gets rotation 0 and the upright BGRA size.
    return m_colours->build(input, FrameChains::upright(colours, rotation), AV_PIX_FMT_GBRP)
           && buildGraph(convertedParams(input, rotation), 0, mediaPath, subtitles, false);
}

bool PlayerVideoGraph::buildGraph(const VideoParams &input, int rotation, const std::string &mediaPath,
                                  const SubtitleChoice &subtitles, bool toBt601)
{
    avfilter_graph_free(&m_graph);
    m_source = m_sink = nullptr;
    m_graph = avfilter_graph_alloc();
    if (!m_graph)
        return false;
    // 0 lets libavfilter choose the thread count.
    m_graph->nb_threads = 0;
    // The pixel format is passed as its enum number.
    const std::string source = "video_size=" + std::to_string(input.width) + "x" + std::to_string(input.height)
                               + ":pix_fmt=" + std::to_string(input.format) + ":time_base="
                               + std::to_string(input.timeBase.num) + "/" + std::to_string(input.timeBase.den)
                               + ":pixel_aspect=" + std::to_string(input.sampleAspect.num) + "/"
                               + std::to_string(input.sampleAspect.den);
    m_source = add("buffer", source.c_str());
    if (!m_source)
        return false;
    AVFilterContext *last = m_source;
    bool ok = true;
    if (rotation == 90 || rotation == 270)
        ok = chain(last, add("transpose", rotation == 90 ? "dir=clock" : "dir=cclock"));
    else if (rotation == 180)
        ok = chain(last, add("hflip", nullptr)) && chain(last, add("vflip", nullptr));
    if (ok && toBt601)
        ok = chain(last, add("scale", "in_color_matrix=auto:out_color_matrix=bt601:in_range=auto:out_range=tv"))
             && chain(last, add("format", "pix_fmts=yuv420p"));
    ok = ok && addSubtitles(last, mediaPath, subtitles);
    m_sink = ok ? avfilter_graph_alloc_filter(m_graph, avfilter_get_by_name("buffersink"), "out") : nullptr;
    // The sink keeps BGRA, and keeps 10-bit 4:2:0 when a lookup goes with it; everything else must
    // come out as 8-bit 4:2:0.
    const bool kept = input.format == AV_PIX_FMT_BGRA || (m_lookup && input.format == AV_PIX_FMT_YUV420P10LE);
    const enum AVPixelFormat formats[] = {kept ? input.format : AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    return m_sink
           && av_opt_set_int_list(m_sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) >= 0
           && avfilter_init_str(m_sink, nullptr) >= 0 && chain(last, m_sink)
           && avfilter_graph_config(m_graph, nullptr) >= 0;
}

bool PlayerVideoGraph::push(AVFrame *frame)
{
    if (!m_colours)
        return pushToSource(m_source, frame);
    // With a colour pass, each frame is cloned, transformed and packed into a pooled BGRA picture
    // before the graph sees it.
    const FramePtr converted = inSrgb(frame);
    return converted && pushToSource(m_source, converted.get());
}

FramePtr PlayerVideoGraph::inSrgb(const AVFrame *frame)
{
    FramePtr rgb(av_frame_clone(frame));
    FramePtr bgra(av_frame_alloc());
    // Any failing step returns null, and push() then reports false.
    if (!rgb || !bgra || !m_colours->transform(rgb.get()) || av_frame_copy_props(bgra.get(), rgb.get()) < 0
        || !m_pool.takePicture(bgra.get(), AV_PIX_FMT_BGRA, rgb->width, rgb->height)
        || !m_bgra.write(rgb.get(), 0, bgra.get()))
        return nullptr;
    return bgra;
}

bool PlayerVideoGraph::lookupFits(const AVFrame *frame) const
{
    // The data of m_lookup's buffer is the ColourLookup itself.
    const ColourLookup *lookup = m_lookup ? reinterpret_cast<const ColourLookup *>(m_lookup->data) : nullptr;
    // With no lookup every frame fits.
    return !lookup || lookup->fits(frame);
}

int PlayerVideoGraph::pull(AVFrame *frame)
{
    const int pulled = pullFromSink(m_sink, frame);
    if (pulled <= 0 || !m_lookup)
        return pulled;
    // Each pulled frame gets its own reference to the lookup in opaque_ref, replacing any earlier
    // one; a failed reference reports -1.
    av_buffer_unref(&frame->opaque_ref);
    frame->opaque_ref = av_buffer_ref(m_lookup);
    return frame->opaque_ref ? 1 : -1;
}

AVRational PlayerVideoGraph::outputTimeBase() const
{
    return sinkTimeBase(m_sink);
}
