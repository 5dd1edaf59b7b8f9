#pragma once

#include <sys/resource.h>

// Makes this process's writes beyond a file size fail (EFBIG) instead of killing it: a
// full disk without one. Every thread is limited while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit m_saved;
};
