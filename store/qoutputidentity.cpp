#include "qoutputidentity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <xxhash.h>

namespace {

// Tells these identities from the older ones, which were plain hexadecimal.
const QString kScheme = QStringLiteral("xxh3-128:");
constexpr qint64 kChunkBytes = 1 << 20;

using HashState = std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)>;

// A still named after one of bases.
QRegularExpression stillName(const QStringList &bases)
{
    QStringList escaped;
    for (const QString &base : bases)
        escaped << QRegularExpression::escape(base);
    return QRegularExpression(QStringLiteral("^(%1)_[0-9]{3,}\\.(jpg|png|bmp|tiff)$").arg(escaped.join(QLatin1Char('|'))));
}

// What the stills of a folder whose entry recorded no names are named after, told by the
// folder's name: itself, or without the number a taken name got ("name(2)").
QStringList basesOf(const QString &folderName)
{
    QString base = folderName;
    base.remove(QRegularExpression(QStringLiteral("\\([0-9]+\\)$")));
    return base == folderName ? QStringList{folderName} : QStringList{folderName, base};
}

QFileInfoList stillsMatching(const QString &folder, const QRegularExpression &still)
{
    QFileInfoList stills;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && entry.isFile() && still.match(entry.fileName()).hasMatch())
            stills << entry;
    }
    return stills;
}

void addBytes(XXH3_state_t *hash, const QByteArray &bytes)
{
    XXH3_128bits_update(hash, bytes.constData(), size_t(bytes.size()));
}

// What is digested of a file besides its bytes.
struct FileFacts
{
    QString name;
    qint64 size = 0;
    qint64 modifiedMs = 0;
};

// False when the file cannot be read whole, as it was described.
bool addFile(XXH3_state_t *hash, const FileFacts &facts, QFile &file, QByteArray &buffer)
{
    // The name ends at a zero byte, so no name and description run into each other.
    addBytes(hash, facts.name.toUtf8() + '\0');
    addBytes(hash, QByteArray::number(facts.size) + ' ' + QByteArray::number(facts.modifiedMs) + '\0');
    qint64 total = 0;
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return false;
        if (read == 0)
            break;
        XXH3_128bits_update(hash, buffer.constData(), size_t(read));
        total += read;
    }
    return total == facts.size;
}

bool addFile(XXH3_state_t *hash, const QFileInfo &info, QByteArray &buffer)
{
    QFile file(info.filePath());
    return file.open(QIODevice::ReadOnly)
           && addFile(hash, {info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()}, file, buffer);
}

// The same facts as QFileInfo gives for the path, milliseconds cut alike.
bool addOpenFile(XXH3_state_t *hash, const QString &path, int descriptor, QByteArray &buffer)
{
    struct stat status;
    QFile file;
    if (::fstat(descriptor, &status) != 0 || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
        || !file.seek(0))
        return false;
    const qint64 modifiedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return addFile(hash, {QFileInfo(path).fileName(), qint64(status.st_size), modifiedMs}, file, buffer);
}

QString hexOf(const XXH128_hash_t &digest)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, digest);
    const QByteArray bytes(reinterpret_cast<const char *>(canonical.digest), sizeof(canonical.digest));
    return kScheme + QString::fromLatin1(bytes.toHex());
}

// The identity of what add digests, or an empty text when it could not read all of it.
template <class Add> QString digest(Add add)
{
    const HashState hash(XXH3_createState(), &XXH3_freeState);
    if (!hash || XXH3_128bits_reset(hash.get()) != XXH_OK)
        return QString();
    QByteArray buffer(int(kChunkBytes), Qt::Uninitialized);
    return add(hash.get(), buffer) ? hexOf(XXH3_128bits_digest(hash.get())) : QString();
}

} // namespace

QString QOutputIdentity::of(const QString &path, const QString &stillsBase)
{
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isDir())
        return ofStills(stillsBase.isEmpty() ? stillsOf(info.filePath()) : stillsOf(info.filePath(), stillsBase));
    if (!info.isFile())
        return QString();
    return digest([&info](XXH3_state_t *hash, QByteArray &buffer) { return addFile(hash, info, buffer); });
}

QString QOutputIdentity::ofOpenFile(const QString &path, int descriptor)
{
    return digest([&](XXH3_state_t *hash, QByteArray &buffer) { return addOpenFile(hash, path, descriptor, buffer); });
}

QString QOutputIdentity::ofStills(const QFileInfoList &stills)
{
    return digest([&stills](XXH3_state_t *hash, QByteArray &buffer) {
        return std::all_of(stills.begin(), stills.end(),
                           [&](const QFileInfo &still) { return addFile(hash, still, buffer); });
    });
}

bool QOutputIdentity::isCurrent(const QString &identity)
{
    return identity.startsWith(kScheme);
}

QFileInfoList QOutputIdentity::stillsOf(const QString &folder)
{
    return stillsMatching(folder, stillName(basesOf(QFileInfo(folder).fileName())));
}

QFileInfoList QOutputIdentity::stillsOf(const QString &folder, const QString &stillsBase)
{
    return stillsMatching(folder, stillName({stillsBase}));
}
