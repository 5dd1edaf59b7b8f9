#include "gif/shownpicture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "gif/gifframeencoder.h"
#include "gif/nonzerobytes.h"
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

// Sensor noise at a high gain changes most of a picture by many levels from each frame to
// the next. Kept within the tolerance, that noise goes stale: unseen, but the picture
// shown loses much of its likeness to each frame. A square churns when its pixels changed
// by at least kNoisyChange levels on average, in the channel that changed most, into each
// of the last two frames, and its tolerance is at least kBusyTolerance. Churning squares
// keep the shown colours within kNoisyTolerance at most: at the busy tolerance, the P3 and
// HLG movies' patch of churning grain stayed as their first frame showed it, their middle
// frames 1.2-1.5 dB PSNR worse; kept within it, their GIFs are 7-17 % larger at full size
// for 0.0012-0.0014 more SSIM. The squares are noisy only while a quarter of the picture
// churns, and then near entries stray further (see NearEntries): a busy subject over part
// of a calm picture is content.
// On the bench's movies at full size, heavy noise went from 0.60 to 0.73 SSIM for 88 % more
// bytes (landscape) and from 0.56 to 0.60 for 8 % more (dark); a tolerance of 8 rather than
// 10 cost landscape 4 % more bytes for 0.009 SSIM, 12 lost 0.014 SSIM.
constexpr int kNoisyChange = 9;
constexpr int kBusyTolerance = 16;
constexpr int kNoisyTolerance = 10;
constexpr int kMeasuresForNoise = 2;
// The changes are measured on every other row: noise needs no more. Measuring 30
// full-size frames took 0.14 CPU s on every row (3 % of a GIF's), 0.06 on every other.
constexpr int kMeasuredRowStep = 2;

// At most one pixel in this many changing, each within this many times its tolerance: see
// keepFewChanges.
constexpr size_t kFewChanges = 4096;
constexpr int kFewChangesTolerance = 2;

// A square whose source has stood still for this many frames, this one too, and maps to one
// entry while the viewer shows it in several is shown its own mapping: within the tolerance
// the specks that a passing subject, dither or faint noise left there stay for good, and a
// flat area shows them plainly. On the smooth gradients at 480 px SSIM went from 0.99765 to
// 0.99781 for 7 % more bytes; after fewer frames still the P3 and phone-like movies' noisy
// backgrounds, still by chance here and there, grew by up to a fifth.
constexpr int kStillFrames = 7;

// Detail that comes into a square with a frame is the change itself, not noise that hides
// one: a square's tolerance grows to at most kArrivingGrowth times the frame before's and
// kArrivingSlack more. Measured on each frame alone, a line or an edge moving onto a flat area
// gave it a texture's tolerance, and its soft pixels stayed as the flat area had shown them:
// on the HLG movie at full size, whose lines and dots move over flat bands, the middle and last
// frames gained 0.4 and 0.3 dB PSNR for 2.3 % more bytes.
constexpr int kArrivingGrowth = 2;
constexpr int kArrivingSlack = 3;

// A square whose source changes again within kFlickerFrames frames of its last change flickers
// for the next kFlickerFrames frames, and keeps the shown colours within kFlickerTolerance
// levels at least, however flat it is. The bright bands of the HLG movie, tone mapped, flicker
// by 2-3 levels a frame, twice as much as the P3 movie's, and were sent again in most frames:
// it became 5 % smaller at full size, the P3 movie 6-8 %, for at most 0.0005 SSIM. Six levels
// saved 3 % more on the HLG movie but took 0.16 dB PSNR off its last frame.
constexpr int kFlickerFrames = 3;
constexpr int kFlickerTolerance = 5;

