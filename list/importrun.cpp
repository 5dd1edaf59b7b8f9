/*
 * Supplies one import's search and its per-file tests. search expands the dropped paths into
 * addPaths, walking folders recursively, and then sets the progress base to 20. CheckMovie sorts
 * each candidate into accepted, not a live photo, or unreadable, and CreateConvertItemInfo builds
 * its queue item. send and take track items crossing to the GUI thread under a mutex, and the
 * destructor deletes any still in flight.
 */
#include "importrun.h"

#include "qlivephotohelper.h"
#include "zvhelper.h"
#include "zvvideoconvertitem.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Longest duration, in getDuration's units, at which a live-photo movie without its still is still
// accepted.
constexpr unsigned long long kMaxDurationWithoutStill = 10000000;

} // namespace

const QString &ImportRun::supportedPatterns()
{
    static const QString patterns = QStringLiteral("*.mov *.mp4");
    return patterns;
}

void ImportRun::search()
{
    for (const QString &path : qAsConst(dropPaths)) {
        // stop is polled per dropped path and inside each folder walk, so a Cancel cuts the search
        // short.
        if (stop)
            break;
        if (QFileInfo(path).isDir())
            addSubFolderImages(path);
        else if (IsSupportFile(path))
            addPaths.append(path);
    }
    // Set once the search ends, whether it completed or was stopped.
    base = kSearchBase;
}

ImportRun::Candidate ImportRun::CheckMovie(const QString &path)
{
    const QFileInfo file(path);
    if (file.isDir() || !file.isReadable())
        return Candidate::Unreadable;
    if (!QLivePhotoHelper::FileIslivephoto(path)) {
        // Opened once more, as a movie: a pipe would not give its bytes a second time.
        const bool movie = file.isFile() && ZVHelper::hasVedeoOrAudio(path);
        return movie ? Candidate::NotLivePhoto : Candidate::Unreadable;
    }
    // Exact-case ".JPG": the still a phone writes beside the movie.
    const QString still = path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".JPG");
    // Accepted with a still beside it or, lacking one, when the movie is no longer than
    // kMaxDurationWithoutStill; otherwise refused as not a live photo.
    if (QFile::exists(still) || ZVHelper::getDuration(path) <= kMaxDurationWithoutStill)
        return Candidate::Accepted;
    return Candidate::NotLivePhoto;
}

void ImportRun::addSubFolderImages(const QString &folder)
{
    if (!QFileInfo::exists(folder))
        return;
    // Files only, symbolic links skipped, subfolders included.
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext() && !stop) {
        const QString path = QFileInfo(it.next()).absoluteFilePath();
        if (IsSupportFile(path))
            addPaths.append(path);
    }
}

bool ImportRun::IsSupportFile(const QString &path)
{
    // A path without a dot has no suffix and never matches.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && IsSupportSuffix(path.mid(dot));
}

bool ImportRun::IsSupportSuffix(const QString &suffix)
{
    // The suffix is lowered and searched for in the pattern string: ".MOV" becomes ".mov", which
    // appears in "*.mov *.mp4".
    return supportedPatterns().contains(suffix.toLower());
}

ZvVideoConvertItem *ImportRun::CreateConvertItemInfo(const QString *path, int kind)
{
    auto *item = new ZvVideoConvertItem;
    // A refused movie's item is deleted here, so a null return leaves the caller nothing to free.
    if (!item->setVideoPath(*path, kind)) {
        delete item;
        return nullptr;
    }
    // Made on this thread; it must belong to the GUI thread that keeps it.
    item->moveToThread(qApp->thread());
    return item;
}

void ImportRun::send(ZvVideoConvertItem *item)
{
    std::lock_guard<std::mutex> guard(inFlightLock);
    inFlight.insert(item);
}

void ImportRun::take(ZvVideoConvertItem *item)
{
    std::lock_guard<std::mutex> guard(inFlightLock);
    inFlight.remove(item);
}

ImportRun::~ImportRun()
{
    // Items sent but never taken are freed with the run; taken items are in the queue by then.
    qDeleteAll(inFlight);
}
