/*
 * Runs one conversion on a worker thread of its own. An open call, guarded by openOnce so it
 * happens at most once, fixes the settings, opens the source and prepares the output. The source
 * is a MediaSource on a file or a TrackFrameSource on fed tracks. File outputs are written under a
 * working name. setTimeRange may then narrow the job, and start launches run. run picks runFile,
 * runGif, runWebp, runTrackCopy or runStills. At the end it renames the working file to the
 * destination, or marks the job failed. m_done and m_total are atomics that callers read while the
 * job runs. m_mutex orders open, start and cancel against each other. m_endMutex separates the end
 * of run from a cancel. cancel and close wake fed tracks, join the worker and discard unfinished
 * output.
 */
#include "convert/conversionjob.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "convert/decoderthreads.h"
#include "gif/gifpipeline.h"
#include "movie/moviewriter.h"
#include "movie/sidestreams.h"
#include "orderedworkers.h"
#include "output/workingfile.h"
#include "pass/colourchain.h"
#include "pass/framefilter.h"
#include "pass/framepass.h"
#include "pass/passclock.h"
#include "source/mediasource.h"
#include "source/track.h"
#include "source/trackframesource.h"
#include "still/stillpipeline.h"
#include "webp/webpanimationwriter.h"
#include "webp/webppipeline.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Positions, lengths and ranges are kept in microseconds. This time base rescales them to and from
// stream and frame times.
constexpr AVRational kMicroseconds{1, 1000000};

bool isFolder(const std::string &path)
{
    struct stat info;
    // A failed stat, such as for a path that does not exist yet, counts as not a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// systemError gets the errno of a failed write.
bool writeWholeFile(int descriptor, const std::vector<uint8_t> &bytes, int &systemError)
{
    FILE *file = WorkingFile::openForWriting(descriptor);
    if (!file) {
        systemError = errno;
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!written)
        systemError = errno;
    // The close error is kept only if the write had succeeded, so a failed write keeps its own
    // errno.
    if (std::fclose(file) != 0 && written) {
        systemError = errno;
        written = false;
    }
    return written;
}

// A job frees hundreds of megabytes of pictures; glibc keeps what it can of them for
// the process unless asked to hand them back.
void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Beyond it the scaler refuses the picture, or one frame alone takes gigabytes. Sides are
// read as the scaler reads them: negative ones (all bits set: none asked for) follow the
// source.
bool longerThanLargest(uint32_t side)
{
    // The cast turns 0xFFFFFFFF into -1, which is not above the limit, so an unset side passes and
    // follows the source.
    return static_cast<int32_t>(side) > MMC_LARGEST_SIDE;
}

} // namespace

ConversionJob::ConversionJob(bool ignoresConfig) : m_ignoresConfig(ignoresConfig) {}

ConversionJob::~ConversionJob()
{
    // close cancels and joins, so the worker thread never outlives the object whose members it
    // uses.
    close();
}

std::string ConversionJob::outputPath()
{
    // run sets the path under the same mutex when it commits.
    std::lock_guard<std::mutex> lock(m_endMutex);
    return m_outputPath;
}

int ConversionJob::openOutput()
{
    std::lock_guard<std::mutex> lock(m_endMutex);
    // The copy gets the lowest free descriptor number with close-on-exec set, and the caller owns
    // it. The job's own descriptor is closed by close.
    return m_outputDescriptor < 0 ? -1 : ::fcntl(m_outputDescriptor, F_DUPFD_CLOEXEC, 0);
}

bool ConversionJob::isStillFormat(const std::string &format)
{
    return StillPipeline::codecFor(format) != AV_CODEC_ID_NONE;
}

bool ConversionJob::openSource(const std::string &src, bool needsPicture, const DecoderThreads &decoderThreads)
{
    auto source = std::make_unique<MediaSource>();
    // The source is kept in a local until every check passes. On failure it is dropped here and
    // m_source keeps whatever it held before.
    if (src.empty() || !source->open(src, &m_cancel)
        || (needsPicture
            && (!source->hasVideo()
                || !source->openDecoder(decoderThreadsFor(*source, decoderThreads))))) {
        noteFault(MMC_FAULT_SOURCE, 0);
        return false;
    }
    m_sourceDuration = source->durationUs();
    // Metadata is read only when keepExif was set and the source has a format context.
    if (m_settings.keepExif && source->format())
        m_exif = ExifBlock(CaptureMetadata::fromTags(source->format()->metadata));
    m_sourcePath = src;
    m_source = std::move(source);
    return true;
}

