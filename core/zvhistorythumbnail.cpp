/*
 * Keeps one JPEG per history entry in the application data's Temp folder, named by the MD5 hex of
 * the output path, so every caller derives the same file from the path alone. make() reuses an
 * existing picture, while renew() rebuilds it from the file that sourceFor() picks.
 * removeUnnamed() sweeps pictures whose name no recorded entry produces.
 */
#include "zvhistorythumbnail.h"

#include "convertedinfo.h"
#include "md5.h"
#include "qianyutil.h"
#include "qvideosettingxml.h"
#include "zvhelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr int kSide = 200;

} // namespace

QString ZVHistoryThumbnail::pathFor(const QString &outputPath)
{
    return QIAnyUtil::getAppDataPath() + QStringLiteral("/Temp/")
           + QString::fromStdString(MD5(outputPath.toUtf8().toStdString()).hexdigest()) + QStringLiteral(".JPG");
}

QString ZVHistoryThumbnail::sourceFor(const QString &outputPath)
{
    const QFileInfo output(outputPath);
    if (output.isFile())
        return outputPath;
    if (!output.isDir())
        return QString();
    // Folders are listed and sorted by name together with files, so a subfolder that sorts first
    // gives an empty result instead of a later file.
    const QFileInfoList entries = QDir(outputPath).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Readable | QDir::Writable | QDir::Hidden | QDir::NoDotAndDotDot,
        QDir::Name);
    if (entries.isEmpty() || !entries.first().isFile())
        return QString();
    return entries.first().absoluteFilePath();
}

QString ZVHistoryThumbnail::make(const QString &outputPath)
{
    const QString path = pathFor(outputPath);
    return QFileInfo::exists(path) ? path : renew(outputPath);
}

QString ZVHistoryThumbnail::renew(const QString &outputPath)
{
    const QString path = pathFor(outputPath);
    // mkpath gives save() an existing folder to write into on first use.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString source = sourceFor(outputPath);
    const QImage cover = source.isEmpty() ? QImage() : ZVHelper::getCoverImage(source);
    // A path used again names a new output: an earlier output's picture must not stay.
    if (cover.isNull())
        QFile::remove(path);
    else
        cover.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::FastTransformation).save(path, "JPG");
    return path;
}

bool ZVHistoryThumbnail::remove(const QString &outputPath)
{
    return QFile::remove(pathFor(outputPath));
}

void ZVHistoryThumbnail::removeUnnamed()
{
    QList<convertedInfo *> entries;
    QVideoSettingXml::analysisConvertedInfo(&entries);
    QSet<QString> named;
    for (const convertedInfo *entry : qAsConst(entries))
        named.insert(QFileInfo(pathFor(entry->convertedPath)).fileName());
    qDeleteAll(entries);
    // Only names in the MD5 naming are touched; any other file in Temp stays.
    static const QRegularExpression own(QStringLiteral("^[0-9a-f]{32}\\.JPG$"));
    // pathFor(QString()) is used only for its folder part, which every entry shares.
    QDir folder(QFileInfo(pathFor(QString())).path());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (own.match(name).hasMatch() && !named.contains(name))
            folder.remove(name);
    }
}
