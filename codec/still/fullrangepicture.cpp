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
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == ScalerDepthTables::kSource;
}

AVFrame *FullRangePicture::of(AVFrame *frame)
{
    if (frame->format == ScalerDepthTables::kSource)
        return inEightBits(frame);
    if (frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG)
        return frame;
    if (frame->format != AV_PIX_FMT_YUV420P)
        return nullptr;
    // A turned picture is the worker's alone: stretched where it lies, it spares a
    // second picture's writes. The decoder's own pictures are shared.
    if (av_frame_is_writable(frame)) {
        stretch(frame, frame);
        frame->format = AV_PIX_FMT_YUVJ420P;
        frame->color_range = AVCOL_RANGE_JPEG;
        return frame;
    }
    if (!makeStretched(frame->width, frame->height))
        return nullptr;
    stretch(frame, m_stretched);
    return m_stretched;
}

AVFrame *FullRangePicture::inEightBits(const AVFrame *frame)
{
    if (!m_depth.makeFor(frame->color_range) || !makeStretched(frame->width, frame->height))
        return nullptr;
    m_depth.convert(frame, m_stretched);
    m_stretched->pts = frame->pts;
    return m_stretched;
}

bool FullRangePicture::makeStretched(int width, int height)
{
    if (m_stretched && m_stretched->width == width && m_stretched->height == height)
        return true;
    av_frame_free(&m_stretched);
    m_stretched = av_frame_alloc();
    if (!m_stretched)
        return false;
    m_stretched->format = AV_PIX_FMT_YUVJ420P;
    m_stretched->width = width;
    m_stretched->height = height;
    return av_frame_get_buffer(m_stretched, 0) >= 0;
}

void FullRangePicture::stretch(const AVFrame *studio, AVFrame *full) const
{
    full->pts = studio->pts;
    const int chromaWidth = (studio->width + 1) / 2;
    const int chromaHeight = (studio->height + 1) / 2;
    stretchPlane(studio->data[0], studio->linesize[0], full->data[0], full->linesize[0], studio->width,
                 studio->height, m_luma);
    for (int plane = 1; plane < 3; ++plane)
        stretchPlane(studio->data[plane], studio->linesize[plane], full->data[plane], full->linesize[plane],
                     chromaWidth, chromaHeight, m_chroma);
}
