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
// Luma weighs blue at 29 of 256, yet chroma noise lands in blue most (it takes 1.77 times
// Cb's), and pixels that stray by several levels of blue alone hardly bend the lumas. So
// blue's own bends raise the tolerance too, by this many tenths of what the lumas' would:
// noise alike in the three channels bends the lumas by about two thirds of one channel's,
// and keeps the tolerance they give it. On the HLG movie, whose tone mapped magenta band
// churns in blue alone, the GIF became 5 % smaller at full size and 8 % at 480 px, the
// noisy bars 36 % at full size and the phone-like and camera movies 1-9 %, for at most
// 0.0008 SSIM. The dark noisy movie lost 0.0025 at 480 px; counted in full, 0.0045.
constexpr int kBlueBendTenths = 7;

int lumaOf(const uint8_t *bgr)
{
    return (bgr[2] * 77 + bgr[1] * 150 + bgr[0] * 29) >> 8;
}

// The lumas and the blues of a row of BGRA pixels.
WIDER_WHERE_ALLOWED
void lumaAndBlueRow(const uint8_t *__restrict bgra, uint8_t *__restrict lumas, uint8_t *__restrict blues, int width)
{
    for (int x = 0; x < width; ++x) {
        lumas[x] = uint8_t(lumaOf(bgra + x * 4));
        blues[x] = bgra[x * 4];
    }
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

uint8_t toleranceFor(int lumaBends, int blueBends, int count)
{
    const auto rise = [&](int bends) {
        return std::min(bends * kBendWeight / (2 * std::max(1, count)), kMostTolerance - SourceColours::kFlatTolerance);
    };
    return uint8_t(SourceColours::kFlatTolerance + std::max(rise(lumaBends), rise(blueBends) * kBlueBendTenths / 10));
}

// The tolerances of the first `squares` squares across a band, each whole: with the count of
// their bends known, many are worked out at once.
WIDER_WHERE_ALLOWED
void wholeSquareTolerances(const int *__restrict lumaSums, const int *__restrict blueSums, int squares,
                           uint8_t *__restrict tolerances)
{
    constexpr int kBends = 2 * SourceColours::kBlock * SourceColours::kBlock;
    for (int square = 0; square < squares; ++square) {
        const int *luma = lumaSums + square * SourceColours::kBlock;
        const int *blue = blueSums + square * SourceColours::kBlock;
        tolerances[square] = toleranceFor(std::accumulate(luma, luma + SourceColours::kBlock, 0),
                                          std::accumulate(blue, blue + SourceColours::kBlock, 0), kBends);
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
    // The lumas and blues of a band of squares and a row either side, each worked out once
    // for the five times it is read and the two bands it may border, each row with its
    // end pixels repeated once outside.
    // Rows are walked whole, pixel after pixel, for the compiler to take many at once.
    const int width = bgra->width;
    const int height = bgra->height;
    const size_t stride = size_t(width) + 2;
    const int squaresWide = squaresAcross(width);
    for (Bends *bends : {&m_lumas, &m_blues}) {
        bends->rows.resize(stride * (kBlock + 2));
        bends->sums.resize(size_t(width));
    }
    const auto rowAt = [&](Bends &bends, int band) { return bends.rows.data() + size_t(band) * stride + 1; };
    for (int top = 0; top < height; top += kBlock) {
        const int bottom = std::min(height, top + kBlock);
        for (int y = top > 0 ? top + 1 : top - 1; y <= bottom; ++y) {
            uint8_t *lumas = rowAt(m_lumas, y - top + 1);
            uint8_t *blues = rowAt(m_blues, y - top + 1);
            lumaAndBlueRow(bgra->data[0] + ptrdiff_t(std::clamp(y, 0, height - 1)) * bgra->linesize[0], lumas, blues,
                           width);
            for (uint8_t *row : {lumas, blues}) {
                row[-1] = row[0];
                row[width] = row[width - 1];
            }
        }
        // Summed pixel by pixel down the band, then square by square.
        for (Bends *bends : {&m_lumas, &m_blues}) {
            std::fill(bends->sums.begin(), bends->sums.end(), 0);
            for (int y = top; y < bottom; ++y)
                addBends(rowAt(*bends, y - top), rowAt(*bends, y - top + 1), rowAt(*bends, y - top + 2),
                         bends->sums.data(), width);
            // The next band's first rows are this one's last.
            std::memmove(bends->rows.data(), bends->rows.data() + size_t(kBlock) * stride, 2 * stride);
        }
        // The last band and the last column of squares may be cut short.
        const int whole = bottom - top == kBlock ? width / kBlock : 0;
        wholeSquareTolerances(m_lumas.sums.data(), m_blues.sums.data(), whole, tolerances);
        for (int square = whole; square < squaresWide; ++square) {
            const int columns = std::min(kBlock, width - square * kBlock);
            const auto sumOf = [&](const Bends &bends) {
                const auto first = bends.sums.begin() + square * kBlock;
                return std::accumulate(first, first + columns, 0);
            };
            tolerances[square] = toleranceFor(sumOf(m_lumas), sumOf(m_blues), 2 * (bottom - top) * columns);
        }
        tolerances += squaresWide;
    }
}
