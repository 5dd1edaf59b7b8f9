#pragma once

#include <cstdint>

#include "picturepool.h"

extern "C" {
#include <libavutil/frame.h>
}

// The colours a frame had before it was mapped to the palette, held beside its palette
// indices while the frame is settled against the picture already shown (ShownPicture)
// and encoded (NearEntries).
// Each pixel's fourth byte becomes its tolerance: how far it may stray from its colour
// unseen, more where the picture around it is busy or noisy, least where it is flat, so
// that fine gradients keep their steps.
class SourceColours
{
public:
    static constexpr int kBlock = 4; // pixels a side of the squares that share a tolerance

    SourceColours() = default;
    ~SourceColours();
    SourceColours(const SourceColours &) = delete;
    SourceColours &operator=(const SourceColours &) = delete;

    // pool: where the colours' buffers come from, shared by every worker's colours so
    // that each buffer serves whichever worker needs one next.
    bool start(int width, int height, PicturePool &pool);
    // A band of BGRA rows, from the top.
    bool addRows(const AVFrame *bgra);
    // Measures the tolerances and hangs the colours on the frame mapped from them.
    bool attachTo(AVFrame *pal8);
    // The colours hung on a frame, rows of its width, or null.
    static const uint8_t *of(const AVFrame *pal8);

private:
    void measureTolerances();

    AVBufferRef *m_colours = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_rowsIn = 0;
};
