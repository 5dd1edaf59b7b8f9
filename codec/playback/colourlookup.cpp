#include "playback/colourlookup.h"

#include "pass/colourchain.h"
#include "pass/framefilter.h"
#include "pass/tonemapper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Marks the buffers that hold a lookup among whatever else frames might carry.
char g_ownBuffer;
std::atomic<uint64_t> g_serial{0};

void destroy(void *, uint8_t *data)
{
    delete reinterpret_cast<ColourLookup *>(data);
}

// Luma weights of red and blue; false for matrices the steps know and we do not.
bool lumaWeights(AVColorSpace matrix, double &red, double &blue)
{
    switch (matrix) {
    case AVCOL_SPC_BT709:
        red = 0.2126, blue = 0.0722;
        return true;
    case AVCOL_SPC_UNSPECIFIED: // read as BT.601, as the steps read it
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        red = 0.299, blue = 0.114;
        return true;
    case AVCOL_SPC_BT2020_NCL:
        red = 0.2627, blue = 0.0593;
        return true;
    default:
        return false;
    }
}

// Plain pictures to R'G'B' by the matrix and range the view reads them in, untagged ones
// as BT.601.
std::string plainToRgb(const VideoParams &source)
{
    const int matrix = source.matrix == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_BT470BG : source.matrix;
    return "zscale=min=" + std::to_string(matrix) + ":rin=" + (source.range == AVCOL_RANGE_JPEG ? "full" : "limited")
           + ":m=0";
}

} // namespace

ColourLookup::ColourLookup(const VideoParams &source)
    : m_source(source)
{
}

AVBufferRef *ColourLookup::make(const VideoParams &source)
{
    std::unique_ptr<ColourLookup> lookup(new ColourLookup(source));
    if (!lookup->setMatrix())
        return nullptr;
    if (ColourChain::toSrgb(source).empty())
        lookup->setPlain();
    else if (!lookup->readSteps())
        return nullptr;
    AVBufferRef *buffer = av_buffer_create(reinterpret_cast<uint8_t *>(lookup.get()), sizeof(ColourLookup), destroy,
                                           &g_ownBuffer, AV_BUFFER_FLAG_READONLY);
    if (buffer)
        lookup.release();
    return buffer;
}

const ColourLookup *ColourLookup::of(const AVFrame *frame)
{
    const AVBufferRef *buffer = frame->opaque_ref;
    return buffer && av_buffer_get_opaque(buffer) == &g_ownBuffer ? reinterpret_cast<const ColourLookup *>(buffer->data)
                                                                  : nullptr;
}

bool ColourLookup::setMatrix()
{
    double red = 0;
    double blue = 0;
    if (!lumaWeights(m_source.matrix, red, blue))
        return false;
    // Samples arrive as code / 255, or code / 65535 where two bytes hold them; depth and
    // range say where black, white and neutral sit.
    const int bits = av_pix_fmt_desc_get(m_source.format)->comp[0].depth;
    m_view.sampleBytes = bits > 8 ? 2 : 1;
    const double read = m_view.sampleBytes == 2 ? 65535.0 : 255.0;
    const double step = double(1 << (bits - 8));
    const bool full = m_source.range == AVCOL_RANGE_JPEG;
    const double lumaScale = read / (full ? double((1 << bits) - 1) : 219.0 * step);
    const double chromaScale = read / (full ? double((1 << bits) - 1) : 224.0 * step);
    const double black = full ? 0.0 : 16.0 * step / read;
    const double neutral = 128.0 * step / read;
    const double green = 1.0 - red - blue;
    // R'G'B' from Y', Cb and Cr in their own scale (Cb and Cr within +-0.5).
    const double fromYcc[3][3] = {{1.0, 0.0, 2.0 * (1.0 - red)},
                                  {1.0, -2.0 * blue * (1.0 - blue) / green, -2.0 * red * (1.0 - red) / green},
                                  {1.0, 2.0 * (1.0 - blue), 0.0}};
    for (int row = 0; row < 3; ++row) {
        const double y = fromYcc[row][0] * lumaScale;
        const double cb = fromYcc[row][1] * chromaScale;
        const double cr = fromYcc[row][2] * chromaScale;
        float *out = m_view.toRgb + 4 * row;
        out[0] = float(y);
        out[1] = float(cb);
        out[2] = float(cr);
        out[3] = float(-y * black - (cb + cr) * neutral);
    }
    return true;
}

