// Converts movies with our codec library, job by job, and sets each job's time against a
// yardstick measured beside it: the ffmpeg tool doing the same job, or, where the job
// should come near what it must decode, a decode of the movie (every picture by the ffmpeg
// tool: "plain s"; or, for a job at a lower rate, by the FFmpeg libraries on 16 threads,
// the pictures the job shows and those they refer to: "need s"). The runs of a job go in
// pairs whose order alternates, so drifting load weighs on every side alike.
// Per job it prints the median wall and CPU seconds (user and system, every thread), the
// median time ratio over the yardstick with its spread over the pairs, the same in CPU
// seconds (on a loaded machine the wall ratio means little), the peak memory of both
// sides and its ratio ours/ffmpeg, both sides' output sizes, a quality figure for
// both sides (for GIFs, SSIM and PSNR on full chroma), whether our first, middle and last
// frames score within the format's error ("frames": no worse than the command line's
// same frames by 1 dB PSNR, 0.01 SSIM; for PNG, the same pixels), and the targets.
// "floor" is the plain decode over the command line's job: a job that decodes every
// frame with FFmpeg's decoders goes no lower. Where the yardstick is a decode, the
// command line's job runs once per movie, for its output and its memory.
// Under each GIF job at 10 fps come the other GIF makers' rows (gifreferences.h): gifski
// at quality 70 and 90, gifsicle -O3 over ours, where bench/setup-references set them up.
// A movie's colour management, the command line's and the quality figures' alike, is
// read from its own tags, so a given P3 or HLG movie is compared in sRGB as we show it.
// Movies tagged with wider colours or HDR get two colour figures: the mean difference,
// in % of full scale, of our first picture from the source's first with the command
// line's colour management, and the CPU seconds of each job over its CPU seconds on a
// twin of the movie with the same coded pictures tagged BT.709, paired with it.
// The load average is printed at the start and the end, and at the end how much of the
// processors other processes and the host took meanwhile: every figure depends on it.
//
//   glintora_codec_bench [--runs PAIRS] [--out FOLDER] [--only JOB] [--movie KIND] [input-movie]
//
// --only runs the jobs whose name starts with JOB (for example "PNG"); --movie the
// made movies whose kind starts with KIND ("portrait", "landscape", "10-bit", "smooth",
// "still", "noisy", "dark", "screen", "phone", "P3", "HLG", "recorded").
//
// Without an input it makes sixteen movies (kept in the output folder and reused): a 3 s
// portrait HEVC with sound, a 3 s landscape H.264, a 3 s 10-bit HEVC turned 270 degrees,
// a 10 s portrait HEVC, whose peak memory is set against the 3 s one's, a 3 s portrait
// HEVC of smooth gradients, as phones mostly record, a 3 s portrait HEVC where only a
// small subject moves over a still gradient, one where two move apart over a still
// texture, and four of what phones and screens record beyond clean pictures: a subject
// over a still background with sensor noise, dark low light under strong noise, a
// screen-like recording of flat colours and text, and noisy bars at 60 fps coded
// 1080x1920; then one laid out like a real phone movie (variable frame times in a 1/600
// time base, LPCM mono sound, timed-metadata tracks, edit lists), and two tagged as
// phones tag Display P3 and HLG, with their BT.709 twins; last, one recorded as a phone
// records (sensor noise on a still background, a moving subject, variable frame times,
// LPCM mono, timecode tracks, edit lists, Display P3 tags) at 3 s and at 30 s, whose GIFs'
// peak memory is set against each other. The others are 30 fps, coded 1920x1440. Both
// sides' outputs stay in the output folder, and each row shows their sizes. The command
// line gets the same colour management as we do, and the quality figures compare with
// the managed source.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "benchjobs.h"
#include "benchmovie.h"
#include "benchprocess.h"
#include "benchquality.h"
#include "gifreferences.h"
#include "libraryrun.h"
#include "mmc.h"
#include "neededdecode.h"