bool ConversionJob::openTrackSource(std::shared_ptr<Track> video)
{
    // A fed track must be a video track. This failure records no fault, unlike a file source that
    // fails to open.
    if (!video || video->description().type != MMC_TRACK_VIDEO)
        return false;
    auto source = std::make_unique<TrackFrameSource>(video, m_cancel);
    if (!source->open())
        return false;
    m_track = std::move(video);
    m_source = std::move(source);
    return true;
}

void ConversionJob::chooseSettings(const EncodeSettings &settings)
{
    m_settings = settings;
    if (!m_ignoresConfig)
        return;
    // Which streams the output holds is no matter of encoding.
    m_settings = EncodeSettings();
    m_settings.videoCodec = settings.videoCodec;
    m_settings.audioCodec = settings.audioCodec;
}

bool ConversionJob::prepareOutput(Output output, const std::string &dst, const std::string &format)
{
    m_format = format;
    if (output == Output::File) {
        // This writer is only prepared, not opened, to learn which streams the format takes.
        MovieWriter writer;
        if (!writer.prepare(format, m_settings))
            return false;
        m_withPicture = writer.wantsVideo();
        // Sound is written only if the format takes it and there is something to read it from: the
        // fed sound track, or an audio stream in the source file.
        m_withSound = writer.wantsAudio()
                      && (m_soundTrack || (!m_sourcePath.empty() && SideStreams::hasAudio(m_sourcePath, &m_cancel)));
        if (!m_withPicture && !m_withSound)
            return false;
    } else if (!isStillFormat(format)) {
        return false;
    }
    // Stills sent to a callback have no destination, so no working file is made for them.
    if ((output == Output::File || output == Output::StillFile) && !createWorkingFile(dst))
        return false;
    // m_output is set last, so a failed preparation leaves the job unopened for start and
    // setTimeRange.
    m_output = output;
    updateTotal();
    return true;
}

bool ConversionJob::createWorkingFile(const std::string &dst)
{
    if (dst.empty())
        return false;
    // m_destination is set before any check, so writeFailed can name the destination in its log.
    m_destination = dst;
    // Found only at the final rename, a folder would cost the whole conversion.
    if (isFolder(dst))
        return writeFailed(EISDIR);
    // Written under a working name of its own, so a cancelled or failed job never leaves
    // a broken file where the user expects a finished one, nor touches a file it did not make.
    WorkingFile::removeStale(dst);
    m_partPath = WorkingFile::create(dst, m_partDescriptor);
    // An empty path means creation failed, and errno from that attempt is recorded as the output
    // fault.
    return !m_partPath.empty() || writeFailed(errno);
}

bool ConversionJob::openOnce(const EncodeSettings &settings, const std::function<bool()> &open)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only one open is allowed, and only before start. A second call returns false and leaves the
    // first open as it was.
    if (m_output != Output::None || m_started)
        return false;
    chooseSettings(settings);
    // The size check uses m_settings, the settings chooseSettings actually kept.
    if (longerThanLargest(m_settings.width) || longerThanLargest(m_settings.height)) {
        noteFault(MMC_FAULT_SIZE, 0);
        return false;
    }
    if (open())
        return true;
    // A failed open drops every source and track it attached, so the job holds no file or track
    // afterwards.
    m_source.reset();
    m_track.reset();
    m_soundTrack.reset();
    return false;
}

bool ConversionJob::openFile(const std::string &src, const std::string &dst, const std::string &format,
                             const EncodeSettings &settings)
{
    return openOnce(settings, [&] {
        MovieWriter writer;
        // A format the writer cannot prepare is treated as needing a picture. prepareOutput then
        // rejects the format anyway.
        const bool needsPicture = !writer.prepare(format, m_settings) || writer.wantsVideo();
        return openSource(src, needsPicture,
                          fileDecoderThreads(format, !chains().rateChain().empty(), chains().resizes()))
               && prepareOutput(Output::File, dst, format);
    });
}

bool ConversionJob::openStills(const std::string &src, StillTarget target, const std::string &format,
                               const EncodeSettings &settings)
{
    // A target without a callback is refused before the lock is taken.
    return target.callback && openOnce(settings, [&] {
        m_target = target;
        return openSource(src, true, stillDecoderThreads()) && prepareOutput(Output::Stills, std::string(), format);
    });
}

