#include "gif/temporaldenoise.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pass/widerwhereallowed.h"
#include "sidebyside.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Below this the noise barely changes (clean, synthetic or encoded smooth); above the
// other, settling's own rule sends it again, which scores better than holding it averaged.
constexpr double kLeastChange = 1.0;
constexpr double kMostChange = 5.0;
// A pixel joins the average of a frame within this many times the change of its own, and
// stops once the frames it has joined stray three times that in all.
constexpr double kStepPerChange = 6.0;
constexpr double kWalkPerStep = 3.0;
// Shrinking a picture averages its noise over the pixels that make one shown pixel, so noise
// above the upper bound, shrunk back into the range, is held averaged too. Its colour is
// averaged less: averaged alike, a dark noisy movie at 480 px lost more likeness for the
// bytes it saved.
constexpr double kShrunkLumaStepPerChange = 3.8;
constexpr double kShrunkColourStepPerChange = 1.35;
// Curvatures beyond this are edges that moved, not noise.
constexpr int kEdge = 100;
constexpr int kRowStep = 16;
constexpr int kColumnStep = 4;
// A pixel is averaged with up to two frames on each side.
constexpr int kSide = 2;
constexpr int kWindow = 2 * kSide + 1;
// Frames are averaged in parts of their rows side by side, the decoding waiting meanwhile.
constexpr int kParts = 4;

int sampleAt(const uint8_t *row, int x, bool wide)
{
    if (!wide)
        return row[x];
    uint16_t value = 0;
    std::memcpy(&value, row + 2 * x, sizeof(value));
    return value;
}

// Planes of one sample each, in bytes or little-endian words, the first three averaged and
// an alpha plane kept.
bool averagesPlanes(const AVPixFmtDescriptor &desc)
{
    if (desc.flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_BE))
        return false;
    const int depth = desc.comp[0].depth;
    for (int c = 0; c < desc.nb_components; ++c) {
        const AVComponentDescriptor &comp = desc.comp[c];
        if (comp.plane != c || comp.depth != depth || comp.shift || comp.offset || comp.step != (depth > 8 ? 2 : 1))
            return false;
    }
    return depth >= 8 && depth <= 16;
}

// A reach in the picture's levels from a fraction of the whole scale: to four decimals and
// in single precision, one level less, as the averaging was tuned.
int levelsOf(double fraction, int depth)
{
    const float rounded = float(std::round(fraction * 1e4) / 1e4);
    return int(rounded * float(1 << depth) - 1.0f);
}

// Sixteen samples at a time, in lanes wide enough for the sum of five.
constexpr int kLanes = 16;

// Passed by reference: vectors this wide returned by value would change the calling
// convention between the builds for each processor.
template <typename Samples, typename Lanes>
__attribute__((always_inline)) inline void widen(const void *from, Lanes &lanes)
{
    Samples samples;
    std::memcpy(&samples, from, sizeof(samples));
    lanes = __builtin_convertvector(samples, Lanes);
}

// Each of the sixteen samples from x on the rounded mean of those of the frames around it
// that join it: outwards, a frame before and then one after, until one strays too far from
// it alone or, with those on its side, in all. Comparisons are told by signs, as without
// AVX2 the compiler made them of such wide vectors lane by lane; an absolute value, written
// as one, it makes in a step or two.
template <typename Sample, typename Lane>
__attribute__((always_inline)) inline void averageLanes(const Sample *const (&rows)[kWindow], int x,
                                                        Sample *__restrict averaged, Lane step, Lane walk)
{
    typedef Lane Lanes __attribute__((vector_size(kLanes * sizeof(Lane))));
    typedef Sample Samples __attribute__((vector_size(kLanes * sizeof(Sample))));
    typedef int32_t Ints __attribute__((vector_size(kLanes * sizeof(int32_t))));
    typedef float Floats __attribute__((vector_size(kLanes * sizeof(float))));
    constexpr int kSign = int(sizeof(Lane)) * 8 - 1;
    Lanes own;
    widen<Samples>(rows[kSide] + x, own);
    Lanes sum = own;
    Lanes count = Lanes{} + Lane(1);
    Lanes walked[2] = {};
    Lanes joins = Lanes{} - Lane(1);
    for (int distance = 1; distance <= kSide; ++distance)
        for (int side = 0; side < 2; ++side) {
            Lanes other;
            widen<Samples>(rows[side ? kSide + distance : kSide - distance] + x, other);
            const Lanes difference = other - own;
            const Lanes stray = difference < 0 ? -difference : difference;
            walked[side] += stray;
            joins &= ~(((step - stray) | (walk - walked[side])) >> kSign);
            sum += other & joins;
            count -= joins;
        }
    // The count is 5 at most: the quotient is exact in single precision.
    const Floats mean = __builtin_convertvector(sum + (count >> 1), Floats) / __builtin_convertvector(count, Floats);
    // Narrowed through the lanes: straight from 32 bits to bytes was made a lane at a time.
    const Samples result = __builtin_convertvector(__builtin_convertvector(__builtin_convertvector(mean, Ints), Lanes),
                                                   Samples);
    std::memcpy(averaged, &result, sizeof(result));
}

