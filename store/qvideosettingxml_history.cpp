// The conversion history file of the store.
#include "qvideosettingxml.h"

#include "qhistoryfile.h"
#include "qstorefile.h"

#include <QFileInfo>
#include <QUrl>

// Holds the record GetConvertedInfo last returned. Each call to GetConvertedInfo resets this
// first, so a pointer it handed out earlier is deleted by the next call.
std::unique_ptr<convertedInfo> QVideoSettingXml::m_convertInfo;

namespace {

const QString kEntryTag = QStringLiteral("Path_item");
const QString kDetailsTag = QStringLiteral("CONVERTED_INFO_");
const QString kKey = QStringLiteral("Converted_path_");
// The key as it really is, when XML cannot carry it: percent-encoded UTF-8.
const QString kExactKey = QStringLiteral("Converted_path_exact_");
const QString kNewFlag = QStringLiteral("New_file");
const QString kIdentity = QStringLiteral("Output_identity_");
const QString kStillsBase = QStringLiteral("Stills_base_");

// Turns every backslash into a slash, so "C:\a\b" and "C:/a/b" compare equal. The argument is
// taken by value, so the caller's string stays as it was.
QString normalised(QString path)
{
    return path.replace('\\', '/');
}

// The key is the decoded exact attribute when one is stored, and the plain attribute otherwise. An
// entry with neither yields an empty key.
QString keyOf(const QHistoryEntry &entry)
{
    const QString exact = entry.node.attribute(kExactKey);
    if (exact.isEmpty())
        return entry.node.attribute(kKey);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(exact.toLatin1()));
}

// Always writes the plain attribute. The exact one is added only when xmlSafe would alter the
// path, with '/' left unescaped. Otherwise it is removed, so a key changed from an unsafe path to
// a safe one does not go on decoding to the old path.
void setKey(QHistoryEntry &entry, const QString &path)
{
    entry.node.setAttribute(kKey, path);
    if (QStoreFile::xmlSafe(path) == path)
        entry.node.removeAttribute(kExactKey);
    else
        entry.node.setAttribute(kExactKey, QString::fromLatin1(QUrl::toPercentEncoding(path, "/")));
}

// Gives the index of the first entry whose decoded key equals the path character for character, or
// -1. Backslash and slash count as different here.
int findExact(const QHistoryDocument &document, const QString &path)
{
    for (int i = 0; i < document.entries.size(); ++i) {
        if (keyOf(document.entries.at(i)) == path)
            return i;
    }
    return -1;
}

// Works like findExact, but both sides pass through normalised first, so "a\b.gif" finds an entry
// stored as "a/b.gif". When several entries normalise alike, the first one wins.
int findNormalised(const QHistoryDocument &document, const QString &path)
{
    const QString wanted = normalised(path);
    for (int i = 0; i < document.entries.size(); ++i) {
        if (normalised(keyOf(document.entries.at(i))) == wanted)
            return i;
    }
    return -1;
}

// A bare entry holding only its key. SaveConvertedInfo adds the details node later.
QHistoryEntry newEntry(const QString &path)
{
    QHistoryEntry entry;
    entry.node.name = kEntryTag;
    setKey(entry, path);
    return entry;
}

// An empty value removes the attribute instead of storing it empty, so a value cleared since the
// last save does not linger.
void setOptional(QHistoryNode &details, const QString &name, const QString &value)
{
    if (value.isEmpty())
        details.removeAttribute(name);
    else
        details.setAttribute(name, value);
}

// Sets every field's attribute on each save, overwriting what was there. The two flags go through
// QStoreFile::flag and are read back with QStoreFile::isYes.
void writeDetails(QHistoryNode &details, const convertedInfo &info)
{
    const auto set = [&details](const char *name, const QString &value) {
        details.setAttribute(QLatin1String(name), value);
    };
    set("Img_path_", info.imgPath);
    set("Title_", info.title);
    set("Resolutin_", info.resolution);
    set("Time_", info.time);
    set("Creacte_Time_", info.createTime);
    set("Size_", info.size);
    set("Extend_", info.extend);
    set("Artist_", info.artist);
    set("Album_", info.album);
    set("Genre_", info.genre);
    set("Format_", info.format);
    set("preferencePath_", info.preferencePath);
    set("Video_file", QStoreFile::flag(info.isVideo));
    set("New_file", QStoreFile::flag(info.isNew));
    // Optional: without it, the output's file is never deleted from the history.
    setOptional(details, kIdentity, info.identity);
    // Percent-encoded UTF-8, as XML cannot carry every character a name may hold.
    setOptional(details, kStillsBase, QString::fromLatin1(QUrl::toPercentEncoding(info.stillsBase)));
}