// A clean picture, mostly flat, where a part changes (a synthetic animation, a screen): with
// no sensor noise there is nothing to hide within a tolerance, and the bends of a smooth
// moving gradient, taken for noise, let the shown colours lag behind it. Its squares that
// change are shown as they map: on the smooth gradients SSIM went from 0.99781 to 0.99840 at
// 480 px for 26 % more bytes, on the still background from 0.99744 to 0.99769 for 48 %. A
// picture is clean while under a quarter of its squares change unevenly, by kUnevenChange
// levels or more from pixel to pixel over those measured; its sensor noise at 480 px made
// 40-99 % of the phone-like and recorded movies' squares change so, against at most 17 % on
// the synthetic ones. It is mostly flat while half its squares have a tolerance of at most
// kMostFlatTolerance: a still texture under a moving subject (13 % of its squares) kept its
// tolerance, and its size. A picture that changes over half its squares, as one flickering
// as a whole, keeps its tolerance too.
// The first picture has nothing before it to change from, but sensor noise bends the lumas
// of a single picture too: it is clean while under a quarter of its squares bend beyond a
// flat area's tolerance (9-13 % on the smooth gradients, the still background and the screen
// at full size, 32-100 % on the phone-like, P3, HLG and camera movies at either size).
// No pixel of a clean picture takes a near entry: even one as near as its own strays in the
// other channels, and the first frame's strays stayed on the still parts for good. SSIM
// went from 0.998396 to 0.998416 on the smooth gradients at 480 px for 6 % more bytes, from
// 0.998553 to 0.998559 on the screen at full size for 11 %.
constexpr int kUnevenChange = 2;
constexpr int kMostFlatTolerance = 6;

// Whether a picture whose squares changed so is not clean, however flat.
bool changesUneven(size_t uneven, size_t changing, size_t squares)
{
    return uneven * 4 >= squares || changing * 2 >= squares;
}

// Whether the frame settling is clean, before it is known.
constexpr int kUnknown = -1;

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

// The entry of a pixel kept across a palette change, under the shown picture's palette and
// under the frame's.
struct PaletteChange
{
    int keptBefore;
    int keptNow;
};

// Whether each pixel of a row keeps what is shown, tested without branches so that many
// pixels are taken at once: pixel by pixel it set the pace of settling. bgra: the source
// colours; tolerances: each pixel's, at least the least; kept: the colours kept across a
// palette change, written only where the palette changes.
template <bool kSamePalette>
__attribute__((always_inline)) inline void keepPixels(const uint32_t *__restrict palette,
                                                      const uint32_t *__restrict shownPalette, PaletteChange change,
                                                      uint8_t *__restrict out, const uint8_t *__restrict shown,
                                                      const uint8_t *__restrict bgra,
                                                      const uint8_t *__restrict tolerances, uint32_t *__restrict kept,
                                                      int width)
{
    for (int x = 0; x < width; ++x) {
        uint32_t colour;
        std::memcpy(&colour, bgra + 4 * x, sizeof(colour));
        const uint32_t keptColour = kept[x];
        const uint32_t paletteColour = shownPalette[shown[x]];
        const uint32_t shownColour = shown[x] == change.keptBefore ? keptColour : paletteColour;
        const int tolerance = tolerances[x];
        const bool keep = (kSamePalette && out[x] == shown[x])
                          | (distance(colour, shownColour) <= distance(colour, palette[out[x]]) + tolerance);
        // Under a new palette the colour shown is remembered for as long as it stays.
        if constexpr (!kSamePalette)
            kept[x] = keep ? shownColour : keptColour;
        out[x] = keep ? uint8_t(kSamePalette ? shown[x] : change.keptNow) : out[x];
    }
}

// Built twice for the processor, which a template cannot be: the palette's case is taken
// a row at a time.
WIDER_WHERE_ALLOWED void keepRow(bool samePalette, const uint32_t *__restrict palette,
                                 const uint32_t *__restrict shownPalette, PaletteChange change,
                                 uint8_t *__restrict out, const uint8_t *__restrict shown,
                                 const uint8_t *__restrict bgra, const uint8_t *__restrict tolerances,
                                 uint32_t *__restrict kept, int width)
{
    if (samePalette) {
        // A pixel mapped as it is shown keeps it: runs of them are passed over. Their source is
        // asked for a run's two lines at a time, well ahead of it: half its rows are not among
        // those whose changes were measured, and come from memory, on which settling a row
        // waited most.
        constexpr int kRun = 32;
        constexpr int kSourceAhead = 2048;
        for (int x = 0; x < width; x += kRun) {
            const int run = std::min(kRun, width - x);
            __builtin_prefetch(bgra + 4 * x + kSourceAhead);
            __builtin_prefetch(bgra + 4 * x + kSourceAhead + 64);
            if (std::memcmp(out + x, shown + x, size_t(run)) != 0)
                keepPixels<true>(palette, shownPalette, change, out + x, shown + x, bgra + 4 * x, tolerances + x,
                                 kept + x, run);
        }
    } else
        keepPixels<false>(palette, shownPalette, change, out, shown, bgra, tolerances, kept, width);
}

