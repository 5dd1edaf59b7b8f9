// The row's conversion driver: names, routes, job reports and cleanup of its own output.
#include "videoconvertbar.h"

#include "cavencodeparam.h"
#include "convertedinfo.h"
#include "framefile.h"
#include "ibasechunk.h"
#include "qimagechunk.h"
#include "listlog.h"
#include "photoconverterinfo.h"
#include "qconverteroperate.h"
#include "qianyutil.h"
#include "qzvbaseprogress.h"
#include "stillfile.h"
#include "zvlpconverter.h"
#include "zvvideoconvertitem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSize>

#include <cerrno>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned int kTrackTimeScale = 25;

const PhotoConverterInfo *output()
{
    return QConverterOperate::g_converterInfo;
}

QString outputFormat()
{
    return output() ? output()->format : QString();
}

QString outputExtension()
{
    return output() ? output()->extension.toLower() : QString();
}

bool animatedOutput()
{
    const QString format = outputFormat();
    return format == QLatin1String("gif") || format == QLatin1String("webp");
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void convertPro(unsigned int percent, void *user, convertState state)
{
    emit static_cast<VideoConvertBar *>(user)->seedConvertPro(percent, state);
}

void convertCaching(unsigned int, void *) {}

// The folder a job writes into: an animation's own; for a series of stills the one its
// working folder is made in, as the stills' own folder exists only once they are complete.
QString folderWrittenInto(const QString &outputDir)
{
    const QString folder = withoutTrailingSlash(outputDir);
    return animatedOutput() ? folder : QFileInfo(folder).path();
}

// The statement, with the reason after it when one is known; the reason leads in the row.
VideoConvertBar::FailureText withReason(const QString &statement, const QString &reason)
{
    if (reason.isEmpty())
        return statement + QLatin1Char('.');
    return {QStringLiteral("%1: %2.").arg(statement, reason), reason};
}

// Why the movie cannot be read, or nothing when it can: one deleted or moved since it
// was added says so.
VideoConvertBar::FailureText sourceTrouble(const QString &source)
{
    if (::access(QFile::encodeName(source).constData(), R_OK) == 0)
        return {};
    const int refusal = errno;
    if (refusal == ENOENT || refusal == ENOTDIR)
        return {VideoConvertBar::tr("The movie is no longer at %1.").arg(QDir::toNativeSeparators(source)),
                VideoConvertBar::tr("The movie is no longer there.")};
    const QString reason = qt_error_string(refusal);
    return {VideoConvertBar::tr("The movie cannot be read: %1.").arg(reason), reason};
}

// The system's reason when the job knows it, so a full disk or a folder deleted while
// the job ran does not pass for a fault of the movie.
VideoConvertBar::FailureText failureText(const ZVLPConverter *converter, const ZvVideoConvertItem &item,
                                         const QString &otherwise)
{
    const JobFailure failure = converter ? converter->Failure() : JobFailure();
    switch (failure.side) {
    case JobFailure::Source: {
        const VideoConvertBar::FailureText unreadable = sourceTrouble(item.path);
        if (!unreadable.whole.isEmpty())
            return unreadable;
        return withReason(VideoConvertBar::tr("The movie cannot be read"), failure.reason);
    }
    case JobFailure::Decode:
        return withReason(VideoConvertBar::tr("The movie's pictures cannot be decoded"), failure.reason);
    case JobFailure::Size: {
        const QSize size = item.outputSize();
        return VideoConvertBar::tr("The size %1 × %2 is too large: the largest is %3 × %3.")
            .arg(size.width())
            .arg(size.height())
            .arg(ZVLPConverter::LargestSide());
    }
    case JobFailure::Output:
        if (failure.systemError)
            return VideoConvertBar::writeFailureText(failure.systemError, folderWrittenInto(item.outputDir));
        break;
    case JobFailure::Unknown:
        break;
    }
    return withReason(otherwise, failure.reason);
}

} // namespace

VideoConvertBar::FailureText VideoConvertBar::writeFailureText(int systemError, const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    if (systemError == ENOENT && !QFileInfo(folder).isDir())
        return tr("The output folder %1 no longer exists.").arg(shown);
    const QString reason = qt_error_string(systemError);
    return {tr("The movie could not be written to the folder %1: %2.").arg(shown, reason), reason};
}

void VideoConvertBar::resetStopFlag()
{
    m_bIsStopConvert = false;
}

ImageWriteInfo VideoConvertBar::makeWriteInfo() const
{
    // The converter fills in the stills' working folder and base name.
    ImageWriteInfo info;
    info.extension = outputExtension();
    return info;
}

