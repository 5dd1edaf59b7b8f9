#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// GIF's LZW compression of 8-bit pixels: codes of 9 to 12 bits packed from the lowest
// bit, a clear code first and whenever the table is full, the end code last. The codes
// are those FFmpeg's GIF encoder writes for the same pixels, so files stay as they were.
class LzwWriter
{
public:
    explicit LzwWriter(std::vector<uint8_t> &out);

    static constexpr int kMostChoices = 8;
    // Other values a pixel may be written as, in the order they are tried.
    struct Choices
    {
        int count = 0;
        uint8_t values[kMostChoices];
    };

    // Sets the choices of the pixel at `x` of the pixels being added.
    using ChoicesOf = std::function<void(int x, Choices &choices)>;

    void add(const uint8_t *pixels, int count);
    // As add(), where a pixel whose value does not continue the string matched so far is
    // written as the first of its choices that does, if any. Few pixels end a string, so
    // choices are only asked for then.
    void add(const uint8_t *pixels, int count, const ChoicesOf &choicesOf);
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

    struct Coder;
    // Room for `codes` more codes, and the state to write them with.
    Coder startCoding(int codes);
    void stopCoding(Coder coder);
    void put(int code);
    template <bool Choosing>
    void addPixels(const uint8_t *pixels, int count, const ChoicesOf *choicesOf);

    std::vector<uint8_t> &m_out;
    // Each slot holds (prefix code << 8 | pixel) << 12 | code, or kEmpty.
    std::vector<uint32_t> m_slots;
    // Two codes on from a code for two pixels met after it before: slot pairSlot(code, pixels)
    // holds (kPairMark | pixels) << 12 | the code, or nothing; a later pair may take it over.
    std::vector<uint32_t> m_pairs;
    // Per code, a bit for each pixel that an entry continues it with: a string that ends
    // there, and each of its pixel's choices, is told in one look, where the search of the
    // slots probed on until an empty one.
    std::vector<uint64_t> m_children;
    int m_current = -1; // the code of the pixels matched so far, -1 before the first
    int m_nextCode = kFirstFree;
    int m_bits = 9;
    uint64_t m_pending = 0;
    int m_pendingBits = 0;
};
