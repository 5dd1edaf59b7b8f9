#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gif/lzwwriter.h"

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
    // colour; noisy: whether it lies under heavy sensor noise (see ShownPicture). Inline, as
    // it is asked for each pixel written again while a frame settles.
    uint8_t allowed(uint8_t entry, const uint8_t *bgra, int tolerance, bool noisy) const;
    // The first of the near entries `allowed` names, as written, that is among `continuing`
    // (see LzwWriter::add), or -1. Mostly none of an entry's near entries continues: that is
    // told from their values' bits in one look, which made the full-size frames of a camera
    // movie where much changes encode a twentieth faster. Else all are asked at once: on
    // noisy camera movies most pixels may take all seven, and asking one after another
    // waited on each answer.
    int firstOf(uint8_t entry, uint8_t allowed, const uint64_t *continuing) const
    {
        const std::array<uint64_t, 4> &near = m_nearValues[entry];
        if (!((continuing[0] & near[0]) | (continuing[1] & near[1]) | (continuing[2] & near[2])
              | (continuing[3] & near[3])))
            return -1;
        unsigned found = 0;
        for (size_t k = 0; k < kNear; ++k)
            found |= unsigned(LzwWriter::continues(continuing, m_near[entry][k])) << k;
        found &= allowed & ((1u << m_count[entry]) - 1);
        return found ? m_near[entry][size_t(__builtin_ctz(found))] : -1;
    }
    // The bits hung on a settled frame, rows of its width, or null.
    static const uint8_t *allowedOf(const AVFrame *pal8);
    // Whether any pixel of a settled frame may take a near entry.
    static bool anyAllowed(const AVFrame *pal8);

private:
    static constexpr int kNear = 7; // their colours and the entry's own weigh as two vectors of four
    // Strays from the source add to those of keeping what is shown, and unlike the mapper's
    // they are not spread to the neighbours. On the bench's noisy and phone-like movies at
    // 480 px a quarter of the tolerance made the files a tenth to a sixth smaller at the same
    // SSIM; half of it lost 0.005 SSIM on the noisy one. At full size, where noise takes the
    // tolerance to its ceiling, more than two levels lost 0.006 SSIM there.
    // Seven near entries rather than three made the GIFs of the bench's movies 0.5-6 %
    // smaller, with the SSIM within 0.0001.
    static constexpr int kShareOfTolerance = 4;
    static constexpr int kMostStray = 2;
    // Under heavy sensor noise a pixel is sent again more often (see ShownPicture), and any
    // colour within the noise serves: on the heavily noisy landscape movie at full size, 12
    // levels rather than 2 made the file 18 % smaller for 0.024 SSIM, 18 rather than 14 2 %
    // smaller for 0.004.
    static constexpr int kNoisyStray = 14;

    // Four colours, 0xAARRGGBB, weighed side by side.
    using FourColours = uint32_t __attribute__((vector_size(16)));

    // How far a colour, in each lane, strays from each of four others, in levels of the channel
    // that strays most: a pixel is weighed against its near entries all at once.
    static FourColours distances(uint32_t colour, FourColours others)
    {
        using Bytes = uint8_t __attribute__((vector_size(16)));
        const auto max = [](Bytes a, Bytes b) { return a > b ? a : b; };
        const Bytes own = Bytes(FourColours{} + colour);
        const Bytes apart = max(own, Bytes(others)) - (own < Bytes(others) ? own : Bytes(others));
        const FourColours words = FourColours(apart);
        return FourColours(max(max(apart, Bytes(words >> 8)), Bytes(words >> 16))) & 0xFF;
    }

    std::array<uint32_t, 256> m_palette{};
    std::array<std::array<uint8_t, kNear>, 256> m_near{}; // as written
    // Per entry, the colours of its near entries and then its own.
    static_assert(kNear + 1 == 8);
    std::array<std::array<FourColours, 2>, 256> m_colours{};
    std::array<int, 256> m_count{};
    std::array<std::array<uint64_t, 4>, 256> m_nearValues{}; // m_near's, a bit each
};

inline uint8_t NearEntries::allowed(uint8_t entry, const uint8_t *bgra, int tolerance, bool noisy) const
{
    uint32_t colour;
    std::memcpy(&colour, bgra, sizeof(colour));
    const FourColours near = distances(colour, m_colours[entry][0]);
    const FourColours nearThenOwn = distances(colour, m_colours[entry][1]);
    const int most = int(nearThenOwn[3]) + (noisy ? kNoisyStray : std::min(kMostStray, tolerance / kShareOfTolerance));
    using FourInts = int32_t __attribute__((vector_size(16)));
    constexpr FourInts kBits{1, 2, 4, 8};
    FourInts bits = ((FourInts(near) <= most) & kBits) | ((FourInts(nearThenOwn) <= most) & kBits << 4);
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
    return uint8_t(bits[0] & ((1 << m_count[entry]) - 1));
}
