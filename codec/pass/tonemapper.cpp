#include "pass/tonemapper.h"

#include <algorithm>

#include "pass/widerwhereallowed.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

namespace {

// cd/m2 of SDR white, the unit of the light the curve maps.
constexpr double kReferenceWhite = 100.0;

// The brightest light the movie holds, in units of SDR white: its content light level,
// else its mastering display's peak, else what PQ (10000 cd/m2) or HLG (a 1000 cd/m2
// display) can hold.
double peakOf(const AVFrame *picture)
{
    if (const AVFrameSideData *data = av_frame_get_side_data(picture, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        const auto *level = reinterpret_cast<const AVContentLightMetadata *>(data->data);
        if (level->MaxCLL > 0)
            return level->MaxCLL / kReferenceWhite;
    }
    if (const AVFrameSideData *data =
            av_frame_get_side_data(picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
        const auto *display = reinterpret_cast<const AVMasteringDisplayMetadata *>(data->data);
        if (display->has_luminance && av_q2d(display->max_luminance) > 0)
            return av_q2d(display->max_luminance) / kReferenceWhite;
    }
    return picture->color_trc == AVCOL_TRC_SMPTE2084 ? 100.0 : 10.0;
}

// One row's three planes; the loop vectorises, wider where the processor allows.
// clang-format off
WIDER_WHERE_ALLOWED
void mapRow(float *__restrict first, float *__restrict second, float *__restrict third, int width, float top)
// clang-format on
{
    for (int x = 0; x < width; ++x) {
        const float brightest = std::max(std::max(std::max(first[x], second[x]), third[x]), 1e-6f);
        const float scale = ToneMapper::curve(brightest) / top / brightest;
        first[x] *= scale;
        second[x] *= scale;
        third[x] *= scale;
    }
}

} // namespace

bool ToneMapper::apply(AVFrame *picture)
{
    if (picture->format != AV_PIX_FMT_GBRPF32LE || av_frame_make_writable(picture) < 0)
        return false;
    // The curve at the brightest light the movie holds, which is scaled to white.
    const float top = ToneMapper::curve(float(peakOf(picture)));
    for (int y = 0; y < picture->height; ++y) {
        const auto row = [&](int plane) {
            return reinterpret_cast<float *>(picture->data[plane] +
                                             static_cast<ptrdiff_t>(y) * picture->linesize[plane]);
        };
        mapRow(row(0), row(1), row(2), picture->width, top);
    }
    return true;
}
