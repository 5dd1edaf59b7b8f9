#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}

#include "orderedworkers.h"

class ExifBlock;
class FramePass;

// Stills from a frame pass: each frame a complete image, carrying the source's EXIF.
class StillPipeline
{
public:
    using Write = std::function<bool(const std::vector<uint8_t> &image)>;

    // The codec of a still format; AV_CODEC_ID_NONE when the format is none.
    static AVCodecID codecFor(const std::string &format);

    // pixelFormat: a MMC pixel format, or UINT32_MAX for the codec's own; quality 0: the
    // encoder's default.
    StillPipeline(FramePass &pass, AVCodecID codec, uint32_t pixelFormat, uint32_t quality, const ExifBlock &exif);

    // write gets each still in order; firstOnly stops after the first.
    bool run(bool firstOnly, const Write &write);

private:
    // Encodes frames into complete images on worker threads; deliver gets them in order.
    bool encodeStills(bool firstOnly, const OrderedWorkers::Deliver &deliver);
    // The format a worker's chain gives its encoder, chosen from the first decoded frame it sees.
    AVPixelFormat inputFormat(const AVFrame *decoded) const;

    FramePass &m_pass;
    const AVCodecID m_codec;
    const uint32_t m_pixelFormat;
    const uint32_t m_quality;
    const ExifBlock &m_exif;
};