// Rows of a square, those past the picture's bottom standing in for its last.
using SquareRows = std::array<const uint8_t *, SourceColours::kBlock>;

SquareRows squareRows(const AVFrame *frame, int top)
{
    SquareRows rows;
    for (int k = 0; k < SourceColours::kBlock; ++k)
        rows[size_t(k)] = frame->data[0] + ptrdiff_t(std::min(top + k, frame->height - 1)) * frame->linesize[0];
    return rows;
}

// Whether the square's pixels from column x differ from its first; columns: how many it has.
bool mixed(const SquareRows &rows, int x, int columns)
{
    const uint8_t first = rows[0][x];
    bool differs = false;
    if (columns == SourceColours::kBlock) {
        // A row of a square at once.
        static_assert(SourceColours::kBlock == sizeof(uint32_t));
        for (const uint8_t *row : rows) {
            uint32_t four;
            std::memcpy(&four, row + x, sizeof(four));
            differs |= four != first * 0x01010101u;
        }
        return differs;
    }
    for (const uint8_t *row : rows)
        for (int k = 0; k < columns; ++k)
            differs |= row[x + k] != first;
    return differs;
}

// Whether each square of the row of squares from row `top` maps to one entry while it is
// shown in several.
WIDER_WHERE_ALLOWED
void markSpeckled(const AVFrame *pal8, const AVFrame *shown, int top, uint8_t *__restrict speckled)
{
    const SquareRows out = squareRows(pal8, top);
    const SquareRows was = squareRows(shown, top);
    const auto mark = [&](int square, int columns) {
        const int x = square * SourceColours::kBlock;
        speckled[square] = uint8_t(!mixed(out, x, columns)) & uint8_t(mixed(was, x, columns));
    };
    const int whole = pal8->width / SourceColours::kBlock;
    for (int square = 0; square < whole; ++square)
        mark(square, SourceColours::kBlock);
    if (pal8->width > whole * SourceColours::kBlock)
        mark(whole, pal8->width - whole * SourceColours::kBlock);
}

// The bytes of the eight from `a` that differ from those from `b`, each marked by its top bit.
uint64_t differingBytes(const uint8_t *a, const uint8_t *b)
{
    uint64_t left;
    uint64_t right;
    std::memcpy(&left, a, sizeof(left));
    std::memcpy(&right, b, sizeof(right));
    return nonZeroBytes(left ^ right);
}

// The near entries that the pixels of a row may take; keptAs: what a pixel that keeps what
// is shown holds, null when the frame follows none; noisy: whether each pixel lies under
// heavy noise. Only pixels written again take any, and mostly few are: the others are
// passed over eight at a time, read whole into a register (with a count of bytes to read,
// they went through memory first), the last few one by one.
void allowRow(const NearEntries &near, const uint8_t *out, const uint8_t *keptAs, const uint8_t *bgra,
              const uint8_t *tolerances, const uint8_t *noisy, uint8_t *__restrict bits, int width)
{
    const auto allow = [&](int x) { bits[x] = near.allowed(out[x], bgra + 4 * x, tolerances[x], noisy[x]); };
    if (!keptAs) {
        for (int x = 0; x < width; ++x)
            allow(x);
        return;
    }
    std::memset(bits, 0, size_t(width));
    int x = 0;
    for (; x + 8 <= width; x += 8)
        for (uint64_t written = differingBytes(out + x, keptAs + x); written; written &= written - 1)
            allow(x + __builtin_ctzll(written) / 8);
    for (; x < width; ++x)
        if (out[x] != keptAs[x])
            allow(x);
}

// Each pixel's change from `before`, in levels of the channel that changed most; `before`
// then holds the row's colours.
WIDER_WHERE_ALLOWED
void changeRow(const uint8_t *__restrict bgra, uint32_t *__restrict before, uint8_t *__restrict change, int width)
{
    const auto *was = reinterpret_cast<const uint8_t *>(before);
    for (int x = 0; x < width; ++x) {
        const auto apart = [&](int k) { return std::abs(int(bgra[4 * x + k]) - int(was[4 * x + k])); };
        change[x] = uint8_t(std::max({apart(0), apart(1), apart(2)}));
    }
    std::memcpy(before, bgra, size_t(width) * 4);
}