namespace {

constexpr double kStillBackgroundWebpTime = 0.5;
// Converting a movie's colours may add this share to a job's CPU seconds at most.
constexpr double kColourCpuTarget = 1.05;
// How far one of our frames may score below the command line's same frame.
constexpr double kFramePsnrMargin = 1.0;
constexpr double kFrameSsimMargin = 0.01;

struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
};

struct Outcome
{
    bool ok = false;
    double ourSeconds = 0;
    double refSeconds = 0; // the command line's job
    double plainDecodeSeconds = 0;
    double neededDecodeSeconds = 0;
    double yardstickSeconds = 0;
    double ourCpuSeconds = 0;
    double floor = 0; // plain decode over the command line's job, median of the pairs
    double ourPeakMb = 0;
    double refPeakMb = 0;
    Spread time; // ours over the job's yardstick
    Spread cpu; // the same in CPU seconds
    Spread memory;
    Spread colourCpu; // ours on the tagged movie over ours on its twin, CPU; all 0 without a twin
};

// What runs in each pair, in this order, reversed every other pair.
enum Slot { kOurs, kTwin, kTheirs, kPlainDecode, kNeededDecode, kSlots };
using Runs = std::array<std::vector<RunFigures>, kSlots>;
using Work = std::function<RunFigures()>;

bool makeFolder(const std::string &path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool probe(Movie &movie)
{
    const MMC_Handle info = MMC_CreateMediaInfo(-1);
    const bool opened = MMC_OpenMediaFile(info, movie.path.c_str());
    movie.width = MMC_GetVideoWidth(info);
    movie.height = MMC_GetVideoHeight(info);
    MMC_DestroyMediaInfo(info);
    return opened && movie.width && movie.height;
}

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// Per pair, a figure of the runs of two slots.
Spread pairwise(const Runs &runs, Slot first, Slot second, const std::function<double(RunFigures, RunFigures)> &figure)
{
    std::vector<double> values;
    for (size_t i = 0; i < runs[first].size() && i < runs[second].size(); ++i)
        values.push_back(figure(runs[first][i], runs[second][i]));
    return spreadOf(values);
}

double medianSeconds(const std::vector<RunFigures> &runs, double RunFigures::*seconds = &RunFigures::seconds)
{
    std::vector<double> values;
    for (const RunFigures &run : runs)
        values.push_back(run.*seconds);
    return spreadOf(values).median;
}

double medianPeakMb(const std::vector<RunFigures> &runs)
{
    std::vector<double> peaks;
    for (const RunFigures &run : runs)
        peaks.push_back(run.peakKb / 1024.0);
    return spreadOf(peaks).median;
}

Slot yardstickSlot(Yardstick yardstick)
{
    switch (yardstick) {
    case Yardstick::PlainDecode:
        return kPlainDecode;
    case Yardstick::NeededFrames:
        return kNeededDecode;
    case Yardstick::CommandLine:
        break;
    }
    return kTheirs;
}

// The ffmpeg tool decoding every picture of the movie and no more.
RunFigures decodeAll(const Movie &movie)
{
    return runCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", movie.path, "-an", "-f",
                       "null", "-"});
}

// Each run in a child process of its own. False when one failed.
bool runPairs(int pairs, const std::array<Work, kSlots> &work, Runs &runs)
{
    std::vector<Slot> order;
    for (int slot = 0; slot < kSlots; ++slot)
        if (work[slot])
            order.push_back(Slot(slot));
    for (int i = 0; i < pairs; ++i) {
        for (const Slot slot : order) {
            const RunFigures run = work[slot]();
            if (!run.ok || run.seconds <= 0 || run.peakKb <= 0)
                return false;
            runs[slot].push_back(run);
        }
        std::reverse(order.begin(), order.end());
    }
    return true;
}

