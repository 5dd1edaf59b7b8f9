#include "gif/sourcecolours.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The tolerance, in levels of the channel that strays most: this much on a flat area,
// growing with how far the lumas bend on average, to at most the ceiling. Set on the
// bench's noisy and phone-like movies at 480 px: a level less on flat areas, or a bend
// weighing half as much, made up to two fifths more bytes; more lost SSIM on slowly
// moving gradients.
constexpr int kFlatTolerance = 2;
constexpr int kBendWeight = 12; // halves of a level per level of bend
constexpr int kMostTolerance = 24;

int lumaOf(const uint8_t *bgr)
{
    return (bgr[2] * 77 + bgr[1] * 150 + bgr[0] * 29) >> 8;
}

uint8_t toleranceFor(int bends, int count)
{
    const int tolerance = kFlatTolerance + bends * kBendWeight / (2 * std::max(1, count));
    return uint8_t(std::min(tolerance, kMostTolerance));
}

} // namespace

SourceColours::~SourceColours()
{
    av_buffer_unref(&m_colours);
}

bool SourceColours::start(int width, int height, PicturePool &pool)
{
    av_buffer_unref(&m_colours);
    const size_t squares = size_t(squaresAcross(width)) * size_t(squaresAcross(height));
    m_colours = pool.take(size_t(width) * size_t(height) * 3 + squares);
    m_width = width;
    m_height = height;
    m_rowsIn = 0;
    return m_colours != nullptr;
}

bool SourceColours::addRows(const AVFrame *bgra)
{
    if (!m_colours || bgra->format != AV_PIX_FMT_BGRA || bgra->width != m_width || bgra->height > m_height - m_rowsIn)
        return false;
    for (int y = 0; y < bgra->height; ++y, ++m_rowsIn) {
        const uint8_t *in = bgra->data[0] + ptrdiff_t(y) * bgra->linesize[0];
        uint8_t *out = m_colours->data + size_t(m_rowsIn) * size_t(m_width) * 3;
        for (int x = 0; x < m_width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return true;
}

bool SourceColours::attachTo(AVFrame *pal8)
{
    if (!m_colours || m_rowsIn != m_height || pal8->width != m_width || pal8->height != m_height)
        return false;
    measureTolerances();
    av_buffer_unref(&pal8->opaque_ref);
    pal8->opaque_ref = m_colours;
    m_colours = nullptr;
    return true;
}

SourceColours::View::View(const AVFrame *pal8)
{
    if (!pal8->opaque_ref)
        return;
    m_colours = pal8->opaque_ref->data;
    m_width = pal8->width;
    m_squaresWide = squaresAcross(pal8->width);
    m_tolerances = m_colours + size_t(pal8->width) * size_t(pal8->height) * 3;
}

// Each square's tolerance follows how far its lumas bend from pixel to pixel, whether
// from detail or from noise: either hides a small change. A gradient, however steep,
// does not bend, and keeps the tolerance of a flat area.
void SourceColours::measureTolerances()
{
    // Each luma is read five times over: worked out once.
    const size_t pixels = size_t(m_width) * size_t(m_height);
    m_lumas.resize(pixels);
    for (size_t i = 0; i < pixels; ++i)
        m_lumas[i] = uint8_t(lumaOf(m_colours->data + i * 3));
    uint8_t *tolerances = m_colours->data + pixels * 3;
    const auto lumaAt = [&](int x, int y) {
        return int(m_lumas[size_t(std::clamp(y, 0, m_height - 1)) * size_t(m_width) + size_t(std::clamp(x, 0, m_width - 1))]);
    };
    for (int top = 0; top < m_height; top += kBlock) {
        const int bottom = std::min(m_height, top + kBlock);
        for (int left = 0; left < m_width; left += kBlock) {
            const int right = std::min(m_width, left + kBlock);
            int bends = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    const int twice = 2 * lumaAt(x, y);
                    bends += std::abs(twice - lumaAt(x - 1, y) - lumaAt(x + 1, y))
                             + std::abs(twice - lumaAt(x, y - 1) - lumaAt(x, y + 1));
                }
            *tolerances++ = toleranceFor(bends, 2 * (bottom - top) * (right - left));
        }
    }
}
