#pragma once

#include <optional>
#include <utility>
#include <vector>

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
// source, so a change too small to send one frame cannot add up into a ghost; only a few
// scattered pixels may stray up to twice as far (see keepFewChanges).
// Where the palette changes, a pixel that keeps the colour shown takes the new palette's
// transparent entry: what it shows may be in no entry of the new palette, and a still
// background keeps it instead of flickering into the new palette's nearest colours.
// Squares that churn, changing by many levels each frame, keep less of what is shown, and
// under heavy sensor noise over much of the picture still less (see markNoisy).
class ShownPicture
{
public:
    ShownPicture();
    // pal8: the next frame, its source colours hung on it. It then holds the picture shown
    // after it, and is shown; in place of its colours hang the near entries its changed
    // pixels may take (see NearEntries). A pixel that keeps what is shown holds the shown
    // one's entry under the same palette, else the transparent entry.
    bool settle(AVFrame *pal8);

private:
    bool settleRows(AVFrame *pal8, const SourceColours::View &colours, bool follows);
    void settleBand(AVFrame *pal8, const SourceColours::View &colours, bool follows, bool clean, uint8_t *allowed,
                    int top, int bottom);
    void squareTolerances(const SourceColours::View &colours, const uint8_t *speckled, bool clean, int y,
                          uint8_t *tolerances, uint8_t *noisy) const;
    void keepFewChanges(AVFrame *pal8, const SourceColours::View &colours, uint8_t *allowed) const;
    void startChanges(const AVFrame *pal8);
    void measureChanges(const AVFrame *pal8, const SourceColours::View &colours, int top, int bottom);
    std::pair<size_t, size_t> squaresOf(int top, int bottom) const;
    size_t markChurning(const SourceColours::View &colours, int top, int bottom);
    std::optional<bool> cleanUnmeasured(const SourceColours::View &colours) const;
    std::pair<size_t, size_t> unevenAndChanging(size_t first, size_t end) const;
    bool isClean(const SourceColours::View &colours) const;
    void markNoisy(size_t churned);
    // What the frames so far found of a square's changes.
    enum Kind : uint8_t { Calm, Churning, Noisy };
    // Where the square holding pixel (x, y) lies in the lists per square.
    size_t squareAt(int x, int y) const
    {
        return size_t(y / SourceColours::kBlock) * size_t(m_squaresWide) + size_t(x / SourceColours::kBlock);
    }

    FramePtr m_shown;
    bool m_samePalette = false; // the frame settling has the shown one's palette
    int m_kept = -1;            // the entry of a pixel kept across a palette change
    // The colour (0xAARRGGBB) of each pixel kept across a palette change, for as long as it is.
    std::vector<uint32_t> m_keptColours;
    std::optional<NearEntries> m_near;
    // How the source changes from frame to frame: the colours of the frame before (BGRA)
    // on the rows measured, and per square the sums of their pixels' changes into this
    // frame and into the one before, for frames of one size so far.
    std::vector<uint32_t> m_before;
    std::vector<int> m_change;
    std::vector<int> m_changeBefore;
    std::vector<int> m_uneven; // per square, how far its pixels' changes differ side by side
    int m_framesMeasured = 0;
    int m_squaresWide = 0;
    std::vector<uint8_t> m_kinds; // per square, a Kind
    std::vector<uint8_t> m_nextKinds; // per square, the Kind found for the next frame
    std::vector<uint8_t> m_stillFor; // per square, frames in a row its source stood still, up to enough
    std::vector<uint8_t> m_flickerFor; // per square, frames it still counts as flickering
    std::vector<uint8_t> m_tolerancesBefore; // per square, the frame before's measured tolerance
    PicturePool m_pool;
};
