#pragma once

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

    // deliver gets each frame, in order, in place of the one pushed.
    explicit TemporalDenoise(Deliver deliver) : m_deliver(std::move(deliver)) {}

    // Frames in order; the first two decide whether and how much to average.
    bool push(AVFrame *frame, AVRational timeBase);
    // Hands on the frames still held.
    bool finish();

    // How much the noise changes between two pictures, in 8-bit levels of luma: the mean
    // curvature of their difference, which a drifting gradient does not have and a moving
    // edge (left out) does not sway. -1 where the pictures have no luma plane to compare.
    static double noiseChange(const AVFrame *before, const AVFrame *after);
    // The averaging for that much change, or "" where none helps.
    static std::string chainFor(double change);

private:
    bool decide(AVFrame *second, AVRational timeBase);
    bool hand(AVFrame *frame, AVRational timeBase);
    bool drain();

    Deliver m_deliver;
    FrameFilter m_filter;
    FramePtr m_first;
    AVRational m_firstTimeBase{1, 1};
    bool m_decided = false;
    bool m_averages = false;
    bool m_closed = false;
    int64_t m_lastPts = 0;
};
