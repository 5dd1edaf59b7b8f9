#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pass/framefilter.h"
#include "source/framesource.h"

// Averages each pixel over the frames around it while it stays within the picture's noise,
// so camera noise on a still background stops changing and settling keeps the background.
// A change beyond the noise (a moving subject) is left as it is. Movies without noise that
// changes from frame to frame pass untouched, and so do those so noisy that settling sends
// their noise again: held still, their averaged noise scores below the fresh noise sent.
class TemporalDenoise
{
public:
    using Deliver = std::function<bool(AVFrame *frame, AVRational timeBase)>;

    // deliver gets each frame, in order, in place of the one pushed. The frames are shown
    // at shownWidth x shownHeight (0: at their own size).
    explicit TemporalDenoise(Deliver deliver, uint32_t shownWidth = 0, uint32_t shownHeight = 0)
        : m_deliver(std::move(deliver)), m_shownWidth(shownWidth), m_shownHeight(shownHeight)
    {
    }

    // Frames in order; the first two decide whether and how much to average.
    bool push(AVFrame *frame, AVRational timeBase);
    // Hands on the frames still held.
    bool finish();

    // How much the noise changes between two pictures, in 8-bit levels of luma: the mean
    // curvature of their difference, which a drifting gradient does not have and a moving
    // edge (left out) does not sway. -1 where the pictures have no luma plane to compare.
    static double noiseChange(const AVFrame *before, const AVFrame *after);
    // The averaging for that much change in pictures shown shrink times smaller in width and
    // height, or "" where none helps.
    static std::string chainFor(double change, double shrink = 1);

private:
    static std::string averaging(double lumaStep, double colourStep);
    double shrinkOf(const AVFrame &frame) const;
    bool decide(AVFrame *second, AVRational timeBase);
    bool hand(AVFrame *frame, AVRational timeBase);
    bool drain();

    Deliver m_deliver;
    uint32_t m_shownWidth;
    uint32_t m_shownHeight;
    FrameFilter m_filter;
    FramePtr m_first;
    AVRational m_firstTimeBase{1, 1};
    bool m_decided = false;
    bool m_averages = false;
    bool m_closed = false;
    int64_t m_lastPts = 0;
};
