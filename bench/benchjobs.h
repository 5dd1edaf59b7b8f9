#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Quality { Ssim, WebpSsim, Psnr, SamePixels };

// What a job's time is set against.
enum class Yardstick {
    CommandLine, // the ffmpeg tool doing the same job
    PlainDecode, // the ffmpeg tool decoding every picture
    NeededFrames, // the FFmpeg libraries decoding the pictures the job shows and those they refer to
};

struct Job
{
    std::string name;
    std::string format; // what our library is asked for
    bool small = false; // 480 px wide, else source size
    std::vector<std::string> reference; // ffmpeg arguments after "-i input"
    std::string ourOutput; // file, or folder for stills
    std::string refOutput;
    Quality quality;
    double timeTarget = 0; // highest ratio of our time over the yardstick's; 0: none
    double memoryTarget = 0;
    double sizeTarget = 0; // highest size ratio ours/ffmpeg; 0: none
    double qualityMargin = 0; // how far our quality may fall below ffmpeg's
    int rate = 0; // frames a second both sides keep; 0: the source's
    Yardstick yardstick = Yardstick::CommandLine;
    // Seconds allowed beyond the target where the yardstick takes under half a second:
    // starting up costs the same on a short decode.
    double startUpSeconds = 0;
};

struct Movie
{
    std::string kind;
    std::string path;
    // Most of the picture stands still: the command line's animated WebP writes little
    // but the changed rectangle, and ours has twice the usual share of its time.
    bool stillBackground = false;
    // Only the jobs whose name starts with this run on the movie.
    std::string jobs{};
    // The command line's steps that show the movie's colours in sRGB, from its tags; ""
    // when it needs none.
    std::string managed{};
    // The same coded pictures tagged BT.709, for movies whose colours we convert; "" for none.
    std::string twin{};
    uint32_t width = 0;
    uint32_t height = 0;
};

// Makes the bench's own movies in `folder` (reused when there); empty when one could not
// be made.
std::vector<Movie> makeMovies(const std::string &folder);

// Reads the movie's colour tags into its colour steps and, where it needs them, makes
// its BT.709 twin in `folder` (reused when there). False when the twin could not be made.
bool manageColours(Movie &movie, const std::string &folder);

// Movies made alike but for their length, by their place among the made movies: memory
// that grows with the frame count shows in their peaks at once.
struct Lengths
{
    size_t shorter;
    size_t longer;
};
std::vector<Lengths> moviesOfTwoLengths();

// Every job, our outputs under `ours` and the command line's under `ref`. `managed`: the
// movie's colour steps, "" for none.
std::vector<Job> jobsFor(const std::string &ours, const std::string &ref, const std::string &managed);

// Our stills' file pattern in ffmpeg's terms.
std::string stillPattern(const Job &job);
