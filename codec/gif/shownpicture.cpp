#include "gif/shownpicture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gif/gifframeencoder.h"
#include "gif/sourcecolours.h"
#include "orderedworkers.h"
#include "pass/widerwhereallowed.h"
#include "sidebyside.h"

namespace {

// However flat the area, a shown colour is kept while it strays this many levels more
// than the frame's own: a level colour between two entries flips from one to the other
// with each faint flicker of its source. Three rather than two made the phone-like movie
// 9 % smaller at full size and 12 % at 480 px for 0.0002 SSIM, and the still background
// 11 % smaller at full size; the smooth gradients' SSIM fell by 0.00006 at 480 px.
constexpr int kLeastTolerance = 3;

// Rows a thread settles at a time, and the threads that settle a frame.
constexpr int kBandRows = 32;
constexpr unsigned kMostThreads = 8;

const uint32_t *paletteOf(const AVFrame *pal8)
{
    return reinterpret_cast<const uint32_t *>(pal8->data[1]);
}

// How far a colour strays from a palette entry, both as 0xAARRGGBB, in levels of the
// channel that strays most.
int distance(uint32_t colour, uint32_t entry)
{
    const auto apart = [&](int shift) { return std::abs(int((colour >> shift) & 0xFF) - int((entry >> shift) & 0xFF)); };
    return std::max({apart(16), apart(8), apart(0)});
}

// Whether a frame has the shown picture's palette, and else the entry of a pixel kept
// across the change under each.
struct PaletteChange
{
    bool same;
    int keptBefore;
    int keptNow;
};

// Whether each pixel of a row keeps what is shown, tested without branches so that many
// pixels are taken at once: pixel by pixel it set the pace of settling. bgra: the source
// colours; tolerances: each pixel's, at least the least; kept: the colours kept across a
// palette change.
WIDER_WHERE_ALLOWED
void keepRow(const uint32_t *__restrict palette, const uint32_t *__restrict shownPalette, PaletteChange change,
             uint8_t *__restrict out, const uint8_t *__restrict shown, const uint8_t *__restrict bgra,
             const uint8_t *__restrict tolerances, uint32_t *__restrict kept, int width)
{
    for (int x = 0; x < width; ++x) {
        uint32_t colour;
        std::memcpy(&colour, bgra + 4 * x, sizeof(colour));
        const uint32_t keptColour = kept[x];
        const uint32_t paletteColour = shownPalette[shown[x]];
        const uint32_t shownColour = shown[x] == change.keptBefore ? keptColour : paletteColour;
        const int tolerance = tolerances[x];
        const bool keep = (change.same & (out[x] == shown[x]))
                          | (distance(colour, shownColour) <= distance(colour, palette[out[x]]) + tolerance);
        // Under a new palette the colour shown is remembered for as long as it stays.
        kept[x] = keep & !change.same ? shownColour : keptColour;
        out[x] = keep ? uint8_t(change.same ? shown[x] : change.keptNow) : out[x];
    }
}

// The near entries that the pixels of a row written again may take; shown: null when the
// frame follows none.
void allowRow(const NearEntries &near, PaletteChange change, const uint8_t *out, const uint8_t *shown,
              const uint8_t *bgra, const uint8_t *tolerances, uint8_t *__restrict bits, int width)
{
    for (int x = 0; x < width; ++x)
        bits[x] = shown && (change.same ? out[x] == shown[x] : out[x] == change.keptNow)
                      ? 0
                      : near.allowed(out[x], bgra + 4 * x, tolerances[x]);
}

} // namespace

ShownPicture::ShownPicture() : m_shown(av_frame_alloc()) {}

bool ShownPicture::settle(AVFrame *pal8)
{
    if (!m_shown || pal8->format != AV_PIX_FMT_PAL8)
        return false;
    const SourceColours::View colours(pal8);
    m_samePalette = m_shown->buf[0] && std::memcmp(pal8->data[1], m_shown->data[1], 256 * 4) == 0;
    if (!m_samePalette)
        m_kept = GifFrameEncoder::transparentEntry(paletteOf(pal8));
    const bool follows = colours.valid() && m_shown->buf[0] && pal8->width == m_shown->width
                         && pal8->height == m_shown->height && (m_samePalette || m_kept >= 0);
    if (colours.valid() && !settleRows(pal8, colours, follows))
        return false;
    av_frame_unref(m_shown.get());
    return av_frame_ref(m_shown.get(), pal8) >= 0;
}

// Each row settles on its own, so bands of rows settle side by side: one after the other,
// the frames' settling set the pace of a full-size GIF, its mappers and encoders waiting.
bool ShownPicture::settleRows(AVFrame *pal8, const SourceColours::View &colours, bool follows)
{
    const uint32_t *palette = paletteOf(pal8);
    if (!m_near || !m_near->madeFrom(palette))
        m_near.emplace(palette);
    // Pixels take the kept entry only where a palette changes; the colours they keep are
    // read either way.
    if (follows)
        m_keptColours.resize(size_t(pal8->width) * size_t(pal8->height));
    AVBufferRef *allowed = m_pool.take(size_t(pal8->width) * size_t(pal8->height));
    if (!allowed)
        return false;
    const int bands = (pal8->height + kBandRows - 1) / kBandRows;
    std::atomic<int> nextBand{0};
    runSideBySide(std::min(bands, OrderedWorkers::defaultThreads(kMostThreads)), [&](int) {
        for (int band = nextBand++; band < bands; band = nextBand++) {
            const int top = band * kBandRows;
            const int bottom = std::min(pal8->height, top + kBandRows);
            settleBand(pal8, colours, follows, allowed->data, top, bottom);
        }
    });
    av_buffer_unref(&pal8->opaque_ref);
    pal8->opaque_ref = allowed;
    return true;
}

// The shown colour is kept unless the frame's own is nearer its source by more than
// the tolerance: each shown pixel stays that close to the latest source. Only pixels that
// are written again get near entries: the others are transparent.
void ShownPicture::settleBand(AVFrame *pal8, const SourceColours::View &colours, bool follows, uint8_t *allowed,
                              int top, int bottom)
{
    const uint32_t *shownPalette = follows ? paletteOf(m_shown.get()) : nullptr;
    const PaletteChange change{m_samePalette, follows ? GifFrameEncoder::transparentEntry(shownPalette) : -1, m_kept};
    std::vector<uint8_t> tolerances(size_t(pal8->width));
    for (int y = top; y < bottom; ++y) {
        if (y == top || y % SourceColours::kBlock == 0)
            for (int x = 0; x < pal8->width; ++x)
                tolerances[size_t(x)] = uint8_t(std::max(kLeastTolerance, colours.toleranceAt(x, y)));
        uint8_t *out = pal8->data[0] + ptrdiff_t(y) * pal8->linesize[0];
        const uint8_t *shown = follows ? m_shown->data[0] + ptrdiff_t(y) * m_shown->linesize[0] : nullptr;
        uint8_t *bits = allowed + ptrdiff_t(y) * pal8->width;
        if (follows)
            keepRow(paletteOf(pal8), shownPalette, change, out, shown, colours.colourAt(0, y), tolerances.data(),
                    m_keptColours.data() + size_t(y) * size_t(pal8->width), pal8->width);
        allowRow(*m_near, change, out, shown, colours.colourAt(0, y), tolerances.data(), bits, pal8->width);
    }
}
