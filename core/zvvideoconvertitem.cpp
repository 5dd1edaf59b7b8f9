/*
 * Describes one queued input file and works out everything its conversion needs from the shared
 * output settings. setVideoPath probes the file through the codec library. It rejects files that
 * cannot be opened, and ".mov" files the library does not read as MP4. Otherwise it records the
 * format, sides, duration text and a thumbnail. Output names come from three calls in this order:
 * getValidOutputName sets outputName, getConverOutputDir builds outputDir from it, and
 * getConverPath adds the file name to outputDir. getEncodeParam and outputSize read the format
 * dialog's shared settings through CurrentOutput and fit their sides to the probed picture.
 */
#include "zvvideoconvertitem.h"

#include "cavencodeparam.h"
#include "corelog.h"
#include "grabbedframe.h"
#include "ibasechunk.h"
#include "mediaprobe.h"
#include "qconverteroperate.h"
#include "qianyutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <mutex>

namespace {

// Long side of a row thumbnail, used by thumbnailSize.
constexpr unsigned int kThumbnailSide = 120;

// Items are made on the file-adding thread while the GUI thread deletes others.
std::mutex g_idsMutex;
// Ids held by living items, guarded by g_idsMutex; an id returns to the pool only through
// ReleaseId in the destructor.
QSet<int> g_liveIds;

// Draws six-digit numbers from [100000, 1000000) until one is not held by a living item, then
// claims it under the same lock so two threads cannot take the same number.
int DrawUniqueId()
{
    std::lock_guard<std::mutex> lock(g_idsMutex);
    int drawn;
    do {
        drawn = QRandomGenerator::global()->bounded(100000, 1000000);
    } while (g_liveIds.contains(drawn));
    g_liveIds.insert(drawn);
    return drawn;
}

void ReleaseId(int released)
{
    std::lock_guard<std::mutex> lock(g_idsMutex);
    g_liveIds.remove(released);
}

// Collapses doubled separators left by joining a root that already ends in '/', e.g. "out/" + "/"
// gives "out//", which becomes "out/".
QString WithoutDoubleSlash(QString text)
{
    return text.replace(QLatin1String("//"), QLatin1String("/"));
}

// The configured conversion folder, else the library's default one.
QString ConversionRoot()
{
    const QString root = QConverterOperate::getConverterPath();
    if (!root.isEmpty())
        return root;
    // Without a configured folder a relative name would land in the working folder.
    return QIAnyUtil::getDefaultConvertPath();
}

// The settings the format dialog writes in settingValueChange; null until a format has been
// applied, and every caller must handle that.
const PhotoConverterInfo *CurrentOutput()
{
    const PhotoConverterInfo *info = QConverterOperate::g_converterInfo;
    if (!info)
        qCWarning(lcCore) << "no output format chosen yet";
    return info;
}

// Settings store "Auto" as zero or less; this maps all of those to 0.
uint32_t NonNegative(int value)
{
    return value > 0 ? uint32_t(value) : 0;
}

// Rounds an odd side up and turns 0 into 2: 67 gives 68, 0 gives 2.
unsigned int EvenSide(uint64_t side)
{
    if (side == 0)
        return 2;
    return unsigned(side % 2 ? side + 1 : side);
}

// The side that keeps the picture's shape beside a given one: the nearest even number
// (movie encoders take no odd sides), at least 2, and not above limit when one is set.
int FollowingSide(uint64_t given, uint64_t from, uint64_t to, uint64_t limit)
{
    // Rounds given*to/from to the nearest even number: given 100, from 1920, to 1080 gives
    // (108000+1920)/3840 = 28, so side 56 (exact value 56.25). Callers must pass a non-zero from.
    uint64_t side = 2 * ((given * to + from) / (2 * from));
    // A side over the limit drops to the limit rounded down to even, e.g. 641 becomes 640.
    if (limit && side > limit)
        side = limit & ~uint64_t(1);
    return int(std::min<uint64_t>(std::max<uint64_t>(side, 2), INT_MAX));
}

} // namespace

// The id is claimed here and held until the destructor releases it.
ZvVideoConvertItem::ZvVideoConvertItem(QObject *parent)
    : QObject(parent)
    , id(DrawUniqueId())
    , frames(new std::vector<IBaseChunk *>)
{
    // Made on the file-adding thread, used on the GUI thread from then on.
    QCoreApplication *app = QCoreApplication::instance();
    // Only parentless items move, because a child must share its parent's thread.
    if (!parent && app && thread() != app->thread())
        moveToThread(app->thread());
}

// The item owns the frame records, their vector and the thumbnail.
ZvVideoConvertItem::~ZvVideoConvertItem()
{
    for (IBaseChunk *frame : *frames)
        delete frame;
    delete frames;
    delete thumbnail;
    ReleaseId(id);
}