bool ConversionJob::openStillFile(const std::string &src, const std::string &dst, const std::string &format,
                                  const EncodeSettings &settings)
{
    return openOnce(settings, [&] {
        return openSource(src, true, stillDecoderThreads()) && prepareOutput(Output::StillFile, dst, format);
    });
}

bool ConversionJob::openTrackFile(std::shared_ptr<Track> video, std::shared_ptr<Track> sound, const std::string &dst,
                                  const std::string &format, const EncodeSettings &settings)
{
    return openOnce(settings, [&] {
        // A sound handle that is not an audio track is dropped. The movie then has no sound,
        // because a track job has no source path to read audio from.
        m_soundTrack = sound && sound->description().type == MMC_TRACK_AUDIO ? std::move(sound) : nullptr;
        return openTrackSource(std::move(video)) && prepareOutput(Output::File, dst, format);
    });
}

bool ConversionJob::openTrackCopy(const std::vector<std::shared_ptr<Track>> &tracks, const std::string &dst,
                                  const std::string &format, const EncodeSettings &settings)
{
    // Copying opens no source. prepareCopy checks the format, and the first track becomes m_track,
    // which sets the expected length.
    return !tracks.empty() && openOnce(settings, [&] {
        MovieWriter writer;
        if (!writer.prepareCopy(format, m_settings) || !createWorkingFile(dst))
            return false;
        m_format = format;
        m_copiedTracks = tracks;
        m_track = tracks.front();
        m_output = Output::TrackCopy;
        updateTotal();
        return true;
    });
}

bool ConversionJob::openTrackStills(std::shared_ptr<Track> video, StillTarget target, const std::string &format,
                                    const EncodeSettings &settings)
{
    return target.callback && openOnce(settings, [&] {
        m_target = target;
        return openTrackSource(std::move(video)) && prepareOutput(Output::Stills, std::string(), format);
    });
}

bool ConversionJob::setTimeRange(uint64_t start, uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The range is accepted only between a successful open and start.
    if (m_output == Output::None || m_started)
        return false;
    m_rangeStart = start;
    m_rangeLength = length;
    m_total.store(0); // the range sets the total afresh, also when it shortens the job
    updateTotal();
    return true;
}

uint64_t ConversionJob::expectedLengthUs() const
{
    const uint64_t known = m_track ? m_track->expectedDurationUs() : m_sourceDuration;
    const uint64_t length = known > m_rangeStart ? known - m_rangeStart : 0;
    // Example: a 10 s source with the range starting at 4 s leaves 6 s. A range length of 2 s
    // gives 2 s, 8 s gives 6 s, and 0 gives 6 s. If the start lies beyond the end, the remaining
    // length is 0 and the range length is used if one was set.
    return m_rangeLength && (length == 0 || m_rangeLength < length) ? m_rangeLength : length;
}

uint64_t ConversionJob::expectedFrames() const
{
    // The rate comes from the settings first, then from the source. With neither, the frame count
    // is unknown and the result is 0.
    AVRational rate{int(m_settings.rateNum), int(m_settings.rateDen)};
    if (rate.num <= 0 || rate.den <= 0)
        rate = m_source ? m_source->videoParams().frameRate : AVRational{0, 1};
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    // Example: 6 000 000 µs at 25/1 rescales to 150 frames.
    return uint64_t(av_rescale_q(int64_t(expectedLengthUs()), kMicroseconds, av_inv_q(rate)));
}

FrameChains ConversionJob::chains() const
{
    // Before the source opens, only the rate and the size are known.
    const int rotation = m_source ? m_source->rotation() : 0;
    const std::string colours = m_source ? ColourChain::toSrgb(m_source->videoParams()) : std::string();
    return FrameChains(m_settings.rateNum, m_settings.rateDen, m_settings.width, m_settings.height, m_settings.keepAspect,
                       rotation, colours);
}

FramePass ConversionJob::framePass()
{
    // A fed track's length grows as it comes.
    const std::function<void()> lengthen = m_track ? std::function<void()>([this] { updateTotal(); }) : nullptr;
    // FramePass updates m_done and m_total directly, so progress callers see it while the pass
    // runs. Decode errors come back through sourceFailed.
    return FramePass(*m_source, chains(), timed(), m_rangeStart, m_rangeLength, m_cancel,
                     {m_done, m_total, lengthen}, [this](int error) { sourceFailed(error); });
}