Outcome summarise(const Job &job, const Runs &runs)
{
    Outcome outcome;
    outcome.ok = true;
    outcome.ourSeconds = medianSeconds(runs[kOurs]);
    outcome.refSeconds = medianSeconds(runs[kTheirs]);
    outcome.plainDecodeSeconds = medianSeconds(runs[kPlainDecode]);
    outcome.neededDecodeSeconds = medianSeconds(runs[kNeededDecode]);
    outcome.yardstickSeconds = medianSeconds(runs[yardstickSlot(job.yardstick)]);
    outcome.ourCpuSeconds = medianSeconds(runs[kOurs], &RunFigures::cpuSeconds);
    outcome.ourPeakMb = medianPeakMb(runs[kOurs]);
    outcome.refPeakMb = medianPeakMb(runs[kTheirs]);
    const auto timeRatio = [](RunFigures a, RunFigures b) { return a.seconds / b.seconds; };
    outcome.floor = pairwise(runs, kPlainDecode, kTheirs, timeRatio).median;
    outcome.time = pairwise(runs, kOurs, yardstickSlot(job.yardstick), timeRatio);
    outcome.cpu = pairwise(runs, kOurs, yardstickSlot(job.yardstick),
                           [](RunFigures a, RunFigures b) { return a.cpuSeconds / b.cpuSeconds; });
    outcome.memory =
        pairwise(runs, kOurs, kTheirs, [](RunFigures a, RunFigures b) { return double(a.peakKb) / b.peakKb; });
    outcome.colourCpu =
        pairwise(runs, kOurs, kTwin, [](RunFigures a, RunFigures b) { return a.cpuSeconds / b.cpuSeconds; });
    return outcome;
}

RunFigures runOurs(const Job &job, const Movie &movie, const std::string &input, const std::string &output)
{
    return runInChild([&] {
        const MMC_Handle config = benchConfig(job.small ? 480 : 0, job.small ? 480 * movie.height / movie.width : 0);
        if (job.rate)
            MMC_ConfigSetFrameRate(config, uint32_t(job.rate), 1);
        const bool converted = convertWithLibrary(input, job.format, config, output);
        MMC_ReleaseEncodeConfig(config);
        return converted;
    });
}

// Our job with the decodes, on the twin too where the movie has one, and the command
// line's job: paired where it is the yardstick, else once, standing for every pair.
Outcome measureJob(int pairs, const Movie &movie, const Job &job, const std::string &twinOutput)
{
    const Work theirs = [&] {
        return runInChild([&] {
            std::vector<std::string> arguments{"-i", movie.path};
            arguments.insert(arguments.end(), job.reference.begin(), job.reference.end());
            arguments.push_back(job.refOutput);
            return ffmpeg(arguments);
        });
    };
    std::array<Work, kSlots> work;
    work[kOurs] = [&] { return runOurs(job, movie, movie.path, job.ourOutput); };
    if (!movie.twin.empty())
        work[kTwin] = [&] { return runOurs(job, movie, movie.twin, twinOutput); };
    work[kPlainDecode] = [&] { return decodeAll(movie); };
    if (job.rate)
        work[kNeededDecode] = [&] {
            // Forked as our job is: started anew, it also timed loading the program's
            // libraries, 45-50 ms that our job never pays.
            return runInChild([&] { return decodeNeeded(movie.path, job.rate).ok; });
        };
    Runs runs;
    if (job.yardstick == Yardstick::CommandLine) {
        work[kTheirs] = theirs;
    } else {
        const RunFigures once = theirs();
        if (!once.ok || once.seconds <= 0 || once.peakKb <= 0)
            return {};
        runs[kTheirs].assign(size_t(pairs), once);
    }
    return runPairs(pairs, work, runs) ? summarise(job, runs) : Outcome();
}

bool prepareFolders(const std::string &folder)
{
    bool ok = makeFolder(folder);
    for (const char *side : {"/ours", "/ffmpeg", "/twin"})
        for (const char *sub : {"", "/jpeg", "/png"})
            ok = ok && makeFolder(folder + side + sub);
    return ok;
}

