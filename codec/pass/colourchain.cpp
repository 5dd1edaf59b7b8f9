#include "pass/colourchain.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

bool widePrimaries(AVColorPrimaries primaries)
{
    return primaries == AVCOL_PRI_SMPTE431 || primaries == AVCOL_PRI_SMPTE432 || primaries == AVCOL_PRI_BT2020;
}

bool highDynamicRange(AVColorTransferCharacteristic transfer)
{
    return transfer == AVCOL_TRC_ARIB_STD_B67 || transfer == AVCOL_TRC_SMPTE2084;
}

bool isRgb(AVPixelFormat format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
}

// zscale's input, named by the same numbers as the tags. What the tags leave open is read
// as the scaler reads untagged pictures: BT.601 matrix, video range, BT.709 transfer.
std::string inputOf(const VideoParams &source)
{
    const int primaries = source.primaries == AVCOL_PRI_UNSPECIFIED ? AVCOL_PRI_BT709 : source.primaries;
    const int transfer = source.transfer == AVCOL_TRC_UNSPECIFIED ? AVCOL_TRC_BT709 : source.transfer;
    std::string input = "zscale=pin=" + std::to_string(primaries) + ":tin=" + std::to_string(transfer);
    if (isRgb(source.format))
        return input;
    const int matrix = source.matrix == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_BT470BG : source.matrix;
    return input + ":min=" + std::to_string(matrix) + ":rin=" + (source.range == AVCOL_RANGE_JPEG ? "full" : "limited");
}

// Planar RGB, so the step also does the conversion to RGB that every output needed
// anyway; in 8 bits, as every output is written, so that the float result is rounded
// once, not to 16 bits and again.
constexpr char kRgbOutput[] = ":m=0,format=gbrp";

// HDR light in units of SDR's white, 100 cd/m2.
constexpr char kHdrLight[] = ":t=linear:npl=100,format=gbrpf32le";
// Tone mapped in linear light with Hable's filmic curve, which keeps highlights apart
// where a clip would flatten them.
constexpr char kToneCurve[] = ",tonemap=tonemap=hable:desat=0";

} // namespace

std::string ColourChain::toSrgb(const VideoParams &source)
{
    if (highDynamicRange(source.transfer))
        return hdrLight(source, false) + kToneCurve + ",zscale=t=709" + kRgbOutput;
    if (!widePrimaries(source.primaries))
        return "";
    // Colours beyond sRGB's gamut are clipped per channel.
    return inputOf(source) + ":p=709:t=709" + kRgbOutput;
}

std::string ColourChain::toLinear(const VideoParams &source)
{
    if (highDynamicRange(source.transfer))
        return hdrLight(source, false) + kToneCurve;
    if (!widePrimaries(source.primaries))
        return "";
    return inputOf(source) + ":p=709:t=linear:m=0,format=gbrpf32le";
}

std::string ColourChain::hdrLight(const VideoParams &source, bool sourcePrimaries)
{
    if (!highDynamicRange(source.transfer))
        return "";
    return inputOf(source) + (sourcePrimaries ? "" : ":p=709") + kHdrLight;
}