namespace {

// Colours the steps are tried on once they are read: a curve and a matrix must give what
// the steps give.
constexpr float kProbes[][3] = {{0.9f, 0.2f, 0.1f}, {0.1f, 0.8f, 0.3f}, {0.3f, 0.2f, 0.95f},
                                {0.5f, 0.5f, 0.05f}, {0.04f, 0.6f, 0.7f}, {0.02f, 0.01f, 0.03f}};
constexpr int kProbeCount = int(sizeof kProbes / sizeof kProbes[0]);
constexpr int kUnits = 3;
constexpr int kProbeColours = ColourLookup::kCurvePoints + kUnits + kProbeCount;
// Rows of 64, which the scaler library takes without fault.
constexpr int kProbeWidth = 64;

float curveValue(int point)
{
    return ColourLookup::kCurveFrom
           + (ColourLookup::kCurveTo - ColourLookup::kCurveFrom) * float(point) / float(ColourLookup::kCurvePoints - 1);
}

// The curve's value at a point between or beyond its own.
float along(const std::vector<float> &curve, float value)
{
    const float span = ColourLookup::kCurveTo - ColourLookup::kCurveFrom;
    const float at = std::clamp((value - ColourLookup::kCurveFrom) / span, 0.0f, 1.0f) * float(curve.size() - 1);
    const size_t below = std::min(size_t(at), curve.size() - 2);
    return curve[below] + (at - float(below)) * (curve[below + 1] - curve[below]);
}

// Colour index of a probe picture in planar float RGB, rgb 0 red to 2 blue.
float &sampleOf(AVFrame *picture, int index, int rgb)
{
    const int plane = (rgb + 2) % 3; // GBRP planes: green, blue, red
    return reinterpret_cast<float *>(picture->data[plane] + (index / kProbeWidth) * picture->linesize[plane])
        [index % kProbeWidth];
}

// What the steps are read from, in the source's colours: the curve's greys (white stays
// white between primaries, so each gives the curve), the three primaries at full (a
// column of the matrix each), then the probes.
FramePtr probePicture(const VideoParams &source)
{
    FramePtr picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = AV_PIX_FMT_GBRPF32LE;
    picture->width = kProbeWidth;
    picture->height = (kProbeColours + kProbeWidth - 1) / kProbeWidth;
    picture->color_primaries = source.primaries;
    picture->color_trc = source.transfer;
    picture->colorspace = AVCOL_SPC_RGB;
    picture->color_range = AVCOL_RANGE_JPEG;
    // Aligned for the scaler library's widest vectors, as the filters' own pictures are.
    if (av_frame_get_buffer(picture.get(), 64) < 0)
        return nullptr;
    const int curvePoints = ColourLookup::kCurvePoints;
    for (int index = 0; index < picture->width * picture->height; ++index)
        for (int c = 0; c < 3; ++c)
            sampleOf(picture.get(), index, c) =
                index < curvePoints            ? curveValue(index)
                : index < curvePoints + kUnits ? (index - curvePoints == c ? 1.0f : 0.0f)
                : index < kProbeColours        ? kProbes[index - curvePoints - kUnits][c]
                                               : 0.0f;
    return picture;
}

// The probe picture through the steps, or null.
FramePtr stepped(const VideoParams &source, const std::string &steps)
{
    FramePtr picture = probePicture(source);
    if (!picture)
        return nullptr;
    VideoParams probes = FrameFilter::paramsOf(picture.get(), {1, 1});
    probes.primaries = source.primaries;
    probes.transfer = source.transfer;
    FrameFilter filter(1);
    const bool ok = !steps.empty() && filter.build(probes, steps, AV_PIX_FMT_GBRPF32LE) &&
                    filter.transform(picture.get());
    return ok ? std::move(picture) : nullptr;
}

// The display gamma that gives the weights w = r^(1 / (gamma - 1)) summing to 1, r being
// each primary's light against white's; 1 where the steps have no such step.
float ootfGamma(const float (&ratio)[3])
{
    if (std::all_of(std::begin(ratio), std::end(ratio), [](float r) { return std::abs(r - 1.0f) < 1e-4f; }))
        return 1.0f;
    double low = 1.001;
    double high = 3.0;
    for (int i = 0; i < 60; ++i) {
        const double gamma = (low + high) / 2;
        double sum = 0;
        for (float r : ratio)
            sum += std::pow(double(r), 1.0 / (gamma - 1.0));
        (sum < 1.0 ? low : high) = gamma;
    }
    return float((low + high) / 2);
}

} // namespace

