#include "gif/colourstatistics.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gif/nonzerobytes.h"
#include "orderedworkers.h"
#include "pass/widerwhereallowed.h"
#include "sidebyside.h"

namespace {

constexpr size_t kMostBoxes = 255; // the last of the 256 entries stays transparent
constexpr int kTallyBits = 12;
constexpr size_t kTallies = size_t(1) << kTallyBits;
// Counters are read back only in blocks of this many that some pixel was counted in: most
// colours are never counted, and read through, the sixteen million counters took 5 ms of
// each full-size palette on eight cores. The colours of a picture cluster: the bench's
// groups counted in 14 000 - 24 000 of the 32 768 blocks of 512, in 23 000 - 46 000 of
// the 131 072 of 128.
constexpr size_t kBlock = 128;
constexpr size_t kBlocks = kEveryColour / kBlock;
// A palette is changed for one that takes away more than this share of the new one's
// squared error, and more than this many squared levels a pixel. On the bench's
// phone-like movie at 480 px, changing where the error fell by a third made the file 7 %
// larger for 0.0006 SSIM.
constexpr double kWorthChanging = 1.0;
constexpr double kLeastWorthChanging = 4.0;
constexpr int kSamples = 8192; // colours the two palettes are weighed on
// Whatever the error overall, a palette is changed for one that brings near the colours it
// leaves far: at least kLeastFar samples more than kFarLevels from every entry, of which the
// new one leaves at most one in kFarShare. Something that comes into view in colours the clip
// had not shown before is drawn plainly wrong otherwise: on the bench's HLG, P3 and
// phone-like movies, a bar that grows from their tenth frame had its edges drawn over 40
// levels off by the first frames' palette, which took 0.7 dB PSNR off the HLG movie's
// middle frame.
constexpr int kFarLevels = 40;
constexpr int kLeastFar = 4;
constexpr int kFarShare = 4;
// A group keeps its palette without a cut of its own while the palette serves it within
// this share of the last cut's error, and the group spreads at least this share of the
// last cut's: the new cut would then come out close to the last. A 30 s noisy still at
// full size made 67 cuts, most of them to keep the palette before.
constexpr double kKeptUncut = 1.5;
constexpr double kLeastSpreadUncut = 0.75;
// The cut's entries are then moved, this many times, each to the mean of the colours
// nearest it: boxes split along the channels only, so a box's mean need not be the entry
// nearest its colours. Nearness weighs a step along the grey axis as the square root of
// kLightWeight steps: SSIM on Y'CbCr lost most in lightness on the bench's P3 movie. Two
// moves at twice the weight met the P3 movie at full size and raised the SSIM of the
// noisy, recorded and textured movies by 0.0006-0.002 at about the same size; more moves
// gained no more. Colours the cut already fits within kFitted squared levels a pixel keep
// its entries: on smooth gradients, moving them lost SSIM.
constexpr int kMoves = 2;
constexpr float kLightWeight = 2;
constexpr double kFitted = 1.5;
// Pictures are counted a row in every few above this many pixels, each picture from the
// next row: full-size GIFs came out as small and as close to the source, and on noisy
// pictures every pixel counted is a counter out of the caches.
constexpr int64_t kCountedPixels = int64_t(1) << 19;

int channel(uint32_t colour, int axis)
{
    return static_cast<int>(colour >> (16 - 8 * axis) & 0xFF); // axis 0 red, 1 green, 2 blue
}

std::array<double, 3> channelsOf(uint32_t colour)
{
    return {double(channel(colour, 0)), double(channel(colour, 1)), double(channel(colour, 2))};
}

// 0xRRGGBB of red, green and blue levels, each rounded.
uint32_t roundedColour(const std::array<double, 3> &rgb)
{
    uint32_t colour = 0;
    for (const double level : rgb)
        colour = colour << 8 | uint32_t(std::lround(level));
    return colour;
}

// Small: a clip has millions of colours, and they are partitioned over and over.
struct Ref
{
    uint32_t colour;
    uint32_t count; // as the counters hold it
};

// Where to cut a box between two values of one channel, and how much its colours would
// then spread around the means of the two sides.
struct Cut
{
    int axis = 0;
    int last = -1; // the highest value that goes below
    double spread = INFINITY;
};

// The weight and sums of a box's colours, all of them or those with one value of a channel.
struct Totals
{
    double weight = 0;
    std::array<double, 3> sums{};
    double squares = 0; // over all three channels