struct Options
{
    bool help = false;
    bool misused = false; // an option unknown or without its value, or a second movie
    int pairs = 3;
    std::string folder = "codec-bench";
    std::string input;
    std::string only;
    std::string kind;
};

Options parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            options.pairs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--out" && i + 1 < argc)
            options.folder = argv[++i];
        else if (argument == "--only" && i + 1 < argc)
            options.only = argv[++i];
        else if (argument == "--movie" && i + 1 < argc)
            options.kind = argv[++i];
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument.compare(0, 1, "-") == 0 || !options.input.empty())
            options.misused = true;
        else
            options.input = argument;
    }
    return options;
}

const char *yardstickName(Yardstick yardstick)
{
    switch (yardstick) {
    case Yardstick::PlainDecode:
        return "plain";
    case Yardstick::NeededFrames:
        return "need";
    case Yardstick::CommandLine:
        break;
    }
    return "ff";
}

// The job's quality on both sides, and whether our frames match the source.
struct Judged
{
    OutputScores ours, theirs;
    bool held = false;
    bool framesOk = false;
};

Judged judge(const Job &job, const Movie &movie)
{
    Judged judged;
    judged.ours = quality(job, movie, true);
    judged.theirs = quality(job, movie, false);
    const Scores &ours = judged.ours.figure, &theirs = judged.theirs.figure;
    switch (job.quality) {
    case Quality::SamePixels:
        // Every frame the same as the command line's: the check covers first, middle and last.
        judged.held = judged.framesOk = std::isinf(ours.summary);
        break;
    case Quality::WebpSsim:
        judged.held = ours.summary >= theirs.summary - job.qualityMargin;
        judged.framesOk = framesMatch(ours, theirs, kFrameSsimMargin);
        break;
    case Quality::Ssim:
        // A GIF's SSIM may fall within the margin, its PSNR not at all.
        judged.held = ours.summary >= theirs.summary - job.qualityMargin
                      && judged.ours.psnr.summary >= judged.theirs.psnr.summary;
        judged.framesOk = framesMatch(judged.ours.psnr, judged.theirs.psnr, kFramePsnrMargin);
        break;
    case Quality::Psnr:
        judged.held = ours.summary >= theirs.summary;
        judged.framesOk = framesMatch(ours, theirs, kFramePsnrMargin);
    }
    return judged;
}

std::string formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// Adds one target to the text, marked with "!" when missed; returns whether it was met.
bool check(std::string &text, bool met, const std::string &target)
{
    text += (text.empty() ? "" : ", ") + std::string(met ? "" : "!") + target;
    return met;
}

std::string qualityTarget(const Job &job)
{
    switch (job.quality) {
    case Quality::SamePixels:
        return "same pixels";
    case Quality::Ssim:
        return formatted("q >= ff - %.3f, PSNR >= ff", job.qualityMargin);
    default:
        return job.qualityMargin > 0 ? formatted("q >= ff - %.3f", job.qualityMargin) : "q >= ff";
    }
}

// "-" for a job without targets, else "met (...)" or "MISSED (...)" naming each target.
std::string targetText(const Job &job, const Movie &movie, const Outcome &outcome, const Judged &judged,
                       double sizeRatio, bool &targetsMet)
{
    double limit = movie.stillBackground && job.format == "webp" ? kStillBackgroundWebpTime : job.timeTarget;
    if (limit <= 0)
        return "-";
    if (job.startUpSeconds > 0 && outcome.yardstickSeconds < 0.5)
        limit += job.startUpSeconds / outcome.yardstickSeconds;
    std::string items;
    bool met = check(items, outcome.time.median <= limit,
                     formatted("time <= %.2f x ", limit) + yardstickName(job.yardstick));
    met = check(items, outcome.memory.median <= job.memoryTarget, formatted("mem <= %.2f", job.memoryTarget)) && met;
    if (job.sizeTarget > 0)
        met = check(items, sizeRatio <= job.sizeTarget, formatted("size <= %.2f", job.sizeTarget)) && met;
    met = check(items, judged.held, qualityTarget(job)) && met;
    if (!movie.twin.empty())
        met = check(items, outcome.colourCpu.median <= kColourCpuTarget,
                    formatted("colour CPU <= %.2f", kColourCpuTarget))
              && met;
    targetsMet = targetsMet && met;
    return std::string(met ? "met (" : "MISSED (") + items + ")";
}

