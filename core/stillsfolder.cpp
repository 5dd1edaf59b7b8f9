/*
 * Manages a job's working folder for stills through the codec library. create() gets the folder
 * and the cut base name from the library. holdsStills() and discard() touch only names of the form
 * base_digits.extension. commit() asks the library to give the folder the destination's name. An
 * empty m_path means there is no working folder, so commit() and discard() do nothing after a
 * commit or a discard.
 */
#include "stillsfolder.h"

#include "mmc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

// Both parts are escaped and the pattern is anchored: base "clip" with extension "png" accepts
// "clip_001.png" and "clip_7.png" but not "clip_001.png.tmp" or "xclip_1.png".
QString ownStills(const QString &baseName, const QString &extension)
{
    return QStringLiteral("^%1_\\d+\\.%2$")
        .arg(QRegularExpression::escape(baseName), QRegularExpression::escape(extension));
}

// The stills' base as the codec library cuts it for the folder the series goes into.
QString stillsBaseName(const QByteArray &destination, const QString &baseName, const QString &extension)
{
    char named[PATH_MAX];
    // The library writes the name into the buffer and returns its length, which bounds the text
    // read back.
    const uint32_t length = MMC_GetStillsBaseName(destination.constData(), baseName.toUtf8().constData(),
                                                  extension.toUtf8().constData(), named, sizeof named);
    return QString::fromUtf8(named, int(length));
}

} // namespace

StillsFolder::~StillsFolder()
{
    discard();
}

bool StillsFolder::create(const QString &destination, const QString &baseName, const QString &extension)
{
    // Discarding first keeps at most one working folder per object, so a second create() does not
    // strand the first.
    discard();
    char path[PATH_MAX];
    const QByteArray folder = QDir::cleanPath(destination).toUtf8();
    if (!MMC_CreateWorkingFolder(folder.constData(), path, sizeof path))
        return false;
    // The members change only after the library made the folder; a failed create leaves m_path
    // empty, as the earlier discard left it.
    m_destination = QString::fromUtf8(folder);
    m_path = QString::fromUtf8(path);
    m_baseName = stillsBaseName(folder, baseName, extension);
    m_extension = extension;
    return true;
}

bool StillsFolder::holdsStills() const
{
    const QRegularExpression own(ownStills(m_baseName, m_extension));
    const QStringList names = m_path.isEmpty() ? QStringList() : QDir(m_path).entryList(QDir::Files | QDir::Hidden);
    return std::any_of(names.begin(), names.end(), [&own](const QString &name) { return own.match(name).hasMatch(); });
}

QString StillsFolder::commit()
{
    char named[PATH_MAX];
    if (m_path.isEmpty()
        || !MMC_CommitWorkingFolder(m_path.toUtf8().constData(), m_destination.toUtf8().constData(), named, sizeof named))
        return QString();
    m_path.clear(); // an output now: never discarded
    return QString::fromUtf8(named);
}

void StillsFolder::discard()
{
    if (m_path.isEmpty())
        return;
    QDir folder(m_path);
    const QRegularExpression own(ownStills(m_baseName, m_extension));
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (own.match(name).hasMatch())
            folder.remove(name);
    }
    // rmdir fails while other files remain, so files that are not the series' are never deleted
    // with the folder.
    QDir().rmdir(m_path); // only an empty folder goes
    MMC_ReleaseWorkingFolder(m_path.toUtf8().constData());
    m_path.clear();
}
