#pragma once

extern "C" {
#include <libavutil/frame.h>
}

// Hable's filmic tone curve over linear light, in place, as libavfilter's tonemap filter
// applies it with desat=0: the brightest channel is mapped and the others scaled with it,
// so hues stay. That filter takes a pixel at a time and a second float copy of the
// picture: on a phone's HDR movie it cost more than decoding.
class ToneMapper
{
public:
    // The filter step this stands in for where FrameFilter finds it in a chain.
    static constexpr char kStep[] = "tonemap=tonemap=hable:desat=0";

    // picture: planar float RGB in linear light, 1.0 at SDR white; its brightest light is
    // read from its side data as the filter reads it.
    static bool apply(AVFrame *picture);

    // The curve itself, at a light in units of SDR white; inline, as mapping loops vectorise it.
    static float curve(float light)
    {
        constexpr float a = 0.15f, b = 0.50f, c = 0.10f, d = 0.20f, e = 0.02f, f = 0.30f;
        return (light * (light * a + b * c) + d * e) / (light * (light * a + b) + d * f) - e / f;
    }
};