void VideoConvertBar::StartToConvertVideo(bool merge, bool fresh)
{
    if (!m_videoItem)
        return;
    if (fresh) {
        m_videoItem->pieceIndex = 0;
        m_videoItem->prepareDatas();
        m_bIsStopConvert = false;
        m_failure = FailureText();
    }
    if (m_videoItem->pieceIndex < 1) {
        m_videoItem->getValidOutputName();
        m_videoItem->getConverOutputDir();
    }
    m_videoItem->outputPath = m_videoItem->getConverPath();
    if (m_videoItem->outputPath.isEmpty()) {
        qCWarning(lcList) << "no output path for" << m_videoItem->path;
        reportStartFailure(tr("No output file name could be made."));
        return;
    }
    const QString madeIn = folderWrittenInto(m_videoItem->outputDir);
    // Made here once more when missing, so that the message gives the system's reason.
    if (const int refusal = QIAnyUtil::makePath(madeIn)) {
        const QString reason = qt_error_string(refusal);
        reportStartFailure(
            {tr("The output folder %1 cannot be created: %2.").arg(QDir::toNativeSeparators(madeIn), reason), reason});
        return;
    }
    releaseConverter();
    m_converter = new ZVLPConverter;
    // Stills go into a working folder beside their own, which gets its name at the end.
    if (!animatedOutput()
        && !m_converter->MakeStillsFolder(withoutTrailingSlash(m_videoItem->outputDir),
                                          trimName(m_videoItem->outputName), outputExtension())) {
        reportStartFailure(failureText(m_converter, *m_videoItem, tr("The conversion could not start")));
        return;
    }
    const FailureText unreadable = sourceTrouble(m_videoItem->path);
    if (!unreadable.whole.isEmpty()) {
        releaseConverter();
        reportStartFailure(unreadable);
        return;
    }
    std::unique_ptr<CAVEncodeParam> param(new CAVEncodeParam);
    m_videoItem->getEncodeParam(param.get());
    const bool fileRoute = animatedOutput() || m_videoItem->allSelected;
    const bool started = fileRoute ? startFileRoute(merge, param.get()) : startTrackRoute(param.get());
    if (!started) {
        // Picked frames none of which could be read leave the library nothing to refuse.
        const bool framesUnread = !fileRoute && !m_videoItem->selectedFrames.empty()
                                  && m_converter->Failure().side == JobFailure::Unknown;
        reportStartFailure(framesUnread ? tr("The picked frames could not be read.")
                                        : failureText(m_converter, *m_videoItem, tr("The conversion could not start")));
        return;
    }
    m_nConvertState = BarConverting;
    setConvertState();
}

bool VideoConvertBar::startFileRoute(bool merge, CAVEncodeParam *param)
{
    if (merge)
        return true;
    return m_converter->StartConvert(m_videoItem->path.toUtf8().constData(),
                                     m_videoItem->outputPath.toUtf8().constData(), param, this, convertPro,
                                     writeStillFile, makeWriteInfo());
}

bool VideoConvertBar::startTrackRoute(CAVEncodeParam *param)
{
    const std::vector<IBaseChunk *> &ticked = m_videoItem->selectedFrames;
    CTrackDesc desc;
    desc.width = m_videoItem->videoWidth;
    desc.height = m_videoItem->videoHeight;
    const auto duration = static_cast<unsigned long long>(ticked.size() / double(kTrackTimeScale) * 1000000.0);
    qCDebug(lcList) << "pTrackDesc.duration----------" << duration;
    m_converter->AddTrack(1, 8, &desc);
    uint64_t k = 1;
    for (IBaseChunk *record : ticked) {
        // The frame picker's records name their frame file; the image is the thumbnail.
        const auto *frame = dynamic_cast<QImageChunk *>(record);
        const QByteArray bytes =
            frame ? ReadFrameFile(QString::fromStdString(frame->GetImagePath()), m_videoItem->id) : QByteArray();
        if (bytes.isEmpty())
            continue;
        CTrackPacket packet;
        packet.pts = packet.dts = k++;
        packet.timescale = kTrackTimeScale;
        packet.flags = 1;
        packet.size = uint32_t(bytes.size());
        packet.data = reinterpret_cast<const unsigned char *>(bytes.constData());
        m_converter->AddPacketToTrack(1, &packet);
    }
    m_converter->StopWithTrack();
    if (k == 1)
        return false; // no frame could be read: nothing to convert
    return m_converter->StartWithTrack(m_videoItem->outputPath.toUtf8().constData(), param, this, convertPro,
                                       convertCaching, writeStillFile, makeWriteInfo());
}

