#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

// For each entry of a palette, the few others nearest to it: what a pixel may be written
// as instead of its own entry when that makes the compressed pixels shorter, as long as
// it strays from the pixel's source colour by no more than a share of the pixel's
// tolerance (see SourceColours) beyond its own entry. Which of them a pixel may take is
// decided while its frame settles, one bit each, and hung on the frame in place of its
// source colours: a byte a pixel is what the frames waiting to be encoded hold.
class NearEntries
{
public:
    // writtenAs: how the entries are numbered in the picture written, where not as in the palette.
    explicit NearEntries(const uint32_t *palette, const uint8_t *writtenAs = nullptr);

    bool madeFrom(const uint32_t *palette) const;
    // The bits of the near entries a pixel mapped to `entry` may take. bgra: its source
    // colour; noisy: whether it lies under heavy sensor noise (see ShownPicture).
    uint8_t allowed(uint8_t entry, const uint8_t *bgra, int tolerance, bool noisy) const;
    // The first of the near entries `allowed` names, as written, for which continues(value)
    // holds, or -1. Where any is allowed, all are asked at once, in the caller's loop: on
    // noisy camera movies most pixels may take all seven, and asking one after another
    // waited on each answer and mostly missed which one would continue.
    template <typename Continues>
    int firstOf(uint8_t entry, uint8_t allowed, const Continues &continues) const
    {
        const unsigned bits = allowed & ((1u << m_count[entry]) - 1);
        if (!bits)
            return -1;
        unsigned continuing = 0;
        for (size_t k = 0; k < kNear; ++k)
            continuing |= unsigned(continues(m_near[entry][k])) << k;
        continuing &= bits;
        return continuing ? m_near[entry][size_t(__builtin_ctz(continuing))] : -1;
    }
    // The bits hung on a settled frame, rows of its width, or null.
    static const uint8_t *allowedOf(const AVFrame *pal8);
    // Whether any pixel of a settled frame may take a near entry.
    static bool anyAllowed(const AVFrame *pal8);

private:
    static constexpr int kNear = 7; // their colours and the entry's own weigh as two vectors of four

    // Four colours, 0xAARRGGBB, weighed side by side.
    using FourColours = uint32_t __attribute__((vector_size(16)));

    std::array<uint32_t, 256> m_palette{};
    std::array<std::array<uint8_t, kNear>, 256> m_near{}; // as written
    // Per entry, the colours of its near entries and then its own.
    static_assert(kNear + 1 == 8);
    std::array<std::array<FourColours, 2>, 256> m_colours{};
    std::array<int, 256> m_count{};
};
