#include "gif/lzwwriter.h"

#include <algorithm>
#include <cstring>

namespace {

// The slot where the entry of `code` followed by `pixel` is looked for first, in a table of
// 1 << bits: the pixel, high, mixed with the code in one step. Each pixel waits on the slot
// of the one before, and a multiplication made full-size frames encode a twentieth slower.
// Codes take 12 bits, so the slot is in the table unmasked, and the children of a code
// never share one.
inline uint32_t firstSlot(uint32_t code, uint32_t pixel, int bits)
{
    return code ^ pixel << (bits - 8);
}

// The slot holding the code of `key`, or where it would go; its entry through `entry`,
// zero when empty. The children ending in pixels of one quarter of the palette are looked
// for first in one quarter of the table, which a frame mostly of such pixels crowds: the
// search hops a quarter on, which made a noisy still's frames encode a third faster than
// stepping to the next slot.
inline uint32_t slotOf(const uint32_t *slots, uint32_t key, int bits, uint32_t &entry)
{
    const uint32_t mask = (uint32_t(1) << bits) - 1;
    const uint32_t step = (uint32_t(1) << (bits - 2)) + 1; // odd, so every slot is reached
    uint32_t slot = firstSlot(key >> 8, key & 0xFF, bits) & mask;
    entry = slots[slot];
    while (entry != 0 && entry >> 12 != key) {
        slot = (slot + step) & mask;
        entry = slots[slot];
    }
    return slot;
}

// The pair slot of two pixels after `code`, in a table of 1 << bits, as many as codes: in
// it unmasked, and `code` follows from the slot and the pixels, so a slot need only hold
// the pixels to be told apart.
inline uint32_t pairSlot(uint32_t code, uint32_t pixels, int bits)
{
    return code ^ pixels >> 8 << (bits - 8) ^ (pixels & 0xFF);
}

// The code of `key`, known to be in the table.
inline uint32_t codeOf(const uint32_t *slots, uint32_t key, int bits)
{
    uint32_t entry;
    slotOf(slots, key, bits, entry);
    return entry & 0xFFF;
}

constexpr int kChildWords = 256 / 64; // the words of a code's child bits

// Whether an entry continues `code` with `pixel`.
inline bool hasChild(const uint64_t *children, uint32_t code, uint32_t pixel)
{
    return children[code * kChildWords + pixel / 64] >> (pixel % 64) & 1;
}

inline bool hasChildren(const uint64_t *children, uint32_t code)
{
    const uint64_t *words = children + code * kChildWords;
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// The first of the choices that continues the string `current`, or -1.
inline int continuingChoice(const uint64_t *children, uint32_t current, const LzwWriter::Choices &choices)
{
    for (int j = 0; j < choices.count; ++j)
        if (hasChild(children, current, choices.values[j]))
            return choices.values[j];
    return -1;
}

} // namespace

// The coder's state while it runs through pixels, kept out of the members: every byte
// it writes could otherwise alias them, and reloading them after each byte made each
// pixel wait. Codes go out through a word store that only advances by the whole bytes
// it holds, so writing one takes no branch.
struct LzwWriter::Coder
{
    uint32_t *slots;
    uint32_t *pairs;
    uint64_t *children;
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

    // Notes that the two pixels `two` after `code` lead to `to`.
    void notePair(uint32_t code, uint32_t two, uint32_t to)
    {
        pairs[pairSlot(code, two, kPairBits)] = (kPairMark | two) << 12 | to;
    }

