#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

#include "api/pathtext.h"
#include "mmc.h"
#include "output/namelimit.h"
#include "output/workingfile.h"

namespace {

// The working folders of this process, each with the descriptor that holds its lock
// until it is named or given up.
std::mutex heldMutex;
std::map<std::string, int> held;

void hold(const std::string &folder, int descriptor)
{
    std::lock_guard<std::mutex> lock(heldMutex);
    held[folder] = descriptor;
}

void release(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(heldMutex);
    const auto found = held.find(folder);
    if (found == held.end())
        return;
    ::close(found->second);
    held.erase(found);
}

} // namespace

extern "C" {

uint32_t MMC_CreateWorkingFolder(const char *dst, char *path, uint32_t size)
{
    if (!dst)
        return 0;
    WorkingFile::removeStale(dst);
    int descriptor = -1;
    const std::string folder = WorkingFile::createFolder(dst, descriptor);
    const uint32_t length = copyPath(folder, path, size);
    if (length)
        hold(folder, descriptor);
    else if (!folder.empty()) {
        ::rmdir(folder.c_str());
        ::close(descriptor);
    }
    return length;
}

uint32_t MMC_CommitWorkingFolder(const char *folder, const char *dst, char *named, uint32_t size)
{
    if (!folder || !dst || !*dst)
        return 0;
    const uint32_t length = copyPath(WorkingFile::commitFolder(folder, dst), named, size);
    if (length)
        release(folder);
    return length;
}

uint32_t MMC_GetStillsBaseName(const char *dst, const char *base, const char *extension, char *named, uint32_t size)
{
    if (!dst || !base || !extension)
        return 0;
    const std::string destination(dst);
    const NameLimit limit(destination.substr(0, destination.rfind('/') + 1));
    // The widest counter a still takes, so that no still of the series is refused its name.
    const std::string widest = std::string("_4294967295.") + extension;
    return copyPath(limit.fitted(base, widest), named, size);
}

void MMC_RemoveWorkingLeftovers(const char *folder)
{
    if (folder && *folder)
        WorkingFile::removeLeftoversIn(folder);
}

void MMC_ReleaseWorkingFolder(const char *folder)
{
    if (folder)
        release(folder);
}

} // extern "C"
