// Linked into a test, makes the process see the naming calls of a FUSE mount: a rename
// with flags fails with EINVAL, and with GLINTORA_FUSE_NAMING=nolinks a hard link fails
// with EPERM. Every other call goes through.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

template <class Call> Call realCall(const char *name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

bool linksRefused()
{
    const char *mode = std::getenv("GLINTORA_FUSE_NAMING");
    return mode && std::strcmp(mode, "nolinks") == 0;
}

} // namespace

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    return realCall<Rename>("renameat2")(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char *from, const char *to) noexcept
{
    if (linksRefused()) {
        errno = EPERM;
        return -1;
    }
    using Link = int (*)(const char *, const char *);
    return realCall<Link>("link")(from, to);
}
