#include "gif/gifframeencoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "gif/lzwwriter.h"
#include "gif/nearentries.h"

extern "C" {
#include <libavutil/common.h>
}

namespace {

constexpr uint8_t kNoTransparency = 0x1F; // what the index byte holds when none is used
constexpr uint8_t kKeepInPlace = 1 << 2;  // disposal: the next frame draws over this one
constexpr int kPaletteBytes = 256 * 4;

struct Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

const uint32_t *paletteOf(const AVFrame *frame)
{
    return reinterpret_cast<const uint32_t *>(frame->data[1]);
}

const uint8_t *rowOf(const AVFrame *frame, int y)
{
    return frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
}

bool usesEntry(const AVFrame *frame, int entry)
{
    for (int y = 0; y < frame->height; ++y)
        if (std::memchr(rowOf(frame, y), entry, static_cast<size_t>(frame->width)))
            return true;
    return false;
}

void putLe16(std::vector<uint8_t> &out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void putColour(std::vector<uint8_t> &out, uint32_t colour)
{
    out.push_back(uint8_t(colour >> 16));
    out.push_back(uint8_t(colour >> 8));
    out.push_back(uint8_t(colour));
}

void putHeader(std::vector<uint8_t> &out, const AVFrame *frame, int transparent)
{
    static constexpr std::array<uint8_t, 6> kSignature{'G', 'I', 'F', '8', '9', 'a'};
    out.insert(out.end(), kSignature.begin(), kSignature.end());
    putLe16(out, frame->width);
    putLe16(out, frame->height);
    out.push_back(0xF7); // a global palette of 256 entries
    out.push_back(transparent < 0 ? kNoTransparency : uint8_t(transparent));
    const AVRational sar = frame->sample_aspect_ratio;
    int64_t aspect = 0;
    if (sar.num > 0 && sar.den > 0) {
        aspect = sar.num * int64_t(64) / sar.den - 15;
        if (aspect < 0 || aspect > 255)
            aspect = 0;
    }
    out.push_back(uint8_t(aspect));
    for (int i = 0; i < 256; ++i)
        putColour(out, paletteOf(frame)[i]);
}

void putControl(std::vector<uint8_t> &out, int transparent)
{
    const uint8_t control[] = {0x21, 0xF9, 0x04, uint8_t(kKeepInPlace | (transparent >= 0)), 5, 0, // delay: the muxer's
                               transparent < 0 ? kNoTransparency : uint8_t(transparent), 0};
    out.insert(out.end(), control, control + sizeof(control));
}

void putDescriptor(std::vector<uint8_t> &out, const Area &area, uint8_t flags)
{
    out.push_back(0x2C);
    putLe16(out, area.x);
    putLe16(out, area.y);
    putLe16(out, area.width);
    putLe16(out, area.height);
    out.push_back(flags);
}

// Which near entries the pixels of a frame's row may take, when it says.
const uint8_t *allowedRowOf(const AVFrame *frame, int y)
{
    const uint8_t *allowed = NearEntries::allowedOf(frame);
    return allowed ? allowed + ptrdiff_t(y) * frame->width : nullptr;
}

// The area's rows, compressed and in blocks of up to 255 bytes, each after its length.
// rowAt(y, buffer) gives a row's pixels, in the buffer or in place; chosenIn(y, row) what
// chooses another value for a pixel of that row (see LzwWriter::add).
template <typename RowAt, typename ChosenIn>
void putPixels(std::vector<uint8_t> &out, const Area &area, RowAt rowAt, ChosenIn chosenIn)
{
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    LzwWriter lzw(data);
    std::vector<uint8_t> buffer(static_cast<size_t>(area.width));
    for (int y = area.y; y < area.y + area.height; ++y) {
        const uint8_t *row = rowAt(y, buffer.data());
        lzw.add(row, area.width, chosenIn(y, row));
    }
    lzw.finish();
    out.push_back(8); // the pixels' bits before compression
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t size = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(size));
        out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + size));
    }
    out.push_back(0);
}

// The first frame names each distinct colour once in a palette of its own, where two opaque
// entries share one; else it takes the file's: only the transparent slot, which no pixel of
// it takes, may repeat a colour, and a palette of its own cost 768 bytes a file for nothing.
void putFirstImage(std::vector<uint8_t> &out, const AVFrame *frame, int transparent)
{
    const uint32_t *palette = paletteOf(frame);
    std::vector<uint32_t> distinct;
    uint8_t entryOf[256] = {};
    bool renumbered = false;
    for (int i = 0; i < 256; ++i) {
        const auto seen = std::find(distinct.begin(), distinct.end(), palette[i]);
        entryOf[i] = uint8_t(seen - distinct.begin());
        if (seen == distinct.end())
            distinct.push_back(palette[i]);
        renumbered |= entryOf[i] != i && palette[i] >> 24 == 0xFF;
    }
    if (!renumbered)
        std::iota(entryOf, entryOf + 256, 0);
    putControl(out, transparent < 0 ? -1 : entryOf[transparent]);
    const int sizeBits = av_log2(unsigned(distinct.size() - 1)); // the table holds 2 << sizeBits
    const Area area{0, 0, frame->width, frame->height};
    putDescriptor(out, area, renumbered ? uint8_t(0x80 | sizeBits) : 0);
    for (int i = 0; i < 2 << sizeBits && renumbered; ++i)
        putColour(out, size_t(i) < distinct.size() ? distinct[size_t(i)] : 0xFFFFFF);
    const NearEntries near(palette, entryOf);
    const auto rowAt = [&](int y, uint8_t *row) {
        const uint8_t *in = rowOf(frame, y);
        for (int x = 0; x < area.width; ++x)
            row[x] = entryOf[in[x]];
        return row;
    };
    putPixels(out, area, rowAt, [&](int y, const uint8_t *) {
        const uint8_t *in = rowOf(frame, y);
        const uint8_t *allowed = allowedRowOf(frame, y);
        return [&near, in, allowed](int x, const uint64_t *continuing) {
            return allowed ? near.firstOf(in[x], allowed[x], continuing) : -1;
        };
    });
}

