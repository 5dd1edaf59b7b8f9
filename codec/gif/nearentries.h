#pragma once

#include <array>
#include <cstdint>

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
    explicit NearEntries(const uint32_t *palette);

    bool madeFrom(const uint32_t *palette) const;
    // The bits of the near entries a pixel mapped to `entry` may take. bgra: its source
    // colour; noisy: whether it lies under heavy sensor noise (see ShownPicture).
    uint8_t allowed(uint8_t entry, const uint8_t *bgra, int tolerance, bool noisy) const;
    // Adds the near entries `allowed` names, each as `renumber` writes it. Mostly none is
    // allowed: only the bits set are visited, in the caller's loop.
    void addChoices(uint8_t entry, uint8_t allowed, const uint8_t *renumber, LzwWriter::Choices &choices) const
    {
        for (unsigned bits = allowed & ((1u << m_count[entry]) - 1); bits && choices.count < LzwWriter::kMostChoices;
             bits &= bits - 1)
            choices.values[choices.count++] = renumber[m_near[entry][size_t(__builtin_ctz(bits))]];
    }
    // The bits hung on a settled frame, rows of its width, or null.
    static const uint8_t *allowedOf(const AVFrame *pal8);

private:
    static constexpr int kNear = LzwWriter::kMostChoices - 1; // one choice stays for transparency

    // Four colours, 0xAARRGGBB, weighed side by side.
    using FourColours = uint32_t __attribute__((vector_size(16)));

    std::array<uint32_t, 256> m_palette{};
    std::array<std::array<uint8_t, kNear>, 256> m_near{};
    // Per entry, the colours of its near entries and then its own.
    static_assert(kNear + 1 == 8);
    std::array<std::array<FourColours, 2>, 256> m_colours{};
    std::array<int, 256> m_count{};
};
