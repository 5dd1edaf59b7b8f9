#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

// GIF's LZW compression of 8-bit pixels: codes of 9 to 12 bits packed from the lowest
// bit, a clear code first and whenever the table is full, the end code last. The codes
// are those FFmpeg's GIF encoder writes for the same pixels, so files stay as they were.
class LzwWriter
{
public:
    explicit LzwWriter(std::vector<uint8_t> &out);

    // Adds pixels, where one whose value does not continue the string matched so far is
    // written as another value that does, where it may be: chosen(x, continuing) gives the
    // first value the pixel at `x` may be written as that is among `continuing`, the values
    // that continue the string, a bit each (see continues), or -1. Few pixels end a string,
    // so it is only asked then. The loop is here so that the choice is worked out in it, not
    // through a call.
    template <typename Chosen>
    void add(const uint8_t *pixels, int count, const Chosen &chosen);
    // Whether `value` is among `continuing`.
    static bool continues(const uint64_t *continuing, uint8_t value)
    {
        return continuing[value / 64] >> (value % 64) & 1;
    }
    // Writes the last code and the end code, and pads the last byte.
    void finish();

private:
    static constexpr int kClearCode = 256;
    static constexpr int kEndCode = 257;
    static constexpr int kFirstFree = 258;
    static constexpr int kCodeLimit = 4095; // the table is cleared once this many are taken
    static constexpr int kSlotBits = 14;     // four times the codes a table holds, so probes stay short
    static constexpr uint32_t kEmpty = 0; // no entry is zero: their codes start at kFirstFree
    static constexpr int kPairBits = 12;  // as many pair slots as codes
    static constexpr uint32_t kPairMark = 1 << 16; // set with a pair slot's pixels: no empty one matches
    static constexpr int kChildWords = 256 / 64;  // the words of a code's child bits
    static constexpr int kLongestRun = 256;       // runs of one value looked up, in pixels

    struct Coder;
    // Room for `codes` more codes, and the state to write them with.
    Coder startCoding(int codes);
    void stopCoding(Coder coder);
    void put(int code);

    std::vector<uint8_t> &m_out;
    // The bytes of m_out written. Until finish() it is kept longer, so that making room for
    // each row does not fill that room with zeros again.
    size_t m_written;
    // Each slot holds (prefix code << 8 | pixel) << 12 | code, or kEmpty.
    std::vector<uint32_t> m_slots;
    // Two codes on from a code for two pixels met after it before: slot pairSlot(code, pixels)
    // holds (kPairMark | pixels) << 12 | the code, or nothing; a later pair may take it over.
    std::vector<uint32_t> m_pairs;
    // Per code, a bit for each pixel that an entry continues it with: a string that ends
    // there, and each of its pixel's choices, is told in one look, where the search of the
    // slots probed on until an empty one.
    std::vector<uint64_t> m_children;
    // Per value, the codes of the strings that repeat it, by length, up to the longest made
    // since the table cleared: runs are made one pixel longer at a time, so every shorter
    // one is there too. Per code of a run, its length; per value, the code of its longest.
    std::vector<uint16_t> m_runCodes;
    std::vector<uint8_t> m_runLengths;
    std::vector<uint16_t> m_longestRuns;
    std::vector<uint16_t> m_runTips;
    int m_current = -1; // the code of the pixels matched so far, -1 before the first
    int m_nextCode = kFirstFree;
    int m_bits = 9;
    uint64_t m_pending = 0;
    int m_pendingBits = 0;
};

// The coder's state while it runs through pixels, kept out of the members: every byte
// it writes could otherwise alias them, and reloading them after each byte made each
// pixel wait. Codes go out through a word store that only advances by the whole bytes
// it holds, so writing one takes no branch.
struct LzwWriter::Coder
{
    uint32_t *slots;
    uint32_t *pairs;
    uint64_t *children;
    uint16_t *runCodes;
    uint8_t *runLengths;
    uint16_t *longestRuns;
    uint16_t *runTips;
    uint8_t *end;
    uint64_t pending;
    int pendingBits;
    int bits;
    int nextCode;

    // Room in the output for `codes` more codes and the word store's slack. Codes take 12
    // bits at most, so two bytes each also leave room for the clear codes between them.
    static size_t roomFor(int codes) { return size_t(codes) * 2 + sizeof(uint64_t) * 2; }