void ConversionJob::sourceFailed(int error)
{
    // FFmpeg gives the system's errors as negative error numbers, below its own codes.
    constexpr int kHighestSystemError = 4095;
    // Example: -ENOENT (-2) becomes a source fault with system error 2. FFmpeg's own negative
    // codes fall through to a decode fault that carries the code.
    if (error < 0 && -error <= kHighestSystemError)
        noteFault(MMC_FAULT_SOURCE, -error);
    else if (error == PassClock::kDamagedTimes)
        noteFault(MMC_FAULT_SOURCE, 0, error);
    else
        noteFault(MMC_FAULT_DECODE, 0, error == AVERROR_UNKNOWN ? 0 : error);
}

void ConversionJob::updateTotal()
{
    const uint64_t length = expectedLengthUs();
    // A GIF written to a file goes through its frames twice, so its total is doubled.
    const bool twoPasses = m_output == Output::File && m_format == "gif";
    // The total is at least 1, so total - 1, the cap the loops put on m_done, never wraps below
    // zero.
    const uint64_t total = std::max<uint64_t>(1, twoPasses ? 2 * length : length);
    // Progress only grows: a track that turns out shorter keeps the larger total.
    uint64_t current = m_total.load();
    // This compare-and-swap loop only ever raises the total. It stops once another thread has
    // stored an equal or larger value.
    while (total > current && !m_total.compare_exchange_weak(current, total)) {
    }
}

bool ConversionJob::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // start refuses an unopened job, a second start, and a job that was cancelled before it
    // started.
    if (m_output == Output::None || m_started || m_cancel.load())
        return false;
    m_started = true;
    m_worker = std::thread(&ConversionJob::run, this);
    return true;
}

void ConversionJob::run()
{
    bool ok = false;
    try {
        // A timed job whose source has no known frame times fails here, before any output is
        // written.
        if (timesMadeUp())
            sourceFailed(PassClock::kDamagedTimes);
        else if (m_output == Output::File)
            ok = m_format == "gif" ? runGif() : m_format == "webp" ? runWebp() : runFile();
        else if (m_output == Output::TrackCopy)
            ok = runTrackCopy();
        else
            ok = runStills();
    } catch (const std::exception &) {
        // A table or picture that cannot be allocated fails the job, not the program.
    }
    // cancel takes this mutex to set m_cancel. So either run finishes first and cancel refuses, or
    // cancel gets in first and run leaves the ending to it.
    std::lock_guard<std::mutex> lock(m_endMutex);
    if (m_cancel.load())
        return; // the cancel owns the ending
    // Named only while its name still leads to what the job wrote.
    if (ok && !m_partPath.empty()) {
        // commit gives an empty path on failure, and errno from that failure becomes the output
        // fault.
        m_outputPath = WorkingFile::commit(m_partPath, m_partDescriptor, m_destination);
        ok = !m_outputPath.empty();
        if (!ok)
            writeFailed(errno);
    }
    if (ok) {
        m_partPath.clear(); // under the output's name now: only its descriptor is left
        m_outputDescriptor = std::exchange(m_partDescriptor, -1);
        // A successful job reports done equal to total, because the loops only let done reach
        // total - 1.
        m_done.store(m_total.load());
    } else {
        m_failed.store(true);
    }
    // After a success the path is already cleared and the descriptor moved, so this does nothing.
    // After a failure it removes and closes the working file.
    discardOutput();
    m_finished.store(true);
}

bool ConversionJob::timed() const
{
    // A movie or an animation takes its timing from the frames, and a rate copies pictures
    // on their times; stills at the source's rate need none.
    return m_output == Output::File || !chains().rateChain().empty();
}

bool ConversionJob::timesMadeUp() const
{
    // This check only matters when the picture is written: sound-only output never depends on
    // frame times.
    return timed() && m_withPicture && m_source && !m_source->timesKnown();
}

