/*
 * Merges queued sources one after another into a single output, on a worker thread. open prepares
 * a MovieWriter and creates the working file. addFile probes each source, and on the first
 * accepted source fixes which streams the output keeps, its picture size and its frame rate; it
 * then queues a trimmed range. start launches run, which takes sources in queue order and hands
 * each to mergeOne, which places its pictures and sound after m_offset. close commits the working
 * file when the queue drained without failure, and otherwise cancels and removes it; m_mutex
 * guards the queue and the flags shared with the worker.
 */
#include "movie/merger.h"

#include <algorithm>
#include <unistd.h>

#include "movie/moviewriter.h"
#include "movie/sidestreams.h"
#include "output/workingfile.h"
#include "pass/framefilter.h"
#include "source/mediasource.h"

namespace {

constexpr AVRational kMicroseconds{1, 1000000};

// Clears the lowest bit so the size is even, with 2 as the floor: 1081 gives 1080, and any value
// under 2 gives 2.
int evenBelow(int value)
{
    return std::max(2, value & ~1);
}

} // namespace

Merger::~Merger()
{
    close();
}

// Refused after an earlier open or close, or with an empty destination. The writer is prepared
// before the working file is created, so an unusable format or codec leaves no file behind.
bool Merger::open(const std::string &dst, const std::string &format, const EncodeSettings &settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened || m_closed || dst.empty())
        return false;
    auto writer = std::make_unique<MovieWriter>();
    if (!writer->prepare(format, settings))
        return false;
    // Made now, so an unwritable destination fails here rather than mid-merge; written
    // under a name of its own, so a merge that does not complete leaves nothing at dst.
    WorkingFile::removeStale(dst);
    m_partPath = WorkingFile::create(dst, m_descriptor);
    if (m_partPath.empty())
        return false;
    m_writer = std::move(writer);
    m_destination = dst;
    m_format = format;
    m_settings = settings;
    m_opened = true;
    return true;
}

// Launches the worker only after open, before close or cancel, and while no worker thread exists.
// Sources may be added before or after it.
bool Merger::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened || m_closed || m_worker.joinable() || m_cancel.load())
        return false;
    m_worker = std::thread(&Merger::run, this);
    return true;
}

// The probe runs under m_mutex, so the worker cannot pop or read the queue meanwhile; a failed
// probe, a cancel or an earlier failure refuses the source.
bool Merger::addFile(const std::string &src, uint64_t start, uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened || m_closed || m_cancel.load() || m_failed.load())
        return false;
    MediaSource probe;
    if (src.empty() || !probe.open(src, &m_cancel))
        return false;
    // An animated WebP counts as having no picture.
    const bool hasPicture = probe.hasVideo() && !probe.isAnimatedWebp();
    const bool hasSound = probe.audioStreamCount() > 0;
    // The first accepted source decides which streams the output has: those the writer wants and
    // this source has. A source that gives neither is refused, and m_fed stays false, so the next
    // call decides again.
    if (!m_fed) {
        m_withPicture = m_writer->wantsVideo() && hasPicture;
        m_withSound = m_writer->wantsAudio() && hasSound;
        if (!m_withPicture && !m_withSound)
            return false;
        // Uses the settings' size when nonzero, otherwise the source's display size, then makes it
        // even: a 1921x1081 source gives 1920x1080.
        m_width = evenBelow(m_settings.width ? static_cast<int>(m_settings.width) : probe.displayWidth());
        m_height = evenBelow(m_settings.height ? static_cast<int>(m_settings.height) : probe.displayHeight());
        const AVRational rate = hasPicture ? probe.videoStream()->avg_frame_rate : AVRational{0, 1};
        // Takes the rate from the settings when both parts are nonzero, otherwise the source's
        // average rate; when neither is valid, the default 25/1 stays.
        if (m_settings.rateNum && m_settings.rateDen) {
            m_rateNum = static_cast<int>(m_settings.rateNum);
            m_rateDen = static_cast<int>(m_settings.rateDen);
        } else if (rate.num > 0 && rate.den > 0) {
            m_rateNum = rate.num;
            m_rateDen = rate.den;
        }
    } else if ((m_withPicture && !hasPicture) || (m_withSound && !hasSound)) {
        return false; // refused now rather than failing halfway
    }
    const uint64_t duration = probe.durationUs();
    // Clamps the range to the source. With a 10 s duration, start 8 s and length 5 s, taken is 2
    // s. A start past the end gives 0, and length 0 means up to the end.
    const uint64_t available = duration > start ? duration - start : 0;
    const uint64_t taken = length ? std::min(length, available) : available;
    m_queue.push_back({src, start, taken});
    // m_total is kept at least 1, so the m_total - 1 clamps in mergeOne cannot wrap below zero.
    m_total.store(std::max<uint64_t>(1, m_total.load() + taken));
    m_fed = true;
    // A new source reopens a queue that had drained, so close will not commit before this source
    // is merged.
    m_finished.store(false);
    m_queued.notify_all();
    return true;
}

