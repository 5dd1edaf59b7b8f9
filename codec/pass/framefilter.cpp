/*
 * Runs libavfilter graphs with one video input "in" and one output "out", and splits a chain at a
 * tone step. build either makes one graph, or makes this graph end in linear float RGB, runs
 * ToneMapper::apply on its frames and feeds them to a nested FrameFilter for the steps after. push
 * and close feed this graph's source, and pull reads the last graph in line. So build must come
 * before push and pull, and close after the last push so that the rest of the frames flush out.
 */
#include "pass/framefilter.h"

#include <algorithm>
#include <cstring>

#include "pass/tonemapper.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace {

AVFilterContext *createSource(AVFilterGraph *graph, const char *name, const VideoParams &params)
{
    // The filter belongs to the graph and is freed with it even on failure; the parameters struct
    // is freed on every path.
    AVFilterContext *source = avfilter_graph_alloc_filter(graph, avfilter_get_by_name("buffer"), name);
    AVBufferSrcParameters *parameters = av_buffersrc_parameters_alloc();
    if (!source || !parameters) {
        av_free(parameters);
        return nullptr;
    }
    parameters->format = params.format;
    parameters->width = params.width;
    parameters->height = params.height;
    parameters->time_base = params.timeBase;
    parameters->sample_aspect_ratio = params.sampleAspect;
    parameters->frame_rate = params.frameRate;
    const bool ok = av_buffersrc_parameters_set(source, parameters) >= 0
                    && avfilter_init_str(source, nullptr) >= 0;
    av_free(parameters);
    return ok ? source : nullptr;
}

AVFilterInOut *pad(const char *name, AVFilterContext *filter, AVFilterInOut *next)
{
    AVFilterInOut *inout = avfilter_inout_alloc();
    if (!inout)
        return nullptr;
    // The name is matched against the "[in]" and "[out]" labels that buildGraph puts around the
    // description.
    inout->name = av_strdup(name);
    inout->filter_ctx = filter;
    inout->pad_idx = 0;
    inout->next = next;
    return inout;
}

// Where the chain has this whole step, not one with more options; npos where it has none.
size_t stepAt(const std::string &chain, const std::string &step)
{
    // A match counts only between commas or at the chain's ends. Example: for step "x" in
    // "y,x=1,x", the match at 2 is followed by '=', so it is skipped and 6 is returned.
    for (size_t at = chain.find(step); at != std::string::npos; at = chain.find(step, at + 1)) {
        const size_t end = at + step.size();
        if ((at == 0 || chain[at - 1] == ',') && (end == chain.size() || chain[end] == ','))
            return at;
    }
    return std::string::npos;
}

} // namespace

FrameFilter::~FrameFilter()
{
    // This frees every filter in the graph, source and sink included; a nested m_afterTone goes
    // with its own destructor.
    avfilter_graph_free(&m_graph);
}

std::string FrameFilter::rotationChain(int rotation)
{
    switch (rotation) {
    case 90:
        return "transpose=clock";
    case 180:
        return "hflip,vflip";
    case 270:
        return "transpose=cclock";
    // 0, negative or other angles give no step.
    default:
        return "";
    }
}

std::string FrameFilter::convertingAfter(const std::string &chain)
{
    // A bare "scale" only converts to the sink's format. An empty chain stays empty, so nothing is
    // pinned.
    return chain.empty() ? chain : chain + ",scale";
}

VideoParams FrameFilter::paramsOf(const AVFrame *frame, AVRational timeBase)
{
    VideoParams params;
    params.width = frame->width;
    params.height = frame->height;
    params.format = AVPixelFormat(frame->format);
    params.timeBase = timeBase;
    // A zero or negative aspect leaves VideoParams' default in place.
    if (frame->sample_aspect_ratio.num > 0)
        params.sampleAspect = frame->sample_aspect_ratio;
    return params;
}

bool FrameFilter::build(const VideoParams &input, const std::string &description, AVPixelFormat output)
{
    // Reset so that a rebuild without a tone step keeps no stale nested filter or end state.
    m_afterTone.reset();
    m_toneEnded = false;
    const size_t tone = stepAt(description, ToneMapper::kStep);
    if (tone == std::string::npos)
        return buildGraph(input, description, output);
    // The steps around it run as chains of their own; the first ends in linear float RGB.
    const size_t after = tone + std::strlen(ToneMapper::kStep);
    // Example: "a,T,b" with T at 2 gives before "a" and after 3, so the rest is "b". With T last,
    // the rest is "", which buildGraph runs as "null".
    const std::string before = description.substr(0, tone > 0 ? tone - 1 : 0);
    if (!buildGraph(input, before, AV_PIX_FMT_GBRPF32LE))
        return false;
    VideoParams linear;
    // The nested input is read from this graph's configured sink, so a size change before the tone
    // step carries through.
    linear.width = av_buffersink_get_w(m_sink);
    linear.height = av_buffersink_get_h(m_sink);
    linear.format = AV_PIX_FMT_GBRPF32LE;
    linear.timeBase = sinkTimeBase(m_sink);
    linear.sampleAspect = av_buffersink_get_sample_aspect_ratio(m_sink);
    linear.frameRate = av_buffersink_get_frame_rate(m_sink);
    m_afterTone = std::make_unique<FrameFilter>(m_threads);
    // The rest may hold another tone step, which recurses.
    return m_afterTone->build(linear, description.substr(std::min(description.size(), after + 1)), output);
}