std::string spreadText(const Spread &spread)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f [%.2f-%.2f]", spread.median, spread.low, spread.high);
    return text;
}

std::string qualityColumn(const Job &job, const OutputScores &scores)
{
    return qualityText(job.quality, scores.figure.summary)
           + (job.quality == Quality::Ssim ? " " + qualityText(Quality::Psnr, scores.psnr.summary) : "");
}

void printHeader(const Movie &movie, int pairs)
{
    std::printf("\n%s: %s, %ux%u shown, %d pairs\n", movie.kind.c_str(), movie.path.c_str(), movie.width,
                movie.height, pairs);
    std::printf("%-19s %6s %6s %6s %7s %6s %-5s %-19s %-19s %5s %7s %7s %-19s %9s %9s %5s %17s %17s %6s %7s %-19s "
                "%s\n",
                "job", "ours s", "cpu s", "ff s", "plain s", "need s", "over", "time ratio [spread]",
                "cpu ratio [spread]", "floor", "ours MB", "ff MB",
                "mem ratio [spread]", "ours out", "ff out", "ratio", "q ours", "q ff", "frames", "colour",
                "colour cpu [sprd]", "target");
}

// Whether the row's targets were met go into `targetsMet`, its frames' verdict into `framesOk`.
void printRow(const Job &job, const Movie &movie, const Outcome &outcome, bool &targetsMet, bool &framesOk)
{
    const Judged judged = judge(job, movie);
    framesOk = framesOk && judged.framesOk;
    const double ourSize = outputMb(job.ourOutput);
    const double refSize = outputMb(job.refOutput);
    const double sizeRatio = refSize > 0 ? ourSize / refSize : 0.0;
    const std::string target = targetText(job, movie, outcome, judged, sizeRatio, targetsMet);
    const std::string colourCpu = movie.twin.empty() ? "-" : spreadText(outcome.colourCpu);
    std::printf("%-19s %6.2f %6.2f %6.2f %7.2f %6.2f %-5s %-19s %-19s %5.2f %7.0f %7.0f %-19s %6.2f MB %6.2f MB %5.3f "
                "%17s %17s %6s %7s %-19s %s\n",
                job.name.c_str(), outcome.ourSeconds, outcome.ourCpuSeconds, outcome.refSeconds,
                outcome.plainDecodeSeconds, outcome.neededDecodeSeconds, yardstickName(job.yardstick),
                spreadText(outcome.time).c_str(), spreadText(outcome.cpu).c_str(), outcome.floor, outcome.ourPeakMb, outcome.refPeakMb, spreadText(outcome.memory).c_str(), ourSize,
                refSize, sizeRatio, qualityColumn(job, judged.ours).c_str(),
                qualityColumn(job, judged.theirs).c_str(), judged.framesOk ? "ok" : "BAD",
                colourText(job, movie).c_str(), colourCpu.c_str(), target.c_str());
    std::fflush(stdout);
    if (job.format == "gif" && job.rate)
        printGifReferences(job, movie,
                           {ourSize, judged.ours.figure.summary, judged.ours.psnr.summary, outcome.ourSeconds,
                            outcome.ourCpuSeconds});
}

