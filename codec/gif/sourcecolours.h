#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// The colours a frame had before it was mapped to the palette, held beside its palette
// indices while the frame is settled against the picture already shown (ShownPicture),
// with a tolerance for each square of pixels: how far they may stray from their colours
// unseen, more where the picture around them is busy or noisy, least where it is flat,
// so that fine gradients keep their steps. The colours are the BGRA picture mapped,
// held by reference rather than copied.
class SourceColours
{
public:
    static constexpr int kBlock = 4; // pixels a side of the squares that share a tolerance
    static constexpr int kFlatTolerance = 2; // the least, of a square whose lumas hardly bend

    // Measures the tolerances of a BGRA picture and hangs it, with them, on the frame
    // mapped from it.
    bool attach(const AVFrame *bgra, AVFrame *pal8);

    // The colours hung on a frame, as it reads them.
    class View
    {
    public:
        explicit View(const AVFrame *pal8);
        bool valid() const { return m_pixels != nullptr; }
        // Blue, green and red.
        const uint8_t *colourAt(int x, int y) const { return m_pixels + ptrdiff_t(y) * m_rowBytes + x * 4; }
        int toleranceAt(int x, int y) const { return m_tolerances[(y / kBlock) * m_squaresWide + x / kBlock]; }
        // Those of all squares, row of squares after row, each as wide as the picture.
        const uint8_t *tolerances() const { return m_tolerances; }

    private:
        const uint8_t *m_pixels = nullptr;
        ptrdiff_t m_rowBytes = 0;
        const uint8_t *m_tolerances = nullptr;
        int m_squaresWide = 0;
    };

private:
    static int squaresAcross(int pixels) { return (pixels + kBlock - 1) / kBlock; }
    void measureTolerances(const AVFrame *bgra, uint8_t *tolerances);

    // Room for measuring the tolerances, for the lumas and for the blues: the rows of a band
    // of squares and one either side, and how far they bend, pixel by pixel down the band.
    struct Bends
    {
        std::vector<uint8_t> rows;
        std::vector<int> sums;
    };
    Bends m_lumas;
    Bends m_blues;
};
