/*
 * Drives one codec-library conversion. A start call goes through PrepareJob, which resets per-job
 * state and makes the converter and its encode config. An Open* call then picks a movie,
 * still-file or track source and a file or the image-write callback as target, and StartJob
 * launches the worker. OnExecute polls to an outcome; FinishJob then records the written name and
 * identity, names or discards stills, and sends the single final report. m_stopMutex ties
 * StopConvert's cancel to the worker's final decision and guards the converter handle.
 */
#include "zvlpconverter.h"

#include "convertconfig.h"
#include "corelog.h"
#include "mmc.h"
#include "writtenidentity.h"

#include <QFile>

#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

// Bounds how long Poll can take to notice a finish, stop or failure: one sleep plus one round of
// library calls.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// The library's start and track-open calls count only 1 as success.
bool IsOpened(int result)
{
    return result == 1;
}

} // namespace

ZVLPConverter::ZVLPConverter() = default;

// Stops and joins the worker before releasing the tracks and the converter it may still use, and
// frees the config last.
ZVLPConverter::~ZVLPConverter()
{
    StopConvert();
    WaitThreadFinished();
    ReleaseAllTracks();
    DisposeConverter();
    ReleaseConfig();
}

// Only exact lower-case names match: "jpeg" is a still format, while "JPEG" and "jpg" are not.
bool ZVLPConverter::IsStillFormat(const char *format)
{
    if (!format)
        return false;
    for (const char *still : {"bmp", "jpeg", "png", "tiff"}) {
        if (std::strcmp(format, still) == 0)
            return true;
    }
    return false;
}

void ZVLPConverter::SetConvertConfig(uint32_t config, const CAVEncodeParam *param)
{
    FillConvertConfig(config, param);
}

bool ZVLPConverter::MakeStillsFolder(const QString &folder, const QString &baseName, const QString &extension)
{
    if (m_stills.create(folder, baseName, extension))
        return true;
    m_failure.side = JobFailure::Output;
    // errno is copied at once, before another call can change it.
    m_failure.systemError = errno;
    return false;
}

bool ZVLPConverter::PrepareJob(int route, const char *dst, CAVEncodeParam *param, void *user,
                               ConvertProgressFunc progress, const ImageWriteInfo *info)
{
    // A second start while the worker runs would replace the converter under it.
    if (IsThreadRunning()) {
        qCWarning(lcCore) << "a converter runs one job only";
        return false;
    }
    DisposeConverter();
    m_route = route;
    m_user = user;
    m_progress = progress;
    m_time = nullptr;
    m_src.clear();
    if (info) {
        m_info = *info;
        // The write callback's context carries this job's user, the same one the progress reports
        // get.
        m_info.user = user;
    }
    // A working folder from MakeStillsFolder overrides the caller's folder and base name, so the
    // callback stores stills there under the cut name.
    if (!m_stills.path().isEmpty()) {
        m_info.folder = m_stills.path();
        m_info.baseName = m_stills.baseName();
    }
    m_dst = QByteArray(dst);
    m_writtenPath.clear();
    m_stillsToCallback = false;
    m_writtenIdentity.clear();
    m_failure = JobFailure();
    m_info.systemError = 0;
    // Clearing these lets no stop or cancel from the previous job leak into this one.
    m_stopRequested = m_outcomeDecided = m_cancelAccepted = false;

    m_converter = param->altEngine ? MMC_CreateConverterAlt(-1) : MMC_CreateConverter(-1);
    if (!m_converter) {
        qCWarning(lcCore) << "the codec library made no converter";
        return false;
    }
    // m_param is read by the Open* calls and by the worker until FinishJob resets it.
    m_param = std::make_unique<CAVEncodeParam>(param);
    m_config = MMC_CreateEncodeConfig();
    // The config is filled before any Open* call uses it; StartJob releases it afterwards.
    SetConvertConfig(m_config, m_param.get());
    return true;
}

bool ZVLPConverter::StartConvert(const char *src, const char *dst, CAVEncodeParam *param, void *user,
                                 ConvertProgressFunc progress, ImageWriteFunc write, ImageWriteInfo info)
{
    if (!src || !param)
        return false;
    const bool still = IsStillFormat(param->format);
    // A still format needs the callback, and any other format needs dst: format "png" with a null
    // write is refused even when dst is set.
    if (still ? !write : !dst)
        return false;
    if (!PrepareJob(0, dst, param, user, progress, &info))
        return false;
    m_src = QByteArray(src);
    return StartJob(OpenMovie(src, write) ? 1 : 0);
}

