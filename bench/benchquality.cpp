#include "benchquality.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <webp/demux.h>

#include "benchmovie.h"
#include "benchprocess.h"

namespace {

// One figure per line of a comparing filter's statistics file, read after `key`.
std::vector<double> frameFigures(const std::string &statsFile, const std::string &key)
{
    std::vector<double> figures;
    std::ifstream in(statsFile);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(key);
        if (at != std::string::npos)
            figures.push_back(std::strtod(line.c_str() + at + key.size(), nullptr));
    }
    std::remove(statsFile.c_str());
    return figures;
}

// Runs ffmpeg over two inputs, which `inputs` turns into the streams [a] and [b], into
// each comparing filter ("ssim", "psnr"), and reads their summary figures and figures per
// frame. One run serves both filters: decoding and converting cost more than comparing.
std::vector<Scores> compare(const std::vector<std::string> &first, const std::vector<std::string> &second,
                            const std::string &inputs, const std::vector<std::string> &filters,
                            const std::string &statsStem)
{
    std::string graph = inputs;
    const bool split = filters.size() > 1;
    if (split)
        graph += ";[a]split[a0][a1];[b]split[b0][b1]";
    for (size_t i = 0; i < filters.size(); ++i) {
        const std::string index = split ? std::to_string(i) : "";
        graph += ";[a" + index + "][b" + index + "]" + filters[i] + "=stats_file=" + statsStem + filters[i] + ".log";
    }
    std::vector<std::string> arguments{"ffmpeg", "-hide_banner", "-nostdin"};
    arguments.insert(arguments.end(), first.begin(), first.end());
    arguments.insert(arguments.end(), second.begin(), second.end());
    arguments.insert(arguments.end(), {"-lavfi", graph, "-f", "null", "-"});
    std::string output;
    const RunFigures run = runCommand(arguments, &output);
    std::vector<Scores> scores;
    for (const std::string &filter : filters) {
        const bool psnr = filter == "psnr";
        const std::string summary = psnr ? "average:" : "All:";
        const size_t at = output.rfind(summary);
        std::vector<double> frames = frameFigures(statsStem + filter + ".log", psnr ? "psnr_avg:" : "All:");
        if (!run.ok || at == std::string::npos)
            return std::vector<Scores>(filters.size());
        scores.push_back({std::strtod(output.c_str() + at + summary.size(), nullptr), std::move(frames)});
    }
    return scores;
}

// An animated WebP's frames as raw RGBA, through libwebp's own animation decoder.
std::vector<std::string> decodedWebp(const std::string &webp, const std::string &raw)
{
    std::ifstream in(webp, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info{};
    if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        return {};
    }
    std::ofstream out(raw, std::ios::binary);
    uint8_t *frame = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &frame, &timestamp))
        out.write(reinterpret_cast<const char *>(frame), std::streamsize(info.canvas_width) * info.canvas_height * 4);
    WebPAnimDecoderDelete(decoder);
    return {"-f", "rawvideo", "-pix_fmt", "rgba", "-s",
            std::to_string(info.canvas_width) + "x" + std::to_string(info.canvas_height), "-i", raw};
}