bool ZvVideoConvertItem::setVideoPath(QString sourcePath, int sourceKind)
{
    sourcePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With no '/' the -1 from lastIndexOf becomes 0, so the whole path is the name. The fields
    // stay set even if the probe below fails.
    fileName = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
    path = sourcePath;
    kind = sourceKind;

    MediaProbe probe;
    MMC_SetConvertingMode(0);
    if (!probe.OpenFile(path)) {
        qCDebug(lcCore) << "cannot open" << path;
        return false;
    }
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name without a dot counts as ".mov", so it is rejected unless the library reads it as MP4.
    extension = dot < 0 ? QStringLiteral("mov") : fileName.mid(dot + 1);
    // When the library gives no name, format keeps its earlier value.
    if (const char *name = MMC_GetFormatName(probe.handle()))
        format = QString::fromUtf8(name);
    if (format != QLatin1String("MP4") && extension.toLower() == QLatin1String("mov")) {
        qCDebug(lcCore) << "rejected" << path << "read as" << format;
        return false;
    }
    durationText = showTime(MMC_GetMediaDuration(probe.handle()));
    videoWidth = MMC_GetVideoWidth(probe.handle());
    videoHeight = MMC_GetVideoHeight(probe.handle());
    LoadThumbnail(probe.handle());
    return true;
}

// Picks one thumbnail source: an indexed frame when "thumbnail_index" parses above 0, else the
// "cover_image" blob, else a frame grabbed at thumbnailSize. Needs videoWidth and videoHeight set
// beforehand.
void ZvVideoConvertItem::LoadThumbnail(unsigned int media)
{
    const char *index = MMC_GetMediaTag(media, "thumbnail_index");
    const bool indexed = index && QByteArray(index).toLongLong() > 0;
    QImage image;
    if (indexed) {
        image = grabFrameImage(media, 0, 0, 0);
    } else if (const char *tag = MMC_GetMediaTag(media, "cover_image")) {
        const auto *cover = reinterpret_cast<const MMC_Blob *>(tag);
        if (cover->data && cover->size > 0)
            image.loadFromData(cover->data, int(std::min<unsigned>(cover->size, INT_MAX)));
    } else {
        const QSize size = thumbnailSize(videoWidth, videoHeight);
        if (size.isEmpty())
            return; // no picture size, nothing to grab at
        image = grabFrameImage(media, 0, uint32_t(size.width()), uint32_t(size.height()));
    }
    // A failed load keeps any earlier thumbnail.
    if (image.isNull())
        return;
    delete thumbnail;
    thumbnail = new QImage(image);
}

// Example: 1920x1080 gives 1080*120/1920 = 67, made even to 68, so 120x68. Only a source with both
// sides zero gives an empty size.
QSize ZvVideoConvertItem::thumbnailSize(unsigned int width, unsigned int height)
{
    if (width == 0 && height == 0)
        return QSize();
    if (width > height)
        return QSize(int(kThumbnailSide), int(EvenSide(uint64_t(height) * kThumbnailSide / width)));
    return QSize(int(EvenSide(uint64_t(width) * kThumbnailSide / height)), int(kThumbnailSide));
}

// Truncates to milliseconds and shows seconds with two-digit hundredths: 83,456,789 µs gives 83456
// ms, so "83.45s".
QString ZvVideoConvertItem::showTime(unsigned long long microseconds)
{
    const qint64 ms = qint64(microseconds / 1000.0);
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1.%2s")
        .arg(seconds)
        .arg((ms - seconds * 1000) / 10, 2, 10, QLatin1Char('0'));
}

// Must run before getConverOutputDir and getConverPath, which return empty while outputName is
// empty.
QString ZvVideoConvertItem::getValidOutputName()
{
    outputName = fileName;
    return outputName;
}

// Drops only the last extension: "a.b.mp4" gives "a.b".
QString ZvVideoConvertItem::OutputBaseName() const
{
    const int dot = outputName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? outputName : outputName.left(dot);
}

// Only "gif" and "webp" count. PNG has an animation flag in the dialog, but its format "png" is
// not matched here.
bool ZvVideoConvertItem::IsAnimatedOutput() const
{
    const PhotoConverterInfo *info = CurrentOutput();
    return info && (info->format == QLatin1String("gif") || info->format == QLatin1String("webp"));
}

QString ZvVideoConvertItem::getConverOutputDir()
{
    if (outputName.isEmpty())
        return QString();
    const QString base = OutputBaseName();
    const QString root = ConversionRoot();
    // mkdir makes only the last level of root.
    if (!QFileInfo(root).isDir())
        QDir().mkdir(root);
    // Only the name asked for: the codec library numbers and cuts it when it names the output.
    outputDir = (IsAnimatedOutput() ? root : WithoutDoubleSlash(root + base)) + QLatin1Char('/');
    return outputDir;
}