    void add(const Totals &other)
    {
        weight += other.weight;
        for (size_t c = 0; c < 3; ++c)
            sums[c] += other.sums[c];
        squares += other.squares;
    }
    Totals without(const Totals &part) const
    {
        return {weight - part.weight, {sums[0] - part.sums[0], sums[1] - part.sums[1], sums[2] - part.sums[2]},
                squares - part.squares};
    }
    // The sum of count * distance^2 from the mean.
    double spread() const { return squares - (sums[0] * sums[0] + sums[1] * sums[1] + sums[2] * sums[2]) / weight; }
};


// The totals of one colour's pixels.
Totals totalsOf(const Ref &ref)
{
    const auto count = double(ref.count);
    const int values[3] = {channel(ref.colour, 0), channel(ref.colour, 1), channel(ref.colour, 2)};
    return {count,
            {count * values[0], count * values[1], count * values[2]},
            count * double(values[0] * values[0] + values[1] * values[1] + values[2] * values[2])};
}

// The values of one channel a box's colours span, and where their totals lie.
struct Span
{
    int first = 0;
    int count = 0;
    size_t at = 0;
};

// Colours' totals by each channel's value, over the values they span only: boxes cut far
// down span few, and a table of all 256 values a channel for each box took megabytes of
// fresh memory for every palette cut.
struct BoxSlices
{
    std::array<Span, 3> spans;
    std::vector<Totals> totals; // red's, green's, then blue's

    static BoxSlices spanning(const std::array<int, 3> &low, const std::array<int, 3> &high)
    {
        BoxSlices slices;
        size_t at = 0;
        for (size_t axis = 0; axis < 3; ++axis) {
            slices.spans[axis] = {low[axis], high[axis] - low[axis] + 1, at};
            at += size_t(slices.spans[axis].count);
        }
        slices.totals.resize(at);
        return slices;
    }
    static BoxSlices spanningAll() { return spanning({0, 0, 0}, {255, 255, 255}); }
    Totals &at(size_t axis, int value) { return totals[spans[axis].at + size_t(value - spans[axis].first)]; }
    const Totals &at(size_t axis, int value) const
    {
        return totals[spans[axis].at + size_t(value - spans[axis].first)];
    }
    // Adds the colours' totals, each within the spans, by every channel but `skipped`.
    void add(const Ref *begin, const Ref *end, int skipped = -1)
    {
        for (const Ref *ref = begin; ref != end; ++ref) {
            const Totals one = totalsOf(*ref);
            for (size_t axis = 0; axis < 3; ++axis)
                if (int(axis) != skipped)
                    at(axis, channel(ref->colour, int(axis))).add(one);
        }
    }
    Totals total() const
    {
        Totals whole;
        for (int value = spans[0].first; value < spans[0].first + spans[0].count; ++value)
            whole.add(at(0, value));
        return whole;
    }
    // Each span without the values at its ends that no colour has.
    void narrow()
    {
        for (size_t axis = 0; axis < 3; ++axis) {
            Span &span = spans[axis];
            while (span.count > 0 && totals[span.at].weight == 0) {
                ++span.first;
                ++span.at;
                --span.count;
            }
            while (span.count > 0 && totals[span.at + size_t(span.count - 1)].weight == 0)
                --span.count;
        }
    }
};

struct Box
{
    uint32_t colour = 0; // the rounded mean, until the entries are moved
    double gain = -1; // how much less its colours spread once cut; -1 when it cannot be
    Cut cut;
    size_t start = 0;
    size_t len = 0;
    BoxSlices slices; // its colours' totals by each channel's value
};

Cut bestCutAlong(const BoxSlices &slices, const Totals &whole, int axis)
{
    Cut best{axis};
    Totals below;
    const Span &span = slices.spans[size_t(axis)];
    for (int value = span.first; value < std::min(span.first + span.count, 255); ++value) {
        const Totals &slice = slices.at(size_t(axis), value);
        if (slice.weight == 0)
            continue;
        below.add(slice);
        if (below.weight >= whole.weight)
            break;
        const double spread = below.spread() + whole.without(below).spread();
        if (spread < best.spread)
            best = {axis, value, spread};
    }
    return best;
}

// The totals of the box's colours by each channel's value, the box being one side of a
// cut of `whole` along cutAxis. Whole's totals by that channel's values on this side are
// this side's colours' alone, so they are taken as they are: adding them up again was a
// third of the adding, 0.8 - 1 ms of a 480 px palette.
void tallyCutSide(const std::vector<Ref> &refs, Box &box, const BoxSlices &whole, int cutAxis)
{
    const Ref *begin = refs.data() + box.start;
    const Ref *end = begin + box.len;
    std::array<int, 3> low{255, 255, 255};
    std::array<int, 3> high{0, 0, 0};
    for (const Ref *ref = begin; ref != end; ++ref)
        for (size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], channel(ref->colour, int(axis)));
            high[axis] = std::max(high[axis], channel(ref->colour, int(axis)));
        }
    box.slices = BoxSlices::spanning(low, high);
    box.slices.add(begin, end, cutAxis);
    const Span &span = box.slices.spans[size_t(cutAxis)];
    for (int value = span.first; value < span.first + span.count; ++value)
        box.slices.at(size_t(cutAxis), value) = whole.at(size_t(cutAxis), value);
}

