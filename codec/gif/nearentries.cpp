/*
 * Builds, for each opaque palette entry, up to kNear other entries nearest in colour, and reads
 * the per-pixel bits that a settled frame carries. The constructor stores that one choice in three
 * forms: the entries as written, their values as bits for firstOf, and their colours in lanes for
 * allowed. The entry's own colour goes in the last lane.
 */
#include "gif/nearentries.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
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
    // The largest single-channel gap, with alpha ignored: 0xFF102030 against 0xFF152018 gives
    // max(5, 0, 24) = 24.
    return std::max({std::abs(channelOf(a, 16) - channelOf(b, 16)), std::abs(channelOf(a, 8) - channelOf(b, 8)),
                     std::abs(channelOf(a, 0) - channelOf(b, 0))});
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
        // Entries that are not fully opaque keep a count of zero, so allowed gives them no bits.
        if (!opaque(palette[i]))
            continue;
        others.clear();
        for (int j = 0; j < 256; ++j)
            if (j != i && opaque(palette[j]) && palette[j] != palette[i])
                others.emplace_back(distance(palette[i], palette[j]), j);
        const size_t kept = std::min<size_t>(kNear, others.size());
        // Equal distances fall to the lower entry, since the pairs compare their entries next.
        std::partial_sort(others.begin(), others.begin() + ptrdiff_t(kept), others.end());
        for (size_t k = 0; k < kept; ++k) {
            const uint8_t near = writtenAs ? writtenAs[others[k].second] : uint8_t(others[k].second);
            m_near[size_t(i)][k] = near;
            m_nearValues[size_t(i)][near / 64] |= uint64_t(1) << (near % 64);
            m_colours[size_t(i)][k / 4][k % 4] = palette[others[k].second];
        }
        // kNear is seven, so this lane is free, and allowed weighs it as the stray from the
        // pixel's own entry.
        m_colours[size_t(i)][1][3] = palette[i];
        m_count[size_t(i)] = int(kept);
    }
}

bool NearEntries::madeFrom(const uint32_t *palette) const
{
    return std::equal(m_palette.begin(), m_palette.end(), palette);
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