// What the needed decode of a job at `rate` decodes, so that its time reads against
// the pictures it stands for. In a child of its own, as the timed runs: decoded in the
// bench's process, it left the process in a state that the runs forked after it
// inherited, and the landscape movie's needed decode took 1.12-1.19 s there instead of
// 0.87 s.
void printNeeded(const Movie &movie, int rate)
{
    std::fflush(stdout); // else the child's copy of what waits is written again
    runInChild([&] {
        const NeededDecode needed = decodeNeeded(movie.path, rate);
        if (needed.ok)
            std::printf("at %d fps: %d of %d pictures shown, %d decoded with those they refer to (\"need s\")\n",
                        rate, needed.shown, needed.frames, needed.decoded);
        else
            std::printf("at %d fps: the needed decode failed\n", rate);
        return std::fflush(stdout) == 0;
    });
}

struct Verdicts
{
    bool targetsMet = true;
    bool framesOk = true;
};

using Results = std::vector<std::pair<std::string, Outcome>>;

// Every job on one movie; keeps each job's outcome in `results`.
bool benchMovie(const Options &options, const Movie &movie, int index, Results &results, Verdicts &verdicts)
{
    const std::string folder = options.folder + "/" + std::to_string(index);
    if (!prepareFolders(folder))
        return false;
    printHeader(movie, options.pairs);
    const std::vector<Job> jobs = jobsFor(folder + "/ours/", folder + "/ffmpeg/", movie.managed);
    const std::vector<Job> twinJobs = jobsFor(folder + "/twin/", folder + "/ffmpeg/", movie.managed);
    bool allOk = true;
    int neededRate = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job &job = jobs[i];
        if (job.name.compare(0, options.only.size(), options.only) != 0
            || job.name.compare(0, movie.jobs.size(), movie.jobs) != 0)
            continue;
        if (job.rate && job.rate != neededRate)
            printNeeded(movie, neededRate = job.rate);
        const Outcome outcome = measureJob(options.pairs, movie, job, twinJobs[i].ourOutput);
        allOk = allOk && outcome.ok;
        results.emplace_back(job.name, outcome);
        if (outcome.ok)
            printRow(job, movie, outcome, verdicts.targetsMet, verdicts.framesOk);
        else
            std::printf("%-19s a side failed\n", job.name.c_str());
    }
    return allOk;
}

// Peak memory of a short and a long movie made alike side by side: memory that grows
// with the frame count shows here at once.
void printGrowth(const Movie &shorter, const Results &shortRun, const Movie &longer, const Results &longRun)
{
    std::printf("\npeak memory (MB), %s\n -> %s\n%-19s %15s %15s\n", shorter.kind.c_str(), longer.kind.c_str(), "job",
                "ours", "ffmpeg");
    for (const auto &[name, outcome] : shortRun)
        for (const auto &[longName, longOutcome] : longRun)
            if (name == longName && outcome.ok && longOutcome.ok)
                std::printf("%-19s %6.0f -> %5.0f %6.0f -> %5.0f\n", name.c_str(), outcome.ourPeakMb,
                            longOutcome.ourPeakMb, outcome.refPeakMb, longOutcome.refPeakMb);
}

void printLoad(const char *when)
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    std::printf("load average %s: %s %s %s (1, 5, 15 min)\n", when, one.c_str(), five.c_str(), fifteen.c_str());
}

// Processor seconds so far: those every process was given, those the host took from this
// machine, and those of the bench and the runs it waited for.
struct ProcessorSeconds
{
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    double busy = 0;
    double stolen = 0;
    double bench = 0;
};

ProcessorSeconds processorSeconds()
{
    ProcessorSeconds now;
    std::ifstream in("/proc/stat");
    std::string label;
    uint64_t user = 0, nice = 0, system = 0, idle = 0, waiting = 0, interrupts = 0, softInterrupts = 0, steal = 0;
    if (in >> label >> user >> nice >> system >> idle >> waiting >> interrupts >> softInterrupts >> steal
        && label == "cpu") {
        const auto tick = double(sysconf(_SC_CLK_TCK));
        now.busy = double(user + nice + system + interrupts + softInterrupts) / tick;
        now.stolen = double(steal) / tick;
    }
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        if (getrusage(who, &usage) == 0)
            now.bench += secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    }
    return now;
}