bool ZVLPConverter::StartConvert(const char *src, const char *dst, CAVEncodeParam *param, void *user,
                                 ConvertProgressFunc progress)
{
    if (!src || !dst || !param)
        return false;
    if (!PrepareJob(0, dst, param, user, progress, nullptr))
        return false;
    m_src = QByteArray(src);
    // Without a callback, a still format makes the single image file dst through OpenStillFile.
    const bool opened = IsStillFormat(m_param->format) ? OpenStillFile(src) : OpenMovie(src, nullptr);
    return StartJob(opened ? 1 : 0);
}

bool ZVLPConverter::OpenMovie(const char *src, ImageWriteFunc write)
{
    const char *format = m_param->format;
    if (!IsStillFormat(format)) {
        const int opened = m_param->dvdSource
            ? MMC_ConverterOpenDvd(m_converter, src, m_dst.constData(), format, m_config)
            : MMC_ConverterOpenFile(m_converter, src, m_dst.constData(), format, m_config);
        if (!opened)
            return false;
        // The time range is set only after a successful open.
        MMC_ConverterSetTimeRange(m_converter, m_param->rangeStart, m_param->rangeLength);
        return true;
    }
    // Still formats send frames to an image writer whose callback gets &m_info. That lets it see
    // the folder and base name, and leave a system error that KeepFailure reads.
    const uint32_t writer = MMC_ImageCreateWriter(-1);
    if (!writer)
        return false;
    MMC_ImageSetWriteCallback(writer, write, &m_info);
    // This marks the job as one that names no file; NameOutput and WrittenStillsBase read it.
    m_stillsToCallback = true;
    int opened = 0;
    if (m_param->dvdSource) {
        opened = MMC_ConverterOpenDvdImage(m_converter, src, writer, format, m_config);
    } else if (const uint32_t image = MMC_ImageOpen(src, 0)) {
        opened = MMC_ConverterOpenImage(m_converter, image, writer, format, m_config);
        MMC_ImageClose(image);
    }
    // The writer and source handles are closed once the open call has returned, whether it
    // succeeded or not.
    MMC_ImageClose(writer);
    return opened != 0;
}

bool ZVLPConverter::OpenStillFile(const char *src)
{
    const uint32_t image = MMC_ImageOpen(src, 0);
    if (!image)
        return false;
    MMC_ImageSetKey(image, int(m_param->imageKey));
    const int opened = MMC_ConverterOpenImageFile(m_converter, image, m_dst.constData(), m_param->format, m_config);
    MMC_ImageClose(image);
    return opened != 0;
}

bool ZVLPConverter::StartJob(int openResult)
{
    // The config is released before any return, on success or failure.
    ReleaseConfig();
    // Short-circuit order: no library start after a failed open, and no thread after a failed
    // library start. Any of the three failing abandons the start.
    if (!openResult || !IsOpened(MMC_ConverterStart(m_converter)) || !StartThread()) {
        AbandonStart();
        return false;
    }
    return true;
}

void ZVLPConverter::AbandonStart()
{
    qCDebug(lcCore) << "conversion did not start";
    // Runs first, while the converter still exists to be asked for its fault.
    KeepFailure();
    m_stills.discard();
    DisposeConverter();
    ReleaseConfig();
    m_param.reset();
    m_src.clear();
    m_dst.clear();
}

