// One conversion through the codec library, for timing a job or reading its peak resident
// memory on its own from outside, in paired runs, without the bench's reference runs:
//
//   glintora_convert_once [--rate FPS] [--width W --height H] INPUT FORMAT OUTPUT
//
// FORMAT is "gif", "webp" or a still format ("jpeg", "png", ...); for stills OUTPUT is
// an existing folder. The settings are the bench's: quality 80.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "libraryrun.h"

int main(int argc, char **argv)
{
    uint32_t rate = 0, width = 0, height = 0;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool valued = i + 1 < argc;
        if (argument == "--rate" && valued)
            rate = uint32_t(std::atoi(argv[++i]));
        else if (argument == "--width" && valued)
            width = uint32_t(std::atoi(argv[++i]));
        else if (argument == "--height" && valued)
            height = uint32_t(std::atoi(argv[++i]));
        else
            positional.push_back(argument);
    }
    if (positional.size() != 3 || (width == 0) != (height == 0)) {
        std::fprintf(stderr, "usage: %s [--rate FPS] [--width W --height H] INPUT FORMAT OUTPUT\n", argv[0]);
        return 2;
    }
    const MMC_Handle config = benchConfig(width, height);
    if (rate)
        MMC_ConfigSetFrameRate(config, rate, 1);
    const bool converted = convertWithLibrary(positional[0], positional[1], config, positional[2]);
    MMC_ReleaseEncodeConfig(config);
    return converted ? 0 : 1;
}