    void put(uint32_t code)
    {
        pending |= uint64_t(code) << pendingBits;
        pendingBits += bits;
        std::memcpy(end, &pending, sizeof(pending));
        const int whole = pendingBits >> 3;
        end += whole;
        pending >>= whole * 8;
        pendingBits &= 7;
    }

    // The slot where the entry of `code` followed by `pixel` is looked for first: the
    // pixel, high, mixed with the code in one step. Each pixel waits on the slot of the one
    // before, and a multiplication made full-size frames encode a twentieth slower. Codes
    // take 12 bits, so the slot is in the table unmasked, and the children of a code never
    // share one.
    static uint32_t firstSlot(uint32_t code, uint32_t pixel) { return code ^ pixel << (kSlotBits - 8); }

    // The slot holding the code of `key`, or where it would go; its entry through `entry`,
    // zero when empty. The children ending in pixels of one quarter of the palette are looked
    // for first in one quarter of the table, which a frame mostly of such pixels crowds: the
    // search hops a quarter on, which made a noisy still's frames encode a third faster than
    // stepping to the next slot.
    uint32_t slotOf(uint32_t key, uint32_t &entry) const
    {
        constexpr uint32_t kMask = (uint32_t(1) << kSlotBits) - 1;
        constexpr uint32_t kStep = (uint32_t(1) << (kSlotBits - 2)) + 1; // odd, so every slot is reached
        uint32_t slot = firstSlot(key >> 8, key & 0xFF);
        entry = slots[slot];
        while (entry != kEmpty && entry >> 12 != key) {
            slot = (slot + kStep) & kMask;
            entry = slots[slot];
        }
        return slot;
    }

    // The code of `code` followed by `pixel`, known to be in the table.
    uint32_t childOf(uint32_t code, uint32_t pixel) const
    {
        uint32_t entry;
        slotOf(code << 8 | pixel, entry);
        return entry & 0xFFF;
    }

    const uint64_t *childrenOf(uint32_t code) const { return children + code * kChildWords; }
    bool hasChild(uint32_t code, uint32_t pixel) const { return continues(childrenOf(code), uint8_t(pixel)); }

    // The pair slot of two pixels after `code`, as many as codes: in the table unmasked, and
    // `code` follows from the slot and the pixels, so a slot need only hold the pixels to be
    // told apart.
    static uint32_t pairSlot(uint32_t code, uint32_t two)
    {
        return code ^ two >> 8 << (kPairBits - 8) ^ (two & 0xFF);
    }

    // Notes that the two pixels `two` after `code` lead to `to`.
    void notePair(uint32_t code, uint32_t two, uint32_t to) { pairs[pairSlot(code, two)] = (kPairMark | two) << 12 | to; }

    // Notes the next free code where `code` followed by `pixel` makes the longest run of
    // `pixel` one longer. Most codes are not: the tip is looked at first, as looking up the
    // longest run's code through its length made camera movies' frames encode slower.
    void noteRun(uint32_t code, uint32_t pixel)
    {
        const uint32_t longest = longestRuns[pixel];
        if (runTips[pixel] == code && longest + 1 < kLongestRun) {
            runCodes[pixel * kLongestRun + longest + 1] = uint16_t(nextCode);
            runLengths[nextCode] = uint8_t(longest + 1);
            longestRuns[pixel] = uint16_t(longest + 1);
            runTips[pixel] = uint16_t(nextCode);
        }
    }

    // Writes `code` and gives the next free one to `code` followed by `pixel`.
    void addChild(uint32_t code, uint32_t pixel)
    {
        noteRun(code, pixel);
        uint32_t entry;
        slots[slotOf(code << 8 | pixel, entry)] = (code << 8 | pixel) << 12 | uint32_t(nextCode);
        children[code * kChildWords + pixel / 64] |= uint64_t(1) << (pixel % 64);
        for (int i = 0; i < kChildWords; ++i)
            children[nextCode * kChildWords + i] = 0;
        put(code);
        ++nextCode;
        // The decoder learns each code a step later, so the width grows one code late.
        bits += nextCode >= (1 << bits) + 1;
        if (nextCode >= kCodeLimit)
            clearTable();
    }