void ZVLPConverter::KeepFailure()
{
    int systemError = 0;
    // With no converter (a failed create), the fault reads as none and the side becomes Unknown.
    const int fault = m_converter ? MMC_ConverterGetFault(m_converter, &systemError) : MMC_FAULT_NONE;
    m_failure.side = fault == MMC_FAULT_SOURCE   ? JobFailure::Source
                     : fault == MMC_FAULT_OUTPUT ? JobFailure::Output
                     : fault == MMC_FAULT_DECODE ? JobFailure::Decode
                     : fault == MMC_FAULT_SIZE   ? JobFailure::Size
                                                 : JobFailure::Unknown;
    // Stills are stored by the write callback, which alone knows the system's reason.
    m_failure.systemError = systemError ? systemError : m_info.systemError;
    char reason[256];
    // The library's own text is preferred, then the system error's text, else an empty text.
    m_failure.reason = m_converter && MMC_ConverterGetFaultText(m_converter, reason, sizeof reason)
                           ? QString::fromUtf8(reason)
                       : m_failure.systemError ? qt_error_string(m_failure.systemError)
                                               : QString();
    // Unknown is not logged; each of the other sides gets one fixed phrase.
    if (m_failure.side != JobFailure::Unknown)
        qCWarning(lcCore) << "conversion of" << m_src << "failed:"
                          << (m_failure.side == JobFailure::Source   ? "the source cannot be read"
                              : m_failure.side == JobFailure::Output ? "the output cannot be written"
                              : m_failure.side == JobFailure::Size   ? "the size is too large"
                                                                     : "its pictures do not decode")
                          << m_failure.reason;
}

int ZVLPConverter::LargestSide()
{
    return MMC_LARGEST_SIDE;
}

void ZVLPConverter::ReleaseConfig()
{
    if (m_config)
        MMC_ReleaseEncodeConfig(m_config);
    // Zeroing the handle makes a second call do nothing; the destructor, StartJob and AbandonStart
    // all call this.
    m_config = 0;
}

void ZVLPConverter::DisposeConverter()
{
    // Locked because StopConvert and the worker's output queries use the same handle.
    std::lock_guard<std::mutex> lock(m_stopMutex);
    if (!m_converter)
        return;
    MMC_ConverterClose(m_converter);
    MMC_DestroyConverter(m_converter);
    m_converter = 0;
}

unsigned int ZVLPConverter::AddTrack(unsigned int idAndType, unsigned int codec, CTrackDesc *desc)
{
    // One number serves as both id and type: AddTrack(2, codec, desc) adds track 2 of type 2 and
    // returns 2.
    AddTrack(idAndType, idAndType, codec, desc);
    return idAndType;
}

void ZVLPConverter::AddTrack(unsigned int id, unsigned int type, unsigned int codec, CTrackDesc *desc)
{
    if (!desc)
        return;
    const uint32_t track = m_tracks.Add(id, type, codec, *desc);
    if (!track) {
        qCWarning(lcCore) << "no track added of type" << type;
        return;
    }
    // Type 1 is the type ChooseTracks takes as video, and only it gets the extra video values.
    if (type == 1)
        MMC_TrackSetVideoExtra(track, desc->videoExtra1, desc->videoExtra2);
}

bool ZVLPConverter::AddPacketToTrack(unsigned int id, CTrackPacket *packet)
{
    return m_tracks.WritePacket(id, packet);
}

void ZVLPConverter::StopWithTrack()
{
    m_tracks.WriteEndOfStream();
}

bool ZVLPConverter::StartWithTrack(const char *dst, CAVEncodeParam *param, void *user, ConvertProgressFunc progress,
                                   ConvertTimeFunc time, ImageWriteFunc write, ImageWriteInfo info)
{
    if (!param)
        return false;
    const bool still = IsStillFormat(param->format);
    if (still ? !write : !dst)
        return false;
    if (!PrepareJob(1, dst, param, user, progress, &info))
        return false;
    m_time = time;
    ChooseTracks();
    return StartJob(OpenTracks(write) ? 1 : 0);
}

bool ZVLPConverter::StartWithTrack(const char *dst, CAVEncodeParam *param, void *user, ConvertProgressFunc progress,
                                   ConvertTimeFunc)
{
    // This form reports no time and always writes one file, whatever the format.
    if (!param || !dst || !PrepareJob(1, dst, param, user, progress, nullptr))
        return false;
    ChooseTracks();
    return StartJob(OpenTracksFile() ? 1 : 0);
}

void ZVLPConverter::ChooseTracks()
{
    // The handles are read once before the open, and ReportTime and the open calls use them.
    m_videoTrack = m_tracks.HandleOfType(1);
    m_audioTrack = m_tracks.HandleOfType(2);
    m_subtitleTrack = m_tracks.HandleOfType(8);
}

bool ZVLPConverter::OpenTracksFile()
{
    return IsOpened(MMC_ConverterOpenTracks(m_converter, m_videoTrack, m_audioTrack, m_subtitleTrack,
                                            m_dst.constData(), m_param->format, m_config));
}

