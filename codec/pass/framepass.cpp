/*
 * Decodes a job's time range in order and runs it through one FrameFilter. run places each frame
 * with a PassClock, builds the filter from the first frame inside the range, pushes each frame and
 * drains the results into deliver. At the end it closes the filter at the clock's end time and
 * drains once more. runWorkers applies only the rate step in order, and convertPicture does the
 * rest in workers.
 */
#include "pass/framepass.h"

#include <algorithm>
#include <vector>

#include "pass/framefilter.h"
#include "pass/passclock.h"
#include "pass/shownframes.h"
#include "source/mediasource.h"

FramePass::FramePass(FrameSource &source, const FrameChains &chains, bool timed, uint64_t rangeStart,
                     uint64_t rangeLength, const std::atomic<bool> &cancel, Progress progress,
                     std::function<void(int error)> sourceFailed)
    : m_source(source), m_chains(chains), m_timed(timed), m_rangeStart(rangeStart), m_rangeLength(rangeLength), m_cancel(cancel),
      m_progress(std::move(progress)), m_sourceFailed(std::move(sourceFailed))
{
}

bool FramePass::runWorkers(uint64_t progressBase, const Deliver &deliver)
{
    return run(
        progressBase,
        [this](FrameFilter &filter, const VideoParams &params) { return filter.build(params, m_chains.rateChain(), params.format); },
        deliver);
}

bool FramePass::run(uint64_t progressBase, const Build &build, const Deliver &deliver)
{
    FramePtr frame(av_frame_alloc());
    FramePtr filtered(av_frame_alloc());
    if (!frame || !filtered)
        return false;
    FrameFilter filter;
    bool built = false;
    // Returns false only when deliver refuses a frame. Each delivered frame is unreffed so
    // filtered can be reused.
    const auto drain = [&]() {
        int pulled = 0;
        while ((pulled = filter.pull(filtered.get())) > 0) {
            const bool delivered = deliver(filtered.get(), filter.outputTimeBase());
            av_frame_unref(filtered.get());
            if (!delivered)
                return false;
        }
        return true;
    };
    // This must run before the first nextFrame so that the decoder skips frames from the start.
    decodeShownFramesOnly();
    PassClock clock(m_rangeStart, m_rangeLength);
    bool decoded = false;
    for (;;) {
        const int got = m_source.nextFrame(frame.get());
        // Whole boxes around pictures that give nothing, or a movie that fails part way:
        // the movie's fault, not the writer's.
        if ((got < 0 || (got == 0 && !decoded)) && !m_cancel.load())
            m_sourceFailed(got);
        if (got < 0 || m_cancel.load())
            return false;
        if (got == 0)
            break;
        decoded = true;
        const PassClock::Place place =
            clock.place(m_source.frameTimeUs(frame.get()), m_source.frameEndUs(frame.get()), frame->pts);
        if (place == PassClock::Place::Before)
            continue;
        if (place == PassClock::Place::After)
            break;
        if (timesDamaged(clock))
            return false;
        // The filter is built lazily, since size and format are known only from a decoded frame.
        // Later frames are fed to the same graph.
        if (!built) {
            VideoParams params = m_source.videoParams();
            params.width = frame->width;
            params.height = frame->height;
            params.format = AVPixelFormat(frame->format);
            params.timeBase = kMicroseconds;
            built = build(filter, params);
            if (!built)
                return false;
        }
        if (!filter.push(frame.get()) || !drain())
            return false;
        if (m_progress.lengthen)
            m_progress.lengthen();
        // Progress is base plus the pass time in µs; reach keeps it below total.
        reach(progressBase + static_cast<uint64_t>(frame->pts));
    }
    // A range with no frame inside gives false. Closing at endTime keeps the last frame for its
    // whole length.
    return built && !timesDamaged(clock) && filter.close(clock.endTime()) && drain();
}

bool FramePass::timesDamaged(const PassClock &clock)
{
    // Only timed outputs fail on long pictures.
    if (!m_timed || !clock.showsTooLong())
        return false;
    m_sourceFailed(PassClock::kDamagedTimes);
    return true;
}

bool FramePass::rewind()
{
    return m_source.rewind();
}

void FramePass::reach(uint64_t position)
{
    // Capped at total - 1, so done reaches total only when the job ends.
    m_progress.done.store(std::min(m_progress.total.load() - 1, position));
}

void FramePass::decodeShownFramesOnly()
{
    auto *file = dynamic_cast<MediaSource *>(&m_source);
    // Skipped for sources other than MediaSource, when there is no rate step, or once it has
    // already been done.
    if (m_shownFramesChosen || !file || m_chains.rateChain().empty())
        return;
    m_shownFramesChosen = true;
    const std::vector<int64_t> times = file->packetFrameTimes();
    // With no packet times, every frame is decoded.
    if (!times.empty())
        file->decodeOnly(
            ShownFrames::choose(times, PassClock(m_rangeStart, m_rangeLength), m_chains.rateChain(), m_cancel));
}

bool FramePass::convertPicture(std::unique_ptr<FrameFilter> &converter, const std::string &chain, AVPixelFormat format,
                               OrderedWorkers::Item &item)
{
    if (!converter) {
        // One thread: workers already run side by side, and zscale's slices each build
        // a graph of their own.
        converter = std::make_unique<FrameFilter>(1);
        // The graph is built for the first item's frame shape and reused for later items.
        if (!converter->build(FrameFilter::paramsOf(item.frame, item.timeBase), chain, format))
            return false;
    }
    if (!converter->transform(item.frame))
        return false;
    // The graph may change the time base, so the item takes the output's time base.
    item.timeBase = converter->outputTimeBase();
    return true;
}
