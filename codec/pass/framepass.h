#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include "orderedworkers.h"
#include "pass/framechains.h"

class FrameFilter;
class FrameSource;
class PassClock;
struct VideoParams;

// The frames of a job's time range, decoded in order and put through its chains: what
// every output family builds on. The job's progress follows the frames.
class FramePass
{
public:
    using Build = std::function<bool(FrameFilter &, const VideoParams &)>;
    using Deliver = std::function<bool(AVFrame *, AVRational)>;

    // The job's progress in µs: done stays short of total until the job ends. lengthen,
    // when set, lets the total follow a source that grows as it is fed.
    struct Progress
    {
        std::atomic<uint64_t> &done;
        const std::atomic<uint64_t> &total;
        std::function<void()> lengthen;
    };

    static constexpr AVRational kMicroseconds{1, 1000000};

    // timed: the output's timing follows the frames' times (a movie, an animation, or a
    // rate). rangeLength 0: up to the end of the source.
    // sourceFailed is told when the source fails, with FFmpeg's error code, or ends before
    // its first picture, with 0, or, timed, shows a picture for hours, with
    // PassClock::kDamagedTimes.
    FramePass(FrameSource &source, const FrameChains &chains, bool timed, uint64_t rangeStart, uint64_t rangeLength,
              const std::atomic<bool> &cancel, Progress progress, std::function<void(int error)> sourceFailed);

    // Feeds every frame of the range through the filter; each result goes to deliver.
    bool run(uint64_t progressBase, const Build &build, const Deliver &deliver);
    // A pass whose workers do the per-frame steps: only the rate is chosen in order.
    bool runWorkers(uint64_t progressBase, const Deliver &deliver);
    // Back to the first frame, for a second pass.
    bool rewind();

    const FrameChains &chains() const { return m_chains; }
    bool cancelled() const { return m_cancel.load(); }
    uint64_t total() const { return m_progress.total.load(); }
    void reach(uint64_t position);

    // A worker's own filter, made for the first frame it sees, turns the item's frame
    // upright, resizes and converts it in place: these steps take each frame on its own,
    // so they run side by side rather than in the decoding thread.
    static bool convertPicture(std::unique_ptr<FrameFilter> &converter, const std::string &chain,
                               AVPixelFormat format, OrderedWorkers::Item &item);

private:
    // With a rate change, the decoder passes over the frames that no output shows and no
    // other frame refers to: at 10 a second from a phone's 30, most of an HEVC movie's
    // B-frames. Once, before the first pass.
    void decodeShownFramesOnly();
    // Tells sourceFailed when a timed output would show a picture for hours.
    bool timesDamaged(const PassClock &clock);

    FrameSource &m_source;
    const FrameChains m_chains;
    const bool m_timed;
    const uint64_t m_rangeStart;
    const uint64_t m_rangeLength;
    const std::atomic<bool> &m_cancel;
    Progress m_progress;
    const std::function<void(int error)> m_sourceFailed;
    bool m_shownFramesChosen = false;
};
