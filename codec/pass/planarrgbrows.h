#pragma once

#include <array>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// Rows of planar 8-bit RGB, as the colour steps give them, written into the formats most
// outputs take: JPEG's full-range BT.601 Y'CbCr 4:2:0, BGRA, and the packed RGB of PNG, TIFF
// and BMP. The scaler's loops for these took 4.2, 1.5 and about 1 ns a pixel (it packs RGB a
// byte at a time), a large share of a colour-managed movie's stills and GIFs. The chroma is subsampled as the scaler subsamples it by default, pairs of columns
// averaged and rows through its bicubic filter, so stills keep the colour detail they had.
class PlanarRgbRows
{
public:
    static bool writes(AVPixelFormat format);
    // Whether the format is the same samples as planar RGB, only reordered (no JPEG colours).
    static bool packs(AVPixelFormat format);
    // Writes rgb's rows first .. first + picture->height into picture (a format written, as
    // wide) and tags the picture with the colours written. first is even; the chroma filter
    // reaches 3 rows beyond them, taking rgb's edge rows where rgb has none.
    bool write(const AVFrame *rgb, int first, AVFrame *picture);

private:
    void writeJpegColours(const AVFrame *rgb, int first, AVFrame *picture);
    // Row y's chroma at half width, before the filter across rows: blue, then red m_rowSize
    // samples on.
    const int16_t *rowChroma(const AVFrame *rgb, int y);

    static constexpr int kTaps = 8;
    // The last kTaps rows' chroma, each slot holding both planes; which row each holds.
    std::vector<int16_t> m_rows;
    std::array<int, kTaps> m_held{};
    int m_rowSize = 0;
};
