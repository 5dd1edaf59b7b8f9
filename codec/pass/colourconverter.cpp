#include "pass/colourconverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/csp.h>
#include <libavutil/pixdesc.h>
}

#include "pass/colourchain.h"
#include "source/mediasource.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Floats = std::array<float, ColourConverter::kChunk>;

// Linear light is looked up by the bits of its float: even steps in its logarithm are
// as fine near black, where the transfer is steepest, as near white. 2^9 steps an
// octave keep every code within a fifth of a step.
constexpr int kMantissaBits = 9;
constexpr int kDroppedBits = 23 - kMantissaBits;
constexpr int kDarkestExponent = -24;
constexpr float kDarkest = 1.0f / (1 << -kDarkestExponent);
constexpr float kBrightest = 255.99f;
constexpr uint32_t kFirstBucket = uint32_t(127 + kDarkestExponent) << kMantissaBits;
constexpr int kBuckets = 32 << kMantissaBits;

// The brightest HDR light, in units of SDR white, that the tone curve expects where the
// movie does not say: 1000 cd/m2 against 100.
constexpr double kPeak = 10.0;

inline int bucketOf(float value)
{
    value = value > kDarkest ? value : kDarkest;
    value = value < kBrightest ? value : kBrightest;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return int(bits >> kDroppedBits) - int(kFirstBucket);
}

template<typename T, typename Function>
std::vector<T> tableByBucket(Function function)
{
    std::vector<T> table(kBuckets);
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
        // Each bucket holds the value at its middle.
        const uint32_t bits = (uint32_t(bucket) + kFirstBucket) << kDroppedBits | 1u << (kDroppedBits - 1);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        table[size_t(bucket)] = T(function(double(value)));
    }
    return table;
}

double hlgToSceneLight(double value)
{
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    return value <= 0.5 ? value * value / 3.0 : (std::exp((value - c) / a) + b) / 12.0;
}

// In units of SDR white.
double pqToLight(double value)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double power = std::pow(value, 1.0 / m2);
    return std::pow(std::max(power - c1, 0.0) / (c2 - c3 * power), 1.0 / m1) * 100.0;
}

// Light as a display shows the code (0..1), in units of SDR white.
double toLinear(AVColorTransferCharacteristic transfer, double value)
{
    switch (transfer) {
    case AVCOL_TRC_IEC61966_2_1:
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    case AVCOL_TRC_GAMMA22:
        return std::pow(value, 2.2);
    case AVCOL_TRC_GAMMA28:
        return std::pow(value, 2.8);
    case AVCOL_TRC_LINEAR:
        return value;
    case AVCOL_TRC_ARIB_STD_B67:
        // On a 1000 cd/m2 display, its system gamma taken per channel as the managed
        // conversion takes it.
        return kPeak * std::pow(hlgToSceneLight(value), 1.2);
    case AVCOL_TRC_SMPTE2084:
        return pqToLight(value);
    default:
        // The BT.709 family, as a display shows it.
        return std::pow(value, 2.4);
    }
}

// Hable's filmic curve: highlights stay apart where a clip would flatten them.
double hable(double value)
{
    constexpr double a = 0.15, b = 0.50, c = 0.10, d = 0.20, e = 0.02, f = 0.30;
    return (value * (value * a + b * c) + d * e) / (value * (value * a + b) + d * f) - e / f;
}

Matrix product(const Matrix &left, const Matrix &right)
{
    Matrix result{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                result[row][column] += left[row][k] * right[k][column];
    return result;
}

Matrix inverse(const Matrix &m)
{
    Matrix result{};
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                               - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                               + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const int r1 = (column + 1) % 3, r2 = (column + 2) % 3, c1 = (row + 1) % 3, c2 = (row + 2) % 3;
            result[row][column] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / determinant;
        }
    return result;
}

std::array<double, 3> xyzOf(const AVCIExy &xy)
{
    const double x = av_q2d(xy.x), y = av_q2d(xy.y);
    return {x / y, 1.0, (1.0 - x - y) / y};
}