bool ZVLPConverter::OpenTracks(ImageWriteFunc write)
{
    const char *format = m_param->format;
    // A non-still format writes m_dst exactly as the form without a callback does.
    if (!IsStillFormat(format))
        return OpenTracksFile();
    const uint32_t writer = MMC_ImageCreateWriter(-1);
    if (!writer)
        return false;
    MMC_ImageSetWriteCallback(writer, write, &m_info);
    m_stillsToCallback = true;
    const int opened = MMC_ConverterOpenTracksImage(m_converter, m_videoTrack, m_audioTrack, m_subtitleTrack,
                                                    writer, format, m_config);
    MMC_ImageClose(writer);
    return IsOpened(opened);
}

void ZVLPConverter::ReleaseAllTracks()
{
    m_tracks.ReleaseAll();
    m_videoTrack = m_audioTrack = m_subtitleTrack = 0;
}

const TrackInfo *ZVLPConverter::GetTracksInfoOfType(unsigned int type) const
{
    return m_tracks.FirstOfType(type);
}

void ZVLPConverter::StopConvert()
{
    if (!IsThreadRunning()) {
        // Without a running worker no report is pending; only a converter from a failed start may
        // remain.
        DisposeConverter(); // left over from a start that failed
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        // Once FinishJob has decided the outcome, a stop is ignored, so a finish decided first
        // still reports finished.
        if (!m_outcomeDecided) {
            m_stopRequested = true;
            // Records whether the library took the cancel; LibraryWroteOutput then counts no file
            // as written.
            m_cancelAccepted = m_converter && MMC_ConverterCancel(m_converter) == 1;
        }
    }
    // Waiting outside the lock lets FinishJob take m_stopMutex on the worker.
    WaitThreadFinished();
}

void ZVLPConverter::OnExecute()
{
    FinishJob(Poll());
}

ZVLPConverter::Outcome ZVLPConverter::Poll()
{
    unsigned int lastPercent = 0;
    for (;;) {
        // Finish is checked before the stop flag, so a completed job wins here; FinishJob can
        // still turn it into Stopped.
        if (MMC_ConverterIsFinished(m_converter) == 1)
            return MMC_ConverterHasFailed(m_converter) == 1 ? Outcome::Failed : Outcome::Finished;
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            if (m_stopRequested)
                return Outcome::Stopped;
        }
        // A failure flagged before the finish ends polling early.
        if (MMC_ConverterHasFailed(m_converter) == 1)
            return Outcome::Failed;
        ReportProgress(lastPercent);
        ReportTime();
        std::this_thread::sleep_for(kPollInterval);
    }
}

void ZVLPConverter::ReportProgress(unsigned int &lastPercent)
{
    if (!m_progress)
        return;
    const uint64_t total = MMC_ConverterGetTotal(m_converter);
    if (total == 0)
        return; // nothing to measure against yet
    // Float keeps the fraction: 999 done of 1000 gives 99.9, reported as 99 until done reaches
    // total.
    const float share = float(MMC_ConverterGetDone(m_converter)) * 100.0f / float(total);
    const unsigned int percent = share >= 100.0f ? 100u : unsigned(share);
    // Only increases are reported, so a stalled or shrinking ratio sends nothing.
    if (percent <= lastPercent)
        return;
    lastPercent = percent;
    m_progress(percent, m_user, convertProgress);
}

void ZVLPConverter::ReportTime()
{
    // Time reports exist only on the track route and only with a time callback.
    if (m_route != 1 || !m_time)
        return;
    const uint32_t track = m_videoTrack ? m_videoTrack : m_audioTrack;
    // Prefers the video track, then audio. A track time of 5000000 is reported as 5.
    if (track)
        m_time(unsigned(MMC_TrackGetTime(track) / 1000000u), m_user);
}

bool ZVLPConverter::LibraryWroteOutput()
{
    // m_cancelAccepted is written under this lock by StopConvert.
    std::lock_guard<std::mutex> lock(m_stopMutex);
    // A job that took a cancel, or did not end well, left nothing under the destination name.
    return !m_cancelAccepted && m_converter && MMC_ConverterIsFinished(m_converter) == 1
           && MMC_ConverterHasFailed(m_converter) != 1;
}