// The box's mean colour and where cutting it takes the most spread away: between two
// values of whichever channel leaves the least spread around the two sides' own means.
// A cut at the median of the widest channel left dense areas and sparse outliers
// sharing boxes whose means fit neither.
void describe(Box &box)
{
    const Totals whole = box.slices.total();
    box.colour = roundedColour({whole.sums[0] / whole.weight, whole.sums[1] / whole.weight,
                                whole.sums[2] / whole.weight});
    box.cut = Cut{};
    for (int axis = 0; axis < 3; ++axis) {
        const Cut cut = bestCutAlong(box.slices, whole, axis);
        if (cut.spread < box.cut.spread)
            box.cut = cut;
    }
    box.gain = box.len >= 2 ? whole.spread() - box.cut.spread : -1;
    if (box.len < 2)
        box.slices = BoxSlices();
}

// The box whose cut takes the most spread away; -1 when none can be cut.
int nextBoxToSplit(const std::vector<Box> &boxes)
{
    if (boxes.size() >= kMostBoxes)
        return -1;
    int best = -1;
    double most = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].len >= 2 && boxes[i].gain > most) {
            most = boxes[i].gain;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void split(std::vector<Ref> &refs, std::vector<Box> &boxes, size_t index)
{
    Box &box = boxes[index];
    Ref *const begin = refs.data() + box.start;
    const Cut cut = box.cut;
    const Ref *middle =
        std::partition(begin, begin + box.len, [&](const Ref &ref) { return channel(ref.colour, cut.axis) <= cut.last; });
    Box upper;
    upper.start = box.start + size_t(middle - begin);
    upper.len = box.len - size_t(middle - begin);
    box.len -= upper.len;
    // Only the smaller side is tallied: the larger's totals are the box's less the smaller's.
    // Every total is a whole number, held exactly in a double for any clip under some ten
    // thousand full-size frames, so the subtraction rounds nothing.
    Box &smaller = box.len <= upper.len ? box : upper;
    Box &larger = box.len <= upper.len ? upper : box;
    BoxSlices whole = std::move(box.slices);
    tallyCutSide(refs, smaller, whole, cut.axis);
    for (size_t axis = 0; axis < 3; ++axis) {
        const Span &span = smaller.slices.spans[axis];
        for (int value = span.first; value < span.first + span.count; ++value)
            whole.at(axis, value) = whole.at(axis, value).without(smaller.slices.at(axis, value));
    }
    whole.narrow();
    larger.slices = std::move(whole);
    describe(box);
    describe(upper);
    boxes.push_back(std::move(upper));
}

// Counters are read eight at once, as plain memory: counting is over, and most of a block's
// counters hold none.
constexpr size_t kCountersRead = 8;
// Blocks touched lie apart, each out of the caches: the one this many touched blocks ahead
// is fetched while one is read. Listing the colours took 4.6 - 6.3 ms a full-size palette
// fetching none ahead, 3.5 - 4.5 fetching 8, 2.9 - 3.3 fetching 16.
constexpr size_t kFetchedAhead = 16;
constexpr size_t kLineBytes = 64;

// Lists the colours of kCountersRead counters from `first`, that of the first being
// `colour`, and leaves them at zero.
inline void takeCounted(std::atomic<uint8_t> *first, uint32_t colour, std::vector<Ref> &refs)
{
    static_assert(sizeof(std::atomic<uint8_t>) == sizeof(uint8_t) && kCountersRead * sizeof(uint8_t) == 8);
    uint64_t eight;
    std::memcpy(&eight, static_cast<const void *>(first), sizeof(eight));
    if (!eight)
        return;
    std::memset(static_cast<void *>(first), 0, sizeof(eight));
    for (uint64_t held = nonZeroBytes(eight); held; held &= held - 1) {
        const int shift = __builtin_ctzll(held) - 7;
        refs.push_back({colour + uint32_t(shift / 8), uint32_t(eight >> shift & 0xFF)});
    }
}

// The colours counted, in colour order, and their totals, with room for `more`; the
// counters are left at zero.
// Only the blocks of counters some pixel was counted in are read, each part of them on a
// core of its own, which also lists and tallies its colours: every total is a whole
// number, so adding the parts' rounds nothing.
std::vector<Ref> usedColours(const ColourBytes &counts, std::atomic<uint8_t> *touched, BoxSlices &totals,
                             size_t more)
{
    const int parts = OrderedWorkers::defaultThreads(8);
    const size_t step = (kBlocks + size_t(parts) - 1) / size_t(parts);
    std::vector<std::vector<Ref>> partRefs(static_cast<size_t>(parts));
    std::vector<BoxSlices> partTotals(static_cast<size_t>(parts), BoxSlices::spanningAll());
    runSideBySide(parts, [&](int part) {
        std::vector<Ref> refs; // filled apart from the other parts', as in sumsByNearest
        std::vector<uint32_t> blocks;
        for (size_t block = size_t(part) * step; block < std::min(kBlocks, size_t(part + 1) * step); ++block)
            if (touched[block].load(std::memory_order_relaxed)) {
                touched[block].store(0, std::memory_order_relaxed);
                blocks.push_back(uint32_t(block));
            }
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i + kFetchedAhead < blocks.size()) {
                const auto *ahead = reinterpret_cast<const char *>(&counts[blocks[i + kFetchedAhead] * kBlock]);
                for (size_t line = 0; line < kBlock * sizeof(uint8_t); line += kLineBytes)
                    __builtin_prefetch(ahead + line);
            }
            for (size_t colour = blocks[i] * kBlock; colour < (blocks[i] + 1) * kBlock; colour += kCountersRead)
                takeCounted(&counts[colour], uint32_t(colour), refs);
        }
        partTotals[size_t(part)].add(refs.data(), refs.data() + refs.size());
        partRefs[size_t(part)] = std::move(refs);
    });
    size_t used = 0;
    for (const std::vector<Ref> &refs : partRefs)
        used += refs.size();
    std::vector<Ref> refs;
    refs.reserve(used + more);
    for (std::vector<Ref> &part : partRefs) {
        refs.insert(refs.end(), part.begin(), part.end());
        part = std::vector<Ref>();
    }
    for (const BoxSlices &part : partTotals)
        for (size_t i = 0; i < totals.totals.size(); ++i)
            totals.totals[i].add(part.totals[i]);
    return refs;
}

