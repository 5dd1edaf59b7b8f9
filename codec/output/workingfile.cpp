#include "output/workingfile.h"

#include "output/numberednames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr char kMark[] = ".glintora-";
constexpr char kSuffix[] = ".part";
constexpr size_t kTagLength = 8;
constexpr char kTagAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kAttempts = 64;
// Free names tried when the destination was taken; the list itself gives up far earlier.
constexpr int kNumberedNames = 10000;
constexpr std::chrono::hours kStaleAge(24);

std::string randomTag()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof(kTagAlphabet) - 2);
    std::string tag;
    for (size_t i = 0; i < kTagLength; ++i)
        tag += kTagAlphabet[pick(generator)];
    return tag;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "<destination's name>.glintora-<tag>.part", or the mark alone where that name would be
// too long for the folder: the pattern holds either way.
bool isWorkingName(const std::string &fileName)
{
    const size_t tail = sizeof(kMark) - 1 + kTagLength + sizeof(kSuffix) - 1;
    if (fileName.size() < tail || !endsWith(fileName, kSuffix))
        return false;
    const size_t markAt = fileName.size() - tail;
    if (fileName.compare(markAt, sizeof(kMark) - 1, kMark) != 0)
        return false;
    const std::string tag = fileName.substr(markAt + sizeof(kMark) - 1, kTagLength);
    return tag.find_first_not_of(kTagAlphabet) == std::string::npos;
}

// Locks what descriptor opened at path for as long as it stays open, so that no clean-up
// takes it from its running job. A clean-up may have taken it between its creation and
// the lock: it is then given up, and the caller tries another name. Where the file system
// keeps no locks the file is used unlocked.
bool holdWhileRunning(const std::string &path, int &descriptor)
{
    if (descriptor < 0)
        return false;
    const bool taken = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!taken && WorkingFile::isAt(path, descriptor))
        return true;
    ::close(descriptor);
    descriptor = -1;
    errno = EEXIST;
    return false;
}

// Tries working names beside destination until make creates one that did not exist.
template <class Make> std::string createBeside(const std::string &destination, Make make)
{
    if (destination.empty())
        return std::string();
    bool bare = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string tail = kMark + randomTag() + kSuffix;
        const std::string path = bare ? folderOf(destination) + "/" + tail : destination + tail;
        if (make(path))
            return path;
        if (errno == ENAMETOOLONG && !bare)
            bare = true; // a name that fits the folder may leave no room for the tail
        else if (errno != EEXIST)
            break;
    }
    return std::string();
}

// Where the file system has neither a refusing rename nor hard links (FUSE mounts, network
// shares): an empty file of our own, created only where nothing is, claims the name, and
// the rename replaces that claim alone. The claim goes again when the rename fails.
bool moveOntoClaim(const std::string &from, const std::string &to)
{
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return false;
    if (::rename(from.c_str(), to.c_str()) == 0) {
        ::close(claim);
        return true;
    }
    const int error = errno;
    if (WorkingFile::isAt(to, claim))
        ::unlink(to.c_str());
    ::close(claim);
    errno = error;
    return false;
}

// Moves from to to, failing with EEXIST when to exists, also on file systems that cannot
// refuse a replacing rename.
bool moveWithoutReplacing(const std::string &from, const std::string &to, bool folder)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (!folder) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        return errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS ? moveOntoClaim(from, to) : false;
    }
    // An empty folder of our own at to takes the place of the refusal: a rename replaces
    // it only while it is still empty.
    if (::mkdir(to.c_str(), 0700) != 0)
        return false;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int error = errno;
    ::rmdir(to.c_str());
    errno = error == ENOTEMPTY ? EEXIST : error;
    return false;
}

std::string giveName(const std::string &path, const std::string &destination, bool folder)
{
    NumberedNames names(destination, !folder);
    std::string name = names.first();
    for (int attempt = 0; attempt <= kNumberedNames && !name.empty(); ++attempt) {
        if (moveWithoutReplacing(path, name, folder))
            return name;
        if (errno == ENAMETOOLONG) // a limit counted otherwise than the folder reports it
            name = names.shorter(name);
        else if (errno == EEXIST || errno == ENOTEMPTY)
            name = names.next();
        else
            break;
    }
    if (name.empty())
        errno = ENAMETOOLONG;
    return std::string();
}