QString ZVLPConverter::LibraryOutputPath()
{
    char path[PATH_MAX];
    std::lock_guard<std::mutex> lock(m_stopMutex);
    // Empty when there is no converter or when the library gives no path.
    return m_converter && MMC_ConverterGetOutputPath(m_converter, path, sizeof path) ? QString::fromUtf8(path)
                                                                                      : QString();
}

// Keeps the name the output really has: the library named a file; a series of stills gets
// its folder's name here. A finished job whose output got no name failed: whatever lies
// under the planned name may be another program's.
ZVLPConverter::Outcome ZVLPConverter::NameOutput(Outcome outcome, const QString &written)
{
    // Read before discard, which clears the path.
    const bool ownStills = !m_stills.path().isEmpty();
    m_writtenPath.clear();
    if (outcome == Outcome::Finished)
        m_writtenPath = ownStills ? CommitStills() : written;
    // After a successful commit the path is already empty, so this removes only uncommitted
    // stills.
    m_stills.discard(); // the stills of a job that did not finish, or could not be named
    // A finished job with no name becomes Failed on the Output side, unless its stills went to a
    // caller's folder, which never has a name here. For example, a file job whose library path
    // came back empty fails.
    if (outcome != Outcome::Finished || !m_writtenPath.isEmpty() || (m_stillsToCallback && !ownStills))
        return outcome;
    m_failure.side = JobFailure::Output;
    return Outcome::Failed;
}

QString ZVLPConverter::CommitStills()
{
    // A still job that stored no picture did not convert anything.
    if (!m_stills.holdsStills())
        return QString();
    const QString named = m_stills.commit();
    // errno is copied right after the failed commit, before later calls can change it.
    if (named.isEmpty())
        m_failure.systemError = errno;
    return named;
}

int ZVLPConverter::OpenLibraryOutput()
{
    std::lock_guard<std::mutex> lock(m_stopMutex);
    // -1 means no descriptor, the value FinishJob and WrittenIdentity::of test for.
    return m_converter ? MMC_ConverterOpenOutput(m_converter) : -1;
}

void ZVLPConverter::FinishJob(Outcome outcome)
{
    // The library names the file it wrote: the destination was taken meanwhile when that
    // is another name.
    const QString written = LibraryWroteOutput() ? LibraryOutputPath() : QString();
    // Opened before the close lets go of what the job wrote.
    const int output = written.isEmpty() ? -1 : OpenLibraryOutput();
    // Must run before DisposeConverter, since it asks the converter for its fault and text.
    if (outcome == Outcome::Failed)
        KeepFailure();
    // Close joins the library's job, so no image-write callback can follow.
    DisposeConverter();
    ReleaseAllTracks();
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        // A stop that arrived after Poll returned still turns any outcome into Stopped. After
        // m_outcomeDecided is set, StopConvert no longer sets the flag.
        if (m_stopRequested)
            outcome = Outcome::Stopped;
        m_outcomeDecided = true;
    }
    // A file the stop came too late for is ours to take back; whatever else lies at the
    // destination is not. Stills handed to the write callback belong to its owner.
    if (outcome != Outcome::Finished && !written.isEmpty())
        QFile::remove(written);
    // Read before a series' folder is named: the stills keep their own names.
    const QString identity = outcome == Outcome::Finished ? WrittenIdentity::of(written, output, m_info) : QString();
    // Closed only after the identity was read from it.
    if (output >= 0)
        ::close(output);
    outcome = NameOutput(outcome, written);
    // NameOutput may turn Finished into Failed, which drops the identity.
    m_writtenIdentity = outcome == Outcome::Finished ? identity : QString();
    m_param.reset();
    m_src.clear();
    m_dst.clear();

    // Copies are taken and the members cleared before the report, because the handler may delete
    // this object.
    ConvertProgressFunc progress = m_progress;
    void *user = m_user;
    m_progress = nullptr;
    m_time = nullptr;
    m_user = nullptr;
    if (!progress)
        return;
    // The owner may delete this object as soon as it sees the report: touch nothing after.
    switch (outcome) {
    case Outcome::Stopped:
        progress(0, user, convertStopped);
        break;
    case Outcome::Failed:
        progress(0, user, convertFailed);
        break;
    case Outcome::Finished:
        progress(100, user, convertFinished);
        break;
    }
}