// Adds what passed the counters of some colours to their counts (sorted refs, as
// usedColours gives them), and to the totals. A colour whose counter came back to zero
// has no count yet: it joins the refs in its place.
void addCarried(const std::unordered_map<uint32_t, uint64_t> &carried, std::vector<Ref> &refs, BoxSlices &totals)
{
    const size_t counted = refs.size();
    const auto byColour = [](const Ref &a, const Ref &b) { return a.colour < b.colour; };
    for (const auto &[colour, pixels] : carried) {
        const Ref key{colour, 0};
        const auto at = std::lower_bound(refs.begin(), refs.begin() + ptrdiff_t(counted), key, byColour);
        Ref &ref = at != refs.begin() + ptrdiff_t(counted) && at->colour == colour ? *at : refs.emplace_back(key);
        const uint32_t before = ref.count;
        ref.count = uint32_t(std::min<uint64_t>(uint64_t(before) + pixels, UINT32_MAX)); // saturating
        const Ref added{colour, ref.count - before};
        totals.add(&added, &added + 1);
    }
    std::sort(refs.begin() + ptrdiff_t(counted), refs.end(), byColour);
    std::inplace_merge(refs.begin(), refs.begin() + ptrdiff_t(counted), refs.end(), byColour);
}

// A colour where distances weigh lightness by kLightWeight: stretched along the grey axis.
struct Point
{
    std::array<float, 3> at;