// Adds the changes of a row's pixels to their squares' sums, and how far each differs from
// the one on its left to their unevenness. Square by square, so that many are taken at
// once: pixel by pixel, each square's sums waited on themselves, and measuring every other
// row took as long as settling them all.
WIDER_WHERE_ALLOWED
void sumSquares(const uint8_t *__restrict changes, int *__restrict squares, int *__restrict uneven, int width)
{
    const int whole = width / SourceColours::kBlock;
    // left: the change on the square's left, its own first's for the row's first square. That
    // one is taken on its own, so that the others take no branch and many are taken at once.
    const auto addSquare = [&](int i, int left) {
        const uint8_t *change = changes + i * SourceColours::kBlock;
        int sum = 0;
        int steps = 0;
        for (int k = 0; k < SourceColours::kBlock; ++k) {
            sum += change[k];
            steps += std::abs(change[k] - (k ? change[k - 1] : left));
        }
        squares[i] += sum;
        uneven[i] += steps;
    };
    if (whole > 0)
        addSquare(0, changes[0]);
    for (int i = 1; i < whole; ++i)
        addSquare(i, changes[i * SourceColours::kBlock - 1]);
    for (int x = whole * SourceColours::kBlock; x < width; ++x) {
        squares[whole] += changes[x];
        uneven[whole] += x ? std::abs(int(changes[x]) - int(changes[x - 1])) : 0;
    }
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
    // Pixels take the kept entry only where a palette changes.
    if (follows && !m_samePalette)
        m_keptColours.resize(size_t(pal8->width) * size_t(pal8->height));
    AVBufferRef *allowed = m_pool.take(size_t(pal8->width) * size_t(pal8->height));
    if (!allowed)
        return false;
    startChanges(pal8);
    const int bands = (pal8->height + kBandRows - 1) / kBandRows;
    const auto rowsOf = [&](int band) {
        return std::pair{band * kBandRows, std::min(pal8->height, (band + 1) * kBandRows)};
    };
    const auto eachBand = [&](const std::vector<int> &list, const std::function<void(int band)> &work) {
        std::atomic<size_t> next{0};
        runSideBySide(std::min(int(list.size()), OrderedWorkers::defaultThreads(kMostThreads)), [&](int) {
            for (size_t i = next++; i < list.size(); i = next++)
                work(list[i]);
        });
    };
    // Each band settles as soon as it is measured, while its source is in the caches, once
    // whether the picture is clean is known: mostly its tolerances or the changes measured
    // so far tell. Bands measured before that wait for the first thread to know it, or for
    // all of the picture to be measured.
    const std::optional<bool> known = cleanUnmeasured(colours);
    std::atomic<int> clean{known ? int(*known) : kUnknown};
    std::atomic<size_t> churned{0};
    std::atomic<size_t> uneven{0};
    std::atomic<size_t> changing{0};
    std::vector<std::atomic<bool>> waiting(static_cast<size_t>(bands));
    const auto settleOne = [&](int band, bool isClean) {
        const auto [top, bottom] = rowsOf(band);
        settleBand(pal8, colours, follows, isClean, allowed->data, top, bottom);
    };
    std::vector<int> all(static_cast<size_t>(bands));
    std::iota(all.begin(), all.end(), 0);
    eachBand(all, [&](int band) {
        const auto [top, bottom] = rowsOf(band);
        measureChanges(pal8, colours, top, bottom);
        churned += markChurning(colours, top, bottom);
        if (clean == kUnknown) {
            const auto [first, end] = squaresOf(top, bottom);
            const auto [bandUneven, bandChanging] = unevenAndChanging(first, end);
            if (changesUneven(uneven += bandUneven, changing += bandChanging, m_change.size()))
                clean = 0;
        }
        const int found = clean;
        if (found == kUnknown) {
            waiting[size_t(band)] = true;
            return;
        }
        settleOne(band, found == 1);
        for (int other = 0; other < bands; ++other)
            if (waiting[size_t(other)] && waiting[size_t(other)].exchange(false))
                settleOne(other, found == 1);
    });
    std::vector<int> left;
    for (int band = 0; band < bands; ++band)
        if (waiting[size_t(band)])
            left.push_back(band);
    const bool cleanAll = clean == kUnknown ? isClean(colours) : clean == 1;
    eachBand(left, [&](int band) { settleOne(band, cleanAll); });
    markNoisy(churned);
    m_tolerancesBefore.assign(colours.tolerances(), colours.tolerances() + m_change.size());
    if (follows && m_samePalette)
        keepFewChanges(pal8, colours, allowed->data);
    av_buffer_unref(&pal8->opaque_ref);
    pal8->opaque_ref = allowed;
    return true;
}