// Mean absolute difference, in % of full scale, of two pictures in raw RGB; negative when
// either is missing or their sizes differ.
double meanDifference(const std::string &first, const std::string &second)
{
    std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
    const std::string x((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string y((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    if (x.empty() || x.size() != y.size())
        return -1.0;
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i)
        sum += std::abs(int(uint8_t(x[i])) - int(uint8_t(y[i])));
    return 100.0 * sum / (255.0 * double(x.size()));
}

// Our first picture against the source's first with the command line's colour management,
// at the output's size; both are also kept as PNGs to look at.
double colourDifference(const Job &job, const Movie &movie)
{
    const std::string ours = job.ourOutput + ".first", reference = job.ourOutput + ".managed";
    std::vector<std::string> input{"-i", job.format == "gif" ? job.ourOutput : stillPattern(job)};
    if (job.format == "webp")
        input = decodedWebp(job.ourOutput, job.ourOutput + ".rgba");
    const std::string scale = job.small ? ",scale=480:" + std::to_string(480 * movie.height / movie.width) : "";
    std::vector<std::string> first = input;
    first.insert(first.end(), {"-frames:v", "1", "-vf", "format=rgb24", "-f", "rawvideo", ours + ".rgb", "-frames:v",
                               "1", ours + ".png"});
    const bool made =
        !input.empty() && ffmpeg(first)
        && ffmpeg({"-i", movie.path, "-frames:v", "1", "-vf", movie.managed + scale + ",format=rgb24", "-f", "rawvideo",
                   reference + ".rgb", "-frames:v", "1", "-vf", movie.managed + scale, reference + ".png"});
    std::remove((job.ourOutput + ".rgba").c_str());
    return made ? meanDifference(ours + ".rgb", reference + ".rgb") : -1.0;
}

} // namespace

// The stills to hold ours against pixel for pixel. With colour steps the command line's own
// will not do: zscale on several threads rounds a few pixels of each slice's edge otherwise
// than in one pass, so the reference is made again on one.
std::string samePixelsReference(const Job &job, const Movie &movie)
{
    if (movie.managed.empty())
        return job.refOutput;
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(job.refOutput).parent_path().string() + "-one-thread";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    const std::string pattern = (folder / fs::path(job.refOutput).filename()).string();
    const bool made = ffmpeg({"-filter_threads", "1", "-i", movie.path, "-an", "-vf", movie.managed, "-fps_mode",
                              "passthrough", "-pix_fmt", "rgb24", pattern});
    return made ? pattern : job.refOutput;
}

// Frame by frame in one time base: stills read at 25 fps and GIF delays in hundredths
// would otherwise pair the wrong frames.
OutputScores quality(const Job &job, const Movie &movie, bool ours)
{
    const std::string output = ours ? job.ourOutput : job.refOutput;
    const std::string statsStem =
        std::filesystem::path(job.ourOutput).parent_path().string() + (ours ? "/ours-frames-" : "/ff-frames-");
    const std::vector<std::string> source{"-i", movie.path};
    const std::string shown = movie.managed.empty() ? "" : movie.managed + ",";
    const std::string scale = job.small ? "scale=480:" + std::to_string(480 * movie.height / movie.width) + "," : "";
    const std::string rate = job.rate ? "fps=" + std::to_string(job.rate) + "," : "";
    const std::string sides =
        "[0:v]settb=1,setpts=N,format=yuv420p[a];[1:v]" + shown + "settb=1,setpts=N,format=yuv420p[b]";
    switch (job.quality) {
    case Quality::Ssim: {
        // Full chroma: a palette's colour errors are what a GIF loses, and 4:2:0 hides half of them.
        const std::vector<Scores> scores =
            compare({"-i", output}, source,
                    "[0:v]settb=1,setpts=N,format=yuv444p[a];[1:v]" + shown + rate + "settb=1,setpts=N," + scale
                        + "format=yuv444p[b]",
                    {"ssim", "psnr"}, statsStem);
        return {scores[0], scores[1]};
    }
    case Quality::WebpSsim: {
        const std::vector<std::string> decoded = decodedWebp(output, output + ".rgba");
        const Scores scores = decoded.empty() ? Scores() : compare(decoded, source, sides, {"ssim"}, statsStem)[0];
        std::remove((output + ".rgba").c_str());
        return {scores, {}};
    }
    case Quality::Psnr:
        return {compare({"-i", ours ? stillPattern(job) : output}, source, sides, {"psnr"}, statsStem)[0], {}};
    case Quality::SamePixels:
        return {ours ? compare({"-i", stillPattern(job)}, {"-i", samePixelsReference(job, movie)},
                               "[0:v]format=rgb24[a];[1:v]format=rgb24[b]", {"psnr"}, statsStem)[0]
                     : Scores{INFINITY, {}},
                {}};
    }
    return {};
}

std::string qualityText(Quality kind, double value)
{
    char text[32];
    if (kind == Quality::SamePixels)
        return std::isinf(value) ? "same" : "differ";
    if (kind == Quality::Psnr)
        std::snprintf(text, sizeof(text), "%.2f dB", value);
    else
        std::snprintf(text, sizeof(text), "%.4f", value);
    return text;
}

bool framesMatch(const Scores &ours, const Scores &theirs, double margin)
{
    const size_t count = ours.frames.size();
    if (count == 0 || count != theirs.frames.size())
        return false;
    for (const size_t frame : {size_t(0), count / 2, count - 1})
        if (!(ours.frames[frame] >= theirs.frames[frame] - margin))
            return false;
    return true;
}

double outputMb(const std::string &output)
{
    namespace fs = std::filesystem;
    const fs::path path = output.find('%') == std::string::npos ? fs::path(output) : fs::path(output).parent_path();
    std::error_code error;
    uintmax_t bytes = 0;
    if (!fs::is_directory(path, error))
        bytes = fs::file_size(path, error);
    else
        for (const fs::directory_entry &entry : fs::directory_iterator(path, error))
            bytes += entry.is_regular_file(error) ? entry.file_size(error) : 0;
    return error ? 0.0 : bytes / 1e6;
}

std::string colourText(const Job &job, const Movie &movie)
{
    if (movie.managed.empty())
        return "-";
    char text[16];
    std::snprintf(text, sizeof(text), "%.2f %%", colourDifference(job, movie));
    return text;
}