    // Inline, as an out-of-line call would let the coder's state escape into memory.
    void clearTable()
    {
        put(kClearCode);
        std::fill(slots, slots + (size_t(1) << kSlotBits), kEmpty);
        std::fill(pairs, pairs + (size_t(1) << kPairBits), 0);
        std::fill(children, children + kFirstFree * kChildWords, 0); // later codes' as they are made
        std::fill(longestRuns, longestRuns + 256, 1);
        std::iota(runTips, runTips + 256, 0);
        std::fill(runLengths + kFirstFree, runLengths + kCodeLimit, 0);
        nextCode = kFirstFree;
        bits = 9;
    }
};

template <typename Chosen>
void LzwWriter::add(const uint8_t *pixels, int count, const Chosen &chosen)
{
    if (count <= 0)
        return;
    Coder coder = startCoding(count + 1);
    int start = 0;
    if (m_current < 0) {
        coder.clearTable();
        m_current = pixels[start++];
    }
    auto current = uint32_t(m_current);
    // On drawn pictures and where much stayed, a string mostly continues a run of one value:
    // where a pair of it is followed by eight more, the longest run met before that they
    // continue is taken in one step. Asked after a pair only: on camera movies, asking at
    // each pixel made the frames encode a twentieth slower.
    constexpr uint64_t kBytes = 0x0101010101010101u;
    const auto eightRepeat = [pixels](int at, uint32_t value) {
        uint64_t eight;
        std::memcpy(&eight, pixels + at, sizeof(eight));
        return eight == value * kBytes;
    };
    // Where the string repeats `value`, takes it along the run of it from `at` as far as a
    // run noted reaches; the pixel after those taken.
    const auto followRun = [&](int at, uint32_t value) {
        const uint16_t *codes = coder.runCodes + value * kLongestRun;
        const int length = coder.runLengths[current];
        if (codes[length] != current)
            return at;
        const int longest = coder.longestRuns[value];
        int end = at + 8;
        while (end + 8 <= count && eightRepeat(end, value))
            end += 8;
        while (end < count && pixels[end] == value)
            ++end;
        const int longer = std::min(length + end - at, longest);
        current = codes[longer];
        return at + longer - length;
    };
    // Strings run long, so most pixels take one more step along a string already met. Two
    // steps met before are taken in one look at the pairs, the next pixel waiting on one
    // load for the two; a pair is noted where a pixel's step follows the one before it.
    constexpr uint32_t kNoStep = ~uint32_t(0);
    uint32_t stepFrom = kNoStep; // the code the previous pixel stepped from, if it did
    for (int i = start; i < count; ++i) {
        const uint32_t pixel = pixels[i];
        if (i + 1 < count) {
            const uint32_t two = pixel << 8 | pixels[i + 1];
            const uint32_t pair = coder.pairs[Coder::pairSlot(current, two)];
            if (pair >> 12 == (kPairMark | two)) {
                current = pair & 0xFFF;
                stepFrom = kNoStep;
                ++i;
                if (two == pixel * 0x101 && i + 9 <= count && eightRepeat(i + 1, pixel))
                    i = followRun(i + 1, pixel) - 1;
                continue;
            }
        }
        // Most of the others continue the string from the first slot looked at. Looked at
        // apart from the search, the next pixel waits on that one load alone: sharing the
        // search's slot made full-size frames encode a tenth slower.
        const uint32_t first = coder.slots[Coder::firstSlot(current, pixel)];
        if (first >> 12 == (current << 8 | pixel) && first != kEmpty) {
            if (stepFrom != kNoStep)
                coder.notePair(stepFrom, pixels[i - 1] << 8 | pixel, first & 0xFFF);
            stepFrom = current;
            current = first & 0xFFF;
            continue;
        }
        stepFrom = kNoStep;
        if (coder.hasChild(current, pixel)) {
            current = coder.childOf(current, pixel);
            continue;
        }
        // Asked even where nothing continues the string: each value is told in one look, and
        // a test for that first made the frames of camera movies encode slower.
        const int value = chosen(i, coder.childrenOf(current));
        if (value >= 0) {
            current = coder.childOf(current, uint32_t(value));
            continue;
        }
        coder.addChild(current, pixel);
        current = pixel;
    }
    m_current = int(current);
    stopCoding(coder);
}
