#pragma once

#include <cstddef>
#include <string>

#include "orderedworkers.h"

class ColourStatistics;
class FramePass;
class KeptFrames;

// An animated GIF from a frame pass: the palette comes from the whole clip, counted in a
// pass of its own; then every frame is mapped to it and encoded.
class GifPipeline
{
public:
    // keptFrameLimit: bytes of pictures the palette pass keeps to map without decoding
    // again. expectedFrames: how many the pass should see, 0 when unknown.
    GifPipeline(FramePass &pass, size_t keptFrameLimit, double expectedFrames);

    // write gets each encoded frame in order, with its time.
    bool run(const OrderedWorkers::Deliver &write);

private:
    // The palette pass: counts every picture's colours, keeping what it may.
    bool countColours(int threads, const std::string &chain, int rotation, ColourStatistics &statistics,
                      KeptFrames &kept);

    FramePass &m_pass;
    const size_t m_keptFrameLimit;
    const double m_expectedFrames;
};
