#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// What the scaler makes of each sample of a 10-bit 4:2:0 picture in JPEG's full-range
// 8 bits, at every place of its 8x8 dither pattern: read once from its own output for a
// picture holding every value at every place. A change of range as well as depth takes
// the scaler down its general path, 2 ns a pixel; looking samples up gives the very same
// bytes for a fraction of that.
class ScalerDepthTables
{
public:
    static constexpr AVPixelFormat kSource = AV_PIX_FMT_YUV420P10LE;

    // Tables for pictures of this range, kept when they are for it already; false when the
    // scaler fails.
    bool makeFor(AVColorRange range);
    // A picture in kSource into one as large in AV_PIX_FMT_YUVJ420P.
    void convert(const AVFrame *source, AVFrame *picture) const;

private:
    static constexpr int kValues = 1024;
    static constexpr int kPhases = 8;
    // A plane's table for a row's place: each value's results at each column's place.
    const uint8_t *tableOf(int plane, int row) const;
    // Fills the tables from the scaler's picture of every value.
    void read(const AVFrame *converted);

    std::vector<uint8_t> m_tables;
    bool m_fullRange = false;
};
