/*
 * Prints a table that sets our GIF beside reference GIF makers run on the same movie: a header,
 * our own row, then gifski at qualities 70 and 90 fed with PNG frames extracted to match the job,
 * then gifsicle -O3 run over our output, and last a verdict against gifski at 70. Each reference
 * writes its GIF under our output's stem, so it sits beside ours, and the frames folder is removed
 * once gifski is done. Every row also shows its size and SSIM relative to ours. A tool that is not
 * found prints one line in place of its rows.
 */
#include "gifreferences.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "benchmovie.h"
#include "benchprocess.h"
#include "benchquality.h"

namespace {

namespace fs = std::filesystem;

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Where bench/setup-references installs gifski; "" when it is not there.
std::string gifskiPath()
{
    // GLINTORA_BENCH_CACHE is used as given; otherwise "/glintora-bench" is added to
    // XDG_CACHE_HOME, or to HOME + "/.cache" when that is unset. With only HOME=/home/u set, the
    // result is /home/u/.cache/glintora-bench.
    std::string cache = environment("GLINTORA_BENCH_CACHE");
    if (cache.empty())
        cache = (environment("XDG_CACHE_HOME").empty() ? environment("HOME") + "/.cache"
                                                        : environment("XDG_CACHE_HOME"))
                + "/glintora-bench";
    const std::string path = cache + "/node_modules/gifski/bin/debian/gifski";
    // Only an executable file counts, so a file that is present but not executable reads as not
    // set up.
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

bool hasGifsicle()
{
    return runCommand({"gifsicle", "--version"}).ok;
}

// The pictures the job shows, as PNGs in `folder`, in order; empty on failure.
std::vector<std::string> extractFrames(const Job &job, const Movie &movie, uint32_t width, uint32_t height,
                                       const std::string &folder)
{
    // Clearing the folder first keeps frames from an earlier run out of the list. Each call
    // overwrites `error`, so the check below sees only the result of create_directories.
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    // The movie's own filters come first when there are any, then the resampling to the job's rate
    // and the scaling. For example, rate 10 at 480x270 with no managed filters gives
    // "fps=10,scale=480:270".
    const std::string chain = (movie.managed.empty() ? "" : movie.managed + ",") + "fps=" + std::to_string(job.rate)
                              + ",scale=" + std::to_string(width) + ":" + std::to_string(height);
    std::vector<std::string> frames;
    if (error || !ffmpeg({"-i", movie.path, "-an", "-vf", chain, folder + "/%04d.png"}))
        return frames;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error))
        frames.push_back(entry.path().string());
    // The directory iterator gives no order. The zero-padded names from %04d sort into picture
    // order.
    std::sort(frames.begin(), frames.end());
    return frames;
}

GifFigures measured(const Job &job, const Movie &movie, const std::string &gif, const RunFigures &run)
{
    // The copy points the job at the reference GIF, so the reference is scored exactly as ours is.
    Job scored = job;
    scored.ourOutput = gif;
    const OutputScores scores = quality(scored, movie, true);
    return {outputMb(gif), scores.figure.summary, scores.psnr.summary, run.seconds, run.cpuSeconds};
}

void printFigures(const std::string &name, const GifFigures &figures, const GifFigures &ours)
{
    // The columns are size, size over ours, SSIM, SSIM minus ours, PSNR, wall seconds and CPU
    // seconds. Our own row therefore shows 1.000 and +0.0000.
    std::printf("  %-34s %7.2f MB %6.3f %8.4f %+8.4f %6.2f dB %7.2f %7.2f\n", name.c_str(), figures.mb,
                figures.mb / ours.mb, figures.ssim, figures.ssim - ours.ssim, figures.psnr, figures.seconds,
                figures.cpuSeconds);
}

// The measure against gifski at quality 70: no bigger, no worse, and in a quarter
// of its CPU seconds.
void printVerdict(const GifFigures &ours, const GifFigures &gifski)
{
    // Each condition that fails is marked with '!'. For example, with 2 CPU seconds for ours and
    // 10 for gifski, 2 <= 2.5 passes and the ratio prints 0.20.
    const bool smaller = ours.mb <= gifski.mb, better = ours.ssim >= gifski.ssim;
    const bool quicker = ours.cpuSeconds <= gifski.cpuSeconds / 4;
    std::printf("  ours against gifski -Q 70: %ssize <= its, %sSSIM >= its, %sCPU <= a quarter of its (ours/its %.2f)\n",
                smaller ? "" : "!", better ? "" : "!", quicker ? "" : "!", ours.cpuSeconds / gifski.cpuSeconds);
}

} // namespace

void printGifReferences(const Job &job, const Movie &movie, const GifFigures &ours)
{
    std::printf("  %-34s %10s %6s %8s %8s %9s %7s %7s\n", "beside the references, each once", "size", "/ ours",
                "SSIM", "- ours", "PSNR", "wall s", "cpu s");
    printFigures("ours (median, with the decode)", ours, ours);
    const std::string gifski = gifskiPath();
    // "out/clip.gif" gives "out/clip". A name without a dot gives npos, and substr then keeps the
    // whole string.
    const std::string stem = job.ourOutput.substr(0, job.ourOutput.rfind('.'));
    GifFigures againstGifski;
    if (gifski.empty()) {
        std::printf("  gifski: not set up (bench/setup-references fetches it), no rows\n");
    } else {
        // Small jobs are 480 wide, with the height scaled by integer division: 1920x1080 becomes
        // 480x270.
        const uint32_t width = job.small ? 480 : movie.width;
        const uint32_t height = job.small ? 480 * movie.height / movie.width : movie.height;
        const std::vector<std::string> frames = extractFrames(job, movie, width, height, stem + "-frames");
        for (const std::string quality : {"70", "90"}) {
            const std::string gif = stem + "-gifski-q" + quality + ".gif";
            // gifski shrinks large pictures unless told their size.
            std::vector<std::string> arguments{gifski, "-Q", quality, "--fps", std::to_string(job.rate), "--width",
                                               std::to_string(width), "--height", std::to_string(height), "-o", gif};
            arguments.insert(arguments.end(), frames.begin(), frames.end());
            const RunFigures run = frames.empty() ? RunFigures() : runCommand(arguments);
            const GifFigures figures = run.ok ? measured(job, movie, gif, run) : GifFigures();
            if (run.ok)
                printFigures("gifski -Q " + quality + " (frames extracted)", figures, ours);
            else
                std::printf("  gifski -Q %s failed\n", quality.c_str());
            // Only quality 70 feeds the verdict. If that run failed, it leaves a default
            // GifFigures with zero size.
            if (quality == "70")
                againstGifski = figures;
        }
        std::error_code error;
        fs::remove_all(stem + "-frames", error);
    }
    const std::string squeezed = stem + "-gifsicle-O3.gif";
    if (!hasGifsicle())
        std::printf("  gifsicle: not set up (bench/setup-references installs it), no row\n");
    else if (const RunFigures run = runCommand({"gifsicle", "-O3", job.ourOutput, "-o", squeezed}); run.ok)
        printFigures("gifsicle -O3 over ours", measured(job, movie, squeezed, run), ours);
    else
        std::printf("  gifsicle -O3 failed\n");
    // A non-zero size stands for "gifski at 70 ran", since the default figures carry 0 MB.
    if (againstGifski.mb > 0)
        printVerdict(ours, againstGifski);
    std::fflush(stdout);
}
