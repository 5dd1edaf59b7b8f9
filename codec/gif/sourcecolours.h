#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picturepool.h"

extern "C" {
#include <libavutil/frame.h>
}

// The colours a frame had before it was mapped to the palette, held beside its palette
// indices while the frame is settled against the picture already shown (ShownPicture),
// with a tolerance for each square of pixels: how far they may stray from their colours
// unseen, more where the picture around them is busy or noisy, least where it is flat,
// so that fine gradients keep their steps. Three bytes a pixel: a frame's colours wait
// in every mapper.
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

    // The colours hung on a frame, as it reads them.
    class View
    {
    public:
        explicit View(const AVFrame *pal8);
        bool valid() const { return m_colours != nullptr; }
        // Blue, green and red.
        const uint8_t *colourAt(int x, int y) const { return m_colours + (ptrdiff_t(y) * m_width + x) * 3; }
        int toleranceAt(int x, int y) const { return m_tolerances[(y / kBlock) * m_squaresWide + x / kBlock]; }

    private:
        const uint8_t *m_colours = nullptr;
        const uint8_t *m_tolerances = nullptr;
        int m_width = 0;
        int m_squaresWide = 0;
    };

private:
    static int squaresAcross(int pixels) { return (pixels + kBlock - 1) / kBlock; }
    void measureTolerances();

    AVBufferRef *m_colours = nullptr;
    std::vector<uint8_t> m_lumas; // room for measuring the tolerances
    int m_width = 0;
    int m_height = 0;
    int m_rowsIn = 0;
};