// Builds a new record that the caller owns. An entry without details reads through an empty node,
// so every text field comes back empty. The key is passed in rather than read here, so each caller
// chooses whether it is normalised.
convertedInfo *readRecord(const QHistoryEntry &entry, const QString &path)
{
    const QHistoryNode details = entry.hasDetails ? entry.details : QHistoryNode();
    const auto get = [&details](const char *name) { return details.attribute(QLatin1String(name)); };
    auto *info = new convertedInfo;
    info->convertedPath = path;
    info->imgPath = get("Img_path_");
    info->resolution = get("Resolutin_");
    info->title = get("Title_");
    info->time = get("Time_");
    info->size = get("Size_");
    info->extend = get("Extend_");
    info->artist = get("Artist_");
    info->album = get("Album_");
    info->genre = get("Genre_");
    info->createTime = get("Creacte_Time_");
    info->format = get("Format_");
    info->preferencePath = get("preferencePath_");
    info->isVideo = QStoreFile::isYes(get("Video_file"));
    info->isNew = QStoreFile::isYes(get("New_file"));
    info->identity = details.attribute(kIdentity);
    // Undoes the encoding that writeDetails applied; an absent attribute decodes to an empty
    // string.
    info->stillsBase = QString::fromUtf8(QByteArray::fromPercentEncoding(details.attribute(kStillsBase).toLatin1()));
    return info;
}

// Drops every entry the test picks, in one pass; tells whether any went.
template <typename Drop> bool dropEntries(QHistoryDocument *document, Drop drop)
{
    if (!document)
        return false;
    // Builds the surviving list aside and swaps it in once, so the test never runs over a vector
    // that shifts under it.
    QVector<QHistoryEntry> kept;
    kept.reserve(document->entries.size());
    for (const QHistoryEntry &entry : qAsConst(document->entries)) {
        if (!drop(entry))
            kept.append(entry);
    }
    // Equal sizes mean nothing was dropped. The document is then left untouched, and false reports
    // that nothing changed.
    if (kept.size() == document->entries.size())
        return false;
    document->entries = kept;
    return true;
}

} // namespace

// Adds or updates the entry whose key matches info->convertedPath exactly. A null info does
// nothing.
void QVideoSettingXml::SaveConvertedInfo(convertedInfo *info)
{
    if (!info)
        return;
    // The lambda captures a copy of *info, so it never reads through the caller's pointer.
    QHistoryFile::instance().post(true, [info = *info](QHistoryDocument *document) {
        if (!document)
            return false;
        int index = findExact(*document, info.convertedPath);
        if (index < 0) {
            document->entries.append(newEntry(info.convertedPath));
            index = document->entries.size() - 1;
        }
        QHistoryEntry &entry = document->entries[index];
        // A details node is created only for an element entry that lacks one; writeDetails then
        // fills or overwrites it.
        if (!entry.hasDetails && entry.node.isElement()) {
            entry.hasDetails = true;
            entry.details = QHistoryNode();
            entry.details.name = kDetailsTag;
        }
        writeDetails(entry.details, info);
        return true;
    });
}

// Hands the caller one new record per entry, keyed by the slash-normalised path, in document
// order. The caller owns the records and must delete them. With a null list each record is freed
// at once, yet the stored new flags are still cleared.
void QVideoSettingXml::analysisConvertedInfo(QList<convertedInfo *> *list)
{
    QHistoryFile::instance().run(false, [list](QHistoryDocument *document) {
        if (!document)
            return false;
        bool marked = false;
        for (QHistoryEntry &entry : document->entries) {
            std::unique_ptr<convertedInfo> info(readRecord(entry, normalised(keyOf(entry))));
            // The record stays new so the caller knows which entries it sees for the first time.
            if (info->isNew) {
                entry.details.setAttribute(kNewFlag, QStringLiteral("N"));
                marked = true;
            }
            if (list)
                list->append(info.release());
        }
        // Reports a change only when at least one stored flag was cleared.
        return marked;
    });
}