template <typename Sample, typename Lane>
__attribute__((always_inline)) inline void averageSamples(const Sample *const (&rows)[kWindow],
                                                          Sample *__restrict averaged, int width, int step, int walk)
{
    int x = 0;
    for (; x + kLanes <= width; x += kLanes)
        averageLanes<Sample, Lane>(rows, x, averaged + x, Lane(step), Lane(walk));
    if (x == width)
        return;
    // The last few, from copies padded to a whole set of lanes.
    Sample padded[kWindow][kLanes] = {};
    const Sample *tails[kWindow];
    for (int frame = 0; frame < kWindow; ++frame) {
        std::copy(rows[frame] + x, rows[frame] + width, padded[frame]);
        tails[frame] = padded[frame];
    }
    Sample tail[kLanes];
    averageLanes<Sample, Lane>(tails, 0, tail, Lane(step), Lane(walk));
    std::copy(tail, tail + (width - x), averaged + x);
}

// clang-format off
WIDER_WHERE_ALLOWED
void averageBytes(const uint8_t *const (&rows)[kWindow], uint8_t *__restrict averaged, int width, int step, int walk)
// clang-format on
{
    averageSamples<uint8_t, int16_t>(rows, averaged, width, step, walk);
}

// Samples of up to 12 bits: five of them sum within 16 bits.
// clang-format off
WIDER_WHERE_ALLOWED
void averageWords(const uint16_t *const (&rows)[kWindow], uint16_t *__restrict averaged, int width, int step, int walk)
// clang-format on
{
    averageSamples<uint16_t, int16_t>(rows, averaged, width, step, walk);
}

// clang-format off
WIDER_WHERE_ALLOWED
void averageDeepWords(const uint16_t *const (&rows)[kWindow], uint16_t *__restrict averaged, int width, int step,
                      int walk)
// clang-format on
{
    averageSamples<uint16_t, int32_t>(rows, averaged, width, step, walk);
}

template <typename Sample>
Sample *rowOf(const AVFrame *frame, int plane, int y)
{
    return reinterpret_cast<Sample *>(frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane]);
}

template <typename Sample>
void averageRows(const AVFrame *const (&around)[kWindow], AVFrame *averaged, int plane, int first, int end, int step,
                 int walk)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(averaged->format));
    const int depth = desc->comp[0].depth;
    const int width = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(averaged->width, desc->log2_chroma_w) : averaged->width;
    for (int y = first; y < end; ++y) {
        const Sample *rows[kWindow];
        for (int frame = 0; frame < kWindow; ++frame)
            rows[frame] = rowOf<Sample>(around[frame], plane, y);
        Sample *into = rowOf<Sample>(averaged, plane, y);
        if constexpr (sizeof(Sample) == 1)
            averageBytes(rows, into, width, step, walk);
        else if (depth <= 12)
            averageWords(rows, into, width, step, walk);
        else
            averageDeepWords(rows, into, width, step, walk);
    }
}

} // namespace

double TemporalDenoise::noiseChange(const AVFrame *before, const AVFrame *after)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(after->format));
    if (!desc || before->format != after->format || before->width != after->width || before->height != after->height
        || (desc->flags & AV_PIX_FMT_FLAG_RGB) || !averagesPlanes(*desc) || after->width < 3 || after->height < 3)
        return -1;
    const bool wide = desc->comp[0].depth > 8;
    const int toLevels = desc->comp[0].depth - 8;
    const auto change = [&](int x, int y) {
        const uint8_t *was = before->data[0] + ptrdiff_t(y) * before->linesize[0];
        const uint8_t *is = after->data[0] + ptrdiff_t(y) * after->linesize[0];
        return sampleAt(is, x, wide) - sampleAt(was, x, wide);
    };
    int64_t sum = 0;
    int64_t count = 0;
    for (int y = 1; y + 1 < after->height; y += kRowStep)
        for (int x = 1; x + 1 < after->width; x += kColumnStep) {
            const int curvature = std::abs(4 * change(x, y) - change(x - 1, y) - change(x + 1, y) - change(x, y - 1)
                                           - change(x, y + 1))
                                  >> toLevels;
            if (curvature < kEdge) {
                sum += curvature;
                ++count;
            }
        }
    // The five weights square to 20: scaled back to the change of one pixel.
    return count ? double(sum) / double(count) / std::sqrt(20.0) : 0;
}