    void clearTable()
    {
        put(kClearCode);
        std::fill(slots, slots + (size_t(1) << kSlotBits), kEmpty);
        std::fill(pairs, pairs + (size_t(1) << kPairBits), 0);
        std::fill(children, children + kFirstFree * kChildWords, 0); // later codes' as they are made
        nextCode = kFirstFree;
        bits = 9;
    }
};

LzwWriter::LzwWriter(std::vector<uint8_t> &out)
    : m_out(out), m_slots(size_t(1) << kSlotBits, kEmpty), m_pairs(size_t(1) << kPairBits, 0),
      m_children(size_t(kCodeLimit) * kChildWords, 0)
{
}

LzwWriter::Coder LzwWriter::startCoding(int codes)
{
    const size_t used = m_out.size();
    m_out.resize(used + Coder::roomFor(codes));
    return Coder{m_slots.data(), m_pairs.data(), m_children.data(), m_out.data() + used, m_pending,
                 m_pendingBits, m_bits, m_nextCode};
}

void LzwWriter::stopCoding(Coder coder)
{
    m_out.resize(size_t(coder.end - m_out.data()));
    m_pending = coder.pending;
    m_pendingBits = coder.pendingBits;
    m_bits = coder.bits;
    m_nextCode = coder.nextCode;
}

void LzwWriter::put(int code)
{
    Coder coder = startCoding(1);
    coder.put(uint32_t(code));
    stopCoding(coder);
}

void LzwWriter::add(const uint8_t *pixels, int count)
{
    addPixels<false>(pixels, count, nullptr);
}

void LzwWriter::add(const uint8_t *pixels, int count, const ChoicesOf &choicesOf)
{
    addPixels<true>(pixels, count, &choicesOf);
}

template <bool Choosing>
void LzwWriter::addPixels(const uint8_t *pixels, int count, const ChoicesOf *choicesOf)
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
    Choices choices;
    // Strings run long, so most pixels take one more step along a string already met. Two
    // steps met before are taken in one look at the pairs, the next pixel waiting on one
    // load for the two; a pair is noted where a pixel's step follows the one before it.
    constexpr uint32_t kNoStep = ~uint32_t(0);
    uint32_t stepFrom = kNoStep; // the code the previous pixel stepped from, if it did
    for (int i = start; i < count; ++i) {
        const uint32_t pixel = pixels[i];
        if (i + 1 < count) {
            const uint32_t two = pixel << 8 | pixels[i + 1];
            const uint32_t pair = coder.pairs[pairSlot(current, two, kPairBits)];
            if (pair >> 12 == (kPairMark | two)) {
                current = pair & 0xFFF;
                stepFrom = kNoStep;
                ++i;
                continue;
            }
        }
        // Most of the others continue the string from the first slot looked at. Looked at
        // apart from the search, the next pixel waits on that one load alone: sharing the
        // search's slot made full-size frames encode a tenth slower.
        const uint32_t key = current << 8 | pixel;
        const uint32_t first = coder.slots[firstSlot(current, pixel, kSlotBits)];
        if (first >> 12 == key && first != kEmpty) {
            if (stepFrom != kNoStep)
                coder.notePair(stepFrom, pixels[i - 1] << 8 | pixel, first & 0xFFF);
            stepFrom = current;
            current = first & 0xFFF;
            continue;
        }
        stepFrom = kNoStep;
        if (hasChild(coder.children, current, pixel)) {
            current = codeOf(coder.slots, key, kSlotBits);
            continue;
        }
        // No choice continues a string nothing was added to yet, so they are not asked for;
        // large noisy frames' jobs took about 2 % less CPU.
        if (Choosing && hasChildren(coder.children, current)) {
            (*choicesOf)(i, choices);
            const int chosen = continuingChoice(coder.children, current, choices);
            if (chosen >= 0) {
                current = codeOf(coder.slots, current << 8 | uint32_t(chosen), kSlotBits);
                continue;
            }
        }
        uint32_t entry;
        coder.slots[slotOf(coder.slots, key, kSlotBits, entry)] = key << 12 | uint32_t(coder.nextCode);
        coder.children[current * kChildWords + pixel / 64] |= uint64_t(1) << (pixel % 64);
        std::fill_n(coder.children + coder.nextCode * kChildWords, kChildWords, 0);
        coder.put(current);
        ++coder.nextCode;
        // The decoder learns each code a step later, so the width grows one code late.
        coder.bits += coder.nextCode >= (1 << coder.bits) + 1;
        current = pixel;
        if (coder.nextCode >= kCodeLimit)
            coder.clearTable();
    }
    m_current = int(current);
    stopCoding(coder);
}

void LzwWriter::finish()
{
    if (m_current >= 0)
        put(m_current);
    put(kEndCode);
    // The last bits, padded. FFmpeg's GIF encoder adds a zero bit first, so a byte
    // follows even when the end code fills the one before.
    m_out.push_back(uint8_t(m_pending));
    m_pending = 0;
    m_pendingBits = 0;
    m_current = -1;
}