// Prunes the history as it reads it. Entries with an empty key, or whose file no longer exists,
// are dropped. The keys of the rest come back as stored, in document order.
QStringList QVideoSettingXml::GetConvertedPath()
{
    QStringList existing;
    QHistoryFile::instance().run(false, [&existing](QHistoryDocument *document) {
        return dropEntries(document, [&existing](const QHistoryEntry &entry) {
            const QString path = keyOf(entry);
            if (path.isEmpty() || !QFileInfo::exists(path))
                return true;
            existing.append(path);
            return false;
        });
    });
    return existing;
}

// Returns every key as stored, empty ones included, with nothing dropped or changed. A null
// document gives an empty list.
QStringList QVideoSettingXml::RecordedPaths()
{
    QStringList paths;
    QHistoryFile::instance().run(false, [&paths](QHistoryDocument *document) {
        for (const QHistoryEntry &entry : document ? document->entries : QVector<QHistoryEntry>())
            paths << keyOf(entry);
        return false;
    });
    return paths;
}

// The lambda consumes a copy of the list through removeOne, so the caller's list stays whole. With
// paths {"a"} and two entries keyed "a", only the first entry goes.
void QVideoSettingXml::DeleteConvertedPath(QStringList paths)
{
    // Each given path removes one entry, the first with that exact key.
    QHistoryFile::instance().run(false, [&paths](QHistoryDocument *document) {
        return dropEntries(document, [&paths](const QHistoryEntry &entry) {
            // The isEmpty check stops matching once every given path has been used.
            return !paths.isEmpty() && paths.removeOne(keyOf(entry));
        });
    });
}

// Looks up the entry's preferencePath_ attribute, ignoring slash direction. An unknown path, or an
// entry without details, gives an empty string.
QString QVideoSettingXml::getPreferencePath(const QString &path)
{
    QString preference;
    QHistoryFile::instance().run(false, [&](QHistoryDocument *document) {
        const int index = document ? findNormalised(*document, path) : -1;
        if (index >= 0 && document->entries.at(index).hasDetails)
            preference = document->entries.at(index).details.attribute(QStringLiteral("preferencePath_"));
        return false;
    });
    return preference;
}

// Looks the path up, ignoring slash direction, and returns a record owned by m_convertInfo that
// stays valid only until the next call. Its convertedPath is the normalised argument, not the
// stored key.
convertedInfo *QVideoSettingXml::GetConvertedInfo(const QString &path)
{
    // Clearing first makes a miss return null instead of the previous record.
    m_convertInfo.reset();
    QHistoryFile::instance().run(false, [&path](QHistoryDocument *document) {
        const int index = document ? findNormalised(*document, path) : -1;
        if (index >= 0)
            m_convertInfo.reset(readRecord(document->entries.at(index), normalised(path)));
        return false;
    });
    return m_convertInfo.get();
}

// Removes only the first entry that matches after normalising; later duplicates stay.
void QVideoSettingXml::removeConvertedInfo(const QString &path)
{
    QHistoryFile::instance().run(false, [&path](QHistoryDocument *document) {
        const int index = document ? findNormalised(*document, path) : -1;
        if (index < 0)
            return false;
        document->entries.remove(index);
        return true;
    });
}

// Renames the first slash-insensitive match to newPath through setKey and keeps its details. An
// unknown oldPath changes nothing.
void QVideoSettingXml::changeConvertedInofPath(const QString &oldPath, const QString &newPath)
{
    QHistoryFile::instance().run(false, [&](QHistoryDocument *document) {
        const int index = document ? findNormalised(*document, oldPath) : -1;
        if (index < 0)
            return false;
        setKey(document->entries[index], newPath);
        return true;
    });
}

// Registers a path without details, unless an entry with exactly that key exists. A path that
// differs only in slash direction gets an entry of its own.
void QVideoSettingXml::SetConvertedPath(const QString &path)
{
    QHistoryFile::instance().post(true, [path](QHistoryDocument *document) {
        if (!document)
            return false;
        if (findExact(*document, path) < 0)
            document->entries.append(newEntry(path));
        return true;
    });
}
