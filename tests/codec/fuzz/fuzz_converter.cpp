// libFuzzer entry for the conversion jobs: every input is served as a movie file and
// converted to a 10 fps GIF and to JPG stills, as the program converts a Live Photo.
// A job that runs away with time or memory is caught by -timeout and -rss_limit_mb.
#include "mmc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A single memfd is created on the first call and reused for every input.
int InputFile()
{
    static const int fd = memfd_create("converter-input", 0);
    if (fd < 0)
        std::abort();
    return fd;
}

const std::string &OutputFolder()
{
    // The folder is made once per process and removed at exit. rmdir removes only an empty folder,
    // which is why each conversion deletes its output.
    static const std::string folder = [] {
        static char name[] = "/tmp/fuzz-converter-XXXXXX";
        if (!mkdtemp(name) || std::atexit([] { rmdir(name); }) != 0)
            std::abort();
        return std::string(name);
    }();
    return folder;
}

// Still data is thrown away, and the callback returns the full size it was given.
unsigned DropStill(void *, const unsigned char *, unsigned size)
{
    return size;
}

MMC_Handle TenPerSecond()
{
    const MMC_Handle config = MMC_CreateEncodeConfig();
    MMC_ConfigSetFrameRate(config, 10, 1);
    MMC_ConfigSetVideoOption(config, 80);
    return config;
}

void RunToEnd(MMC_Handle converter)
{
    // A start that does not return 1 skips the wait. Otherwise the loop polls every millisecond,
    // and a job that never finishes is left for -timeout to end.
    if (MMC_ConverterStart(converter) != 1)
        return;
    while (!MMC_ConverterIsFinished(converter))
        usleep(1000);
}

void ConvertToGif(const std::string &source)
{
    const MMC_Handle converter = MMC_CreateConverter(-1);
    const MMC_Handle config = TenPerSecond();
    const std::string output = OutputFolder() + "/out.gif";
    if (MMC_ConverterOpenFile(converter, source.c_str(), output.c_str(), "gif", config) == 1)
        RunToEnd(converter);
    // The config, converter and output are released whether or not opening succeeded.
    MMC_ReleaseEncodeConfig(config);
    MMC_ConverterClose(converter);
    MMC_DestroyConverter(converter);
    std::remove(output.c_str());
}

void ConvertToStills(const std::string &source)
{
    const MMC_Handle converter = MMC_CreateConverter(-1);
    const MMC_Handle config = TenPerSecond();
    const MMC_Handle writer = MMC_ImageCreateWriter(-1);
    MMC_ImageSetWriteCallback(writer, &DropStill, nullptr);
    const MMC_Handle image = MMC_ImageOpen(source.c_str(), 0);
    const int opened = MMC_ConverterOpenImage(converter, image, writer, "jpeg", config);
    MMC_ImageClose(image);
    MMC_ImageClose(writer);
    MMC_ReleaseEncodeConfig(config);
    if (opened == 1)
        RunToEnd(converter);
    MMC_DestroyConverter(converter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = InputFile();
    // The file is truncated and then written from offset 0, so its length is exactly this input's.
    // An empty input leaves an empty file.
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != ssize_t(size)))
        std::abort();
    // The descriptor never changes, so the /proc path to it is built once.
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ConvertToGif(path);
    ConvertToStills(path);
    return 0;
}