bool ColourLookup::readSteps()
{
    // HDR is read in parts: the tone curve, the display gamma and its weights apart from
    // the curve and matrix. SDR's steps are a curve and a matrix only.
    const std::string hdrLight = ColourChain::hdrLight(m_source, false);
    const bool hdr = !hdrLight.empty();
    FramePtr own = hdr ? stepped(m_source, ColourChain::hdrLight(m_source, true)) : nullptr;
    FramePtr light = stepped(m_source, hdr ? hdrLight : ColourChain::toLinear(m_source));
    FramePtr toned = hdr ? stepped(m_source, ColourChain::toLinear(m_source)) : nullptr;
    if (!light || (hdr && (!own || !toned)))
        return false;
    m_curve.resize(kCurvePoints);
    for (int index = 0; index < kCurvePoints; ++index)
        m_curve[size_t(index)] = sampleOf(light.get(), index, 1);
    // Each primary at full in the source's own primaries: white's light through the
    // display gamma's weight of it, if any.
    float unit[3] = {1.0f, 1.0f, 1.0f};
    if (hdr)
        for (int c = 0; c < kUnits; ++c)
            unit[c] = sampleOf(own.get(), kCurvePoints + c, c);
    const float white = along(m_curve, 1.0f);
    float ratio[3];
    for (int c = 0; c < kUnits; ++c)
        ratio[c] = hdr ? unit[c] / white : 1.0f;
    m_view.ootfGamma = ootfGamma(ratio);
    for (int c = 0; c < kUnits; ++c)
        m_view.ootfWeights[c] =
            m_view.ootfGamma == 1.0f ? 1.0f / 3 : std::pow(ratio[c], 1.0f / (m_view.ootfGamma - 1.0f));
    for (int column = 0; column < kUnits; ++column)
        for (int c = 0; c < 3; ++c)
            m_view.toBt709[3 * c + column] = sampleOf(light.get(), kCurvePoints + column, c) / unit[column];
    // A grey's light against what the tone curve makes of it.
    const int grey = kCurvePoints * 3 / 5;
    m_view.toneScale = hdr ? sampleOf(toned.get(), grey, 1) / ToneMapper::curve(m_curve[size_t(grey)]) : 0.0f;
    const FramePtr &result = hdr ? toned : light;
    for (int probe = 0; probe < kProbeCount; ++probe) {
        float shown[3];
        lightOf(kProbes[probe], shown);
        for (int c = 0; c < 3; ++c) {
            const float steps = sampleOf(result.get(), kCurvePoints + kUnits + probe, c);
            if (!(std::abs(shown[c] - steps) <= 1e-4f + 1e-3f * std::abs(steps)))
                return false;
        }
    }
    useCurve();
    return true;
}

void ColourLookup::setPlain()
{
    // Light that the view's last step takes back to the R'G'B' it came from.
    m_curve.resize(kCurvePoints);
    for (int index = 0; index < kCurvePoints; ++index)
        m_curve[size_t(index)] = std::pow(std::max(curveValue(index), 0.0f), 2.4f);
    m_view.ootfGamma = 1.0f;
    m_view.toBt709[0] = m_view.toBt709[4] = m_view.toBt709[8] = 1.0f;
    m_view.toneScale = 0.0f;
    useCurve();
}

void ColourLookup::useCurve()
{
    m_view.curvePoints = kCurvePoints;
    m_view.curve = m_curve.data();
    m_view.curveFrom = kCurveFrom;
    m_view.curveTo = kCurveTo;
    m_view.serial = ++g_serial;
}

void ColourLookup::lightOf(const float (&rgb)[3], float (&shown)[3]) const
{
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = along(m_curve, rgb[k]);
    if (m_view.ootfGamma != 1.0f) {
        float s[3];
        float y = 0;
        for (int k = 0; k < 3; ++k) {
            s[k] = std::pow(std::max(c[k], 0.0f), 1.0f / m_view.ootfGamma);
            y += m_view.ootfWeights[k] * s[k];
        }
        for (int k = 0; k < 3; ++k)
            c[k] = s[k] * std::pow(std::max(y, 0.0f), m_view.ootfGamma - 1.0f);
    }
    for (int row = 0; row < 3; ++row)
        shown[row] = m_view.toBt709[3 * row] * c[0] + m_view.toBt709[3 * row + 1] * c[1] +
                     m_view.toBt709[3 * row + 2] * c[2];
    if (m_view.toneScale > 0.0f) {
        const float largest = std::max({shown[0], shown[1], shown[2], 1e-6f});
        for (float &value : shown)
            value *= ToneMapper::curve(largest) * m_view.toneScale / largest;
    }
}

bool ColourLookup::fits(const AVFrame *frame) const
{
    return m_view.toneScale == 0.0f
           || (!av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)
               && !av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA));
}

bool ColourLookup::toSrgb(AVFrame *frame)
{
    const ColourLookup *lookup = of(frame);
    if (!lookup)
        return true;
    // A copy: converting lets go of the frame, and with it maybe of the lookup.
    VideoParams params = lookup->m_source;
    params.width = frame->width;
    params.height = frame->height;
    params.format = AVPixelFormat(frame->format);
    const std::string colours = ColourChain::toSrgb(params);
    FrameFilter steps(1);
    return steps.build(params, colours.empty() ? plainToRgb(params) : colours, AV_PIX_FMT_GBRP)
           && steps.transform(frame);
}
