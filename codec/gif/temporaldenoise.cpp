#include "gif/temporaldenoise.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Below this the noise barely changes (clean, synthetic or encoded smooth); above the
// other, settling's own rule sends it again, which scores better than holding it averaged.
constexpr double kLeastChange = 1.0;
constexpr double kMostChange = 5.0;
// A pixel joins the average of a frame within this many times the change of its own, and
// stops once the frames it has joined stray three times that in all.
constexpr double kStepPerChange = 6.0;
constexpr double kWalkPerStep = 3.0;
// Shrinking a picture averages its noise over the pixels that make one shown pixel, so noise
// above the upper bound, shrunk back into the range, is held averaged too. Its colour is
// averaged less: averaged alike, a dark noisy movie at 480 px lost more likeness for the
// bytes it saved.
constexpr double kShrunkLumaStepPerChange = 3.8;
constexpr double kShrunkColourStepPerChange = 1.35;
// Curvatures beyond this are edges that moved, not noise.
constexpr int kEdge = 100;
constexpr int kRowStep = 16;
constexpr int kColumnStep = 4;

int sampleAt(const uint8_t *row, int x, bool wide, int shift)
{
    if (!wide)
        return row[x];
    uint16_t value = 0;
    std::memcpy(&value, row + 2 * x, sizeof(value));
    return value >> shift;
}

} // namespace

double TemporalDenoise::noiseChange(const AVFrame *before, const AVFrame *after)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(after->format));
    if (!desc || before->format != after->format || before->width != after->width || before->height != after->height
        || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL))
        || desc->comp[0].plane != 0 || desc->comp[0].step > 2 || desc->comp[0].depth < 8 || after->width < 3
        || after->height < 3)
        return -1;
    const bool wide = desc->comp[0].depth > 8;
    const int shift = desc->comp[0].shift;
    const int toLevels = desc->comp[0].depth - 8;
    const auto change = [&](int x, int y) {
        const uint8_t *was = before->data[0] + ptrdiff_t(y) * before->linesize[0];
        const uint8_t *is = after->data[0] + ptrdiff_t(y) * after->linesize[0];
        return sampleAt(is, x, wide, shift) - sampleAt(was, x, wide, shift);
    };
    int64_t sum = 0;
    int64_t count = 0;
    for (int y = 1; y + 1 < after->height; y += kRowStep)
        for (int x = 1; x + 1 < after->width; x += kColumnStep) {
            const int curvature = std::abs(4 * change(x, y) - change(x - 1, y) - change(x + 1, y) - change(x, y - 1)
                                           - change(x, y + 1))
                                  >> toLevels;
            if (curvature < kEdge) {
                sum += curvature;
                ++count;
            }
        }
    // The five weights square to 20: scaled back to the change of one pixel.
    return count ? double(sum) / double(count) / std::sqrt(20.0) : 0;
}

std::string TemporalDenoise::chainFor(double change, double shrink)
{
    if (change >= kLeastChange && change <= kMostChange)
        return averaging(kStepPerChange * change, kStepPerChange * change);
    if (change > kMostChange && change <= kMostChange * shrink)
        return averaging(kShrunkLumaStepPerChange * change, kShrunkColourStepPerChange * change);
    return "";
}

std::string TemporalDenoise::averaging(double lumaStep, double colourStep)
{
    std::array<char, 160> chain{};
    const double luma = lumaStep / 255;
    const double colour = colourStep / 255;
    std::snprintf(chain.data(), chain.size(), "atadenoise=s=5:0a=%.4f:0b=%.4f:1a=%.4f:1b=%.4f:2a=%.4f:2b=%.4f", luma,
                  kWalkPerStep * luma, colour, kWalkPerStep * colour, colour, kWalkPerStep * colour);
    return chain.data();
}

bool TemporalDenoise::push(AVFrame *frame, AVRational timeBase)
{
    m_lastPts = frame->pts;
    if (m_decided)
        return hand(frame, timeBase);
    if (!m_first) {
        m_first.reset(av_frame_clone(frame));
        m_firstTimeBase = timeBase;
        return m_first != nullptr;
    }
    return decide(frame, timeBase);
}

bool TemporalDenoise::decide(AVFrame *second, AVRational timeBase)
{
    m_decided = true;
    const std::string chain = chainFor(noiseChange(m_first.get(), second), shrinkOf(*second));
    m_averages = !chain.empty();
    if (m_averages
        && !m_filter.build(FrameFilter::paramsOf(m_first.get(), m_firstTimeBase), chain, AVPixelFormat(second->format)))
        return false;
    const bool first = hand(m_first.get(), m_firstTimeBase);
    m_first.reset();
    return first && hand(second, timeBase);
}

double TemporalDenoise::shrinkOf(const AVFrame &frame) const
{
    const double shownArea = double(m_shownWidth) * m_shownHeight;
    const double area = double(frame.width) * frame.height;
    return shownArea > 0 && area > shownArea ? std::sqrt(area / shownArea) : 1.0;
}

bool TemporalDenoise::hand(AVFrame *frame, AVRational timeBase)
{
    if (!m_averages)
        return m_deliver(frame, timeBase);
    return m_filter.push(frame) && drain();
}

bool TemporalDenoise::finish()
{
    if (!m_decided && m_first) {
        m_decided = true;
        const bool only = m_deliver(m_first.get(), m_firstTimeBase);
        m_first.reset();
        return only;
    }
    m_closed = true;
    return !m_averages || (m_filter.close(m_lastPts + 1) && drain());
}

bool TemporalDenoise::drain()
{
    FramePtr averaged(av_frame_alloc());
    if (!averaged)
        return false;
    int pulled = 0;
    while ((pulled = m_filter.pull(averaged.get())) > 0) {
        const bool delivered = m_deliver(averaged.get(), m_filter.outputTimeBase());
        av_frame_unref(averaged.get());
        if (!delivered)
            return false;
    }
    // A closed filter ends with what reads as an error.
    return pulled == 0 || m_closed;
}
