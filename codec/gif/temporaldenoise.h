#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

#include "picturepool.h"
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
    // edge (left out) does not sway. -1 where the pictures have no luma plane to compare,
    // or planes of a layout not averaged.
    static double noiseChange(const AVFrame *before, const AVFrame *after);

private:
    // How far a pixel of a plane may stray: from one frame it joins, and in all the frames
    // on one side of it, in the picture's own levels.
    struct Reach
    {
        int step = 0;
        int walk = 0;
    };
    using Reaches = std::array<Reach, 3>; // by plane, an alpha plane kept

    // The reaches for that much change in pictures shown shrink times smaller in width and
    // height, none where averaging does not help.
    static bool reachesFor(double change, double shrink, int depth, Reaches &reaches);
    double shrinkOf(const AVFrame &frame) const;
    bool decide(AVFrame *second, AVRational timeBase);
    bool hand(AVFrame *frame, AVRational timeBase);
    const AVFrame *heldAt(int64_t index) const;
    bool averageNext();

    Deliver m_deliver;
    uint32_t m_shownWidth;
    uint32_t m_shownHeight;
    FramePtr m_first;
    AVRational m_firstTimeBase{1, 1};
    bool m_decided = false;
    bool m_averages = false;
    bool m_ended = false;
    Reaches m_reaches{};
    // The frames pushed from the first one still needed on, and where that one is in the clip.
    std::deque<FramePtr> m_held;
    int64_t m_firstHeld = 0;
    int64_t m_pushed = 0;
    int64_t m_averaged = 0;
    PicturePool m_pictures;
};