bool FrameFilter::buildGraph(const VideoParams &input, const std::string &description, AVPixelFormat output)
{
    // The old graph is freed so that build can run again.
    avfilter_graph_free(&m_graph);
    m_graph = avfilter_graph_alloc();
    if (!m_graph)
        return false;
    m_graph->nb_threads = m_threads;
    m_source = createSource(m_graph, "in", input);
    m_sink = avfilter_graph_alloc_filter(m_graph, avfilter_get_by_name("buffersink"), "out");
    if (!m_source || !m_sink)
        return false;
    const enum AVPixelFormat formats[] = {output, AV_PIX_FMT_NONE};
    // With the sink held to the one output format, negotiation adds the conversion to it.
    if (av_opt_set_int_list(m_sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0
        || avfilter_init_str(m_sink, nullptr) < 0)
        return false;

    AVFilterInOut *outputs = pad("in", m_source, nullptr);
    AVFilterInOut *inputs = pad("out", m_sink, nullptr);
    // An empty description becomes "null", since a filter has to stand between the two labels.
    const std::string graph = "[in]" + (description.empty() ? std::string("null") : description) + "[out]";
    const bool ok = outputs && inputs
                    && avfilter_graph_parse_ptr(m_graph, graph.c_str(), &inputs, &outputs, nullptr) >= 0
                    && avfilter_graph_config(m_graph, nullptr) >= 0;
    // Freed whether or not parsing succeeded, since parsing may leave unmatched entries.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return ok;
}

bool pushToSource(AVFilterContext *source, AVFrame *frame)
{
    // KEEP_REF makes the source take its own reference, so the caller still owns the frame and
    // must unref it.
    return source && av_buffersrc_add_frame_flags(source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

int pullFromSink(AVFilterContext *sink, AVFrame *frame)
{
    if (!sink)
        return -1;
    const int result = av_buffersink_get_frame(sink, frame);
    if (result >= 0)
        return 1;
    // EAGAIN maps to 0; AVERROR_EOF and every other error map to -1.
    return result == AVERROR(EAGAIN) ? 0 : -1;
}

AVRational sinkTimeBase(AVFilterContext *sink)
{
    return sink ? av_buffersink_get_time_base(sink) : AVRational{1, 1};
}

bool FrameFilter::push(AVFrame *frame)
{
    return pushToSource(m_source, frame);
}

bool FrameFilter::close(int64_t pts)
{
    // PUSH makes the close flush buffered frames through the graph at once.
    return m_source && av_buffersrc_close(m_source, pts, AV_BUFFERSRC_FLAG_PUSH) >= 0;
}

int FrameFilter::pull(AVFrame *frame)
{
    return m_afterTone ? pullThroughTone(frame) : pullFromSink(m_sink, frame);
}

int FrameFilter::pullThroughTone(AVFrame *frame)
{
    for (;;) {
        // The nested graph is drained first. Only when it has nothing does this graph give up one
        // more linear frame.
        const int pulled = m_afterTone->pull(frame);
        if (pulled != 0 || m_toneEnded)
            return pulled;
        const int linear = av_buffersink_get_frame(m_sink, frame);
        if (linear == AVERROR(EAGAIN))
            return 0;
        if (linear == AVERROR_EOF) {
            // On EOF the nested graph is closed at the last linear pts, and the loop runs again to
            // pull what the close flushed.
            m_toneEnded = true;
            if (!m_afterTone->close(m_lastTonePts))
                return -1;
            continue;
        }
        m_lastTonePts = frame->pts;
        const bool handed = linear >= 0 && ToneMapper::apply(frame) && m_afterTone->push(frame);
        // The frame is only scratch here: the nested source kept its own reference.
        av_frame_unref(frame);
        if (!handed)
            return -1;
    }
}

AVRational FrameFilter::outputTimeBase() const
{
    // This is the time base of the last graph in line, which is what pull's frames carry.
    return m_afterTone ? m_afterTone->outputTimeBase() : sinkTimeBase(m_sink);
}

bool FrameFilter::transform(AVFrame *frame)
{
    if (!push(frame))
        return false;
    // The frame is emptied so the result can replace it. A graph that holds the result back (pull
    // 0) fails just as an error does.
    av_frame_unref(frame);
    return pull(frame) > 0;
}
