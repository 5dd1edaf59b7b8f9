#pragma once

#include <array>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

// 8-bit 4:2:0 pictures in the full range JPEG codes. A studio-range picture is stretched
// through a table per plane, in place or into a frame kept for the next one: a general
// conversion costs several times more for the same samples.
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
    void stretch(const AVFrame *studio, AVFrame *full) const;

    std::array<uint8_t, 256> m_luma;
    std::array<uint8_t, 256> m_chroma;
    AVFrame *m_stretched = nullptr;
};
