#pragma once

#include <memory>

#include "framefilter.h"
#include "orderedworkers.h"
#include "pass/picturebands.h"

class FrameChains;

// A worker's chain for a movie with colour steps. The turn and the colour steps run a band
// of rows at a time into one upright picture in planar 8-bit RGB, which the rest of the
// chain (a resize, the output format) then takes whole. Run on whole pictures, the colour
// steps of an HDR movie hold a copy in linear light, in floats: eight times an 8-bit
// picture's size, in every worker.
class ColourBands
{
public:
    ColourBands() = default;
    ColourBands(const ColourBands &) = delete;
    ColourBands &operator=(const ColourBands &) = delete;

    // As FramePass::convertPicture with the chains' worker chain: the item's frame becomes
    // the picture converted to format.
    bool convert(const FrameChains &chains, AVPixelFormat format, OrderedWorkers::Item &item);

private:
    // Fills m_upright with the picture turned upright and in sRGB.
    bool gather(const AVFrame *picture, AVRational timeBase, int rotation);
    bool makeUpright(int width, int height);

    PictureBands m_bands{AV_PIX_FMT_GBRP};
    FramePtr m_upright;
    std::unique_ptr<FrameFilter> m_rest;
};