    static Point of(const std::array<double, 3> &rgb)
    {
        static const float stretch = std::sqrt(kLightWeight) - 1;
        const auto grey = float(rgb[0] + rgb[1] + rgb[2]) / 3 * stretch;
        return {{float(rgb[0]) + grey, float(rgb[1]) + grey, float(rgb[2]) + grey}};
    }
    float squaredTo(const Point &other) const
    {
        const float d0 = at[0] - other.at[0];
        const float d1 = at[1] - other.at[1];
        const float d2 = at[2] - other.at[2];
        return d0 * d0 + d1 * d1 + d2 * d2;
    }
};

// An entry and its squared distance from some colour or entry.
struct Near
{
    float squared;
    uint8_t entry;
};

// The entries of one move, each with the others in order of their distance from it.
struct Entries
{
    std::vector<Point> points;
    std::vector<std::vector<Near>> near;

    // Each entry's list of the others is sorted on a core of its own: one after the other,
    // the lists took as long as weighing every colour.
    explicit Entries(const std::vector<std::array<double, 3>> &means) : near(means.size())
    {
        for (const auto &mean : means)
            points.push_back(Point::of(mean));
        const int parts = OrderedWorkers::defaultThreads(8);
        runSideBySide(parts, [&](int part) {
            for (size_t a = size_t(part); a < points.size(); a += size_t(parts)) {
                std::vector<Near> others; // filled apart from its neighbours, as in sumsByNearest
                others.reserve(points.size() - 1);
                for (size_t b = 0; b < points.size(); ++b)
                    if (b != a)
                        others.push_back({points[a].squaredTo(points[b]), uint8_t(b)});
                std::sort(others.begin(), others.end(),
                          [](const Near &x, const Near &y) { return x.squared < y.squared; });
                near[a] = std::move(others);
            }
        });
    }

    // The entry nearest the point, searched from the one nearest it before: an entry
    // twice as far from that one as the point is cannot be nearer, as the triangle says.
    Near nearest(const Point &point, uint8_t before) const
    {
        Near best{point.squaredTo(points[before]), before};
        const float reach = 4 * best.squared;
        for (const Near &other : near[before]) {
            if (other.squared >= reach)
                break;
            const float squared = point.squaredTo(points[other.entry]);
            if (squared < best.squared)
                best = {squared, other.entry};
        }
        return best;
    }
};

// The counted colours' weighted sums by the entry nearest each, and how far they lie
// from it.
struct Sums
{
    std::vector<std::array<double, 4>> of; // red, green, blue, weight
    double weight = 0;
    double error = 0; // count * squared distance

    explicit Sums(size_t entries) : of(entries, std::array<double, 4>{}) {}
    void add(const Ref &ref, const Near &nearest)
    {
        const auto count = double(ref.count);
        for (int axis = 0; axis < 3; ++axis)
            of[nearest.entry][size_t(axis)] += count * channel(ref.colour, axis);
        of[nearest.entry][3] += count;
        weight += count;
        error += count * double(nearest.squared);
    }
    void add(const Sums &part)
    {
        for (size_t entry = 0; entry < of.size(); ++entry)
            for (size_t k = 0; k < 4; ++k)
                of[entry][k] += part.of[entry][k];
        weight += part.weight;
        error += part.error;
    }
};

