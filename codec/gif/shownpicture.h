#pragma once

#include <optional>

#include "gif/nearentries.h"
#include "gif/sourcecolours.h"
#include "picturepool.h"
#include "source/framesource.h"

extern "C" {
#include <libavutil/frame.h>
}

// The picture a viewer of the GIF shows once the frames so far are drawn. Frames settle
// against it one after the other: a pixel whose colour the shown one matches about as
// well as its own mapped colour keeps the shown one, so that sensor noise and dither
// cost no bytes where nothing really changed. The tolerance is the source's (see
// SourceColours), and it bounds the shown picture's error against every frame's own
// source, so a change too small to send one frame cannot add up into a ghost.
class ShownPicture
{
public:
    ShownPicture();
    // pal8: the next frame, its source colours hung on it. It then holds the picture shown
    // after it, and is shown; in place of its colours hang the near entries its changed
    // pixels may take (see NearEntries).
    bool settle(AVFrame *pal8);

private:
    void keepUnchanged(AVFrame *pal8, const SourceColours::View &colours) const;
    bool hangAllowed(AVFrame *pal8, const SourceColours::View &colours, bool follows);

    FramePtr m_shown;
    std::optional<NearEntries> m_near;
    PicturePool m_pool;
};
