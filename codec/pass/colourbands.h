#pragma once

#include <memory>

#include "orderedworkers.h"
#include "pass/framefilter.h"
#include "pass/picturebands.h"
#include "picturepool.h"

class FrameChains;

// A worker's chain for a movie with colour steps. The turn and the colour steps run a band
// of rows at a time, into the output picture itself or, before a resize, into one upright
// picture in planar 8-bit RGB that the resize then takes whole. Run on whole pictures, the
// colour steps of an HDR movie hold a copy in linear light, in floats: eight times an 8-bit
// picture's size, in every worker.
class ColourBands
{
public:
    // As FramePass::convertPicture with the chains' worker chain: the item's frame becomes
    // the picture converted to format.
    bool convert(const FrameChains &chains, AVPixelFormat format, OrderedWorkers::Item &item);

private:
    // Fills a new m_picture in format with the picture turned upright and in sRGB.
    bool gather(const FrameChains &chains, AVPixelFormat format, const AVFrame *picture, AVRational timeBase);
    bool takePicture(AVPixelFormat format, int width, int height);
    // Makes the planar RGB frame the same picture in a packed RGB format.
    bool pack(AVPixelFormat format, AVFrame *frame);

    std::unique_ptr<PictureBands> m_bands;
    FramePtr m_picture;
    std::unique_ptr<FrameFilter> m_rest; // the chain after the colour steps, on the upright picture
    // Pictures handed on are let go by whoever holds them last: the encoder may keep one.
    PicturePool m_pool;
    PlanarRgbRows m_packer;
    PicturePool m_packed; // the packed pictures, of another size than the upright ones
};