bool TemporalDenoise::reachesFor(double change, double shrink, int depth, Reaches &reaches)
{
    double luma = 0;
    double colour = 0;
    if (change >= kLeastChange && change <= kMostChange) {
        luma = kStepPerChange * change / 255;
        colour = luma;
    } else if (change > kMostChange && change <= kMostChange * shrink) {
        luma = kShrunkLumaStepPerChange * change / 255;
        colour = kShrunkColourStepPerChange * change / 255;
    } else {
        return false;
    }
    for (size_t plane = 0; plane < reaches.size(); ++plane) {
        const double step = plane == 0 ? luma : colour;
        reaches[plane] = {levelsOf(step, depth), levelsOf(kWalkPerStep * step, depth)};
    }
    return true;
}

bool TemporalDenoise::push(AVFrame *frame, AVRational timeBase)
{
    if (m_decided)
        return hand(frame, timeBase);
    if (!m_first) {
        m_first.reset(av_frame_clone(frame));
        m_firstTimeBase = timeBase;
        return m_first != nullptr;
    }
    return decide(frame, timeBase);
}

bool TemporalDenoise::decide(AVFrame *second, AVRational timeBase)
{
    m_decided = true;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(second->format));
    m_averages = desc
                 && reachesFor(noiseChange(m_first.get(), second), shrinkOf(*second), desc->comp[0].depth, m_reaches);
    const bool first = hand(m_first.get(), m_firstTimeBase);
    m_first.reset();
    return first && hand(second, timeBase);
}

double TemporalDenoise::shrinkOf(const AVFrame &frame) const
{
    const double shownArea = double(m_shownWidth) * m_shownHeight;
    const double area = double(frame.width) * frame.height;
    return shownArea > 0 && area > shownArea ? std::sqrt(area / shownArea) : 1.0;
}

bool TemporalDenoise::hand(AVFrame *frame, AVRational timeBase)
{
    if (!m_averages)
        return m_deliver(frame, timeBase);
    // Only frames alike are averaged together.
    const AVFrame *first = m_held.empty() ? frame : m_held.front().get();
    if (frame->format != first->format || frame->width != first->width || frame->height != first->height)
        return false;
    m_held.emplace_back(av_frame_clone(frame));
    ++m_pushed;
    if (!m_held.back())
        return false;
    // A frame is averaged once the frames after it that it can join are in.
    while (m_averaged + kSide < m_pushed)
        if (!averageNext())
            return false;
    return true;
}

bool TemporalDenoise::finish()
{
    if (!m_decided && m_first) {
        m_decided = true;
        const bool only = m_deliver(m_first.get(), m_firstTimeBase);
        m_first.reset();
        return only;
    }
    m_ended = true;
    while (m_averaged < m_pushed)
        if (!averageNext())
            return false;
    m_held.clear();
    return true;
}

const AVFrame *TemporalDenoise::heldAt(int64_t index) const
{
    // The first frame stands in for those before it; once the clip has ended, the last but
    // one for those after it.
    if (m_ended && index >= m_pushed)
        index = m_pushed - 2;
    index = std::max<int64_t>(index, 0);
    return m_held[size_t(index - m_firstHeld)].get();
}

bool TemporalDenoise::averageNext()
{
    const AVFrame *around[kWindow];
    for (int frame = 0; frame < kWindow; ++frame)
        around[frame] = heldAt(m_averaged - kSide + frame);
    const AVFrame *own = around[kSide];
    FramePtr averaged(av_frame_alloc());
    if (!averaged || !m_pictures.takePicture(averaged.get(), AVPixelFormat(own->format), own->width, own->height)
        || av_frame_copy_props(averaged.get(), own) < 0)
        return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(own->format));
    const bool wide = desc->comp[0].depth > 8;
    runSideBySide(kParts, [&](int part) {
        for (int plane = 0; plane < desc->nb_components; ++plane) {
            const int height =
                plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(own->height, desc->log2_chroma_h) : own->height;
            const int first = height * part / kParts;
            const int end = height * (part + 1) / kParts;
            if (plane == 3) {
                av_image_copy_plane(rowOf<uint8_t>(averaged.get(), 3, first), averaged->linesize[3],
                                    rowOf<uint8_t>(own, 3, first), own->linesize[3], own->width << int(wide),
                                    end - first);
                continue;
            }
            const Reach &reach = m_reaches[size_t(plane)];
            if (wide)
                averageRows<uint16_t>(around, averaged.get(), plane, first, end, reach.step, reach.walk);
            else
                averageRows<uint8_t>(around, averaged.get(), plane, first, end, reach.step, reach.walk);
        }
    });
    ++m_averaged;
    // Frames before the next one's reach are let go; the last but one stays for the end.
    while (m_firstHeld < m_averaged - kSide) {
        m_held.pop_front();
        ++m_firstHeld;
    }
    return m_deliver(averaged.get(), m_firstTimeBase);
}