// The sums by the entry nearest each colour, which `nearest` holds from before and is
// updated. Each part of the colours is weighed on a core of its own: every sum of
// channels is a whole number, so adding the parts' rounds nothing.
Sums sumsByNearest(const std::vector<Ref> &refs, const Entries &entries, std::vector<uint8_t> &nearest)
{
    const int parts = OrderedWorkers::defaultThreads(8);
    const size_t step = (refs.size() + size_t(parts) - 1) / size_t(parts);
    std::vector<Sums> partSums(size_t(parts), Sums(0)); // each part hands over its own
    // Each part adds up its own sums and hands them over once: added where the parts' sums
    // lie side by side, every colour fought the other cores for their cache lines.
    runSideBySide(parts, [&](int part) {
        Sums sums(entries.points.size());
        for (size_t i = size_t(part) * step; i < std::min(refs.size(), size_t(part + 1) * step); ++i) {
            const Near found = entries.nearest(Point::of(channelsOf(refs[i].colour)), nearest[i]);
            nearest[i] = found.entry;
            sums.add(refs[i], found);
        }
        partSums[size_t(part)] = std::move(sums);
    });
    Sums sums(entries.points.size());
    for (const Sums &part : partSums)
        sums.add(part);
    return sums;
}

// Moves each box's entry to the mean of the colours nearest it, kMoves times, unless the
// cut fits the colours already; refs lie box by box, as the cut left them.
void moveEntries(const std::vector<Ref> &refs, std::vector<Box> &boxes)
{
    std::vector<uint8_t> nearest(refs.size());
    std::vector<std::array<double, 3>> means;
    for (size_t b = 0; b < boxes.size(); ++b) {
        std::fill_n(nearest.begin() + ptrdiff_t(boxes[b].start), boxes[b].len, uint8_t(b));
        means.push_back(channelsOf(boxes[b].colour));
    }
    for (int move = 0; move < kMoves; ++move) {
        const Sums sums = sumsByNearest(refs, Entries(means), nearest);
        if (move == 0 && sums.error < kFitted * sums.weight)
            return;
        for (size_t b = 0; b < boxes.size(); ++b)
            if (const double weight = sums.of[b][3]) // an entry nearest none stays where it is
                means[b] = {sums.of[b][0] / weight, sums.of[b][1] / weight, sums.of[b][2] / weight};
    }
    for (size_t b = 0; b < boxes.size(); ++b)
        boxes[b].colour = roundedColour(means[b]);
}

// Palette entries as red, green and blue apart, for a colour to be weighed against many of
// them at once.
struct EntryChannels
{
    std::vector<int> red;
    std::vector<int> green;
    std::vector<int> blue;

    void add(uint32_t colour)
    {
        red.push_back(channel(colour, 0));
        green.push_back(channel(colour, 1));
        blue.push_back(channel(colour, 2));
    }
};

EntryChannels opaqueEntries(const AVFrame *palette)
{
    EntryChannels entries;
    for (int i = 0; i < 256; ++i) {
        const uint8_t *entry = palette->data[0] + (i / 16) * palette->linesize[0] + (i % 16) * 4;
        if (entry[3] == 0xFF)
            entries.add(uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0]);
    }
    return entries;
}

// The squared distance from a colour to the nearest of `count` entries.
WIDER_WHERE_ALLOWED int squaredToNearest(int red, int green, int blue, const int *__restrict reds,
                                         const int *__restrict greens, const int *__restrict blues, size_t count)
{
    int nearest = INT_MAX;
    for (size_t i = 0; i < count; ++i) {
        const int dr = red - reds[i];
        const int dg = green - greens[i];
        const int db = blue - blues[i];
        nearest = std::min(nearest, dr * dr + dg * dg + db * db);
    }
    return nearest;
}

// How well some entries serve colours drawn evenly over the pixels counted, each taken to
// the nearest of them.
struct SampledFit
{
    double error = 0; // squared
    int far = 0;      // colours drawn more than kFarLevels from every entry
};

