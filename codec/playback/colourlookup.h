#pragma once

#include <vector>

#include "mmc.h"
#include "source/mediasource.h"

struct AVBufferRef;

// Shows a wide-colour or HDR movie in sRGB where the view converts its pictures: the
// matrix that gives the movie's own R'G'B' from its Y'CbCr, the curve that takes them to
// light, HLG's display gamma, the matrix into BT.709's primaries and the tone curve's
// scale, all read off the outputs' own colour steps. Made once a movie, so that a
// picture costs the player what a BT.709 one does.
class ColourLookup
{
public:
    // Points of the curve, evenly spaced over values a little beyond 0 to 1: Y'CbCr
    // gives such R'G'B' at saturated colours, and the steps take them as they come.
    static constexpr int kCurvePoints = 4096;
    static constexpr float kCurveFrom = -0.5f;
    static constexpr float kCurveTo = 2.0f;

    // The lookup for the source's pictures in a buffer that frames carry as their
    // opaque_ref; for pictures that need no colour step, one that takes their matrix and
    // range as the views' BT.601 conversion would. Null where the lookup does not give
    // what the steps give on probe colours, or their matrix is none we know.
    static AVBufferRef *make(const VideoParams &source);
    // The lookup a frame carries; null for none.
    static const ColourLookup *of(const AVFrame *frame);

    const MMC_ColourLookup &view() const { return m_view; }
    // Whether the lookup gives what the steps give on this frame: the tone curve was read
    // off pictures without light levels, and the steps take a frame's own.
    bool fits(const AVFrame *frame) const;
    // A frame that carries a lookup converted by the steps themselves, into planar RGB;
    // others are left as they are. For captures.
    static bool toSrgb(AVFrame *frame);

private:
    explicit ColourLookup(const VideoParams &source);
    bool setMatrix();
    bool readSteps();
    // R'G'B' shown as they are, clipped.
    void setPlain();
    void useCurve();
    // What the lookup makes of R'G'B': light in BT.709's primaries, tone mapped, unclipped.
    void lightOf(const float (&rgb)[3], float (&shown)[3]) const;

    VideoParams m_source;
    std::vector<float> m_curve;
    MMC_ColourLookup m_view{};
};
