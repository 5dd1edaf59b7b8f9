// Linked into a test, makes the process see the naming calls of a FUSE mount: a rename
// with flags fails with EINVAL, and with GLINTORA_FUSE_NAMING=nolinks a hard link fails
// with EPERM. Every other call goes through.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    if (flags == 0)
        return reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"))(fromFolder, from, toFolder, to, flags);
    errno = EINVAL;
    return -1;
}

extern "C" int link(const char *from, const char *to) noexcept
{
    using Link = int (*)(const char *, const char *);
    const char *mode = std::getenv("GLINTORA_FUSE_NAMING");
    if (!mode || std::strcmp(mode, "nolinks") != 0)
        return reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"))(from, to);
    errno = EPERM;
    return -1;
}