// The load average counts the bench's own runs, many threads each: what other processes and
// the host took says whether the machine was quiet.
void printOthers(const ProcessorSeconds &start)
{
    const ProcessorSeconds end = processorSeconds();
    const double wall = std::chrono::duration<double>(end.at - start.at).count();
    if (wall <= 0)
        return;
    const double others = (end.busy - start.busy) - (end.bench - start.bench);
    std::printf("other processes kept %.2f processors busy on average over the bench's %.0f s, the host took %.2f\n",
                std::max(0.0, others) / wall, wall, (end.stolen - start.stolen) / wall);
}

void printUsage(FILE *to, const char *program)
{
    std::fprintf(to,
                 "usage: %s [--runs PAIRS] [--out FOLDER] [--only JOB] [--movie KIND] [input-movie]\n"
                 "Times our conversions against a decode of the movie (GIF at 10 fps: what it needs;\n"
                 "JPEG stills: every picture) or against the ffmpeg tool's same job (the others), in\n"
                 "PAIRS pairs (3), in wall and CPU seconds, and checks memory, size, quality, first,\n"
                 "middle and last frames, and on colour-tagged movies the time over a BT.709-tagged\n"
                 "twin. GIFs at 10 fps are set beside gifski's and gifsicle's where\n"
                 "bench/setup-references set them up.\n"
                 "  --out FOLDER  where movies and outputs go (codec-bench); made movies are reused\n"
                 "  --only JOB    only the jobs whose name starts with JOB (\"GIF\", \"GIF, 10 fps\", \"WebP\",\n"
                 "                \"JPEG\", \"PNG\")\n"
                 "  --movie KIND  only the made movies whose kind starts with KIND (\"portrait\", \"landscape\",\n"
                 "                \"10-bit\", \"smooth\", \"still\", \"noisy\", \"dark\", \"screen\", \"phone\",\n"
                 "                \"P3\", \"HLG\", \"recorded\")\n"
                 "  input-movie   this movie in place of the made ones\n",
                 program);
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    if (options.help || options.misused) {
        printUsage(options.help ? stdout : stderr, argv[0]);
        return options.help ? 0 : 2;
    }
    if (!makeFolder(options.folder)) {
        std::fprintf(stderr, "cannot create %s\n", options.folder.c_str());
        return 1;
    }
    printLoad("at the start");
    const ProcessorSeconds start = processorSeconds();
    std::vector<Movie> movies =
        options.input.empty() ? makeMovies(options.folder) : std::vector<Movie>{{"given movie", options.input}};
    bool allOk = !movies.empty();
    Verdicts verdicts;
    std::vector<Results> results(movies.size());
    for (size_t i = 0; allOk && i < movies.size(); ++i) {
        if (movies[i].kind.compare(0, options.kind.size(), options.kind) != 0)
            continue;
        allOk = probe(movies[i]);
        if (allOk && !manageColours(movies[i], options.folder)) {
            std::printf("\n%s: no BT.709 twin could be made, no colour CPU figure\n", movies[i].path.c_str());
            movies[i].twin.clear();
        }
        allOk = allOk && benchMovie(options, movies[i], int(i), results[i], verdicts);
    }
    if (!allOk) {
        std::fprintf(stderr, "a movie could not be made, read or converted\n");
        return 1;
    }
    if (options.input.empty())
        for (const Lengths &pair : moviesOfTwoLengths())
            printGrowth(movies[pair.shorter], results[pair.shorter], movies[pair.longer], results[pair.longer]);
    std::printf("\ntargets %s\nfirst, middle and last frames %s\n", verdicts.targetsMet ? "met" : "MISSED",
                verdicts.framesOk ? "match" : "DIFFER");
    printLoad("at the end");
    printOthers(start);
    return 0;
}
