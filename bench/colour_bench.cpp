// What showing a wide-colour movie in sRGB costs a picture: the colour step the outputs
// run (to 8-bit planar RGB) on every decoded picture of a movie tagged as phones tag
// Display P3, set against the conversion to the same planar RGB of its twin, the same
// coded pictures tagged BT.709, both on whole pictures and a band of rows at a time, as
// stills and GIFs convert. A JPEG takes the twin's Y'CbCr as it is decoded, so the last
// pair sets the P3 movie's whole way to JPEG's Y'CbCr against none. Figures are CPU seconds of this thread over the conversions
// alone, the decoding left out, in pairs of runs whose order alternates; ns a pixel is
// the median, and "over the twin" what the colours add to it. Not a test; run it by hand:
//
//   glintora_colour_bench [--runs PAIRS] [--out FOLDER]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "benchmovie.h"
#include "pass/framefilter.h"
#include "pass/colourchain.h"
#include "pass/picturebands.h"
#include "source/mediasource.h"

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Step
{
    const char *name;
    std::string path;
    std::string chain; // the colour steps; "null" for the scaler's conversion alone
    bool bands; // a band of rows at a time, as stills and GIFs convert
    AVPixelFormat format = AV_PIX_FMT_GBRP;
};

// The picture converted to planar RGB through the chain, whole or in bands.
bool convert(const Step &step, FrameFilter &filter, PictureBands &bands, AVFrame *frame)
{
    if (step.bands)
        return bands.read(frame, {1, 30}, 0, [](const AVFrame *) { return true; });
    return filter.transform(frame);
}

// CPU seconds of the step over every picture, and the pixels it converted.
bool timeStep(const Step &step, double &seconds, double &pixels)
{
    MediaSource source;
    if (!source.open(step.path, nullptr) || !source.openDecoder())
        return false;
    FramePtr frame(av_frame_alloc());
    FrameFilter filter(1);
    PictureBands bands(step.format);
    bands.setColours(step.chain);
    bool built = step.bands;
    seconds = pixels = 0;
    while (source.nextFrame(frame.get()) > 0) {
        if (!built && !(built = filter.build(FrameFilter::paramsOf(frame.get(), {1, 30}),
                                             FrameFilter::convertingAfter(step.chain), step.format)))
            return false;
        pixels += double(frame->width) * frame->height;
        const double started = threadSeconds();
        const bool converted = convert(step, filter, bands, frame.get());
        seconds += threadSeconds() - started;
        av_frame_unref(frame.get());
        if (!converted)
            return false;
    }
    return pixels > 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string loadText()
{
    double load = 0;
    FILE *file = std::fopen("/proc/loadavg", "r");
    if (file) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", load);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    int pairs = 5;
    std::string folder = "colour-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs")
            pairs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--out")
            folder = argv[i + 1];
    }
    mkdir(folder.c_str(), 0755);
    const std::string p3 = folder + "/p3-3s.mov", twin = folder + "/p3-3s-bt709.mov";
    if (!makeDisplayP3Movie(p3, 3) || !makeBt709Twin(p3, twin)) {
        std::fprintf(stderr, "could not make the movies\n");
        return 1;
    }
    MediaSource probe;
    if (!probe.open(p3, nullptr) || !probe.openDecoder())
        return 1;
    VideoParams params = probe.videoParams();
    const std::string colours = ColourChain::toSrgb(params);
    const std::vector<Step> steps{{"BT.709 twin, whole pictures", twin, "null", false},
                                  {"P3, whole pictures", p3, colours, false},
                                  {"BT.709 twin, in bands", twin, "null", true},
                                  {"P3, in bands", p3, colours, true},
                                  {"BT.709 twin, JPEG's Y'CbCr", twin, "", true, AV_PIX_FMT_YUVJ420P},
                                  {"P3, JPEG's Y'CbCr in bands", p3, colours, true, AV_PIX_FMT_YUVJ420P}};
    std::vector<std::vector<double>> nanoseconds(steps.size()), cpu(steps.size());
    std::printf("load %s at the start, %d pairs; steps: %s\n", loadText().c_str(), pairs, colours.c_str());
    std::vector<size_t> order(steps.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int pair = 0; pair < pairs; ++pair) {
        for (const size_t index : order) {
            double seconds = 0, pixels = 0;
            if (!timeStep(steps[index], seconds, pixels)) {
                std::fprintf(stderr, "%s failed\n", steps[index].name);
                return 1;
            }
            cpu[index].push_back(seconds);
            nanoseconds[index].push_back(seconds / pixels * 1e9);
        }
        std::reverse(order.begin(), order.end());
    }
    std::printf("%-36s %8s %9s %14s\n", "step", "CPU s", "ns/pixel", "over the twin");
    // Each P3 row follows its twin's.
    for (size_t i = 0; i < steps.size(); ++i)
        std::printf("%-36s %8.3f %9.2f %14.2f\n", steps[i].name, median(cpu[i]), median(nanoseconds[i]),
                    median(nanoseconds[i]) - median(nanoseconds[i & ~size_t(1)]));
    std::printf("load %s at the end\n", loadText().c_str());
    return 0;
}
