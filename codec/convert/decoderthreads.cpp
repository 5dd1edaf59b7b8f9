#include "convert/decoderthreads.h"

#include <algorithm>

#include "orderedworkers.h"
#include "source/mediasource.h"

int stillDecoderThreads()
{
    return OrderedWorkers::defaultThreads(16);
}

// Four encoders set an animated WebP's pace; three decoding threads keep up with them
// while the decoding thread also converts each frame and decides what it repaints (two
// made an H.264 source 1.7 times slower). More would only hold more full-size frames.
// A GIF's palette pass waits on the decoder. At a lower rate, as the program's 10 a second
// from a phone's 30, the counters see a third of the frames and leave it most of the
// cores: six threads made the pass a sixth quicker than four, and eight up to a tenth
// quicker than six, for 15-40 MB more. Ten were no quicker on H.264 and took a 60 fps
// movie's GIF past three fifths of the command line's memory. At the source's rate the
// counters see every frame, and eight gained nothing over six on heavy content.
int fileDecoderThreads(const std::string &format, bool changesRate)
{
    if (format == "gif")
        return changesRate ? 8 : 6;
    return format == "webp" ? 3 : 4;
}

// Heavy content, over a bit a pixel as in low light under strong noise, takes longer to
// decode than small pictures take to map: eight threads instead of six made its 480 px
// GIFs a tenth quicker, where at full size mapping sets the pace and they gained nothing.
int heavyFileDecoderThreads(const std::string &format, bool resizes)
{
    return format == "gif" && resizes ? OrderedWorkers::defaultThreads(8) : 0;
}

// Light content, a still or flat scene coded in a few hundredths of a bit a pixel,
// decodes quickly on few threads, and each further one holds pictures of its own that
// are cleared before use: three instead of eight made its stills a sixth quicker, and
// three instead of six its GIFs a tenth.
int decoderThreadsFor(const MediaSource &source, int usual, int heavy)
{
    constexpr double kLightBitsPerPixel = 0.05;
    constexpr double kHeavyBitsPerPixel = 1.0;
    constexpr int kLightThreads = 3;
    const AVStream *stream = source.videoStream();
    if (!stream || stream->codecpar->bit_rate <= 0 || stream->avg_frame_rate.num <= 0
        || stream->avg_frame_rate.den <= 0)
        return usual;
    const double pixelsPerSecond =
        double(stream->codecpar->width) * stream->codecpar->height * av_q2d(stream->avg_frame_rate);
    const double bitsPerPixel = stream->codecpar->bit_rate / pixelsPerSecond;
    if (bitsPerPixel < kLightBitsPerPixel)
        return std::min(usual, kLightThreads);
    return bitsPerPixel > kHeavyBitsPerPixel ? std::max(usual, heavy) : usual;
}
