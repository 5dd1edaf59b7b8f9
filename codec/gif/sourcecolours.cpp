#include "gif/sourcecolours.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "pass/widerwhereallowed.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

// The tolerance, in levels of the channel that strays most: kFlatTolerance on a flat area,
// growing with how far the lumas bend on average, to at most the ceiling. Set on the
// bench's noisy and phone-like movies at 480 px: a level less on flat areas, or a bend
// weighing half as much, made up to two fifths more bytes; more lost SSIM on slowly
// moving gradients.
constexpr int kBendWeight = 12; // halves of a level per level of bend
constexpr int kMostTolerance = 24;

int lumaOf(const uint8_t *bgr)
{
    return (bgr[2] * 77 + bgr[1] * 150 + bgr[0] * 29) >> 8;
}

// The lumas of a row of BGRA pixels.
WIDER_WHERE_ALLOWED
void lumaRow(const uint8_t *__restrict bgra, uint8_t *__restrict lumas, int width)
{
    for (int x = 0; x < width; ++x)
        lumas[x] = uint8_t(lumaOf(bgra + x * 4));
}

// Adds to each pixel's sum how far the lumas bend at it, across and down.
WIDER_WHERE_ALLOWED
void addBends(const uint8_t *above, const uint8_t *at, const uint8_t *below, int *__restrict sums, int width)
{
    for (int x = 0; x < width; ++x) {
        const int twice = 2 * at[x];
        sums[x] += std::abs(twice - at[x - 1] - at[x + 1]) + std::abs(twice - above[x] - below[x]);
    }
}

uint8_t toleranceFor(int bends, int count)
{
    const int tolerance = SourceColours::kFlatTolerance + bends * kBendWeight / (2 * std::max(1, count));
    return uint8_t(std::min(tolerance, kMostTolerance));
}

// The tolerances of the first `squares` squares across a band, each whole: with the count of
// their bends known, many are worked out at once.
WIDER_WHERE_ALLOWED
void wholeSquareTolerances(const int *__restrict bendSums, int squares, uint8_t *__restrict tolerances)
{
    constexpr int kBends = 2 * SourceColours::kBlock * SourceColours::kBlock;
    for (int square = 0; square < squares; ++square) {
        const int *sums = bendSums + square * SourceColours::kBlock;
        tolerances[square] = toleranceFor(std::accumulate(sums, sums + SourceColours::kBlock, 0), kBends);
    }
}

// What hangs on a mapped frame: a reference to the picture it was mapped from, and the
// tolerances after it.
struct Hung
{
    AVBufferRef *picture;
    const uint8_t *pixels;
    ptrdiff_t rowBytes;
    int squaresWide;
    uint8_t tolerances[1];
};

void letGo(void *, uint8_t *data)
{
    auto *hung = reinterpret_cast<Hung *>(data);
    av_buffer_unref(&hung->picture);
    av_free(data);
}

} // namespace

bool SourceColours::attach(const AVFrame *bgra, AVFrame *pal8)
{
    if (bgra->format != AV_PIX_FMT_BGRA || !bgra->buf[0] || bgra->buf[1] || pal8->width != bgra->width
        || pal8->height != bgra->height)
        return false;
    const size_t squares = size_t(squaresAcross(bgra->width)) * size_t(squaresAcross(bgra->height));
    const size_t bytes = offsetof(Hung, tolerances) + squares;
    auto *data = static_cast<uint8_t *>(av_malloc(bytes));
    AVBufferRef *buffer = data ? av_buffer_create(data, bytes, letGo, nullptr, 0) : nullptr;
    if (!buffer) {
        av_free(data);
        return false;
    }
    auto *hung = reinterpret_cast<Hung *>(data);
    hung->picture = av_buffer_ref(bgra->buf[0]);
    hung->pixels = bgra->data[0];
    hung->rowBytes = bgra->linesize[0];
    hung->squaresWide = squaresAcross(bgra->width);
    if (!hung->picture) {
        av_buffer_unref(&buffer);
        return false;
    }
    measureTolerances(bgra, hung->tolerances);
    av_buffer_unref(&pal8->opaque_ref);
    pal8->opaque_ref = buffer;
    return true;
}

SourceColours::View::View(const AVFrame *pal8)
{
    if (!pal8->opaque_ref)
        return;
    const auto *hung = reinterpret_cast<const Hung *>(pal8->opaque_ref->data);
    m_pixels = hung->pixels;
    m_rowBytes = hung->rowBytes;
    m_squaresWide = hung->squaresWide;
    m_tolerances = hung->tolerances;
}

// Each square's tolerance follows how far its lumas bend from pixel to pixel, whether
// from detail or from noise: either hides a small change. A gradient, however steep,
// does not bend, and keeps the tolerance of a flat area.
void SourceColours::measureTolerances(const AVFrame *bgra, uint8_t *tolerances)
{
    // The lumas of a band of squares and a row either side, each luma worked out once
    // for the five times it is read and the two bands it may border, each row with its
    // end pixels repeated once outside.
    // Rows are walked whole, pixel after pixel, for the compiler to take many at once.
    const int width = bgra->width;
    const int height = bgra->height;
    const size_t stride = size_t(width) + 2;
    const int squaresWide = squaresAcross(width);
    m_lumas.resize(stride * (kBlock + 2));
    m_bendSums.resize(size_t(width));
    const auto lumaRowAt = [&](int band) { return m_lumas.data() + size_t(band) * stride + 1; };
    for (int top = 0; top < height; top += kBlock) {
        const int bottom = std::min(height, top + kBlock);
        if (top > 0)
            std::memmove(m_lumas.data(), m_lumas.data() + size_t(kBlock) * stride, 2 * stride);
        for (int y = top > 0 ? top + 1 : top - 1; y <= bottom; ++y) {
            uint8_t *out = lumaRowAt(y - top + 1);
            lumaRow(bgra->data[0] + ptrdiff_t(std::clamp(y, 0, height - 1)) * bgra->linesize[0], out, width);
            out[-1] = out[0];
            out[width] = out[width - 1];
        }
        // Summed pixel by pixel down the band, then square by square.
        std::fill(m_bendSums.begin(), m_bendSums.end(), 0);
        for (int y = top; y < bottom; ++y)
            addBends(lumaRowAt(y - top), lumaRowAt(y - top + 1), lumaRowAt(y - top + 2), m_bendSums.data(), width);
        // The last band and the last column of squares may be cut short.
        const int whole = bottom - top == kBlock ? width / kBlock : 0;
        wholeSquareTolerances(m_bendSums.data(), whole, tolerances);
        for (int square = whole; square < squaresWide; ++square) {
            const int columns = std::min(kBlock, width - square * kBlock);
            const auto first = m_bendSums.begin() + square * kBlock;
            tolerances[square] = toleranceFor(std::accumulate(first, first + columns, 0), 2 * (bottom - top) * columns);
        }
        tolerances += squaresWide;
    }
}