bool isStillName(const char *fileName)
{
    static const std::regex still(".*_[0-9]+\\.[A-Za-z0-9]+");
    return std::regex_match(fileName, still);
}

bool isOlderThanAnyJob(const struct stat &info)
{
    const auto oldest = std::chrono::system_clock::now() - kStaleAge;
    return info.st_mtime < std::chrono::system_clock::to_time_t(oldest);
}

// Whether a lock taken in the folder may be one that a job on another machine cannot see,
// nor we its: NFS (mounted without locking), CIFS (with nobrl) and FUSE mounts such as
// sshfs keep some locks on this machine alone.
bool locksMayBeLocalOnly(int folderFd)
{
    constexpr unsigned long kLocalOnly[] = {0x6969 /* NFS */, 0xFF534D42 /* CIFS */, 0xFE534D42 /* SMB2 */,
                                            0x517B /* SMB */, 0x65735546 /* FUSE */};
    struct statfs kind;
    if (::fstatfs(folderFd, &kind) != 0)
        return true;
    const auto type = static_cast<unsigned long>(kind.f_type) & 0xFFFFFFFFul;
    return std::find(std::begin(kLocalOnly), std::end(kLocalOnly), type) != std::end(kLocalOnly);
}

// Opens a working file or folder found in a folder, without following a link nor waiting
// on it, and takes its lock: -1 when a running job holds it. Where the file system keeps
// no locks, or keeps them on this machine alone, only age tells a killed run's leftover:
// a day, which no job lasts.
int openUnheld(int parentFd, const char *name, const struct stat &info, bool locksLocalOnly)
{
    if (info.st_uid != ::geteuid() || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return -1;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0);
    const int descriptor = ::openat(parentFd, name, flags);
    if (descriptor < 0)
        return descriptor;
    const int refusal = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (refusal != EWOULDBLOCK && ((refusal == 0 && !locksLocalOnly) || isOlderThanAnyJob(info)))
        return descriptor;
    ::close(descriptor);
    return -1;
}

// Removes the stills a killed run left in its working folder, then the folder when that
// left it empty. Takes folderFd, the folder opened.
void removeStaleFolder(int parentFd, const char *name, int folderFd)
{
    DIR *listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info;
        if (isStillName(entry->d_name) && ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

namespace WorkingFile {

std::string create(const std::string &destination, int &descriptor)
{
    descriptor = -1;
    return createBeside(destination, [&descriptor](const std::string &path) {
        descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        return holdWhileRunning(path, descriptor);
    });
}

std::string createFolder(const std::string &destination, int &descriptor)
{
    descriptor = -1;
    return createBeside(destination, [&descriptor](const std::string &path) {
        if (::mkdir(path.c_str(), 0755) != 0)
            return false;
        descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return holdWhileRunning(path, descriptor);
    });
}

FILE *openForWriting(int descriptor)
{
    const int own = descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    FILE *file = own < 0 ? nullptr : ::fdopen(own, "wb");
    if (!file && own >= 0)
        ::close(own);
    return file;
}

bool isAt(const std::string &path, int descriptor)
{
    struct stat named;
    struct stat opened;
    return descriptor >= 0 && ::lstat(path.c_str(), &named) == 0 && ::fstat(descriptor, &opened) == 0
           && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::string commit(const std::string &path, int descriptor, const std::string &destination)
{
    if (!isAt(path, descriptor)) {
        errno = ENOENT;
        return std::string();
    }
    // On disk before it has its name: a power cut never leaves a short file under it.
    if (::fdatasync(descriptor) != 0)
        return std::string();
    return giveName(path, destination, false);
}

std::string commitFolder(const std::string &path, const std::string &destination)
{
    return giveName(path, destination, true);
}

void removeStale(const std::string &destination)
{
    removeLeftoversIn(folderOf(destination));
}

void removeLeftoversIn(const std::string &folder)
{
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    const bool locksLocalOnly = locksMayBeLocalOnly(folderFd);
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info;
        if (!isWorkingName(entry->d_name) || ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only a plain file or a folder of this user that no running job holds is a dead run's.
        const int leftover = openUnheld(folderFd, entry->d_name, info, locksLocalOnly);
        if (leftover < 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            removeStaleFolder(folderFd, entry->d_name, leftover);
        } else {
            ::unlinkat(folderFd, entry->d_name, 0);
            ::close(leftover);
        }
    }
    ::closedir(listing);
}

} // namespace WorkingFile
