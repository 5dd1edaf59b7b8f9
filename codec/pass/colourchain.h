#pragma once

#include <string>

#include "source/mediasource.h"

// Filter steps that show a movie's pictures in sRGB, as its tags say they were recorded.
// Phones record in wider primaries (Display P3, BT.2020) and some in HDR: their values
// written as if they were sRGB look dull, and HDR ones washed out.
class ColourChain
{
public:
    // Steps from pictures of the source's colours, ending in planar RGB; "" for BT.709,
    // sRGB or untagged pictures, which pass as they always did.
    static std::string toSrgb(const VideoParams &source);
    // The same steps short of the final transfer: linear light in BT.709's primaries,
    // unclipped, in planar float RGB; "" where toSrgb is.
    static std::string toLinear(const VideoParams &source);
    // For HDR sources: toLinear short of the tone curve, in BT.709's primaries or, with
    // sourcePrimaries, the source's own; "" for SDR ones.
    static std::string hdrLight(const VideoParams &source, bool sourcePrimaries);
};
