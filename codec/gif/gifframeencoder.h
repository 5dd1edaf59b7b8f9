#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// Writes a clip's PAL8 frames as GIF packets for the GIF muxer, each from its frame and
// the one before it alone, so frames encode side by side in any order. The packets show
// the pictures FFmpeg's GIF encoder's show when fed every frame, laid out as its are:
// the first carries the file's header and palette, and each later one only the rectangle
// that changed. Within it, a pixel that stayed the same is transparent or written again,
// whichever makes the compressed pixels shorter.
//
// The first frame's palette is the file's; a frame with another carries it as a colour
// table of its own. A palette's first entry with no opacity is the transparent colour. The
// first picture never uses it; in a later one it marks a pixel that keeps what is shown,
// as a frame whose palette is not the one before's does (see ShownPicture).
class GifFrameEncoder
{
public:
    // previous: null for the clip's first frame. fileColours: the first frame's palette, or
    // null when every frame has it. nearEntriesSoFar: whether this frame or any before it in
    // the clip may take a near entry (see NearEntries); only where none did is what stayed
    // sure to show its own entry. False for a frame that breaks the rules above.
    static bool encode(const AVFrame *frame, const AVFrame *previous, std::vector<uint8_t> &packet,
                       const uint32_t *fileColours = nullptr, bool nearEntriesSoFar = true);
    // The palette's transparent entry: its first of least opacity, when that is under
    // half; -1 when there is none.
    static int transparentEntry(const uint32_t *palette);
};
