#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "orderedworkers.h"

class FramePass;
class PaletteGroups;
class PicturePool;
struct GifWorker;

// An animated GIF from a frame pass, decoded once: each picture is made upright, in sRGB
// and at its size in BGRA once, and counted into the palette of its group of frames;
// each group is then mapped to its palette, settled against the picture shown and
// encoded, while the next groups decode.
class GifPipeline
{
public:
    // pictureLimit: bytes of pictures that may wait for their group's palette at once.
    // expectedFrames: how many frames the clip should have, 0 when unknown.
    GifPipeline(FramePass &pass, size_t pictureLimit, uint64_t expectedFrames);

    // write gets each encoded frame in order, with its time and size; its pictures are let go.
    bool run(const OrderedWorkers::Deliver &write);

private:
    // Decodes, converts and counts every picture into its group.
    bool prepare(PaletteGroups &groups, int threads);
    // Maps, settles and encodes the groups as they come.
    bool mapGroups(PaletteGroups &groups, int threads, const OrderedWorkers::Deliver &write);
    bool convert(GifWorker &worker, PicturePool &pictures, OrderedWorkers::Item &item) const;

    FramePass &m_pass;
    const size_t m_pictureLimit;
    const uint64_t m_expectedFrames;
    std::string m_chain; // the resize, when there is one
    int m_rotation = 0;  // the turn that bands make, without a resize
};
