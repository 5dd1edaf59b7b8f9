#include "convert/decoderthreads.h"

#include <algorithm>

#include "orderedworkers.h"
#include "source/mediasource.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Light content, a still or flat scene, decodes quickly on few threads, and each further
// one holds pictures of its own that are cleared before use: three instead of eight made
// its stills a sixth quicker.
constexpr int kLightThreads = 3;

bool deeperThan8Bits(const AVCodecParameters &parameters)
{
    const AVPixFmtDescriptor *described = av_pix_fmt_desc_get(AVPixelFormat(parameters.format));
    return described && described->comp[0].depth > 8;
}

// -1 where the stream does not say its rate.
double bitsPerPixelOf(const AVStream &stream)
{
    if (stream.codecpar->bit_rate <= 0 || stream.avg_frame_rate.num <= 0 || stream.avg_frame_rate.den <= 0)
        return -1;
    const double pixelsPerSecond =
        double(stream.codecpar->width) * stream.codecpar->height * av_q2d(stream.avg_frame_rate);
    return stream.codecpar->bit_rate / pixelsPerSecond;
}

} // namespace

DecoderThreads stillDecoderThreads()
{
    const int every = OrderedWorkers::defaultThreads(16);
    return {every, std::min(every, kLightThreads), every};
}

// Four encoders set an animated WebP's pace; three decoding threads keep up with them
// while the decoding thread also converts each frame and decides what it repaints (two
// made an H.264 source 1.7 times slower). More would only hold more full-size frames.
// A GIF's colour counting waits on the decoder. At a lower rate, as the program's 10 a second
// from a phone's 30, the counters see a third of the frames and leave it most of the
// cores: six threads made the pass a sixth quicker than four, and eight up to a tenth
// quicker than six, for 15-40 MB more. Ten were no quicker on H.264 and took a 60 fps
// movie's GIF past three fifths of the command line's memory. At the source's rate the
// counters see every frame, and eight gained nothing over six on heavy content.
// Light content at a lower rate decodes little but the frames its kept ones refer to, each
// waiting on the one before: eight threads instead of three made its GIFs 8-16 % quicker,
// for 35-45 MB more.
// Heavy content, over a bit a pixel as in low light under strong noise, takes longer to
// decode than small pictures take to map: eight threads instead of six made its 480 px
// GIFs a tenth quicker, where at full size mapping sets the pace and they gained nothing.
// At full size, mapping and settling now take about twice the decode's time at a lower
// rate too: eight threads instead of six only decoded further ahead into pictures that
// waited, 15-40 MB of them on 8-bit movies for no time gained; five held 10-20 MB less
// again but were a tenth slower on content of over a tenth of a bit a pixel. Content
// under that, 10-bit HLG too, decodes on five in the same time, 20-55 MB less, and light
// content on four, 35 MB less; four made the rest a fifteenth slower. Deeper samples
// above it decode slower, and six made such movies' GIFs a tenth slower: they keep eight.
// Resized, HEVC content of a tenth of a bit a pixel or more sets the pace once groups map
// back to back: twelve threads instead of eight made its GIFs 10-20 % quicker (the 10 s
// portrait 1.8 s to 1.45), for 15-35 MB more. H.264 and sparser HEVC gained nothing.
DecoderThreads fileDecoderThreads(const std::string &format, bool changesRate, bool resizes)
{
    if (format != "gif") {
        const int usual = format == "webp" ? 3 : 4;
        return {usual, std::min(usual, kLightThreads), usual};
    }
    constexpr int kLowerRateThreads = 8;
    if (changesRate && resizes) {
        // Resized at a lower rate, as above; HEVC content not sparse on twelve.
        constexpr int kResizedHevcThreads = 12;
        const int heavy = std::max(kLowerRateThreads, OrderedWorkers::defaultThreads(8));
        return {kLowerRateThreads, kLowerRateThreads, heavy, kLowerRateThreads, kLowerRateThreads,
                kResizedHevcThreads};
    }
    constexpr int kUsualThreads = 6;
    if (changesRate) {
        // At full size, as above: light content on four, sparse on five, deeper samples on eight.
        constexpr int kFullSizeLightThreads = 4;
        constexpr int kFullSizeSparseThreads = 5;
        return {kUsualThreads, kFullSizeLightThreads, kUsualThreads, kFullSizeSparseThreads,
                kLowerRateThreads};
    }
    return {kUsualThreads, kLightThreads,
            resizes ? std::max(kUsualThreads, OrderedWorkers::defaultThreads(8)) : kUsualThreads};
}

int decoderThreadsFor(const MediaSource &source, const DecoderThreads &threads)
{
    constexpr double kLightBitsPerPixel = 0.05;
    constexpr double kSparseBitsPerPixel = 0.1;
    constexpr double kHeavyBitsPerPixel = 1.0;
    const AVStream *stream = source.videoStream();
    const double bitsPerPixel = stream ? bitsPerPixelOf(*stream) : -1;
    if (bitsPerPixel >= 0 && bitsPerPixel < kLightBitsPerPixel)
        return threads.light;
    if (threads.sparse && bitsPerPixel >= 0 && bitsPerPixel < kSparseBitsPerPixel)
        return threads.sparse;
    if (threads.hevc && stream && stream->codecpar->codec_id == AV_CODEC_ID_HEVC)
        return threads.hevc;
    if (stream && threads.deep && deeperThan8Bits(*stream->codecpar))
        return threads.deep;
    return bitsPerPixel > kHeavyBitsPerPixel ? threads.heavy : threads.usual;
}