// Linear RGB in these primaries to CIE XYZ, white at Y = 1.
Matrix rgbToXyz(AVColorPrimaries primaries)
{
    const AVColorPrimariesDesc *description = av_csp_primaries_desc_from_id(primaries);
    if (!description)
        description = av_csp_primaries_desc_from_id(AVCOL_PRI_BT709);
    const std::array<double, 3> columns[3] = {xyzOf(description->prim.r), xyzOf(description->prim.g),
                                              xyzOf(description->prim.b)};
    Matrix unscaled{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            unscaled[row][column] = columns[column][row];
    const std::array<double, 3> white = xyzOf(description->wp);
    const Matrix toPrimaries = inverse(unscaled);
    Matrix result = unscaled;
    for (int column = 0; column < 3; ++column) {
        const double scale = toPrimaries[column][0] * white[0] + toPrimaries[column][1] * white[1]
                             + toPrimaries[column][2] * white[2];
        for (int row = 0; row < 3; ++row)
            result[row][column] *= scale;
    }
    return result;
}

bool isFullRange(const AVFrame *picture)
{
    switch (picture->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return picture->color_range == AVCOL_RANGE_JPEG;
    }
}

// In a form loops vectorise.
inline int32_t clippedCode(int32_t value)
{
    value = value > 0 ? value : 0;
    return value < 255 ? value : 255;
}

using Chunk = std::array<int32_t, ColourConverter::kChunk>;

void scale(Floats &red, Floats &green, Floats &blue, const Chunk &bucket, const float *__restrict gains)
{
    for (int i = 0; i < ColourConverter::kChunk; ++i) {
        const float gain = gains[bucket[i]];
        red[i] *= gain;
        green[i] *= gain;
        blue[i] *= gain;
    }
}

void lookUp(const Chunk &index, const int32_t *__restrict table, Chunk &__restrict values)
{
    for (int i = 0; i < ColourConverter::kChunk; ++i)
        values[i] = table[index[i]];
}

// One component's bytes in one row of a picture.
struct Component
{
    uint8_t *start;
    int step;

    Component(const AVFrame *picture, const AVComponentDescriptor &component, int row)
        : start(picture->data[component.plane] + static_cast<ptrdiff_t>(row) * picture->linesize[component.plane]
                + component.offset),
          step(component.step)
    {
    }
    uint8_t &operator[](int x) const { return start[static_cast<ptrdiff_t>(x) * step]; }
    // Components side by side copy as a whole, which vectorises.
    void read(int first, int count, Chunk &values) const
    {
        if (step == 1)
            std::copy(start + first, start + first + count, values.begin());
        else
            for (int i = 0; i < count; ++i)
                values[size_t(i)] = (*this)[first + i];
    }
    void write(int first, int count, const Chunk &values) const
    {
        if (step == 1)
            std::copy(values.begin(), values.begin() + count, start + first);
        else
            for (int i = 0; i < count; ++i)
                (*this)[first + i] = uint8_t(values[size_t(i)]);
    }
};

} // namespace

std::shared_ptr<const ColourConverter> ColourConverter::forSource(const VideoParams &source)
{
    // Exactly where the filter steps would convert.
    if (ColourChain::toSrgb(source).empty())
        return nullptr;
    return std::shared_ptr<const ColourConverter>(new ColourConverter(source));
}

ColourConverter::ColourConverter(const VideoParams &source)
{
    const AVColorPrimaries primaries = source.primaries == AVCOL_PRI_UNSPECIFIED ? AVCOL_PRI_BT709 : source.primaries;
    const Matrix toBt709 = product(inverse(rgbToXyz(AVCOL_PRI_BT709)), rgbToXyz(primaries));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m_matrix[row][column] = float(toBt709[row][column]);
    for (int code = 0; code < 256; ++code)
        m_toLinear[size_t(code)] = float(toLinear(source.transfer, code / 255.0));
    if (source.transfer == AVCOL_TRC_ARIB_STD_B67 || source.transfer == AVCOL_TRC_SMPTE2084)
        m_tone = tableByBucket<float>([](double brightest) { return hable(brightest) / hable(kPeak) / brightest; });
    m_toCode = tableByBucket<int32_t>(
        [](double light) { return std::lrint(255.0 * std::pow(std::min(light, 1.0), 1.0 / 2.4)); });
}

bool ColourConverter::handles(AVPixelFormat format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    constexpr uint64_t kNotYCbCrBytes = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM
                                   | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_RGB;
    if (!descriptor || descriptor->nb_components < 3 || (descriptor->flags & kNotYCbCrBytes))
        return false;
    return std::all_of(descriptor->comp, descriptor->comp + 3,
                       [](const AVComponentDescriptor &component) { return component.depth == 8 && component.shift == 0; });
}

