#pragma once

#include <memory>

#include "framefilter.h"
#include "gif/bgrabands.h"
#include "gif/palettemapper.h"

// One GIF worker's state: its resize, its reader of bands and the picture it maps.
struct GifWorker
{
    std::unique_ptr<FrameFilter> picture;
    BgraBands bands;
    PaletteMapper::Picture mapping;
};