// Copies the front source under the lock but leaves it queued during mergeOne, so the queue stays
// non-empty until that merge ends; the writer opens lazily with the first source.
void Merger::run()
{
    bool writerOpen = false;
    for (;;) {
        Source source;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A stop request still lets queued sources be merged before the worker returns; cancel
            // returns at once.
            m_queued.wait(lock, [this] { return m_stopWorker || m_cancel.load() || !m_queue.empty(); });
            if (m_cancel.load() || m_queue.empty())
                return;
            source = m_queue.front();
        }
        if (!writerOpen)
            writerOpen = m_writer->open(m_descriptor, m_withPicture, m_withSound);
        const bool merged = writerOpen && mergeOne(source);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.pop_front();
        if (m_cancel.load())
            return;
        // A failed source ends the worker and marks the job failed and finished, so close discards
        // the output.
        if (!merged) {
            m_failed.store(true);
            m_finished.store(true);
            return;
        }
        if (m_queue.empty())
            m_finished.store(true);
    }
}

// Builds the filter text: the rotation chain, then a scale that fits inside the output size while
// keeping the aspect ratio, centred padding to exactly that size, square pixels and one fixed
// rate. For 1920x1080 at 30/1, with an empty rotation chain:
// scale=1920:1080:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1920:1080:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30/1.
std::string Merger::pictureChain(int rotation) const
{
    std::string chain = FrameFilter::rotationChain(rotation);
    const std::string size = std::to_string(m_width) + ":" + std::to_string(m_height);
    chain += (chain.empty() ? "" : ",") + std::string("scale=") + size
             + ":force_original_aspect_ratio=decrease:force_divisible_by=2,pad=" + size
             + ":(ow-iw)/2:(oh-ih)/2,setsar=1,fps=" + std::to_string(m_rateNum) + "/" + std::to_string(m_rateDen);
    return chain;
}

