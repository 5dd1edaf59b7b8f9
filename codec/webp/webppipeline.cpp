#include "webp/webppipeline.h"

#include <deque>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "pass/framefilter.h"
#include "pass/framepass.h"
#include "webp/webpanimationwriter.h"
#include "webp/webpcanvastracker.h"
#include "webp/webpframeencoder.h"

namespace {

// libwebp's own.
constexpr int kDefaultWebpQuality = 75;
// WebP's lossy pictures are YUV 4:2:0 with BT.601 colours in the video range, coded as
// given. They pass through RGB first, as on libwebp's own route from RGB: colours outside
// what RGB can show, and chroma finer than its conversion keeps, never show once decoded,
// yet a noisy source's took twice the bytes at the same quality. The source's matrix is
// read on the way in. Chroma interpolated linearly and averaged back over its area gave
// the most quality per byte of the scaler's choices; accurate rounding, as the fast one
// is two levels off on saturated colours.
constexpr char kWebpColours[] = "scale=flags=bilinear+full_chroma_int+accurate_rnd,format=gbrp|gbrap,"
                                "scale=out_color_matrix=bt601:out_range=tv:flags=area+accurate_rnd";

bool mayBeTranslucent(AVPixelFormat format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    return !descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
}

} // namespace

WebpPipeline::WebpPipeline(FramePass &pass, uint32_t quality) : m_pass(pass), m_quality(quality) {}

bool WebpPipeline::run(WebpAnimationWriter &animation)
{
    const int quality = m_quality ? static_cast<int>(m_quality) : kDefaultWebpQuality;
    // What each frame repaints is decided in order, against what the frames before it
    // left on the canvas; then the repainted areas encode side by side and go to the file
    // in order. The decoding thread's graph turns and converts on slice threads: workers
    // of its own would hold more full-size pictures.
    std::unique_ptr<WebpCanvasTracker> canvas;
    std::deque<WebpAnimationWriter::Placement> placements; // decided, waiting for their stills
    OrderedWorkers encoding(
        OrderedWorkers::defaultThreads(4),
        [quality](int, OrderedWorkers::Item &item) {
            const int64_t pts = item.frame->pts;
            const bool encoded = WebpFrameEncoder::encode(item.frame, quality, item.bytes);
            // Only the time is kept; an encoded still may wait a while for its turn.
            av_frame_unref(item.frame);
            item.frame->pts = pts;
            return encoded;
        },
        [&](OrderedWorkers::Item &item) {
            const WebpAnimationWriter::Placement placement = placements.front();
            placements.pop_front();
            return animation.add(std::move(item.bytes), av_rescale_q(item.frame->pts, item.timeBase, {1, 1000}),
                                 placement);
        });
    const std::string chain = FrameChains::chained(m_pass.chains().videoChain(), kWebpColours);
    const bool passed = m_pass.run(
        0,
        [&](FrameFilter &filter, const VideoParams &params) {
            const bool translucent = mayBeTranslucent(params.format);
            canvas = std::make_unique<WebpCanvasTracker>(quality, translucent);
            return filter.build(params, chain, translucent ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P);
        },
        [&](AVFrame *frame, AVRational timeBase) {
            placements.emplace_back();
            return canvas->place(frame, placements.back()) && encoding.submit(frame, timeBase);
        });
    return passed && encoding.finish();
}