// A frame that changes only a few pixels, each by not much more than its tolerance, keeps
// them as shown: such flicker at a few places over a calm picture cost the whole area
// spanning them, up to a kilobyte a frame. On the noisy bars at 480 px the frames after the
// first went from 6.3 KB to 0.7 KB, at the same SSIM; no other movie changed by more than a
// kilobyte or 0.00001 SSIM.
void ShownPicture::keepFewChanges(AVFrame *pal8, const SourceColours::View &colours, uint8_t *allowed) const
{
    const size_t most = size_t(pal8->width) * size_t(pal8->height) / kFewChanges;
    std::vector<std::pair<int, int>> changed;
    for (int y = 0; y < pal8->height; ++y) {
        const uint8_t *out = pal8->data[0] + ptrdiff_t(y) * pal8->linesize[0];
        const uint8_t *shown = m_shown->data[0] + ptrdiff_t(y) * m_shown->linesize[0];
        if (std::memcmp(out, shown, size_t(pal8->width)) == 0)
            continue;
        for (int x = 0; x < pal8->width; ++x)
            if (out[x] != shown[x]) {
                if (changed.size() == most)
                    return;
                changed.emplace_back(x, y);
            }
    }
    const uint32_t *palette = paletteOf(pal8);
    for (const auto &[x, y] : changed) {
        uint8_t &out = pal8->data[0][ptrdiff_t(y) * pal8->linesize[0] + x];
        const uint8_t shown = m_shown->data[0][ptrdiff_t(y) * m_shown->linesize[0] + x];
        uint32_t colour;
        std::memcpy(&colour, colours.colourAt(x, y), sizeof(colour));
        const int tolerance = std::max(kLeastTolerance, colours.toleranceAt(x, y));
        if (distance(colour, palette[shown]) <= distance(colour, palette[out]) + kFewChangesTolerance * tolerance) {
            out = shown;
            allowed[ptrdiff_t(y) * pal8->width + x] = 0;
        }
    }
}

void ShownPicture::startChanges(const AVFrame *pal8)
{
    const size_t pixels = size_t(pal8->width) * size_t((pal8->height + kMeasuredRowStep - 1) / kMeasuredRowStep);
    const int squaresHigh = (pal8->height + SourceColours::kBlock - 1) / SourceColours::kBlock;
    m_squaresWide = (pal8->width + SourceColours::kBlock - 1) / SourceColours::kBlock;
    const size_t squares = size_t(m_squaresWide) * size_t(squaresHigh);
    if (m_before.size() != pixels || m_kinds.size() != squares) {
        m_before.assign(pixels, 0);
        m_changeBefore.assign(squares, 0);
        m_kinds.assign(squares, 0);
        m_nextKinds.resize(squares);
        m_stillFor.assign(squares, 0);
        m_flickerFor.assign(squares, 0);
        m_framesMeasured = -1; // the first frame has nothing before it
    }
    m_change.swap(m_changeBefore);
    m_change.assign(squares, 0);
    m_uneven.assign(squares, 0);
}

// Bands of rows hold whole squares.
static_assert(kBandRows % SourceColours::kBlock == 0 && SourceColours::kBlock % kMeasuredRowStep == 0);