// Sound is first padded with silence up to m_offset, so it lines up with this source's first
// picture. SideStreams then follows the same range and is advanced to each written picture's time.
// Without a picture, the sound alone is advanced in half-second steps.
bool Merger::mergeOne(const Source &source)
{
    SideStreams side;
    if (m_withSound
        && (!m_writer->padAudioTo(static_cast<int64_t>(m_offset))
            || !side.open(source.path, &m_cancel, *m_writer, source.start, source.length, false)))
        return false;
    uint64_t pictureEnd = 0;
    if (m_withPicture) {
        MediaSource pictures;
        if (!pictures.open(source.path, &m_cancel) || !pictures.openDecoder()
            || (source.start && !pictures.seek(source.start)))
            return false;
        FramePtr frame(av_frame_alloc());
        FramePtr filtered(av_frame_alloc());
        FrameFilter filter;
        bool built = false;
        // Length of one output frame in microseconds: 30/1 gives 33333.
        const int64_t frameUs = av_rescale(1000000, m_rateDen, m_rateNum);
        // Converts each filtered frame's time to µs relative to the range, writes it shifted by
        // m_offset, then lets the side streams catch up to the same relative time; pictureEnd ends
        // up as the end of the last frame written.
        const auto drain = [&]() {
            while (filter.pull(filtered.get()) > 0) {
                const int64_t t = av_rescale_q(filtered->pts, filter.outputTimeBase(), kMicroseconds);
                filtered->pts = t + static_cast<int64_t>(m_offset);
                const bool written = m_writer->write(filtered.get(), kMicroseconds) && side.advanceTo(t);
                av_frame_unref(filtered.get());
                if (!written)
                    return false;
                pictureEnd = static_cast<uint64_t>(t + frameUs);
                m_done.store(std::min(m_total.load() - 1, m_offset + static_cast<uint64_t>(t)));
            }
            return true;
        };
        const uint64_t end = source.start + source.length;
        const AVRational sourceRate = pictures.videoStream()->avg_frame_rate;
        // The source frame's length, falling back to the output's when the source rate is unknown,
        // makes inputEnd cover the whole last frame when the filter closes.
        const int64_t sourceFrameUs = sourceRate.num > 0 && sourceRate.den > 0 ? av_rescale(1000000, sourceRate.den, sourceRate.num) : frameUs;
        int64_t inputEnd = 0;
        while (frame && filtered && !m_cancel.load()) {
            const int got = pictures.nextFrame(frame.get());
            if (got < 0)
                return false;
            // got == 0 is the end of the stream; negative frame times count as 0.
            const int64_t time = got ? std::max<int64_t>(0, pictures.frameTimeUs(frame.get())) : 0;
            if (got == 0 || static_cast<uint64_t>(time) >= end)
                break;
            // Frames before the start are decoded but dropped, since the seek may land earlier.
            if (static_cast<uint64_t>(time) < source.start)
                continue;
            frame->pts = time - static_cast<int64_t>(source.start);
            inputEnd = frame->pts + sourceFrameUs;
            // The filter is built from the first kept frame's real size and format.
            if (!built) {
                VideoParams params = pictures.videoParams();
                params.width = frame->width;
                params.height = frame->height;
                params.format = AVPixelFormat(frame->format);
                params.timeBase = kMicroseconds;
                built = filter.build(params, pictureChain(pictures.rotation()), m_writer->pixelFormat());
                if (!built)
                    return false;
            }
            if (!filter.push(frame.get()) || !drain())
                return false;
        }
        // A range that yields no frame leaves the filter unbuilt and fails the source. Closing at
        // inputEnd flushes the frames the filter still holds.
        if (m_cancel.load() || !built || !filter.close(inputEnd) || !drain())
            return false;
    } else {
        constexpr int64_t kStep = 500000;
        for (int64_t until = kStep; !m_cancel.load() && !side.atEnd(); until += kStep) {
            if (!side.advanceTo(until))
                return false;
            m_done.store(std::min(m_total.load() - 1, m_offset + side.position()));
        }
    }
    if (m_cancel.load() || (m_withSound && !side.finish(false)))
        return false;
    // The next source starts where the longer stream ended: pictures to 10.00 s and sound to 10.02
    // s add 10.02 s.
    m_offset += std::max(pictureEnd, side.position());
    m_done.store(std::min(m_total.load(), m_offset));
    return true;
}

// Refused once the queue has drained, since close can still commit that output. The worker is
// joined outside the lock, because it needs the lock to return.
bool Merger::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool drained = m_fed && m_finished.load();
        if (!m_opened || m_closed || m_failed.load() || drained)
            return false;
        m_cancel.store(true);
    }
    m_queued.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    m_failed.store(true);
    return true;
}

// Lets the worker merge what is still queued, then joins it.
void Merger::stopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopWorker = true;
    }
    m_queued.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

// m_closeMutex lets a second close, such as the destructor's, wait and then return on m_closed.
// Only a fed, finished and unfailed job is finished and committed; any other is cancelled first.
void Merger::close()
{
    std::lock_guard<std::mutex> closing(m_closeMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || !m_opened) {
            m_closed = true;
            return;
        }
    }
    const bool drained = m_fed && m_finished.load() && !m_failed.load();
    if (!drained)
        cancel();
    stopWorker();
    // A null frame flushes the sound still buffered, and this runs before finish writes the
    // trailer.
    const bool complete = drained && (!m_withSound || m_writer->writeAudio(nullptr)) && m_writer->finish();
    // Destroying the writer closes its file stream before the working file is renamed or removed.
    m_writer.reset();
    const std::string named = complete ? WorkingFile::commit(m_partPath, m_descriptor, m_destination) : std::string();
    if (named.empty()) {
        // Unlinks only while WorkingFile::isAt still finds this descriptor's file at m_partPath.
        if (WorkingFile::isAt(m_partPath, m_descriptor))
            ::unlink(m_partPath.c_str());
        m_failed.store(true);
    }
    ::close(m_descriptor);
    m_descriptor = -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputPath = named;
    m_closed = true;
}

std::string Merger::outputPath()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputPath;
}
