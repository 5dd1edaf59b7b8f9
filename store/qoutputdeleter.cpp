/*
 * Decides whether a recorded output may be deleted, deletes it, and reports one Result per path.
 * deleteOutput checks in turn that the record has a current identity, and that the path is
 * absolute, plain, not protected and not a link. It then checks that something is there, that its
 * identity still matches the record, and that it is a folder or a gif or webp file. Only then does
 * deleteFile or deleteFolder remove it. Every removal goes through remove, which a Remover set
 * with setRemover replaces.
 */
#include "qoutputdeleter.h"

#include "qconverteroperate.h"
#include "qianyutil.h"
#include "qoutputidentity.h"
#include "storelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QOutputDeleter::Remover &customRemover()
{
    // A function-local static, empty until setRemover is called.
    static QOutputDeleter::Remover remover;
    return remover;
}

// Cleaned, so "a//b/" and "a/b" compare equal; the root stays "/".
QString cleaned(const QString &path)
{
    return QDir::cleanPath(path);
}

bool isSameOrBelow(const QString &path, const QString &folder)
{
    // The root contains every path. The added slash keeps "/a/bc" from counting as below "/a/b".
    return path == folder || folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
}

bool hasDotComponent(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral(".."));
}

// Both the path as written and, when it can be resolved, as the disk sees it: a path
// through a linked folder may name a protected folder under another name.
QStringList spellings(const QString &path)
{
    QStringList result{cleaned(path)};
    // canonicalFilePath is empty for a path that does not exist, so such a path keeps only its
    // cleaned spelling.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !result.contains(canonical))
        result << canonical;
    return result;
}

} // namespace

void QOutputDeleter::setRemover(Remover remover)
{
    customRemover() = std::move(remover);
}

bool QOutputDeleter::remove(const QString &path, bool folder)
{
    if (customRemover())
        return customRemover()(path, folder);
    return folder ? QDir().rmdir(path) : QFile::remove(path);
}

QStringList QOutputDeleter::protectedFolders()
{
    QStringList folders{QStringLiteral("/"), QDir::homePath(), QConverterOperate::getConverterPath()};
    const QStandardPaths::StandardLocation locations[] = {
        QStandardPaths::HomeLocation,        QStandardPaths::DesktopLocation,
        QStandardPaths::DocumentsLocation,   QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation,       QStandardPaths::PicturesLocation,
        QStandardPaths::MoviesLocation,      QStandardPaths::GenericDataLocation,
        QStandardPaths::AppDataLocation,     QStandardPaths::AppLocalDataLocation,
        QStandardPaths::GenericConfigLocation, QStandardPaths::ConfigLocation,
        QStandardPaths::AppConfigLocation,   QStandardPaths::GenericCacheLocation,
        QStandardPaths::CacheLocation};
    for (QStandardPaths::StandardLocation location : locations)
        folders << QStandardPaths::writableLocation(location);
    QStringList result;
    for (const QString &folder : qAsConst(folders)) {
        // Locations the platform lacks come back empty and are skipped.
        if (!folder.isEmpty())
            result << spellings(folder);
    }
    return result;
}

bool QOutputDeleter::isProtected(const QString &path)
{
    const QStringList own = spellings(QIAnyUtil::getAppDataPath());
    const QStringList folders = protectedFolders();
    for (const QString &spelling : spellings(path)) {
        for (const QString &folder : folders) {
            // A path is protected when it is a protected folder or any folder above one. For
            // example, "/home/u" holds the documents folder, so it is refused.
            if (isSameOrBelow(folder, spelling))
                return true;
        }
        for (const QString &data : own) {
            // The application's data folder is protected together with everything below it.
            if (isSameOrBelow(spelling, data))
                return true;
        }
    }
    return false;
}

QOutputDeleter::Result QOutputDeleter::refuse(const QString &path, const QString &why)
{
    qCWarning(lcStore) << "refused to delete" << path << "-" << why;
    return Refused;
}

