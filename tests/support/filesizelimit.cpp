/*
 * Lowers the process's soft file-size limit while an object lives, ignoring SIGXFSZ, and restores
 * the saved limits on destruction.
 */
#include "filesizelimit.h"

#include <csignal>

FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    struct rlimit next = m_saved;
    next.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &next);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
}