void ShownPicture::measureChanges(const AVFrame *pal8, const SourceColours::View &colours, int top, int bottom)
{
    std::vector<uint8_t> changes(size_t(pal8->width));
    for (int y = top; y < bottom; y += kMeasuredRowStep) {
        changeRow(colours.colourAt(0, y), m_before.data() + size_t(y / kMeasuredRowStep) * size_t(pal8->width),
                  changes.data(), pal8->width);
        const size_t row = size_t(y / SourceColours::kBlock) * size_t(m_squaresWide);
        sumSquares(changes.data(), m_change.data() + row, m_uneven.data() + row, pal8->width);
    }
    if (m_framesMeasured < 0)
        return; // nothing before the first frame to have stood still against
    // The squares are taken many at once, through pointers their writes cannot reach.
    const auto [first, end] = squaresOf(top, bottom);
    const int *__restrict change = m_change.data();
    uint8_t *__restrict flickerFor = m_flickerFor.data();
    uint8_t *__restrict stillFor = m_stillFor.data();
    // The first change measured has no stillness before it to count.
    const bool counted = m_framesMeasured > 0;
    for (size_t i = first; i < end; ++i) {
        const bool again = counted & (change[i] > 0) & (stillFor[i] + 1 < kFlickerFrames);
        flickerFor[i] = again ? uint8_t(kFlickerFrames) : uint8_t(std::max(flickerFor[i] - 1, 0));
        stillFor[i] = change[i] == 0 ? uint8_t(std::min(stillFor[i] + 1, kStillFrames)) : 0;
    }
}

// The squares across rows [top, bottom), as indices [first, end).
std::pair<size_t, size_t> ShownPicture::squaresOf(int top, int bottom) const
{
    const size_t first = size_t(top / SourceColours::kBlock) * size_t(m_squaresWide);
    const size_t end = std::min(m_change.size(), size_t((bottom + SourceColours::kBlock - 1) / SourceColours::kBlock)
                                                     * size_t(m_squaresWide));
    return {first, end};
}

// Decided on the frames so far, for the next: noise that stays is what counts. Each band
// of rows marks its own squares, as they are measured; returns how many churn.
size_t ShownPicture::markChurning(const SourceColours::View &colours, int top, int bottom)
{
    const bool measured = m_framesMeasured + 1 >= kMeasuresForNoise;
    const int least = kNoisyChange * SourceColours::kBlock * SourceColours::kBlock / kMeasuredRowStep;
    const uint8_t *tolerances = colours.tolerances();
    const auto [first, end] = squaresOf(top, bottom);
    size_t churned = 0;
    for (size_t i = first; i < end; ++i) {
        const bool churning =
            measured && (std::min(m_change[i], m_changeBefore[i]) >= least) & (tolerances[i] >= kBusyTolerance);
        m_nextKinds[i] = churning ? Churning : Calm;
        churned += churning;
    }
    return churned;
}

// Whether the frame settling is clean, where its tolerances tell before its changes are
// measured.
std::optional<bool> ShownPicture::cleanUnmeasured(const SourceColours::View &colours) const
{
    const size_t squares = m_change.size();
    const uint8_t *tolerances = colours.tolerances();
    if (m_framesMeasured < 0) { // nothing before it to have changed from: its bends tell
        const auto flat = std::count(tolerances, tolerances + squares, uint8_t(SourceColours::kFlatTolerance));
        return (squares - size_t(flat)) * 4 < squares;
    }
    const auto flat = std::count_if(tolerances, tolerances + squares, [](uint8_t t) { return t <= kMostFlatTolerance; });
    if (size_t(flat) * 2 < squares)
        return false;
    return std::nullopt;
}

// Of squares [first, end), how many changed unevenly and how many changed at all.
std::pair<size_t, size_t> ShownPicture::unevenAndChanging(size_t first, size_t end) const
{
    size_t uneven = 0;
    size_t changing = 0;
    for (size_t i = first; i < end; ++i) {
        uneven += m_uneven[i] >= kUnevenChange;
        changing += m_change[i] > 0;
    }
    return {uneven, changing};
}

bool ShownPicture::isClean(const SourceColours::View &colours) const
{
    if (const std::optional<bool> known = cleanUnmeasured(colours))
        return *known;
    const auto [uneven, changing] = unevenAndChanging(0, m_change.size());
    return !changesUneven(uneven, changing, m_change.size());
}

void ShownPicture::markNoisy(size_t churned)
{
    m_framesMeasured = std::min(m_framesMeasured + 1, kMeasuresForNoise);
    m_kinds.swap(m_nextKinds);
    if (churned * 4 >= m_kinds.size())
        std::replace(m_kinds.begin(), m_kinds.end(), uint8_t(Churning), uint8_t(Noisy));
}

