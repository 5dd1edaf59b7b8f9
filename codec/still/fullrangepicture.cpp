#include "still/fullrangepicture.h"

#include <algorithm>

namespace {

// Studio range spans low-high: 16-235 for luma, 16-240 for chroma. anchor is the studio
// value that lands on target: black on 0, chroma's centre on 128. Halves round down, as
// FFmpeg's scaler rounds them, so stills keep their earlier pictures: chroma's 16 is 0.
std::array<uint8_t, 256> stretchTable(int low, int high, int anchor, int target)
{
    const int span = high - low;
    std::array<uint8_t, 256> table;
    for (int value = 0; value < 256; ++value) {
        const int studio = std::clamp(value, low, high);
        // Twice the full-range value less a half, over span: never below -span.
        const int twice = 2 * ((studio - anchor) * 255 + target * span) - span;
        table[size_t(value)] = uint8_t(std::min(255, (twice + 2 * span - 1) / (2 * span)));
    }
    return table;
}

void stretchPlane(const uint8_t *from, int fromStride, uint8_t *to, int toStride, int width, int height,
                  const std::array<uint8_t, 256> &table)
{
    for (int row = 0; row < height; ++row, from += fromStride, to += toStride)
        for (int column = 0; column < width; ++column)
            to[column] = table[from[column]];
}

} // namespace

FullRangePicture::FullRangePicture() : m_luma(stretchTable(16, 235, 16, 0)), m_chroma(stretchTable(16, 240, 128, 128))
{
}

FullRangePicture::~FullRangePicture()
{
    av_frame_free(&m_stretched);
}

bool FullRangePicture::takes(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

AVFrame *FullRangePicture::of(AVFrame *frame)
{
    if (frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG)
        return frame;
    return frame->format == AV_PIX_FMT_YUV420P && stretch(frame) ? m_stretched : nullptr;
}

bool FullRangePicture::stretch(const AVFrame *studio)
{
    if (!m_stretched || m_stretched->width != studio->width || m_stretched->height != studio->height) {
        av_frame_free(&m_stretched);
        m_stretched = av_frame_alloc();
        if (!m_stretched)
            return false;
        m_stretched->format = AV_PIX_FMT_YUVJ420P;
        m_stretched->width = studio->width;
        m_stretched->height = studio->height;
        if (av_frame_get_buffer(m_stretched, 0) < 0)
            return false;
    }
    m_stretched->pts = studio->pts;
    const int chromaWidth = (studio->width + 1) / 2;
    const int chromaHeight = (studio->height + 1) / 2;
    stretchPlane(studio->data[0], studio->linesize[0], m_stretched->data[0], m_stretched->linesize[0], studio->width,
                 studio->height, m_luma);
    for (int plane = 1; plane < 3; ++plane)
        stretchPlane(studio->data[plane], studio->linesize[plane], m_stretched->data[plane],
                     m_stretched->linesize[plane], chromaWidth, chromaHeight, m_chroma);
    return true;
}