// Why nothing at the path may be deleted; empty when something may be.
QString QOutputDeleter::refusal(const QString &path)
{
    // Relative paths and paths with . or .. parts are refused before any comparison with protected
    // folders.
    if (QDir::isRelativePath(path) || hasDotComponent(path))
        return QStringLiteral("not an absolute, plain path");
    if (isProtected(path))
        return QStringLiteral("a protected folder, or inside the application's data");
    if (QFileInfo(cleaned(path)).isSymLink())
        return QStringLiteral("a link");
    return QString();
}

// Why what is there is not an output this system writes; empty when it is one.
QString QOutputDeleter::kindRefusal(const QFileInfo &info)
{
    // Folders pass here; deleteFolder decides what inside them is deleted.
    if (info.isDir())
        return QString();
    if (!info.isFile())
        return QStringLiteral("not a regular file");
    if (info.suffix() != QLatin1String("gif") && info.suffix() != QLatin1String("webp"))
        return QStringLiteral("not an animation this system writes");
    return QString();
}

QOutputDeleter::Result QOutputDeleter::deleteOutput(const QString &path, const Record &record, qint64 &removedBytes)
{
    removedBytes = 0;
    // An entry without a current identity deletes nothing. It reports Unrecorded while the path
    // exists, and Absent otherwise.
    if (!QOutputIdentity::isCurrent(record.identity))
        return QFileInfo::exists(path) ? Unrecorded : Absent;
    const QString place = refusal(path);
    if (!place.isEmpty())
        return refuse(path, place);
    const QFileInfo info(cleaned(path));
    if (!info.exists())
        return Absent;
    // The output's identity is computed afresh and compared with the recorded one; any difference
    // keeps the output.
    if (QOutputIdentity::of(info.filePath(), record.stillsBase) != record.identity) {
        qCWarning(lcStore) << "kept" << path << "- it changed since it was written";
        return Changed;
    }
    const QString kind = kindRefusal(info);
    if (!kind.isEmpty())
        return refuse(path, kind);
    return info.isDir() ? deleteFolder(info.filePath(), record.stillsBase, removedBytes) : deleteFile(info, removedBytes);
}

QOutputDeleter::Result QOutputDeleter::deleteFile(const QFileInfo &info, qint64 &removedBytes)
{
    if (!removeCounted(info, removedBytes))
        qCWarning(lcStore) << "could not delete" << info.filePath();
    // The result comes from whether the file still exists, not from the removal's return value.
    return QFileInfo::exists(info.filePath()) ? Remained : Deleted;
}

QOutputDeleter::Result QOutputDeleter::deleteFolder(const QString &path, const QString &stillsBase, qint64 &removedBytes)
{
    const auto stillsNow = [&] {
        return stillsBase.isEmpty() ? QOutputIdentity::stillsOf(path) : QOutputIdentity::stillsOf(path, stillsBase);
    };
    // The stills are listed before removal, so the later check can tell whether there were any.
    const QFileInfoList stills = stillsNow();
    for (const QFileInfo &entry : stills) {
        if (!removeCounted(entry, removedBytes))
            qCWarning(lcStore) << "could not delete" << entry.filePath();
    }
    // Succeeds only when nothing but the stills was there.
    if (!remove(path, true))
        qCWarning(lcStore) << "kept the folder" << path << "- it holds other files";
    if (!QFileInfo::exists(path))
        return Deleted;
    // When the folder is kept, the result is StillsDeleted only if stills were found before and
    // none are listed now; otherwise it is Remained.
    const bool stillsGone = !stills.isEmpty() && stillsNow().isEmpty();
    return stillsGone ? StillsDeleted : Remained;
}

bool QOutputDeleter::removeCounted(const QFileInfo &file, qint64 &removedBytes)
{
    // The size is read before removal and counted only when the removal succeeds.
    const qint64 size = file.size();
    if (!remove(file.filePath(), false))
        return false;
    removedBytes += size;
    return true;
}
