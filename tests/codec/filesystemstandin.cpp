/*
 * Replaces fstatfs, pathconf, renameat2, link and rename for the test process. Each one finds the
 * next definition with dlsym(RTLD_NEXT) and forwards to it unless the shared StandIn state says
 * otherwise. The FileSystemStandIn functions set that state, which is a single function-local
 * static, so settings hold for the whole process until reset(). beforeRename and failRename are
 * spent by the next plain rename.
 */
#include "filesystemstandin.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

struct StandIn
{
    // A value of 0 leaves f_type as the system reports it.
    unsigned long kind = 0;
    // A value of 0 or less lets pathconf answer for itself.
    long reportedNameMax = 0;
    // A value of 0 turns off the length refusal.
    size_t refusedOver = 0;
    bool withoutSafeRenames = false;
    std::function<void(const std::string &)> beforeRename;
    int renameError = 0;
};

StandIn &standIn()
{
    static StandIn state;
    return state;
}

template <class Call> Call real(const char *name)
{
    // RTLD_NEXT gives the definition after this object in lookup order, so forwarding reaches the
    // system call rather than these overrides again.
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

bool refusedAsTooLong(const char *path)
{
    const std::string text(path);
    const size_t refusedOver = standIn().refusedOver;
    // Only the last path component is measured. When the path has no slash, rfind returns npos and
    // npos + 1 wraps to 0, so the whole string counts. For example, with refusedOver 5,
    // "/tmp/abcdef" has a last part of 6 bytes and is refused.
    if (refusedOver == 0 || text.size() - (text.rfind('/') + 1) <= refusedOver)
        return false;
    errno = ENAMETOOLONG;
    return true;
}

} // namespace

namespace FileSystemStandIn {

void reset()
{
    // Assigning a default StandIn clears every field, including the stored callback.
    standIn() = StandIn();
}

void reportKind(unsigned long magic)
{
    standIn().kind = magic;
}

void limitNames(long reported, size_t refusedOver)
{
    standIn().reportedNameMax = reported;
    standIn().refusedOver = refusedOver;
}

void withoutSafeRenames()
{
    standIn().withoutSafeRenames = true;
}

void beforeRename(std::function<void(const std::string &to)> act)
{
    standIn().beforeRename = std::move(act);
}

void failRename(int error)
{
    standIn().renameError = error;
}

} // namespace FileSystemStandIn

extern "C" int fstatfs(int descriptor, struct statfs *facts) noexcept
{
    const int result = real<int (*)(int, struct statfs *)>("fstatfs")(descriptor, facts);
    // f_type is overridden only when the real call succeeded.
    if (result == 0 && standIn().kind != 0)
        facts->f_type = static_cast<decltype(facts->f_type)>(standIn().kind);
    return result;
}

extern "C" long pathconf(const char *path, int name) noexcept
{
    if (name == _PC_NAME_MAX && standIn().reportedNameMax > 0)
        return standIn().reportedNameMax;
    return real<long (*)(const char *, int)>("pathconf")(path, name);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    // Only renames with flags are refused, so plain renames through renameat2 still pass.
    if (flags != 0 && standIn().withoutSafeRenames) {
        errno = EINVAL;
        return -1;
    }
    if (refusedAsTooLong(to))
        return -1;
    return real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2")(fromFolder, from, toFolder,
                                                                                          to, flags);
}

extern "C" int link(const char *from, const char *to) noexcept
{
    if (standIn().withoutSafeRenames) {
        errno = EPERM;
        return -1;
    }
    return real<int (*)(const char *, const char *)>("link")(from, to);
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    if (refusedAsTooLong(to))
        return -1;
    // The callback is moved out and cleared before it runs, so a rename made inside it goes
    // straight through. The length check comes first, so a refused rename does not spend the
    // callback.
    if (auto act = std::move(standIn().beforeRename)) {
        standIn().beforeRename = nullptr;
        act(to);
    }
    if (const int error = standIn().renameError) {
        // Clearing the error before returning makes the failure one-shot.
        standIn().renameError = 0;
        errno = error;
        return -1;
    }
    return real<int (*)(const char *, const char *)>("rename")(from, to);
}