bool ConversionJob::runFile()
{
    MovieWriter writer;
    SideStreams side;
    if (!writer.prepare(m_format, m_settings) || !writer.open(m_partDescriptor, m_withPicture, m_withSound))
        return false;
    // Sound comes from the fed track when there is one. Otherwise it comes from the source file,
    // trimmed to the range. A job with neither writes no side streams.
    if (m_soundTrack ? !side.openTrack(m_soundTrack, &m_cancel, writer)
                     : !m_sourcePath.empty() && !side.open(m_sourcePath, &m_cancel, writer, m_rangeStart, m_rangeLength, true))
        return false;
    if (!m_withPicture)
        return runSound(writer, side);
    const std::string chain = chains().videoChain();
    const bool passed = framePass().run(
        0, [&](FrameFilter &filter, const VideoParams &params) { return filter.build(params, chain, writer.pixelFormat()); },
        [&](AVFrame *frame, AVRational timeBase) {
            // The sound follows each picture, so the muxer never holds much of either.
            return writer.write(frame, timeBase) && side.advanceTo(av_rescale_q(frame->pts, timeBase, kMicroseconds));
        });
    return written(passed && !m_cancel.load() && side.finish(true) && writer.finish(), writer.systemError());
}

bool ConversionJob::runSound(MovieWriter &writer, SideStreams &side)
{
    constexpr int64_t kStep = 500000;
    // The sound is advanced in half-second steps until it ends or the job is cancelled. Cancelling
    // ends the loop, and the result is then false.
    for (int64_t until = kStep; !m_cancel.load() && !side.atEnd(); until += kStep) {
        if (!side.advanceTo(until))
            return false;
        // Example: with a total of 10 000 000 µs, done stays at or below 9 999 999 until run
        // stores the full total.
        m_done.store(std::min(m_total.load() - 1, side.position()));
    }
    return written(!m_cancel.load() && side.finish(true) && writer.finish(), writer.systemError());
}

bool ConversionJob::runGif()
{
    // No byte is written before the first picture, which describes the stream.
    MovieWriter writer;
    if (!writer.prepare(m_format, m_settings) || !writer.open(m_partDescriptor, true, false))
        return false;
    FramePass pass = framePass();
    // The expected frame count is computed before the pass starts, from the settings or the source
    // rate.
    GifPipeline gif(pass, m_gifPictureLimit, expectedFrames());
    const bool made = gif.run([&writer](OrderedWorkers::Item &item) {
        return writer.stamp(item.frame, item.timeBase) && writer.writeStampedPicture(item.bytes);
    });
    return written(made && writer.finish(), writer.systemError());
}

bool ConversionJob::runTrackCopy()
{
    MovieWriter writer;
    if (!writer.prepareCopy(m_format, m_settings) || !writer.open(m_partDescriptor, true, false))
        return false;
    // Each lane holds at most one packet read ahead from its track, plus the output stream that
    // packet goes to.
    struct Lane
    {
        std::shared_ptr<Track> track;
        int stream = -1;
        PacketData head;
        bool hasHead = false;
        bool ended = false;
    };
    std::vector<Lane> lanes;
    for (const std::shared_ptr<Track> &track : m_copiedTracks) {
        Lane lane;
        lane.track = track;
        lane.stream = writer.addTrackStream(track->description(), kMicroseconds);
        if (lane.stream < 0)
            return false;
        lanes.push_back(std::move(lane));
    }
    AVPacket *packet = av_packet_alloc();
    bool ok = packet != nullptr;
    // The muxer wants the streams in time order: each round writes the earliest of the
    // tracks' next packets, waiting for a feeder that is behind.
    while (ok && !m_cancel.load()) {
        Lane *earliest = nullptr;
        for (Lane &lane : lanes) {
            if (!lane.hasHead && !lane.ended) {
                // take waits for the feeder. A false result means the track has ended or the job
                // was cancelled, and the lane is never read again.
                lane.hasHead = lane.track->take(lane.head, m_cancel);
                lane.ended = !lane.hasHead;
            }
            // The strict comparison means that on equal dts the lane listed first wins, so with
            // tied times video goes before audio before subtitles.
            if (lane.hasHead && (!earliest || lane.head.dts < earliest->head.dts))
                earliest = &lane;
        }
        // With no lane holding a packet, every track has ended and the loop stops.
        if (!earliest)
            break;
        earliest->hasHead = false;
        const PacketData &data = earliest->head;
        ok = av_new_packet(packet, static_cast<int>(data.bytes.size())) >= 0;
        if (!ok)
            break;
        std::copy(data.bytes.begin(), data.bytes.end(), packet->data);
        packet->pts = static_cast<int64_t>(data.pts);
        packet->dts = static_cast<int64_t>(data.dts);
        packet->duration = data.duration;
        // Only bit 0 of the track's flags is carried over, as the key-frame flag.
        packet->flags = (data.flags & 1) ? AV_PKT_FLAG_KEY : 0;
        ok = writer.writePacket(packet, kMicroseconds, earliest->stream);
        av_packet_unref(packet);
        // Each packet may lengthen a fed track, so the total is raised before done is stored.
        updateTotal();
        m_done.store(std::min(m_total.load() - 1, data.pts));
    }
    av_packet_free(&packet);
    return written(ok && !m_cancel.load() && writer.finish(), writer.systemError());
}