bool ColourConverter::convert(AVFrame *picture) const
{
    const AVPixelFormat format = AVPixelFormat(picture->format);
    if (!handles(format) || av_frame_make_writable(picture) < 0)
        return false;
    return convertYCbCr(picture);
}

// Wider vectors where the processor has them, for the table lookups above all.
__attribute__((target_clones("avx512f", "avx2", "default")))
void ColourConverter::convertCodes(Chunk &r, Chunk &g, Chunk &b) const
{
    // Lookups and arithmetic in loops of their own over arrays of its own, so that both
    // vectorise.
    Floats red, green, blue;
    Chunk bucket, redBucket, greenBucket, blueBucket;
    const float *toLinear = m_toLinear.data();
    for (int i = 0; i < kChunk; ++i) {
        red[i] = toLinear[r[i]];
        green[i] = toLinear[g[i]];
        blue[i] = toLinear[b[i]];
    }
    for (int i = 0; i < kChunk; ++i) {
        const float x = red[i], y = green[i], z = blue[i];
        red[i] = m_matrix[0][0] * x + m_matrix[0][1] * y + m_matrix[0][2] * z;
        green[i] = m_matrix[1][0] * x + m_matrix[1][1] * y + m_matrix[1][2] * z;
        blue[i] = m_matrix[2][0] * x + m_matrix[2][1] * y + m_matrix[2][2] * z;
    }
    if (!m_tone.empty()) {
        for (int i = 0; i < kChunk; ++i)
            bucket[i] = bucketOf(std::max(red[i], std::max(green[i], blue[i])));
        scale(red, green, blue, bucket, m_tone.data());
    }
    // Clipped per channel: below black by bucketOf, above white here.
    for (int i = 0; i < kChunk; ++i) {
        redBucket[i] = bucketOf(std::min(red[i], 1.0f));
        greenBucket[i] = bucketOf(std::min(green[i], 1.0f));
        blueBucket[i] = bucketOf(std::min(blue[i], 1.0f));
    }
    lookUp(redBucket, m_toCode.data(), r);
    lookUp(greenBucket, m_toCode.data(), g);
    lookUp(blueBucket, m_toCode.data(), b);
}

