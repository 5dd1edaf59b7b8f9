#pragma once

#include <memory>

#include "gif/palettemapper.h"
#include "gif/sourcecolours.h"
#include "pass/colourbands.h"
#include "pass/framefilter.h"
#include "pass/picturebands.h"

// One GIF worker's state: its resize (with colour steps, run in bands), its reader of bands,
// the picture it maps and that picture's colours before mapping.
struct GifWorker
{
    std::unique_ptr<FrameFilter> picture;
    ColourBands colours;
    PictureBands bands;
    PaletteMapper::Picture mapping;
    SourceColours source;
};
