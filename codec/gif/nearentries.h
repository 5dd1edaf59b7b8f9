#pragma once

#include <array>
#include <cstdint>

#include "gif/lzwwriter.h"

// For each entry of a palette, the few others nearest to it: what a pixel may be written
// as instead of its own entry when that makes the compressed pixels shorter, as long as
// it strays from the pixel's source colour by no more than a share of the pixel's
// tolerance (see SourceColours) beyond its own entry.
class NearEntries
{
public:
    explicit NearEntries(const uint32_t *palette);

    // bgra: the pixel's source colour, its tolerance in the fourth byte. renumber: the
    // entry each is written as.
    void addChoices(uint8_t entry, const uint8_t *bgra, const uint8_t *renumber, LzwWriter::Choices &choices) const;

private:
    static constexpr int kNear = LzwWriter::kMostChoices - 1; // one choice stays for transparency

    const uint32_t *m_palette;
    std::array<std::array<uint8_t, kNear>, 256> m_near{};
    std::array<int, 256> m_count{};
};
