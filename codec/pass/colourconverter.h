#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct VideoParams;

// Shows 8-bit Y'CbCr pictures in sRGB, in place, as their source's tags say they were
// recorded: the same conversion ColourChain's filter steps make, with tables and one
// matrix where the filter steps go to RGB and back for a picture that stays Y'CbCr.
// Wider primaries are mapped to BT.709's in linear light and clipped per channel; HDR is
// tone mapped with Hable's curve on the brightest channel. Shared by workers read-only.
class ColourConverter
{
public:
    // Null where the pictures show as they are: BT.709, sRGB or untagged sources.
    static std::shared_ptr<const ColourConverter> forSource(const VideoParams &source);
    // 8-bit Y'CbCr, packed or planar, as JPEG stills are written. The filter steps cost
    // about as little as the tables for pictures on their way to RGB anyway.
    static bool handles(AVPixelFormat format);

    // Read in the picture's own matrix and range, written in BT.601's.
    bool convert(AVFrame *picture) const;

    // Pixels converted together: loops of a fixed length vectorise.
    static constexpr int kChunk = 256;

private:
    using Chunk = std::array<int32_t, kChunk>;

    explicit ColourConverter(const VideoParams &source);

    // R'G'B' codes 0..255 of a chunk of pixels, in place.
    void convertCodes(Chunk &r, Chunk &g, Chunk &b) const;
    bool convertYCbCr(AVFrame *picture) const;

    std::array<float, 256> m_toLinear{};
    float m_matrix[3][3] = {};
    // Tone curve over the brightest channel, as a factor; empty for SDR.
    std::vector<float> m_tone;
    std::vector<int32_t> m_toCode;
};
