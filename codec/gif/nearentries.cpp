#include "gif/nearentries.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

int channelOf(uint32_t colour, int shift)
{
    return int((colour >> shift) & 0xFF);
}

// In levels of the channel that strays most, as the tolerances are.
int distance(uint32_t a, uint32_t b)
{
    return std::max({std::abs(channelOf(a, 16) - channelOf(b, 16)), std::abs(channelOf(a, 8) - channelOf(b, 8)),
                     std::abs(channelOf(a, 0) - channelOf(b, 0))});
}

// Strays from the source add to those of keeping what is shown, and unlike the mapper's
// they are not spread to the neighbours. On the bench's noisy and phone-like movies at
// 480 px a quarter of the tolerance made the files a tenth to a sixth smaller at the same
// SSIM; half of it lost 0.005 SSIM on the noisy one. At full size, where noise takes the
// tolerance to its ceiling, more than two levels lost 0.006 SSIM there.
// Seven near entries rather than three made the GIFs of the bench's movies 0.5-6 %
// smaller, with the SSIM within 0.0001.
constexpr int kShareOfTolerance = 4;
constexpr int kMostStray = 2;
// Under heavy sensor noise a pixel is sent again more often (see ShownPicture), and any
// colour within the noise serves: on the heavily noisy landscape movie at full size, 12
// levels rather than 2 made the file 18 % smaller for 0.024 SSIM, 18 rather than 14 2 %
// smaller for 0.004.
constexpr int kNoisyStray = 14;

using FourColours = uint32_t __attribute__((vector_size(16)));

// How far a colour, in each lane, strays from each of four others, in levels of the channel
// that strays most: a pixel is weighed against its near entries all at once.
FourColours distances(uint32_t colour, FourColours others)
{
    using Bytes = uint8_t __attribute__((vector_size(16)));
    const auto max = [](Bytes a, Bytes b) { return a > b ? a : b; };
    const Bytes own = Bytes(FourColours{} + colour);
    const Bytes apart = max(own, Bytes(others)) - (own < Bytes(others) ? own : Bytes(others));
    const FourColours words = FourColours(apart);
    return FourColours(max(max(apart, Bytes(words >> 8)), Bytes(words >> 16))) & 0xFF;
}

bool opaque(uint32_t colour)
{
    return colour >> 24 == 0xFF;
}

} // namespace

NearEntries::NearEntries(const uint32_t *palette, const uint8_t *writtenAs)
{
    std::copy(palette, palette + 256, m_palette.begin());
    std::vector<std::pair<int, int>> others; // distance, entry
    for (int i = 0; i < 256; ++i) {
        if (!opaque(palette[i]))
            continue;
        others.clear();
        for (int j = 0; j < 256; ++j)
            if (j != i && opaque(palette[j]) && palette[j] != palette[i])
                others.emplace_back(distance(palette[i], palette[j]), j);
        const size_t kept = std::min<size_t>(kNear, others.size());
        std::partial_sort(others.begin(), others.begin() + ptrdiff_t(kept), others.end());
        for (size_t k = 0; k < kept; ++k) {
            m_near[size_t(i)][k] = writtenAs ? writtenAs[others[k].second] : uint8_t(others[k].second);
            m_colours[size_t(i)][k / 4][k % 4] = palette[others[k].second];
        }
        m_colours[size_t(i)][1][3] = palette[i];
        m_count[size_t(i)] = int(kept);
    }
}

bool NearEntries::madeFrom(const uint32_t *palette) const
{
    return std::equal(m_palette.begin(), m_palette.end(), palette);
}

uint8_t NearEntries::allowed(uint8_t entry, const uint8_t *bgra, int tolerance, bool noisy) const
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

const uint8_t *NearEntries::allowedOf(const AVFrame *pal8)
{
    return pal8->opaque_ref ? pal8->opaque_ref->data : nullptr;
}

bool NearEntries::anyAllowed(const AVFrame *pal8)
{
    const uint8_t *allowed = allowedOf(pal8);
    const size_t size = size_t(pal8->width) * size_t(pal8->height);
    return allowed && std::any_of(allowed, allowed + size, [](uint8_t bits) { return bits != 0; });
}