// The tolerance of each pixel of the row of squares from row y, and whether it lies under
// heavy noise: the same across a square.
void ShownPicture::squareTolerances(const SourceColours::View &colours, const uint8_t *__restrict speckled, bool clean,
                                    int y, uint8_t *__restrict tolerances, uint8_t *__restrict noisy) const
{
    const size_t first = squareAt(0, y);
    const bool seenBefore = m_framesMeasured >= 0 && m_tolerancesBefore.size() == m_change.size();
    // Many squares are taken at once: nothing in the loop branches, a square's four bytes are
    // written as one, and what it reads is read through pointers its writes cannot reach.
    static_assert(SourceColours::kBlock == sizeof(uint32_t));
    const auto fill = [](uint8_t *square, int value) {
        const uint32_t four = uint32_t(value) * 0x01010101u;
        std::memcpy(square, &four, sizeof(four));
    };
    const uint8_t *__restrict measured = colours.tolerances() + first;
    // Read but not weighed where nothing was seen before.
    const uint8_t *__restrict before = seenBefore ? m_tolerancesBefore.data() + first : measured;
    const uint8_t *__restrict stillFor = m_stillFor.data() + first;
    const uint8_t *__restrict flickerFor = m_flickerFor.data() + first;
    const uint8_t *__restrict kinds = m_kinds.data() + first;
    const int *__restrict change = m_change.data() + first;
    const int squares = m_squaresWide;
    for (int i = 0; i < squares; ++i) {
        const bool exact = (speckled[i] & (stillFor[i] >= kStillFrames)) | (clean & (change[i] > 0));
        const int grown = seenBefore ? kArrivingGrowth * before[i] + kArrivingSlack : INT_MAX;
        const int least = flickerFor[i] ? kFlickerTolerance : kLeastTolerance;
        const int tolerance = std::max(least, std::min(int(measured[i]), grown)) * !exact; // a product, not a branch
        const Kind found = Kind(kinds[i]);
        fill(noisy + i * SourceColours::kBlock, found == Noisy);
        fill(tolerances + i * SourceColours::kBlock, found == Calm ? tolerance : std::min(tolerance, kNoisyTolerance));
    }
}

// The shown colour is kept unless the frame's own is nearer its source by more than
// the tolerance: each shown pixel stays that close to the latest source. Only pixels that
// are written again get near entries: the others are transparent.
void ShownPicture::settleBand(AVFrame *pal8, const SourceColours::View &colours, bool follows, bool clean,
                              uint8_t *allowed, int top, int bottom)
{
    const uint32_t *shownPalette = follows ? paletteOf(m_shown.get()) : nullptr;
    const PaletteChange change{follows ? GifFrameEncoder::transparentEntry(shownPalette) : -1, m_kept};
    // Per pixel, rounded up to whole squares.
    std::vector<uint8_t> tolerances(size_t(m_squaresWide) * SourceColours::kBlock);
    std::vector<uint8_t> noisy(tolerances.size());
    std::vector<uint8_t> speckled(size_t(m_squaresWide), 0);
    // Until a palette changes no pixel shows a kept colour, and none is kept: the row reads
    // a stand-in.
    std::vector<uint32_t> noneKept(m_keptColours.empty() ? size_t(pal8->width) : 0);
    // What each pixel that keeps what is shown holds under a new palette.
    const std::vector<uint8_t> keptAs(follows && !m_samePalette ? size_t(pal8->width) : 0, uint8_t(m_kept));
    for (int y = top; y < bottom; ++y) {
        if (y % SourceColours::kBlock == 0) {
            if (follows)
                markSpeckled(pal8, m_shown.get(), y, speckled.data());
            squareTolerances(colours, speckled.data(), clean, y, tolerances.data(), noisy.data());
        }
        uint8_t *out = pal8->data[0] + ptrdiff_t(y) * pal8->linesize[0];
        const uint8_t *shown = follows ? m_shown->data[0] + ptrdiff_t(y) * m_shown->linesize[0] : nullptr;
        uint8_t *bits = allowed + ptrdiff_t(y) * pal8->width;
        if (follows)
            keepRow(m_samePalette, paletteOf(pal8), shownPalette, change, out, shown, colours.colourAt(0, y),
                    tolerances.data(),
                    noneKept.empty() ? m_keptColours.data() + size_t(y) * size_t(pal8->width) : noneKept.data(),
                    pal8->width);
        if (clean)
            std::memset(bits, 0, size_t(pal8->width));
        else
            allowRow(*m_near, out, !follows ? nullptr : m_samePalette ? shown : keptAs.data(), colours.colourAt(0, y),
                     tolerances.data(), noisy.data(), bits, pal8->width);
    }
}
