#pragma once

#include <vector>

#include "mmc.h"
#include "source/mediasource.h"

struct AVBufferRef;

// Shows a wide-colour movie in sRGB where the view converts its pictures: the matrix that
// gives the movie's own R'G'B' from its Y'CbCr, the curve that takes them to light, and
// the matrix into BT.709's primaries, all read off the outputs' own colour steps. Made
// once a movie, so that a picture costs the player what a BT.709 one does.
class ColourLookup
{
public:
    // Points of the curve, evenly spaced over values a little beyond 0 to 1: Y'CbCr
    // gives such R'G'B' at saturated colours, and the steps take them as they come.
    static constexpr int kCurvePoints = 4096;
    static constexpr float kCurveFrom = -0.5f;
    static constexpr float kCurveTo = 2.0f;

    // The lookup for the source's pictures in a buffer that frames carry as their
    // opaque_ref. Null where they need no colour step, or where the steps are not a curve
    // per channel and a matrix (HDR's tone mapping), or their matrix is none we know.
    static AVBufferRef *make(const VideoParams &source);
    // The lookup a frame carries; null for none.
    static const ColourLookup *of(const AVFrame *frame);

    const MMC_ColourLookup &view() const { return m_view; }
    // A frame that carries a lookup converted by the steps themselves, into planar RGB;
    // others are left as they are. For captures.
    static bool toSrgb(AVFrame *frame);

private:
    explicit ColourLookup(const VideoParams &source);
    bool setMatrix();
    bool readSteps();

    VideoParams m_source;
    std::vector<float> m_curve;
    MMC_ColourLookup m_view{};
};