SampledFit sampledFit(const std::vector<Ref> &refs, const EntryChannels &entries)
{
    double pixels = 0;
    for (const Ref &ref : refs)
        pixels += double(ref.count);
    const double step = pixels / kSamples;
    double next = step / 2;
    double passed = 0;
    SampledFit fit;
    for (const Ref &ref : refs) {
        passed += double(ref.count);
        if (next >= passed)
            continue; // most colours are drawn never, a few many times
        const int squared =
            squaredToNearest(channel(ref.colour, 0), channel(ref.colour, 1), channel(ref.colour, 2),
                             entries.red.data(), entries.green.data(), entries.blue.data(), entries.red.size());
        for (; next < passed; next += step) {
            fit.error += squared;
            fit.far += squared > kFarLevels * kFarLevels;
        }
    }
    return fit;
}

// Whether a palette whose error is currentError serves the colours about as well as one
// cut for them, whose error is madeError. A new palette costs a colour table on every
// frame that uses it and is a step the viewer may see; one that serves the colours only
// a little better is not worth either.
bool servesAsWell(double currentError, double madeError)
{
    return currentError - madeError <= std::max(kWorthChanging * madeError, kLeastWorthChanging * kSamples);
}

bool bringsFarColoursNear(const SampledFit &current, const SampledFit &made)
{
    return current.far >= kLeastFar && made.far * kFarShare <= current.far;
}

// Whether the current palette, of error currentError, is kept without a cut: it serves as
// well whatever the cut, or as well as it would serve a group like the last cut's.
bool keptUncut(double currentError, double spread, const ColourStatistics::CutFit *lastCut)
{
    if (servesAsWell(currentError, 0))
        return true;
    return lastCut && lastCut->error > 0 && currentError <= kKeptUncut * lastCut->error * kSamples
           && spread >= kLeastSpreadUncut * lastCut->spread;
}

bool keep(AVFrame *palette, const AVFrame *current)
{
    av_frame_unref(palette);
    return av_frame_ref(palette, current) >= 0;
}

} // namespace

ColourStatistics::ColourStatistics()
    : m_counts(std::make_unique<ColourBytes>(kEveryColour, uint8_t(0))),
      m_touched(new std::atomic<uint8_t>[kBlocks]())
{
}

ColourStatistics::~ColourStatistics() = default;

bool ColourStatistics::add(const AVFrame *bgra, uint64_t picture)
{
    if (!bgra || bgra->format != AV_PIX_FMT_BGRA || !m_counts)
        return false;
    // Runs of one colour are tallied here first: every thread adding to the same shared
    // counter one pixel at a time would keep handing its cache line back and forth.
    std::array<Tally, kTallies> tallies{};
    TallyBatch batch;
    const int64_t apart = std::max<int64_t>(1, int64_t(bgra->width) * bgra->height / kCountedPixels);
    for (int64_t y = int64_t(picture % uint64_t(apart)); y < bgra->height; y += apart) {
        const uint8_t *pixel = bgra->data[0] + static_cast<ptrdiff_t>(y) * bgra->linesize[0];
        for (int x = 0; x < bgra->width; ++x, pixel += 4) {
            const uint32_t colour = uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
            Tally &tally = tallies[(colour * 0x9E3779B1u) >> (32 - kTallyBits)];
            if (tally.colour != colour) {
                addLater(batch, tally);
                tally = Tally{colour, 0};
            }
            ++tally.count;
        }
    }
    for (const Tally &tally : tallies)
        addLater(batch, tally);
    addBatch(batch);
    if (!batch.carried.empty()) {
        std::lock_guard<std::mutex> lock(m_carriedMutex);
        for (const Carried &carried : batch.carried)
            m_carried[carried.colour] += carried.pixels;
    }
    return true;
}

// Tallies reach the counters a batch at a time, their counters fetched as they join it:
// on noisy pictures most counters are far out of the caches, and an atomic addition
// lets nothing after it start before it is done, so added one by one each waited for
// its counter alone.
inline void ColourStatistics::addLater(TallyBatch &batch, const Tally &tally)
{
    if (!tally.count)
        return;
    __builtin_prefetch(&(*m_counts)[tally.colour], 1);
    batch.tallies[batch.size++] = tally;
    if (batch.size == batch.tallies.size())
        addBatch(batch);
}

