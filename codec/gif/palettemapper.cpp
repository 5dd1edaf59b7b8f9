#include "gif/palettemapper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <type_traits>

#include "orderedworkers.h"
#include "pass/widerwhereallowed.h"
#include "sidebyside.h"

extern "C" {
#include <libavutil/macros.h>
}

namespace {

int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

using Lanes = PaletteMapper::Lanes;
using ByteLanes = uint8_t __attribute__((vector_size(4)));

// Vectors twice the width of Lanes: the compiler takes narrower ones apart lane by lane in
// some steps, such as widening bytes and shuffling, and that cost snapToNoisy a third of its
// time.
using WideLanes = int16_t __attribute__((vector_size(16)));

Lanes lanesOf(const uint8_t *bgr)
{
    using Bytes = uint8_t __attribute__((vector_size(8)));
    Bytes bytes{};
    std::memcpy(&bytes, bgr, 4);
    const WideLanes wide = __builtin_convertvector(bytes, WideLanes);
    return __builtin_shufflevector(wide, wide, 0, 1, 2, 3) & Lanes{-1, -1, -1, 0};
}

// 0xRRGGBB of lanes already clamped to a byte each.
uint32_t colourOf(Lanes pixel)
{
    const ByteLanes bytes = __builtin_convertvector(pixel, ByteLanes);
    uint32_t colour;
    std::memcpy(&colour, &bytes, sizeof(colour));
    return colour & 0xFFFFFF;
}

// Where a colour's answer is kept: each 64-byte line holds a 4x4x4 cube of colours, so
// the slightly different colours of a noisy area share lines instead of each missing
// the cache. The lanes' two low bits, then their six high bits (red's lowest), are each
// gathered by one multiplication, as no two of its shifted copies overlap.
size_t answerSlot(Lanes pixel)
{
    uint64_t lanes;
    std::memcpy(&lanes, &pixel, sizeof(lanes));
    const uint64_t low = (lanes & 0x0000'0003'0003'0003) * ((uint64_t(1) << 28) + (1 << 14) + 1);
    const uint64_t high = (lanes & 0x0000'00FC'00FC'00FC) * ((uint64_t(1) << 44) + (1 << 22) + 1);
    return size_t((low >> 28 & 0x3F) | (high >> 28 & 0xFFFFC0));
}

// Quarters of each pixel's error that are spread. Noise dithers on its own, and spread
// error carried it, and specks of far colours, across flat and bright areas, while a
// clip's palette is dense enough that gradients keep their steps with little of it. On
// the bench's movies at 480 px and full size, one quarter made the GIFs 2-5 % smaller
// than three did, at the same SSIM on smooth gradients and a higher one on noisy and
// phone-like movies; none at all saved only a few tenths of a percent more.
constexpr int16_t kErrorSpread = 1;

// pixel plus error * kErrorSpread / 4 * quarters / 4, rounded toward zero once (as rounding
// after each quarter does), each lane clamped to 0..255.
Lanes spread(Lanes pixel, Lanes error, int16_t quarters)
{
    Lanes sum = pixel + error * int16_t(kErrorSpread * quarters) / int16_t(16);
    sum = sum < 0 ? 0 : sum;
    return sum > 255 ? 255 : sum;
}

// Noise that changes from frame to frame over a flat colour maps pixel by pixel to the many
// entries around that colour, which the LZW cannot shorten, and the picture shown keeps
// that one frame's noise while the noise of the next ones differs. A square holds only such
// noise when its pixels stray from their mean no more than their change from the frame
// before strays from the change's own mean, and that change is of noise's size: a still
// texture does not change, a drifting gradient changes alike across the square, a moving
// edge by more. In levels a pixel on average, in the channel that strays most.
constexpr int kLeastNoise = 1;
constexpr int kMostNoise = 8;
// Such squares map as one smooth colour, and in runs of one entry, but only while they make
// up an eighth of the picture or more. The P3, HLG and phone-like movies, with an eighth to a
// quarter, became 13-17 % smaller at full size for SSIM within 0.0004 of mapping them as they
// come; the moving gradients and the still background, with at most a tenth, are unchanged.
constexpr size_t kNoisyShare = 8;
// Judged first on every this many bands of squares: phone-like movies spent a tenth of their
// GIF's CPU time judging all of them, frame after frame, to find too few.
constexpr int kSampledBands = 4;
// A picture's noise is judged in this many parts side by side: each picture mapped holds its
// group's pictures waiting.
constexpr int kParts = 4;
// Bands of rows mapped without the test for pixels resting on their entry's colour (see mapRows)
// before it is made again.
constexpr int kRestProbe = 8;
// Neighbours further apart than this in any channel are across an edge, not smoothed together.
constexpr int kLikeNeighbour = 6;
// A pixel keeps the entry of the one on its left while that is within this many levels of
// as near as its own nearest entry.
constexpr int kRunSlack = 2;
// A square with at least this many noisy neighbours like it (of eight) is taken for one of
// them, and then again with the squares so taken. On the noisy bars at full size, with six
// once the GIF was 0.56 MB, with four once 0.38 MB and twice 0.32 MB, each at a higher SSIM;
// the portrait, 10-bit and shrunk landscape movies also became smaller with a higher SSIM.
constexpr int kLikeAround = 4;
constexpr int kHoleFills = 2;
// Times the noisy squares' colours are smoothed among like neighbours. A second time made the
// noisy bars 11 % smaller at full size, 3 % at 480 px, at a higher SSIM; a third, 4 % and 2 %.
constexpr int kSmoothings = 2;
// A noisy square whose neighbours either side differ by more than this many levels lies on a
// slope (lane 3 then kOnSlope): 0.25 levels a pixel.
constexpr int kSlope = 2;
constexpr int16_t kOnSlope = 2;

// The largest distance from zero of the colour lanes.
int16_t widest(Lanes lanes)
{
    const WideLanes wide = __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3, 0, 1, 2, 3);
    const WideLanes negated = -wide;
    const WideLanes apart = wide > negated ? wide : negated;
    const WideLanes next = __builtin_shufflevector(apart, apart, 1, 2, 0, 3, 4, 5, 6, 7);
    const WideLanes last = __builtin_shufflevector(apart, apart, 2, 0, 1, 3, 4, 5, 6, 7);
    const WideLanes wider = apart > next ? apart : next;
    return (wider > last ? wider : last)[0];
}

// Whether widest(lanes) <= most, without taking the lanes apart.
bool within(Lanes lanes, int16_t most)
{
    const Lanes beyond = (lanes > most) | (lanes < int16_t(-most));
    uint64_t bits;
    std::memcpy(&bits, &beyond, sizeof(bits));
    return (bits & 0xFFFF'FFFF'FFFF) == 0;
}

bool sameColour(const Lanes &one, const Lanes &other)
{
    return std::memcmp(&one, &other, sizeof(Lanes)) == 0;
}

// Two pixels' lanes side by side.
using PixelPair = int16_t __attribute__((vector_size(16)));

PixelPair pairOf(Lanes pixel)
{
    return __builtin_shufflevector(pixel, pixel, 0, 1, 2, 3, 0, 1, 2, 3);
}

Lanes pixelOf(const PixelPair &pair, int which)
{
    Lanes pixel;
    std::memcpy(&pixel, reinterpret_cast<const Lanes *>(&pair) + which, sizeof(pixel));
    return pixel;
}

// Two pixels lying `first` and `second` eighths from `upright` toward `side`, both in 64ths,
// rounded, their lane 3 zero.
PixelPair blendPair(Lanes upright, Lanes side, int16_t first, int16_t second)
{
    const PixelPair across{first, first, first, first, second, second, second, second};
    const PixelPair blended = (pairOf(upright) * (8 - across) + pairOf(side) * across + int16_t(32)) >> 6;
    return blended & PixelPair{-1, -1, -1, 0, -1, -1, -1, 0};
}

// Whether within(), of both pixels.
bool pairWithin(const PixelPair &lanes, int16_t most)
{
    const PixelPair beyond = (lanes > most) | (lanes < int16_t(-most));
    uint64_t halves[2];
    std::memcpy(halves, &beyond, sizeof(halves));
    return (halves[0] | halves[1]) == 0;
}

// The lanes of a row of BGRA pixels, four pixels at a time: pixel by pixel, they took a
// twentieth of a full-size GIF's CPU time.
WIDER_WHERE_ALLOWED
void widenRow(const uint8_t *__restrict bgra, Lanes *__restrict lanes, int width)
{
    using FourPixels = uint8_t __attribute__((vector_size(16)));
    using FourLanes = int16_t __attribute__((vector_size(32)));
    constexpr FourLanes colourOnly{-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0};
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        FourPixels bytes;
        std::memcpy(&bytes, bgra + x * 4, sizeof(bytes));
        const FourLanes wide = __builtin_convertvector(bytes, FourLanes) & colourOnly;
        std::memcpy(lanes + x, &wide, sizeof(wide));
    }
    for (; x < width; ++x)
        lanes[x] = lanesOf(bgra + x * 4);
}

// Runs rows(from, to) over the rows of squares from 0 to `high`, in parts side by side.
void inParts(int high, const std::function<void(int from, int to)> &rows)
{
    const int parts = std::min(high, kParts);
    runSideBySide(parts, [&](int part) { rows(high * part / parts, high * (part + 1) / parts); });
}

// A row of a square's four BGRA pixels, a lane a channel. Passed by reference: in
// registers, the wider builds would pass it differently from the others.
using SquareRow = int16_t __attribute__((vector_size(32)));

void widenSquareRow(const uint8_t *bgra, SquareRow &row)
{
    using Bytes = uint8_t __attribute__((vector_size(16)));
    Bytes bytes;
    std::memcpy(&bytes, bgra, sizeof(bytes));
    row = __builtin_convertvector(bytes, SquareRow);
}

// Makes each lane the total of its channel over the row's four pixels.
void addAcrossPixels(SquareRow &row)
{
    row += __builtin_shufflevector(row, row, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
    row += __builtin_shufflevector(row, row, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11);
}

// Adds each pixel's distance from `mean`, in the channel that strays most, to its first lane
// of `total`.
void addStrays(const SquareRow &row, const SquareRow &mean, SquareRow &total)
{
    SquareRow apart = row - mean;
    apart = apart < 0 ? -apart : apart;
    const SquareRow green
        = __builtin_shufflevector(apart, apart, 1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
    const SquareRow red
        = __builtin_shufflevector(apart, apart, 2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
    apart = apart > green ? apart : green;
    total += apart > red ? apart : red;
}

// Judges the square whose top left pixel is at `now` (and `before`), with the frames' rows
// `nowStride` and `beforeStride` bytes apart: its mean colour, lane 3 set where its pixels
// stray from their mean no more than their change from the frame before strays from the
// change's own mean, and that change is of noise's size. A square at a time, its rows taken
// whole: pixel by pixel, judging took an eighth of a GIF's CPU time, and band by band, its
// channels pulled apart, still a fourteenth. Inlined into judgeBand, to keep the wider
// instructions.
__attribute__((always_inline)) inline Lanes judgeSquare(const uint8_t *now, const uint8_t *before, ptrdiff_t nowStride, ptrdiff_t beforeStride)
{
    constexpr int side = PaletteMapper::kSquare;
    constexpr int16_t pixels = side * side;
    std::array<SquareRow, side> colours;
    std::array<SquareRow, side> changes;
    SquareRow colourSum{};
    SquareRow changeSum{};
    for (size_t y = 0; y < side; ++y) {
        SquareRow earlier;
        widenSquareRow(now + ptrdiff_t(y) * nowStride, colours[y]);
        widenSquareRow(before + ptrdiff_t(y) * beforeStride, earlier);
        changes[y] = colours[y] - earlier;
        colourSum += colours[y];
        changeSum += changes[y];
    }
    addAcrossPixels(colourSum);
    addAcrossPixels(changeSum);
    // No colour sum is negative: shifted, it is divided.
    static_assert(pixels == 1 << 4);
    const SquareRow mean = (colourSum + int16_t(pixels / 2)) >> 4;
    const SquareRow changeMean = changeSum / pixels;
    SquareRow spreads{};
    SquareRow noises{};
    for (size_t y = 0; y < side; ++y) {
        addStrays(colours[y], mean, spreads);
        addStrays(changes[y], changeMean, noises);
    }
    // Each pixel's stray of colour in its first lane, of change in its second, both then
    // totalled at once: taken out word by word, they were a fifth of a square's instructions.
    SquareRow totals = __builtin_shufflevector(spreads, noises, 0, 16, 2, 3, 4, 20, 6, 7, 8, 24, 10, 11, 12, 28, 14, 15);
    addAcrossPixels(totals);
    const int spread = totals[0];
    const int noise = totals[1];
    const bool noisy = noise >= kLeastNoise * pixels && noise <= kMostNoise * pixels && spread <= noise;
    Lanes judged = __builtin_shufflevector(mean, mean, 0, 1, 2, 3);
    judged[3] = int16_t(noisy);
    return judged;
}

// Where the square at (x, y) lies among squares `wide` a row.
size_t squareIndex(int x, int y, int wide)
{
    return size_t(y) * size_t(wide) + size_t(x);
}

// Judges the `wide` squares of band `sy` into `judged`, the band's place among them; returns
// how many are noisy. A band to a call: a square to a call, through the choice of the wider
// build, took a fifth of judging's time.
WIDER_WHERE_ALLOWED
size_t judgeBand(const AVFrame *bgra, const AVFrame *before, Lanes *judged, int wide, int sy)
{
    const ptrdiff_t nowStride = bgra->linesize[0];
    const ptrdiff_t beforeStride = before->linesize[0];
    const uint8_t *now = bgra->data[0] + ptrdiff_t(sy) * PaletteMapper::kSquare * nowStride;
    const uint8_t *earlier = before->data[0] + ptrdiff_t(sy) * PaletteMapper::kSquare * beforeStride;
    size_t noisy = 0;
    for (int sx = 0; sx < wide; ++sx) {
        const ptrdiff_t x = 4 * PaletteMapper::kSquare * sx;
        judged[sx] = judgeSquare(now + x, earlier + x, nowStride, beforeStride);
        noisy += size_t(judged[sx][3]);
    }
    return noisy;
}

// Squares of a picture, row by row, `wide` a row.
struct SquareGrid
{
    const std::vector<Lanes> &squares;
    int wide;
    int high;

    SquareGrid(const std::vector<Lanes> &all, int across) : squares(all), wide(across), high(int(all.size()) / across) {}
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < wide && y < high; }
    const Lanes &at(int x, int y) const { return squares[squareIndex(x, y, wide)]; }
    // The square at (x, y) where it is noisy and like `own`, else `own`.
    inline Lanes likeOr(const Lanes &own, int x, int y) const
    {
        if (!contains(x, y))
            return own;
        const Lanes &other = at(x, y);
        return other[3] && within(other - own, kLikeNeighbour) ? other : own;
    }
};

// Four squares side by side, a lane a channel and lane 3 each one's mark: the passes over
// the squares take four at a time, as one at a time they took a twentieth of a phone-like
// movie's CPU time.
using FourSquares = int16_t __attribute__((vector_size(32)));
using SquareWords = int64_t __attribute__((vector_size(32))); // the same, a square a word
constexpr int kFour = 4;
constexpr FourSquares kColourLanes{-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0};

void loadFour(const Lanes *squares, FourSquares &four)
{
    std::memcpy(&four, squares, sizeof(four));
}

// Each square's lanes become -1 where any of its lanes is set, else 0: a square a word.
void anyOfEach(FourSquares &lanes)
{
    lanes = FourSquares(SquareWords(lanes) != 0);
}

// -1 in the lanes of `apart` further than `most` from zero, else 0. Told by the signs, as
// without AVX2 comparisons of such wide vectors were made lane by lane; the lanes hold
// differences of a few hundred at most.
void markBeyond(const FourSquares &apart, int16_t most, FourSquares &beyond)
{
    beyond = ((most - apart) | (apart + most)) >> 15;
}

// -1 in the lanes of `squares` that are zero, else 0; as markBeyond, from the signs: no lane
// of a square is negative.
void markZero(const FourSquares &squares, FourSquares &zero)
{
    zero = (squares - int16_t(1)) >> 15;
}

// Whether any lane is set.
bool anySet(const FourSquares &lanes)
{
    uint64_t words[4];
    std::memcpy(words, &lanes, sizeof(words));
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// -1 in every lane of the squares whose mark is set, else 0.
void markedOf(const FourSquares &squares, FourSquares &marked)
{
    FourSquares unmarked;
    markZero(squares, unmarked);
    marked = ~__builtin_shufflevector(unmarked, unmarked, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

// The squares `own` with their mark lane 1, for markLike.
void markedOne(const FourSquares &own, FourSquares &marked)
{
    marked = (own & kColourLanes) | (~kColourLanes & int16_t(1));
}

// apart: other - own; like: -1 across each square where `other` is noisy and like `own`, as
// SquareGrid::likeOr takes it. With own's marks 1 (markedOne), the mark lane of `apart` is
// negative where other is unmarked, so it is told by the signs with the colour lanes (as in
// markBeyond), a square a word.
void markLike(const FourSquares &own, const FourSquares &other, FourSquares &apart, FourSquares &like)
{
    constexpr int16_t near = kLikeNeighbour;
    constexpr int16_t any = 1000; // any mark lane at or above zero is within it
    constexpr FourSquares above{near, near, near, any, near, near, near, any,
                                near, near, near, any, near, near, near, any};
    constexpr FourSquares below = above & kColourLanes;
    apart = other - own;
    const FourSquares beyond = ((above - apart) | (apart + below)) >> 15;
    like = FourSquares(SquareWords(beyond) == 0);
}

// Where the rows above, at and below the four squares from (x, sy) start, each from the
// square on their left, six squares long: in the grid, or else in `window`, a copy with
// zeros beyond the grid, like no noisy square.
using Around = std::array<const Lanes *, 3>;
using Window = std::array<std::array<Lanes, kFour + 2>, 3>;
inline Around squaresAround(const SquareGrid &grid, int x, int sy, Window &window)
{
    if (sy > 0 && sy + 1 < grid.high && x > 0 && x + kFour < grid.wide)
        return {&grid.at(x - 1, sy - 1), &grid.at(x - 1, sy), &grid.at(x - 1, sy + 1)};
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < kFour + 2; ++dx) {
            const int ax = x - 1 + dx, ay = sy - 1 + dy;
            window[size_t(dy)][size_t(dx)] = grid.contains(ax, ay) ? grid.at(ax, ay) : Lanes{};
        }
    return {window[0].data(), window[1].data(), window[2].data()};
}

// Writes the four squares made from x on into their places in `into`, those before `end`.
void putFour(const FourSquares &made, Lanes *into, int x, int end)
{
    // Whole, a copy of a known size stays a store; of any other, it is a call.
    if (x + kFour <= end)
        std::memcpy(into + x, &made, sizeof(made));
    else
        std::memcpy(into + x, &made, sizeof(Lanes) * size_t(end - x));
}

// Makes `into` from the squares of `from` a row at a time, in parts side by side:
// row(grid, sy, the row's place in into).
void eachRowOfSquares(const std::vector<Lanes> &from, std::vector<Lanes> &into, int wide,
                      void (*row)(const SquareGrid &, int, Lanes *))
{
    into.resize(from.size());
    const SquareGrid grid(from, wide);
    inParts(grid.high, [&](int top, int bottom) {
        for (int sy = top; sy < bottom; ++sy)
            row(grid, sy, into.data() + squareIndex(0, sy, wide));
    });
}

// Copies the row of squares into `into`; on a row with rows above and below it, then hands
// each four squares with neighbours all round, from x on, to remake(around, x), which writes
// what it makes of them.
template <typename Remake>
__attribute__((always_inline)) inline void remakeInnerSquares(const SquareGrid &grid, int sy, Lanes *into, const Remake &remake)
{
    std::copy_n(&grid.at(0, sy), grid.wide, into);
    if (sy == 0 || sy + 1 >= grid.high)
        return;
    Window window;
    for (int x = 1; x + 1 < grid.wide; x += kFour)
        remake(squaresAround(grid, x, sy, window), x);
}

// Hands visit(apart, like, weight) each of the eight neighbours of the four squares `own`,
// around them in `around`: apart and like, as markLike gives them; weight, its 1-2-1 weight
// each way. Inlined, as remakeInnerSquares, to keep the wider instructions.
template <typename Visit>
__attribute__((always_inline)) inline void eachNeighbour(const Around &around, const FourSquares &own,
                                                         const Visit &visit)
{
    FourSquares ownMarked;
    markedOne(own, ownMarked);
    for (size_t dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            if (dx != 1 || dy != 1) {
                FourSquares other, apart, like;
                loadFour(around[dy] + dx, other);
                markLike(ownMarked, other, apart, like);
                visit(apart, like, int16_t((2 - std::abs(dx - 1)) * (2 - std::abs(int(dy) - 1))));
            }
}

// Whether any of the squares in `around`, with the four squares, is marked.
bool anyMarkedAround(const Around &around)
{
    FourSquares any{};
    for (const Lanes *row : around) {
        FourSquares left, right;
        loadFour(row, left);
        loadFour(row + 2, right);
        any |= left | right;
    }
    return anySet(any & ~kColourLanes);
}

// See PaletteMapper::fillHoles.
WIDER_WHERE_ALLOWED
void fillHolesInRow(const SquareGrid &grid, int sy, Lanes *into)
{
    remakeInnerSquares(grid, sy, into, [&](const Around &around, int x) {
        FourSquares filled, unmarked, likeAround{};
        loadFour(around[1] + 1, filled);
        markZero(filled, unmarked);
        unmarked &= ~kColourLanes;
        if (!anySet(unmarked) || !anyMarkedAround(around))
            return;
        eachNeighbour(around, filled,
                      [&](const FourSquares &, const FourSquares &like, int16_t) { likeAround -= like; });
        const FourSquares fewer = (likeAround - int16_t(kLikeAround)) >> 15; // than kLikeAround
        filled |= unmarked & ~fewer & int16_t(1);
        putFour(filled, into, x, grid.wide - 1);
    });
}

// See PaletteMapper::smoothSquares.
WIDER_WHERE_ALLOWED
void smoothSquaresInRow(const SquareGrid &grid, int sy, Lanes *into)
{
    Window window;
    for (int x = 0; x < grid.wide; x += kFour) {
        const Around around = squaresAround(grid, x, sy, window);
        FourSquares own, noisy;
        loadFour(around[1] + 1, own);
        markedOf(own, noisy);
        if (!anySet(noisy)) {
            putFour(own, into, x, grid.wide);
            continue;
        }
        // The weights add up to 16: the like neighbours' differences from own are weighed.
        FourSquares sum = own * int16_t(16);
        eachNeighbour(around, own, [&](const FourSquares &apart, const FourSquares &like, int16_t weight) {
            sum += (apart & like) * weight;
        });
        // No sum is negative: shifted, it is divided.
        FourSquares smooth = ((sum + int16_t(8)) >> 4 & kColourLanes) | (~kColourLanes & int16_t(1));
        smooth = (smooth & noisy) | (own & ~noisy);
        putFour(smooth, into, x, grid.wide);
    }
}

// -1 across each square where the squares `before` and `after` it are both noisy and more
// than kSlope apart in a channel.
void markSteep(const Lanes *beforeAt, const Lanes *afterAt, FourSquares &steep)
{
    FourSquares before, after, beforeMarked, afterMarked;
    loadFour(beforeAt, before);
    loadFour(afterAt, after);
    markBeyond(after - before, kSlope, steep);
    steep &= kColourLanes;
    anyOfEach(steep);
    markedOf(before, beforeMarked);
    markedOf(after, afterMarked);
    steep &= beforeMarked & afterMarked;
}

// See PaletteMapper::markSlopes.
WIDER_WHERE_ALLOWED
void markSlopesInRow(const SquareGrid &grid, int sy, Lanes *into)
{
    remakeInnerSquares(grid, sy, into, [&](const Around &around, int x) {
        FourSquares marked, across, upDown;
        loadFour(around[1] + 1, marked);
        markSteep(around[1], around[1] + 2, across);
        markSteep(around[0] + 1, around[2] + 1, upDown);
        FourSquares unmarked;
        markZero(marked, unmarked);
        const FourSquares onSlope = ~unmarked & ~kColourLanes & (across | upDown);
        marked = (marked & ~onSlope) | (onSlope & kOnSlope);
        putFour(marked, into, x, grid.wide - 1);
    });
}

// The colours of the noisy squares above, below and either side of the square at (x, y).
PaletteMapper::NoisyColours noisyAround(const SquareGrid &grid, int x, int y)
{
    PaletteMapper::NoisyColours noisy;
    for (const auto &[dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
        if (grid.contains(x + dx, y + dy) && grid.at(x + dx, y + dy)[3] == 1)
            noisy.colours[size_t(noisy.count++)] = grid.at(x + dx, y + dy) & Lanes{-1, -1, -1, 0};
    return noisy;
}

// Writes the squared distance from `centre` to each of `count` colours, channel by channel,
// to `away`; returns the least. Side by side: one at a time, this took a third of the
// indexing's time.
WIDER_WHERE_ALLOWED
int distancesFrom(const std::array<int, 3> &centre, const int *reds, const int *greens, const int *blues, int count,
                  int *away)
{
    int closest = INT_MAX;
    for (int k = 0; k < count; ++k) {
        const int dr = reds[k] - centre[0];
        const int dg = greens[k] - centre[1];
        const int db = blues[k] - centre[2];
        away[k] = dr * dr + dg * dg + db * db;
        closest = away[k] < closest ? away[k] : closest;
    }
    return closest;
}

} // namespace

inline int PaletteMapper::nearest(std::atomic<uint8_t> &answer, Lanes pixel) const
{
    int index = answer.load(std::memory_order_relaxed) - 1;
    if (index < 0) {
        const uint32_t colour = colourOf(pixel);
        index = search(red(colour), green(colour), blue(colour));
        answer.store(static_cast<uint8_t>(index + 1), std::memory_order_relaxed);
    }
    return index;
}

int PaletteMapper::search(int r, int g, int b) const
{
    constexpr int shift = 8 - kBits;
    const Slice &slice = m_slices[static_cast<size_t>(r >> shift)];
    const auto cell = static_cast<size_t>((g >> shift) * kSide + (b >> shift));
    int best = 0;
    int bestDistance = INT_MAX;
    for (uint32_t i = cell ? slice.ends[cell - 1] : 0; i < slice.ends[cell]; ++i) {
        const uint32_t c = m_palette[slice.candidates[i]];
        const int dr = red(c) - r;
        const int dg = green(c) - g;
        const int db = blue(c) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = slice.candidates[i];
        }
    }
    return best;
}

bool PaletteMapper::setPalette(const AVFrame *palette, std::unique_ptr<ColourBytes> zeros)
{
    if (!palette || palette->format != AV_PIX_FMT_BGRA || palette->width * palette->height != 256)
        return false;
    m_usable.clear();
    for (int i = 0; i < 256; ++i) {
        const uint8_t *row = palette->data[0] + (i / palette->width) * palette->linesize[0];
        uint32_t colour = 0;
        std::memcpy(&colour, row + (i % palette->width) * 4, 4);
        m_palette[static_cast<size_t>(i)] = colour;
        m_paletteLanes[static_cast<size_t>(i)] = Lanes{int16_t(blue(colour)), int16_t(green(colour)), int16_t(red(colour)), 0};
        // The slot palettegen keeps for transparency is no colour for opaque frames.
        if ((colour >> 24) == 0xFF)
            m_usable.add(static_cast<uint8_t>(i), colour);
    }
    if (m_usable.entries.empty())
        return false;
    m_answers = zeros ? std::move(zeros) : std::make_unique<ColourBytes>(kEveryColour, uint8_t(0));
    // The slices are indexed side by side: alone this takes a tenth of a second, while
    // mappers wait.
    m_slices.assign(kSide, Slice{});
    std::atomic<int> nextSlice{0};
    runSideBySide(OrderedWorkers::defaultThreads(8), [&](int) {
        for (int r = nextSlice++; r < kSide; r = nextSlice++)
            indexSlice(r, m_slices[static_cast<size_t>(r)]);
    });
    return true;
}

void PaletteMapper::indexSlice(int r, Slice &slice) const
{
    // Any colour of a cell lies within half a cell diagonal of its centre, so only
    // entries within the nearest distance plus a whole diagonal can win inside it.
    // Cubes of cells are narrowed down first, the same way: a cube's centre lies within
    // `spread` of its cells' centres, so what can win in any of its cells lies within the
    // nearest distance to it plus twice that and a diagonal (and a unit, for the rounding).
    // Each cell then weighs only its cube's entries: weighing all of them for every cell
    // kept the mappers waiting more than twice as long.
    constexpr int size = 1 << (8 - kBits);
    constexpr int cube = 4; // cells a side
    const double reach = 2 * std::sqrt(3.0) * (size - 1);
    const double spread = std::sqrt(3.0) * (cube - 1) * size;
    const auto centre = [](int cell) { return 2 * cell * size + size - 1; };
    const auto cubeCentre = [&](int cell) { return centre(cell - cell % cube) + (cube - 1) * size; };
    std::vector<int> away(m_usable.entries.size());
    std::vector<Doubled> cubes(kSide / cube); // of the row of cubes at hand
    std::vector<uint8_t> within;
    const auto cubeOf = [&](int b) -> Doubled & { return cubes[static_cast<size_t>(b / cube)]; };
    for (int g = 0; g < kSide; ++g) {
        if (g % cube == 0)
            for (int b = 0; b < kSide; b += cube) {
                within.clear();
                const std::array<int, 3> middle{cubeCentre(r), cubeCentre(g), cubeCentre(b)};
                appendWithinReach(middle, m_usable, 2 * spread + reach + 1, away, within);
                cubeOf(b).clear();
                for (const uint8_t entry : within)
                    cubeOf(b).add(entry, m_palette[entry]);
            }
        for (int b = 0; b < kSide; ++b) {
            appendWithinReach({centre(r), centre(g), centre(b)}, cubeOf(b), reach, away, slice.candidates);
            slice.ends.push_back(static_cast<uint32_t>(slice.candidates.size()));
        }
    }
}

void PaletteMapper::Doubled::clear()
{
    entries.clear();
    reds.clear();
    greens.clear();
    blues.clear();
}

void PaletteMapper::Doubled::add(uint8_t entry, uint32_t colour)
{
    entries.push_back(entry);
    reds.push_back(2 * red(colour));
    greens.push_back(2 * green(colour));
    blues.push_back(2 * blue(colour));
}

// Appends to `out` the entries of `from` (in their order) within `widen` of the distance
// from `centre` to the nearest of them. Distances are in doubled units, to keep centres
// in integers; `away` is room for one per entry.
void PaletteMapper::appendWithinReach(const std::array<int, 3> &centre, const Doubled &from, double widen,
                                      std::vector<int> &away, std::vector<uint8_t> &out) const
{
    const int closest = distancesFrom(centre, from.reds.data(), from.greens.data(), from.blues.data(),
                                      int(from.entries.size()), away.data());
    const double limit = std::sqrt(double(closest)) + widen;
    const int limitSquared = static_cast<int>(limit * limit) + 1;
    // Each entry is written and kept or not without a branch: whether it is is as good as
    // random, and mispredicted it took half of the indexing's time.
    const size_t count = from.entries.size();
    const size_t before = out.size();
    out.resize(before + count);
    const uint8_t *entries = from.entries.data();
    const int *distances = away.data();
    uint8_t *kept = out.data() + before;
    for (size_t k = 0; k < count; ++k) {
        *kept = entries[k];
        kept += distances[k] <= limitSquared;
    }
    out.resize(size_t(kept - out.data()));
}

bool PaletteMapper::start(Picture &picture, int width, int height, const AVFrame *source, AVFrame *pal8) const
{
    if (m_slices.empty())
        return false;
    av_frame_unref(pal8);
    if (width <= 0 || height <= 0 || !takePicture(width, height, pal8) || av_frame_copy_props(pal8, source) < 0)
        return false;
    std::memcpy(pal8->data[1], m_palette.data(), 256 * 4);
    picture.pal8 = pal8;
    picture.rowsIn = 0;
    picture.restsOften = true;
    picture.squares.clear();
    // Diffusion changes pixels not yet mapped, each change clamped on its own as the
    // error spreads.
    for (std::vector<Lanes> &row : picture.rows)
        row.assign(static_cast<size_t>(width + 2), Lanes{});
    return true;
}

bool PaletteMapper::takePicture(int width, int height, AVFrame *pal8) const
{
    const int rowBytes = FFALIGN(width, 64);
    const size_t pixels = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    pal8->buf[0] = m_pictures->take(pixels + 256 * 4);
    if (!pal8->buf[0])
        return false;
    pal8->format = AV_PIX_FMT_PAL8;
    pal8->width = width;
    pal8->height = height;
    pal8->data[0] = pal8->buf[0]->data;
    pal8->linesize[0] = rowBytes;
    pal8->data[1] = pal8->data[0] + pixels;
    return true;
}

// Rows smoothed so far, told to takeRows, which sleeps while it waits on more: waiting
// awake, it took a twentieth of the phone-like movie's CPU time.
struct PaletteMapper::RowsSmoothed
{
    std::atomic<int> done{0};
    std::atomic<int> wanted{INT_MAX}; // rows takeRows sleeps until
    std::mutex mutex;
    std::condition_variable more;

    void add()
    {
        if (++done >= wanted) {
            std::lock_guard<std::mutex> lock(mutex);
            more.notify_one();
        }
    }
    // Returns once row `y` is smoothed; if it waits, on the next few as well, so it does
    // not wake for each.
    void waitFor(int y, int last)
    {
        if (done > y)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        wanted = std::min(y + kRowsAtOnce, last) + 1;
        more.wait(lock, [&] { return done >= wanted; });
        wanted = INT_MAX;
    }
};

bool PaletteMapper::addRows(Picture &picture, const AVFrame *bgra) const
{
    AVFrame *pal8 = picture.pal8;
    if (!pal8 || bgra->format != AV_PIX_FMT_BGRA || bgra->width != pal8->width
        || bgra->height > pal8->height - picture.rowsIn)
        return false;
    if (picture.squares.empty()) {
        takeRows(picture, bgra, nullptr);
        return true;
    }
    // The noisy squares are smoothed rows ahead of the mapping, which waits on them: one after
    // the other, they held each noisy picture's mapping, and its group, a fifth longer.
    RowsSmoothed smoothed;
    const int first = picture.rowsIn;
    runSideBySide(2, [&](int part) {
        if (part == 0)
            smoothRows(picture, bgra, first, smoothed);
        else
            takeRows(picture, bgra, &smoothed);
    });
    return true;
}

void PaletteMapper::smoothRows(Picture &picture, const AVFrame *bgra, int first, RowsSmoothed &smoothed) const
{
    for (int y = 0; y < bgra->height; ++y) {
        const int at = first + y;
        const uint8_t *row = bgra->data[0] + ptrdiff_t(y) * bgra->linesize[0];
        smoothNoise(picture, row, y + 1 < bgra->height ? row + bgra->linesize[0] : row,
                    picture.pal8->data[0] + ptrdiff_t(at) * picture.pal8->linesize[0], at);
        smoothed.add();
    }
}

void PaletteMapper::takeRows(Picture &picture, const AVFrame *bgra, RowsSmoothed *smoothed) const
{
    AVFrame *pal8 = picture.pal8;
    for (int y = 0; y < bgra->height; ++y) {
        Lanes *row = rowOf(picture, picture.rowsIn);
        const uint8_t *in = bgra->data[0] + static_cast<ptrdiff_t>(y) * bgra->linesize[0];
        widenRow(in, row, bgra->width);
        if (smoothed) {
            smoothed->waitFor(y, bgra->height - 1);
            takeSmoothed(picture, row, pal8->data[0] + ptrdiff_t(picture.rowsIn) * pal8->linesize[0], picture.rowsIn);
        }
        ++picture.rowsIn;
        // Rows map a few at a time, once the row below them is in to take their error.
        if (picture.rowsIn > kRowsAtOnce && (picture.rowsIn - 1) % kRowsAtOnce == 0)
            mapRows(picture, picture.rowsIn - kRowsHeld, kRowsAtOnce);
    }
}

// The pixels of the squares smoothed take their entries' colours, kept in the row's place
// in pal8 until it is mapped.
void PaletteMapper::takeSmoothed(const Picture &picture, Lanes *row, const uint8_t *entries, int y) const
{
    const int wide = picture.squaresWide;
    const int sy = std::min(y / kSquare, int(picture.squares.size()) / wide - 1);
    const uint8_t *taken = picture.taken.data() + squareIndex(0, sy, wide);
    for (int sx = 0; sx < wide; ++sx)
        if (taken[sx])
            for (int k = 0; k < kSquare; ++k)
                row[sx * kSquare + k] = m_paletteLanes[entries[sx * kSquare + k]];
}

bool PaletteMapper::finish(Picture &picture) const
{
    AVFrame *pal8 = picture.pal8;
    if (!pal8 || picture.rowsIn != pal8->height || pal8->height == 0)
        return false;
    const int left = (pal8->height - 1) % kRowsAtOnce + 1;
    mapRows(picture, pal8->height - left, left);
    picture.pal8 = nullptr;
    return true;
}

void PaletteMapper::judgeNoise(Picture &picture, const AVFrame *bgra, const AVFrame *before) const
{
    picture.squares.clear();
    const AVFrame *pal8 = picture.pal8;
    if (!pal8 || !before || bgra->format != AV_PIX_FMT_BGRA || before->format != AV_PIX_FMT_BGRA
        || bgra->width != pal8->width || bgra->height != pal8->height || before->width != bgra->width
        || before->height != bgra->height)
        return;
    const int wide = bgra->width / kSquare;
    const int high = bgra->height / kSquare;
    std::vector<Lanes> &judged = picture.judged;
    // Every band is judged before the squares are read: they need no clearing.
    judged.resize(size_t(wide) * size_t(high));
    // Most pictures have too few noisy squares: every few bands of squares tell it.
    const size_t sampled = size_t((high + kSampledBands - 1) / kSampledBands) * size_t(wide);
    const auto judgeParts = [&](bool sampledBands) {
        std::atomic<size_t> noisy{0};
        inParts(high, [&](int from, int to) {
            noisy += judgeSquares(bgra, before, judged, wide, from, to, sampledBands);
        });
        return noisy.load();
    };
    if (judged.empty() || judgeParts(true) * kNoisyShare < sampled)
        return;
    judgeParts(false);
    for (int fill = 0; fill < kHoleFills; ++fill)
        fillHoles(judged, picture.squares, wide);
    picture.squaresWide = wide;
    picture.taken.resize(picture.squares.size());
    // Each smoothing reads the squares as the one before left them.
    for (int pass = 0; pass < kSmoothings; ++pass) {
        smoothSquares(judged, picture.squares, wide);
        judged.swap(picture.squares);
    }
    markSlopes(picture.squares, judged, wide);
}

// Noisy squares on a slope map as they come, their noise a dither: smooth, the palette's steps
// along a gradient showed as bands (the grey ramp of the noisy bars, 8 levels a step at 480 px).
// `judged` holds the squares before, `squares` takes them.
void PaletteMapper::markSlopes(std::vector<Lanes> &squares, const std::vector<Lanes> &judged, int wide)
{
    eachRowOfSquares(judged, squares, wide, markSlopesInRow);
}

// Each noisy square takes the mean of its like neighbours', 1-2-1 each way, from `from` into
// `into`, which takes the other squares as they are.
void PaletteMapper::smoothSquares(const std::vector<Lanes> &from, std::vector<Lanes> &into, int wide)
{
    eachRowOfSquares(from, into, wide, smoothSquaresInRow);
}

// A square among noisy ones like it is taken for one of them: its noise strayed a little
// more than its change by chance, and left alone it broke their runs with dither, and sent
// its noise again in each frame.
void PaletteMapper::fillHoles(std::vector<Lanes> &squares, std::vector<Lanes> &filled, int wide)
{
    eachRowOfSquares(squares, filled, wide, fillHolesInRow);
    squares.swap(filled);
}

// The squares in the bands of them from `from` to `to` that are every kSampledBands-th
// (sampledBands) or the others, judged; how many are noisy.
size_t PaletteMapper::judgeSquares(const AVFrame *bgra, const AVFrame *before, std::vector<Lanes> &judged, int wide,
                                   int from, int to, bool sampledBands)
{
    size_t noisy = 0;
    for (int sy = from; sy < to; ++sy)
        if ((sy % kSampledBands == 0) == sampledBands)
            noisy += judgeBand(bgra, before, judged.data() + squareIndex(0, sy, wide), wide, sy);
    return noisy;
}

// Each pixel of a noisy square takes its square's colour blended with the neighbours' toward
// which it lies, as a gradient runs on through them; a neighbour that is no like noisy square
// stands in by the square's own. It then takes the entry of the pixel on its left while that
// is about as near as its own nearest, so that the area maps in runs, else the entry of the
// pixel above while that is, so that rows repeat for the LZW; and that entry's exact colour,
// which spreads no error. Runs that each took their nearest where they began left the noisy
// bars' rows all different: with the entry above, the first frame at 480 px became 13 %
// smaller at a higher SSIM.
void PaletteMapper::smoothNoise(Picture &picture, const uint8_t *bgra, const uint8_t *below, uint8_t *entries,
                                int y) const
{
    const std::vector<Lanes> &squares = picture.squares;
    const int wide = picture.squaresWide;
    const SquareGrid grid(squares, wide);
    // The rows below the last whole squares go with them: left to their noise, they were sent
    // again in most frames, and the areas sent spanned the picture.
    const int sy = std::min(y / kSquare, grid.high - 1);
    std::vector<int> &above = picture.above;
    std::vector<std::array<Lanes, 5>> &nearColours = picture.nearColours;
    std::vector<NoisyColours> &noisyBeside = picture.noisyBeside;
    if (y == 0) {
        above.assign(size_t(wide) * kSquare, -1);
        nearColours.resize(size_t(wide));
        noisyBeside.resize(size_t(wide));
    }
    // Which squares are smoothed, set as their first row is.
    uint8_t *taken = picture.taken.data() + squareIndex(0, sy, wide);
    const bool firstRow = y == sy * kSquare;
    // Each pixel lies 1/8 or 3/8 of the way to the centre of the next square each way.
    const auto eighthsOff = [](int at) { return int16_t(std::abs(2 * (at % kSquare) - (kSquare - 1))); };
    const int toward = sy + (y % kSquare < kSquare / 2 ? -1 : 1);
    // The upper and lower halves of a square each blend with the same squares.
    const bool halfStarts = y % (kSquare / 2) == 0;
    const int16_t down = eighthsOff(y);
    int left = -1; // the entry of the pixel on the left, where it is smoothed
    for (int sx = 0; sx < wide; ++sx) {
        // The squares beside noisy ones read their pixels here first, a few at a time, and
        // missed the cache: the next row's are fetched while this one is smoothed.
        if (sx % (64 / (4 * kSquare)) == 0)
            __builtin_prefetch(below + 4 * sx * kSquare);
        const Lanes &own = grid.at(sx, sy);
        if (own[3] != 1) {
            left = -1;
            // A square with no noisy neighbour on its first row has none on the others.
            bool snapped = false;
            if (!own[3] && (firstRow || taken[sx])) {
                if (firstRow)
                    noisyBeside[sx] = noisyAround(grid, sx, sy);
                snapped = snapToNoisy(noisyBeside[sx], bgra + 4 * sx * kSquare, entries + sx * kSquare,
                                      above.data() + sx * kSquare);
            } else
                std::fill_n(above.begin() + sx * kSquare, kSquare, -1);
            if (firstRow)
                taken[sx] = snapped;
            continue;
        }
        if (firstRow)
            taken[sx] = 1;
        // The square's colour and the next one's each way, a row at a time, with the square
        // on its left and on its right, blended down.
        std::array<Lanes, 5> &near = nearColours[sx];
        if (halfStarts)
            near = {grid.likeOr(own, sx, toward), grid.likeOr(own, sx - 1, sy), grid.likeOr(own, sx - 1, toward),
                    grid.likeOr(own, sx + 1, sy), grid.likeOr(own, sx + 1, toward)};
        const Lanes upright = own * int16_t(8 - down) + near[0] * down;
        const Lanes sides[2] = {near[1] * int16_t(8 - down) + near[2] * down,
                                near[3] * int16_t(8 - down) + near[4] * down};
        // The square's row of pixels, two at a time: where all lie within the slack of the entry
        // on the left, they keep it, as they would one by one.
        const PixelPair pairs[2] = {blendPair(upright, sides[0], eighthsOff(0), eighthsOff(1)),
                                    blendPair(upright, sides[1], eighthsOff(2), eighthsOff(3))};
        if (left >= 0) {
            const PixelPair entry = pairOf(m_paletteLanes[size_t(left)]);
            if (pairWithin(pairs[0] - entry, kRunSlack) && pairWithin(pairs[1] - entry, kRunSlack)) {
                std::fill_n(above.begin() + sx * kSquare, kSquare, left);
                std::fill_n(entries + sx * kSquare, kSquare, uint8_t(left));
                continue;
            }
        }
        for (int k = 0; k < kSquare; ++k) {
            const Lanes pixel = pixelOf(pairs[k / 2], k % 2);
            // Within the slack of the entry on the left, the nearest need not be looked up.
            const bool fromLeft = left >= 0;
            const Lanes offLeft = fromLeft ? pixel - m_paletteLanes[size_t(left)] : Lanes{};
            int &up = above[size_t(sx * kSquare + k)];
            if (!fromLeft || !within(offLeft, kRunSlack)) {
                const int index = nearest((*m_answers)[answerSlot(pixel)], pixel);
                const int16_t slack = int16_t(widest(pixel - m_paletteLanes[size_t(index)]) + kRunSlack);
                if (!fromLeft || !within(offLeft, slack))
                    left = up >= 0 && within(pixel - m_paletteLanes[size_t(up)], slack) ? up : index;
            }
            up = left;
            entries[sx * kSquare + k] = uint8_t(left);
        }
    }
}

// The pixels of a square beside noisy ones, such as one across the edge of a flat area, that
// lie within kLikeNeighbour of a noisy neighbour's colour take that colour's entry: the edge
// stays where it is, without the noise dithered along it. On the noisy bars at 480 px the GIF
// became a fifth smaller, and the portrait, 10-bit and shrunk landscape movies smaller at a
// higher SSIM. Each pixel keeps the entry of the one above (`above`) while that is about as
// near, and the others, across the edge, while it lies within their noise: the edge runs down
// in one column of entries, and the noisy bars' first frame at 480 px became 6 % smaller.
bool PaletteMapper::snapToNoisy(const NoisyColours &noisy, const uint8_t *bgra, uint8_t *entries, int *above) const
{
    if (noisy.count == 0) {
        std::fill_n(above, kSquare, -1);
        return false;
    }
    // Each noisy colour's entry and slack, looked up once for the pixels that take it.
    std::array<int, 4> found{-1, -1, -1, -1};
    std::array<int, 4> slacks{};
    for (int k = 0; k < kSquare; ++k) {
        const Lanes pixel = lanesOf(bgra + 4 * k);
        int closest = -1;
        int away = kLikeNeighbour;
        for (int i = 0; i < noisy.count; ++i)
            if (const int apart = widest(pixel - noisy.colours[size_t(i)]); apart <= away) {
                away = apart;
                closest = i;
            }
        if (closest >= 0 && found[size_t(closest)] < 0) {
            const Lanes colour = noisy.colours[size_t(closest)];
            found[size_t(closest)] = nearest((*m_answers)[answerSlot(colour)], colour);
            slacks[size_t(closest)] = widest(colour - m_paletteLanes[size_t(found[size_t(closest)])]) + kRunSlack;
        }
        const Lanes target = closest >= 0 ? noisy.colours[size_t(closest)] : pixel;
        const int slack = closest >= 0 ? slacks[size_t(closest)] : kLikeNeighbour;
        // A pixel left as it comes keeps the entry above while that is near, whatever its own.
        if (above[k] < 0 || !within(target - m_paletteLanes[size_t(above[k])], int16_t(slack)))
            above[k] = closest >= 0 ? found[size_t(closest)] : nearest((*m_answers)[answerSlot(target)], target);
        entries[k] = uint8_t(above[k]);
    }
    return true;
}

Lanes *PaletteMapper::rowOf(Picture &picture, int y)
{
    return picture.rows[static_cast<size_t>(y % kRowsHeld)].data() + 1;
}

// A row's way through the diffusion, a pixel a step. The pixel on the right is carried
// from one step to the next: it is the one that takes half of each error, and reading it
// back from memory made every step wait. Its answer is fetched as soon as its colour is
// known, while the other rows take their steps.
struct PaletteMapper::Walk
{
    const Lanes *row;
    Lanes *below;
    uint8_t *out;
    Lanes pixel{};
    std::atomic<uint8_t> *answer = nullptr; // the pixel's
    int rests = 0; // steps that found the pixel on its entry's colour, where counted
};

inline void PaletteMapper::aim(Walk &walk, Lanes pixel, std::atomic<uint8_t> *answers)
{
    walk.pixel = pixel;
    walk.answer = answers + answerSlot(pixel);
    __builtin_prefetch(walk.answer);
}

// Each row has a spare lane either side, so the steps at its ends need no tests: the
// first spreads into the one on the left of the row below, the last reads the one on
// its right, and neither is used.
template <bool mayRest>
inline void PaletteMapper::step(Walk &walk, int x, std::atomic<uint8_t> *answers) const
{
    const int index = nearest(*walk.answer, walk.pixel);
    const Lanes &entry = m_paletteLanes[static_cast<size_t>(index)];
    walk.out[x] = static_cast<uint8_t>(index);
    // A pixel on its entry's colour, as in the squares smoothed, has no error to spread, and
    // the next one, where it is the same colour, keeps its answer.
    if (mayRest && sameColour(walk.pixel, entry)) {
        ++walk.rests;
        if (!sameColour(walk.row[x + 1], walk.pixel))
            aim(walk, walk.row[x + 1], answers);
        return;
    }
    const Lanes error = walk.pixel - entry;
    // Sierra-2-4A: 2/4 to the right, 1/4 below left, 1/4 below.
    aim(walk, spread(walk.row[x + 1], error, 2), answers);
    walk.below[x - 1] = spread(walk.below[x - 1], error, 1);
    walk.below[x] = spread(walk.below[x], error, 1);
}

// Maps `count` rows from `first`, spreading into the row after them. Each step waits on
// the answer of the one before, on noisy pictures mostly a miss in the cache of answers:
// rows walked side by side wait on their misses at once. Four made full-size GIFs of
// noisy movies a twentieth to a twelfth quicker than one; once each answer was fetched
// as soon as its colour was known, eight mapped noisy pictures a fifth quicker than
// four. Each row trails the one above by two pixels: by then the row above has spread
// all it gives to the pixels the lower one reads next. The last row of a picture
// spreads into a held row that is done with.
void PaletteMapper::mapRows(Picture &picture, int first, int count) const
{
    AVFrame *pal8 = picture.pal8;
    const int width = pal8->width;
    Walk walks[kRowsAtOnce];
    std::atomic<uint8_t> *const answers = &(*m_answers)[0];
    for (int i = 0; i < count; ++i) {
        const int y = first + i;
        walks[i].row = rowOf(picture, y);
        walks[i].below = rowOf(picture, y + 1);
        walks[i].out = pal8->data[0] + static_cast<ptrdiff_t>(y) * pal8->linesize[0];
    }
    constexpr int trail = 2;
    const int end = width + (count - 1) * trail;
    const auto walkRows = [&](auto mayRest) {
        constexpr bool resting = decltype(mayRest)::value;
        // Rows start and end at different steps only at the picture's sides.
        const auto stepStarted = [&](int x) {
            for (int i = 0; i < count; ++i) {
                const int at = x - i * trail;
                if (at == 0)
                    aim(walks[i], walks[i].row[0], answers); // only now: the row above may have been adding to it
                if (at >= 0 && at < width)
                    step<resting>(walks[i], at, answers);
            }
        };
        int x = 0;
        for (const int everyRowStarted = std::min(end, (count - 1) * trail + 1); x < everyRowStarted; ++x)
            stepStarted(x);
        for (; x < width; ++x)
            for (int i = 0; i < count; ++i)
                step<resting>(walks[i], x - i * trail, answers);
        for (; x < end; ++x)
            stepStarted(x);
    };
    // Where few pixels rest on their entry's colour, or not in runs, the test costs more in
    // mispredicted branches than resting saves (detailed movies mapped a tenth slower): it is
    // made while the rows mapped last rested on half their pixels or more, and again on every
    // kRestProbe-th band of rows.
    if (!picture.restsOften && first / kRowsAtOnce % kRestProbe != 0) {
        walkRows(std::false_type{});
        return;
    }
    walkRows(std::true_type{});
    int rests = 0;
    for (int i = 0; i < count; ++i)
        rests += walks[i].rests;
    picture.restsOften = 2 * rests >= count * width;
}