// Reads outputDir, so getConverOutputDir must have run first.
QString ZvVideoConvertItem::getConverPath()
{
    const PhotoConverterInfo *info = CurrentOutput();
    if (!info || outputName.isEmpty())
        return QString();
    const QString ext = info->extension;
    const QString base = OutputBaseName();
    QString candidate;
    if (IsAnimatedOutput()) {
        candidate = WithoutDoubleSlash(outputDir + base + QStringLiteral(".%1").arg(ext));
    } else {
        // Stills take the first free number: if "clip - 001.jpg" exists, "clip - 002.jpg" is tried
        // next.
        int n = 1;
        do {
            candidate = WithoutDoubleSlash(
                outputDir + base + QStringLiteral(" - %1.%2").arg(n++, 3, 10, QLatin1Char('0')).arg(ext));
        } while (QFileInfo::exists(candidate));
    }
    outputPath = candidate;
    // A series of stills gets its own folder only once its last still is written.
    const QString folder = IsAnimatedOutput() ? outputDir : ConversionRoot();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        qCWarning(lcCore) << "cannot create the output folder" << folder;
    return outputPath;
}

// Example: settings 640x640 with aspect kept and a 1920x1080 picture. 640*1080 ≤ 640*1920, so
// width limits and height follows: (691200+1920)/3840 = 180, giving 640x360.
QSize ZvVideoConvertItem::FittedSize(const PhotoConverterInfo &info) const
{
    const uint64_t w = NonNegative(info.width);
    const uint64_t h = NonNegative(info.height);
    if ((w == 0 && h == 0) || videoWidth == 0 || videoHeight == 0)
        return QSize();
    if (h == 0)
        return QSize(int(w), FollowingSide(w, videoWidth, videoHeight, 0));
    if (w == 0)
        return QSize(FollowingSide(h, videoHeight, videoWidth, 0), int(h));
    if (!info.keepAspectRatio)
        return QSize(int(w), int(h));
    if (w * videoHeight <= h * videoWidth)
        return QSize(int(w), FollowingSide(w, videoWidth, videoHeight, h));
    return QSize(FollowingSide(h, videoHeight, videoWidth, w), int(h));
}

// Falls back side by side: a side the settings leave at zero takes the picture's side.
QSize ZvVideoConvertItem::outputSize() const
{
    const PhotoConverterInfo *info = CurrentOutput();
    const QSize fitted = info ? FittedSize(*info) : QSize();
    if (fitted.isValid())
        return fitted;
    const int w = info ? int(NonNegative(info->width)) : 0;
    const int h = info ? int(NonNegative(info->height)) : 0;
    return QSize(w ? w : int(videoWidth), h ? h : int(videoHeight));
}

void ZvVideoConvertItem::getEncodeParam(CAVEncodeParam *param) const
{
    const PhotoConverterInfo *info = CurrentOutput();
    if (!param || !info)
        return;
    // Frame rate is set only for GIF below; other formats keep what ClearForBuild left.
    param->ClearForBuild();
    param->videoCodec = info->codecId;
    param->audioCodec = CAVEncodeParam::kNoAudioCodec;
    param->altEngine = false;
    param->SetFormat(info->format.toLower().toUtf8().constData());
    // A size worked out here is final: fitting it again could move a side by a pixel.
    const QSize fitted = FittedSize(*info);
    param->width = fitted.isValid() ? uint32_t(fitted.width()) : NonNegative(info->width);
    param->height = fitted.isValid() ? uint32_t(fitted.height()) : NonNegative(info->height);
    param->dvdSource = false;
    if (info->format == QLatin1String("gif")) {
        param->frameRateNum = 10;
        param->frameRateDen = 1;
    }
    param->quality = NonNegative(info->quality);
    param->metaInfo.keepExif = info->keepExif;
    // Scaling by aspect is left to the encoder only when no size was fitted here.
    param->scaleOptionOn = info->keepAspectRatio && !fitted.isValid() ? 1 : 0;
    param->scaleOptionValue = 0x01800000u | std::min<uint32_t>(uint32_t(videoWidth * 256u) / 100u, 65535u);
    param->optionUInt = uint32_t(info->frameFormat);
    // The item's live-unique id tags the encoder's output.
    param->imageKey = uint32_t(id);
}

// Collects the frames whose check state is 2, in frame order.
void ZvVideoConvertItem::prepareDatas()
{
    selectedFrames.clear();
    // With no frames, allSelected keeps its previous value.
    if (!frames || frames->empty())
        return;
    for (IBaseChunk *frame : *frames) {
        if (frame && frame->GetCheck() == 2)
            selectedFrames.push_back(frame);
    }
    allSelected = selectedFrames.size() == frames->size();
}