bool ConversionJob::deliverStill(const std::vector<uint8_t> &image)
{
    const auto size = static_cast<unsigned>(image.size());
    // A short count means the still was not stored (full disk, unwritable folder); the
    // callback's owner knows the system's reason.
    return m_target.callback(m_target.context, image.data(), size) >= size || writeFailed(0);
}

bool ConversionJob::runStills()
{
    const bool single = m_output == Output::StillFile;
    FramePass pass = framePass();
    StillPipeline stills(pass, StillPipeline::codecFor(m_format), m_settings.pixelFormat, m_settings.quality, m_exif);
    return stills.run(single, [&](const std::vector<uint8_t> &image) {
        int systemError = 0;
        // A single still goes into the working file and is later renamed. A series goes to the
        // callback one still at a time.
        return single ? written(writeWholeFile(m_partDescriptor, image, systemError), systemError)
                      : deliverStill(image);
    });
}

bool ConversionJob::runWebp()
{
    WebpAnimationWriter animation;
    if (!animation.open(m_partDescriptor))
        return false;
    // The source's metadata is added as a TIFF block, only when keepExif captured some.
    if (!m_exif.empty())
        animation.setExif(m_exif.tiff());
    FramePass pass = framePass();
    const bool made = WebpPipeline(pass, m_settings.quality).run(animation);
    return written(made && animation.finish(), animation.systemError());
}

bool ConversionJob::writeFailed(int systemError)
{
    // Only a real system error is logged. A zero still records the output fault.
    if (systemError)
        av_log(nullptr, AV_LOG_ERROR, "converter: writing %s failed: %s\n",
               m_destination.empty() ? "the stills" : m_destination.c_str(), std::strerror(systemError));
    noteFault(MMC_FAULT_OUTPUT, systemError);
    // The result is always false, so callers can return writeFailed(...) directly.
    return false;
}

bool ConversionJob::written(bool ok, int systemError)
{
    // A failure without a system error is left as it is. Any fault the pipeline recorded stays
    // untouched.
    if (!ok && systemError)
        writeFailed(systemError);
    return ok;
}

void ConversionJob::discardOutput()
{
    // The working file is unlinked only when WorkingFile::isAt accepts its path together with the
    // descriptor.
    if (!m_partPath.empty() && WorkingFile::isAt(m_partPath, m_partDescriptor))
        ::unlink(m_partPath.c_str());
    m_partPath.clear();
    if (m_partDescriptor >= 0)
        ::close(m_partDescriptor);
    m_partDescriptor = -1;
}

bool ConversionJob::cancel()
{
    // The locks are taken in the order m_mutex then m_endMutex. run takes only m_endMutex, so the
    // two cannot deadlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    {
        std::lock_guard<std::mutex> end(m_endMutex);
        // cancel refuses an unopened job, a finished one and a second cancel, and then returns
        // false.
        if (m_output == Output::None || m_finished.load() || m_cancel.load())
            return false;
        m_cancel.store(true);
    }
    // Waking the tracks releases a worker blocked in a track's take, so the join below can return.
    if (m_track)
        m_track->wake();
    for (const std::shared_ptr<Track> &track : m_copiedTracks)
        track->wake();
    if (m_soundTrack)
        m_soundTrack->wake();
    // The join happens after m_endMutex is released, so run can still take it to see the cancel
    // and return.
    if (m_worker.joinable())
        m_worker.join();
    discardOutput();
    m_failed.store(true);
    return true;
}

void ConversionJob::close()
{
    // cancel does nothing on a finished or never-opened job, so the worker is joined again here in
    // case it has ended but was never joined.
    cancel();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_worker.joinable())
        m_worker.join();
    discardOutput();
    if (m_outputDescriptor >= 0)
        ::close(std::exchange(m_outputDescriptor, -1));
    const bool ran = m_started && m_source;
    m_source.reset();
    m_track.reset();
    m_copiedTracks.clear();
    m_soundTrack.reset();
    // Memory is returned to the system only after a started job, since only a run allocates the
    // large pictures.
    if (ran)
        returnFreedMemory();
}
