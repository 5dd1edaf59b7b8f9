#pragma once

#include <memory>

#include "gif/palettemapper.h"
#include "gif/sourcecolours.h"
#include "pass/colourbands.h"
#include "pass/framefilter.h"
#include "pass/picturebands.h"

// One GIF worker's state: what makes each picture upright, in sRGB and at its size in
// BGRA (its resize, with colour steps run in bands, or its reader of bands); or the
// picture it maps and the tolerances of that picture's colours.
struct GifWorker
{
    std::unique_ptr<FrameFilter> picture;
    ColourBands colours;
    PictureBands bands;
    PaletteMapper::Picture mapping;
    SourceColours source;
};