// Which pixels of a later frame change what is shown: under the palette of the frame
// before, those whose entry differs; under another, those not transparent.
struct Changes
{
    const AVFrame *frame;
    const AVFrame *previous;
    int transparent;
    bool samePalette;

    // Whether a pixel of `entry`, where the frame before has `before`, changed.
    bool differs(uint8_t entry, uint8_t before) const
    {
        return samePalette ? entry != before : entry != transparent;
    }
    bool at(int x, int y) const { return differs(rowOf(frame, y)[x], rowOf(previous, y)[x]); }
    bool inRow(int y, int left, int right) const
    {
        if (samePalette && left == 0 && right == frame->width - 1)
            return std::memcmp(rowOf(frame, y), rowOf(previous, y), static_cast<size_t>(frame->width)) != 0;
        for (int x = left; x <= right; ++x)
            if (at(x, y))
                return true;
        return false;
    }
    bool inColumn(int x, int top, int bottom) const
    {
        for (int y = top; y <= bottom; ++y)
            if (at(x, y))
                return true;
        return false;
    }
};

// The rectangle outside which nothing changed; one pixel at least.
Area changedArea(const Changes &changes)
{
    const AVFrame *frame = changes.frame;
    int top = 0;
    int bottom = frame->height - 1;
    while (top < bottom && !changes.inRow(top, 0, frame->width - 1))
        ++top;
    while (bottom > top && !changes.inRow(bottom, 0, frame->width - 1))
        --bottom;
    int left = 0;
    int right = frame->width - 1;
    while (left < right && !changes.inColumn(left, top, bottom))
        ++left;
    while (right > left && !changes.inColumn(right, top, bottom))
        --right;
    return Area{left, top, right + 1 - left, bottom + 1 - top};
}

// Whether the pixels between two that changed, at `left` and `right`, are one short run of
// one entry that continues the run of either.
bool joinsRuns(const uint8_t *in, int left, int right)
{
    constexpr int kLongestGap = 32;
    if (right - left < 2 || right - left - 1 > kLongestGap)
        return false;
    if (in[left + 1] != in[left] && in[right - 1] != in[right])
        return false;
    for (int x = left + 2; x < right; ++x)
        if (in[x] != in[x - 1])
            return false;
    return true;
}

// A row's pixels under the palette of the frame before, where those that stayed the same
// are transparent. With `joiningRuns`, a gap of them that joins the runs of the pixels that
// changed either side is written as itself: on a flat picture an edge that moves then
// leaves whole runs, which repeat from row to row, where transparency would cut them.
void markStayed(const uint8_t *in, const uint8_t *before, int width, uint8_t transparent, bool joiningRuns,
                uint8_t *row)
{
    if (!joiningRuns) {
        // Without a branch a pixel: on camera movies which pixels stayed is not foreseen.
        for (int x = 0; x < width; ++x)
            row[x] = in[x] == before[x] ? transparent : in[x];
        return;
    }
    int lastChanged = -1;
    for (int x = 0; x < width; ++x) {
        if (in[x] == before[x]) {
            row[x] = transparent;
            continue;
        }
        row[x] = in[x];
        if (lastChanged >= 0 && joinsRuns(in, lastChanged, x))
            std::copy(in + lastChanged + 1, in + x, row + lastChanged + 1);
        lastChanged = x;
    }
}

// Whether most of the area's pixels repeat the one on their left, as on drawn or synthetic
// pictures. Around what changed on a camera's pictures the pixels that stayed are textured,
// and joining their runs made the frames of every such bench movie larger.
bool isFlat(const AVFrame *frame, const Area &area)
{
    int64_t repeats = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const uint8_t *in = rowOf(frame, y) + area.x;
        int rowRepeats = 0;
        for (int x = 1; x < area.width; ++x)
            rowRepeats += in[x] == in[x - 1];
        repeats += rowRepeats;
    }
    return repeats * 8 >= int64_t(area.width) * area.height * 7;
}

