#include "source/readbudget.h"

#include <sys/stat.h>

namespace {

// A read fills a buffer of 32 KB at most, so a file read once takes one read per 32 KB; a
// movie whose sound and pictures lie apart takes one per sample, and samples are hundreds
// of bytes. One read per 64 bytes leaves room for both.
constexpr int64_t kBytesPerRead = 64;
// What opening a movie of a few kilobytes may take: its header, its first samples and the
// packets read while its streams are probed, many times over.
constexpr int64_t kSmallFileReads = 4096;

int64_t fileBytes(const std::string &path)
{
    struct stat facts;
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) ? facts.st_size : 0;
}

} // namespace

void ReadBudget::allowFor(const std::string &path)
{
    m_left = kSmallFileReads + fileBytes(path) / kBytesPerRead;
    m_overdrawn = false;
}

bool ReadBudget::spend()
{
    if (m_left == kUnbounded)
        return true;
    m_overdrawn = m_overdrawn || m_left == 0;
    if (m_overdrawn)
        return false;
    --m_left;
    return true;
}
