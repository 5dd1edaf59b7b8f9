#pragma once

#include <array>
#include <cstdint>

#include "still/scalerdepthtables.h"

extern "C" {
#include <libavutil/frame.h>
}

// 4:2:0 pictures in the 8-bit full range JPEG codes. An 8-bit studio-range picture is
// stretched through a table per plane, in place or into a frame kept for the next one; a
// 10-bit one comes down through the scaler's own results: a general conversion costs
// several times more for the same samples.
class FullRangePicture
{
public:
    FullRangePicture();
    ~FullRangePicture();
    FullRangePicture(const FullRangePicture &) = delete;
    FullRangePicture &operator=(const FullRangePicture &) = delete;

    static bool takes(AVPixelFormat format);

    // frame itself when already in full range, else the stretched copy; nullptr when a
    // frame cannot be made.
    AVFrame *of(AVFrame *frame);

private:
    // Gives m_stretched the size, keeping its buffer when it has it.
    bool makeStretched(int width, int height);
    AVFrame *inEightBits(const AVFrame *frame);
    void stretch(const AVFrame *studio, AVFrame *full) const;

    std::array<uint8_t, 256> m_luma;
    std::array<uint8_t, 256> m_chroma;
    ScalerDepthTables m_depth;
    AVFrame *m_stretched = nullptr;
};