__attribute__((target_clones("avx512f", "avx2", "default")))
bool ColourConverter::convertYCbCr(AVFrame *picture) const
{
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    const AVLumaCoefficients *coefficients = av_csp_luma_coeffs_from_avcsp(picture->colorspace);
    if (!coefficients)
        // What the scaler reads untagged pictures as.
        coefficients = av_csp_luma_coeffs_from_avcsp(AVCOL_SPC_BT470BG);
    const float kr = float(av_q2d(coefficients->cr)), kb = float(av_q2d(coefficients->cb)), kg = 1.0f - kr - kb;
    const bool full = isFullRange(picture);
    // Codes of R'G'B' for a step of Y' or C, and back.
    const float lumaScale = full ? 1.0f : 255.0f / 219.0f, chromaScale = full ? 1.0f : 255.0f / 224.0f;
    const float lumaOffset = full ? 0.0f : 16.0f;
    const float redFromCr = 2.0f * (1.0f - kr) * chromaScale, blueFromCb = 2.0f * (1.0f - kb) * chromaScale;
    const float greenFromCb = blueFromCb * kb / kg, greenFromCr = redFromCr * kr / kg;
    // Written in BT.601's matrix, as the scaler writes pictures made from RGB and as JPEG
    // readers take them.
    const AVLumaCoefficients *written = av_csp_luma_coeffs_from_avcsp(AVCOL_SPC_SMPTE170M);
    const float wr = float(av_q2d(written->cr)), wb = float(av_q2d(written->cb)), wg = 1.0f - wr - wb;
    const float crPerRed = 1.0f / (2.0f * (1.0f - wr) * chromaScale), cbPerBlue = 1.0f / (2.0f * (1.0f - wb) * chromaScale);
    const int shift = format->log2_chroma_w;
    const int chromaWidth = AV_CEIL_RSHIFT(picture->width, shift);
    const int chromaHeight = AV_CEIL_RSHIFT(picture->height, format->log2_chroma_h);
    // Each chroma sample's pixels are converted at their mean, and keep their difference
    // from it in brightness: within a chroma sample only the brightness varies, and the
    // tables cost more than everything else. Rows are a chunk's multiple long, for loops
    // that vectorise: the luma summed by column and by chroma sample, and the change in
    // brightness of each pixel.
    const size_t paddedWidth = size_t(picture->width + kChunk - 1) / kChunk * kChunk;
    std::vector<int32_t> columnSums(paddedWidth), chromaSums(paddedWidth), lumaChanges(paddedWidth);
    Chunk y{}, r{}, g{}, b{}, change{};
    Floats meanLuma{}, blueDifference{}, redDifference{};
    for (int chromaRow = 0; chromaRow < chromaHeight; ++chromaRow) {
        const int firstRow = chromaRow << format->log2_chroma_h;
        const int endRow = std::min(picture->height, (chromaRow + 1) << format->log2_chroma_h);
        std::fill(columnSums.begin(), columnSums.end(), 0);
        std::fill(chromaSums.begin(), chromaSums.end(), 0);
        for (int row = firstRow; row < endRow; ++row)
            for (int first = 0; first < picture->width; first += kChunk) {
                const int count = std::min(kChunk, picture->width - first);
                Component(picture, format->comp[0], row).read(first, count, y);
                for (int i = 0; i < count; ++i)
                    columnSums[size_t(first + i)] += y[i];
            }
        for (int column = 0; column < 1 << shift; ++column)
            for (int chroma = 0; chroma < chromaWidth; ++chroma)
                chromaSums[size_t(chroma)] += columnSums[size_t((chroma << shift) + column)];
        const float perSample = 1.0f / float((endRow - firstRow) << shift);
        const Component cb(picture, format->comp[1], chromaRow), cr(picture, format->comp[2], chromaRow);
        for (int firstChroma = 0; firstChroma < chromaWidth; firstChroma += kChunk) {
            const int count = std::min(kChunk, chromaWidth - firstChroma);
            cb.read(firstChroma, count, r);
            cr.read(firstChroma, count, g);
            for (int k = 0; k < kChunk; ++k) {
                meanLuma[k] = float(chromaSums[size_t(firstChroma + k)]) * perSample;
                blueDifference[k] = float(r[k]) - 128.0f;
                redDifference[k] = float(g[k]) - 128.0f;
            }
            // An odd picture's last chroma sample has half the pixels.
            if (firstChroma + count == chromaWidth && (picture->width & ((1 << shift) - 1)))
                meanLuma[count - 1] *= float(1 << shift) / float(picture->width & ((1 << shift) - 1));
            for (int k = 0; k < kChunk; ++k) {
                const float light = (meanLuma[k] - lumaOffset) * lumaScale;
                r[k] = clippedCode(int32_t(light + redFromCr * redDifference[k] + 0.5f));
                g[k] = clippedCode(int32_t(light - greenFromCb * blueDifference[k] - greenFromCr * redDifference[k] + 0.5f));
                b[k] = clippedCode(int32_t(light + blueFromCb * blueDifference[k] + 0.5f));
            }
            convertCodes(r, g, b);
            for (int k = 0; k < kChunk; ++k) {
                const float light = wr * float(r[k]) + wg * float(g[k]) + wb * float(b[k]);
                // Rounded from above zero, where truncating rounds down.
                change[k] = int32_t(light / lumaScale + lumaOffset - meanLuma[k] + 256.5f) - 256;
                r[k] = clippedCode(int32_t((float(r[k]) - light) * crPerRed + 128.5f));
                b[k] = clippedCode(int32_t((float(b[k]) - light) * cbPerBlue + 128.5f));
            }
            cb.write(firstChroma, count, b);
            cr.write(firstChroma, count, r);
            for (int x = firstChroma << shift; x < std::min(picture->width, (firstChroma + count) << shift); ++x)
                lumaChanges[size_t(x)] = change[size_t((x >> shift) - firstChroma)];
        }
        for (int row = firstRow; row < endRow; ++row) {
            const Component luma(picture, format->comp[0], row);
            for (int first = 0; first < picture->width; first += kChunk) {
                const int count = std::min(kChunk, picture->width - first);
                luma.read(first, count, y);
                for (int i = 0; i < kChunk; ++i)
                    y[i] = clippedCode(y[i] + lumaChanges[size_t(first + i)]);
                luma.write(first, count, y);
            }
        }
    }
    picture->colorspace = AVCOL_SPC_SMPTE170M;
    return true;
}