// The near entries of a later frame's palette, worked out once for each palette on each
// encoding thread: made anew for every frame, they took 0.6 % of a 480 px job's CPU.
const NearEntries &nearEntriesOf(const uint32_t *palette)
{
    thread_local std::optional<NearEntries> near;
    if (!near || !near->madeFrom(palette))
        near.emplace(palette);
    return *near;
}

// How a later frame writes the pixels that stayed the same, before LZW's choices.
enum class Stayed { Transparent, JoiningRuns, Themselves };

// nearEntriesSoFar: see GifFrameEncoder::encode. Where a pixel was written as a near entry,
// the viewer shows it until the pixel changes: what stayed, written as its own entries
// over it, would show another colour than the file did before.
void putLaterImage(std::vector<uint8_t> &out, const Changes &changes, bool ownColours, bool nearEntriesSoFar)
{
    const AVFrame *frame = changes.frame;
    const int transparent = changes.transparent;
    putControl(out, transparent);
    const Area area = changedArea(changes);
    putDescriptor(out, area, ownColours ? 0x87 : 0); // a colour table of 256 entries, or the file's
    if (ownColours)
        for (int i = 0; i < 256; ++i)
            putColour(out, paletteOf(frame)[i]);
    // A pixel that stayed the same shows the same transparent or written again: LZW gets
    // to choose whichever continues its string. Under another palette it is transparent
    // already. One that changed may be written as a colour near it, within its tolerance.
    const NearEntries &near = nearEntriesOf(paletteOf(frame));
    const bool ownEntriesShown = changes.samePalette && !nearEntriesSoFar;
    Stayed stayed = ownEntriesShown && isFlat(frame, area) ? Stayed::JoiningRuns : Stayed::Transparent;
    const auto rowAt = [&](int y, uint8_t *row) -> const uint8_t * {
        const uint8_t *in = rowOf(frame, y) + area.x;
        if (!changes.samePalette || stayed == Stayed::Themselves)
            return in;
        markStayed(in, rowOf(changes.previous, y) + area.x, area.width, uint8_t(transparent),
                   stayed == Stayed::JoiningRuns, row);
        return row;
    };
    const auto chosenIn = [&](int y, const uint8_t *row) {
        const uint8_t *in = rowOf(frame, y) + area.x;
        const uint8_t *before = rowOf(changes.previous, y) + area.x;
        const uint8_t *allowed = allowedRowOf(frame, y);
        if (allowed)
            allowed += area.x;
        return [&near, &changes, in, before, allowed, row](int x, const uint64_t *continuing) {
            const uint8_t entry = in[x];
            if (changes.differs(entry, before[x]))
                return allowed ? near.firstOf(entry, allowed[x], continuing) : -1;
            if (!changes.samePalette)
                return -1;
            const uint8_t other = row[x] == changes.transparent ? entry : uint8_t(changes.transparent);
            return LzwWriter::continues(continuing, other) ? int(other) : -1;
        };
    };
    const size_t start = out.size();
    putPixels(out, area, rowAt, chosenIn);
    // A small area, as of a drawn picture's later frames, is also tried with all that stayed
    // written as itself, the smaller kept: on the screen movie transparency cut its runs.
    constexpr int64_t kSmallArea = 256 * 256;
    if (!ownEntriesShown || int64_t(area.width) * area.height > kSmallArea)
        return;
    std::vector<uint8_t> themselves;
    stayed = Stayed::Themselves;
    putPixels(themselves, area, rowAt, chosenIn);
    if (themselves.size() < out.size() - start) {
        out.resize(start);
        out.insert(out.end(), themselves.begin(), themselves.end());
    }
}

} // namespace

int GifFrameEncoder::transparentEntry(const uint32_t *palette)
{
    int entry = -1;
    uint32_t least = 0xFF;
    for (int i = 0; i < 256; ++i)
        if (palette[i] >> 24 < least) {
            least = palette[i] >> 24;
            entry = i;
        }
    return least < 128 ? entry : -1;
}

bool GifFrameEncoder::encode(const AVFrame *frame, const AVFrame *previous, std::vector<uint8_t> &packet,
                             const uint32_t *fileColours, bool nearEntriesSoFar)
{
    if (!frame || frame->format != AV_PIX_FMT_PAL8 || frame->width <= 0 || frame->height <= 0
        || frame->width > 65535 || frame->height > 65535)
        return false;
    const int transparent = transparentEntry(paletteOf(frame));
    if (previous
        && (previous->format != AV_PIX_FMT_PAL8 || previous->width != frame->width || previous->height != frame->height
            || transparent < 0))
        return false;
    if (!previous && transparent >= 0 && usesEntry(frame, transparent))
        return false;
    packet.clear();
    if (previous) {
        const bool samePalette = std::memcmp(paletteOf(previous), paletteOf(frame), kPaletteBytes) == 0;
        const bool ownColours = fileColours && std::memcmp(fileColours, paletteOf(frame), kPaletteBytes) != 0;
        putLaterImage(packet, {frame, previous, transparent, samePalette}, ownColours, nearEntriesSoFar);
    } else {
        putHeader(packet, frame, transparent);
        putFirstImage(packet, frame, transparent);
    }
    return true;
}