void VideoConvertBar::releaseConverter()
{
    if (!m_converter)
        return;
    m_converter->StopConvert();
    delete m_converter;
    m_converter = nullptr;
}

void VideoConvertBar::StopConverVideo()
{
    m_bIsStopConvert = true;
    m_failure = FailureText();
    releaseConverter();
    m_nConvertState = BarIdle;
    m_progressBar->setValue(0);
    setConvertState();
}

void VideoConvertBar::WaitConverVideo()
{
    m_nConvertState = BarWaiting;
    setConvertState();
}

void VideoConvertBar::FailConverVideo()
{
    m_nConvertState = BarFailed;
    setConvertState();
}

// Without a report the batch would wait for this row for ever.
void VideoConvertBar::reportStartFailure(const FailureText &reason)
{
    m_failure = reason;
    emit emitConvertedFinish(false);
}

void VideoConvertBar::finishWithFailure(const FailureText &reason)
{
    m_failure = reason;
    releaseConverter();
    FailConverVideo();
    emit emitConvertedFinish(false);
}

void VideoConvertBar::UpdataConverPro(unsigned int percent, convertState state)
{
    emit emitConvertOnePro(percent);
    switch (state) {
    case convertStopped:
        emit emitConvertedFinish(false);
        m_nConvertState = BarIdle;
        setConvertState();
        break;
    case convertFinished: {
        m_converterState->clear();
        if (!takeOutput()) {
            finishWithFailure(tr("No picture could be written to the output folder."));
            break;
        }
        m_outputIdentity = m_converter ? m_converter->WrittenIdentity() : QString();
        m_outputStillsBase = m_converter ? m_converter->WrittenStillsBase() : QString();
        m_nConvertState = BarDone;
        setConvertState();
        releaseConverter();
        emit emitConvertedFinish(true);
        break;
    }
    case convertFailed:
        // A job the codec library failed would fail again: the failure is final.
        finishWithFailure(m_videoItem ? failureText(m_converter, *m_videoItem, tr("The movie could not be converted"))
                                      : tr("The movie could not be converted."));
        break;
    default:
        break;
    }
}

// Records the name the converter gave the output: the one chosen at the start may have
// been taken meanwhile by another program. Without a name there is nothing to record:
// whatever lies under the planned one may be another program's.
bool VideoConvertBar::takeOutput()
{
    const QString written = m_converter ? m_converter->WrittenPath() : QString();
    if (!m_videoItem || written.isEmpty())
        return false;
    if (animatedOutput())
        m_videoItem->outputPath = written;
    else
        m_videoItem->outputDir = written + QLatin1Char('/');
    return true;
}

QString VideoConvertBar::getOutputPath() const
{
    return m_videoItem ? m_videoItem->outputPath : QString();
}

void VideoConvertBar::removeOwnOutput()
{
    // An output that did not end well never reached its name: whatever is there is not
    // ours. Its working file or folder goes with its converter.
    releaseConverter();
}

bool VideoConvertBar::removeOutPutDir()
{
    if (!m_videoItem || m_videoItem->outputDir.isEmpty())
        return false;
    const QString dir = QDir::cleanPath(m_videoItem->outputDir);
    if (dir == QDir::cleanPath(QConverterOperate::getConverterPath()))
        return false;
    return QDir().rmdir(dir); // only an empty folder goes
}

bool VideoConvertBar::isBigFile() const
{
    constexpr quint64 kBig = 20000000;
    if (!m_videoItem)
        return false;
    if (quint64(m_videoItem->videoWidth) * m_videoItem->videoHeight > kBig)
        return true;
    const QSize written = m_videoItem->outputSize();
    return quint64(written.width()) * quint64(written.height()) > kBig;
}

void VideoConvertBar::getConvertedInfo(convertedInfo &info) const
{
    if (!m_videoItem)
        return;
    if (animatedOutput()) {
        info.convertedPath = m_videoItem->outputPath;
        // The whole name: the history cuts it in the middle, and the extension tells a GIF
        // from a WebP of the same movie.
        info.title = m_videoItem->outputPath.section(QLatin1Char('/'), -1);
    } else {
        info.convertedPath = m_videoItem->outputDir;
        info.title = withoutTrailingSlash(m_videoItem->outputDir).section(QLatin1Char('/'), -1);
    }
    info.format = output() ? output()->displayName() : QString();
    const QSize written = m_videoItem->outputSize();
    info.resolution = QStringLiteral("%1x%2").arg(written.width()).arg(written.height());
    info.createTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    info.identity = m_outputIdentity;
    info.stillsBase = m_outputStillsBase;
}