void ColourStatistics::addBatch(TallyBatch &batch)
{
    for (size_t i = 0; i < batch.size; ++i) {
        const Tally &tally = batch.tallies[i];
        if (const uint64_t carried = addBelowCarry(tally.colour, tally.count))
            batch.carried.push_back({tally.colour, carried});
    }
    batch.size = 0;
}

void ColourStatistics::addPixels(uint32_t colour, uint64_t pixels)
{
    if (const uint64_t carried = addBelowCarry(colour, pixels)) {
        std::lock_guard<std::mutex> lock(m_carriedMutex);
        m_carried[colour] += carried;
    }
}

uint64_t ColourStatistics::addBelowCarry(uint32_t colour, uint64_t pixels)
{
    std::atomic<uint8_t> &touched = m_touched[colour / kBlock];
    if (!touched.load(std::memory_order_relaxed)) // written once: its cache line stays shared
        touched.store(1, std::memory_order_relaxed);
    // The thread whose addition wraps a counter carries its 256 pixels, which then go
    // on counting from the rest.
    const auto low = uint8_t(pixels & 0xFF);
    uint64_t carry = pixels >> 8;
    if (low && (*m_counts)[colour].fetch_add(low, std::memory_order_relaxed) > 0xFF - low)
        ++carry;
    return carry << 8;
}

std::unique_ptr<ColourBytes> ColourStatistics::releaseCounters()
{
    return std::move(m_counts);
}

bool ColourStatistics::makePalette(AVFrame *palette, const AVFrame *current, CutFit *lastCut)
{
    if (!m_counts)
        return false;
    BoxSlices table = BoxSlices::spanningAll();
    std::vector<Ref> refs = usedColours(*m_counts, m_touched.get(), table, m_carried.size());
    addCarried(m_carried, refs, table);
    m_carried.clear();
    if (refs.empty())
        return false;
    const Totals totals = table.total();
    const double spread = totals.spread() / totals.weight;
    const EntryChannels currentEntries = current ? opaqueEntries(current) : EntryChannels();
    const SampledFit currentFit = currentEntries.red.empty() ? SampledFit{INFINITY} : sampledFit(refs, currentEntries);
    if (keptUncut(currentFit.error, spread, lastCut))
        return keep(palette, current);
    std::vector<Box> boxes;
    boxes.reserve(kMostBoxes);
    Box whole;
    whole.slices = std::move(table);
    whole.slices.narrow();
    whole.len = refs.size();
    describe(whole);
    boxes.push_back(std::move(whole));
    for (int next = whole.len > 1 ? 0 : -1; next >= 0; next = nextBoxToSplit(boxes))
        split(refs, boxes, size_t(next));
    moveEntries(refs, boxes);
    EntryChannels made;
    for (const Box &box : boxes)
        made.add(box.colour);
    const SampledFit madeFit = sampledFit(refs, made);
    if (lastCut)
        *lastCut = {madeFit.error / kSamples, spread};
    if (servesAsWell(currentFit.error, madeFit.error) && !bringsFarColoursNear(currentFit, madeFit))
        return keep(palette, current);

    av_frame_unref(palette);
    palette->format = AV_PIX_FMT_BGRA;
    palette->width = 16;
    palette->height = 16;
    if (av_frame_get_buffer(palette, 0) < 0)
        return false;
    for (int i = 0; i < 256; ++i) {
        uint8_t *entry = palette->data[0] + (i / 16) * palette->linesize[0] + (i % 16) * 4;
        const bool used = size_t(i) < boxes.size();
        const uint32_t colour = used ? boxes[size_t(i)].colour : 0;
        entry[0] = uint8_t(colour);
        entry[1] = uint8_t(colour >> 8);
        entry[2] = uint8_t(colour >> 16);
        entry[3] = used ? 0xFF : 0; // unused entries and the last slot are transparent
    }
    return true;
}
