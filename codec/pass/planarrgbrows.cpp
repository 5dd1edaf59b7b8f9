#include "pass/planarrgbrows.h"

#include <algorithm>

#include "pass/widerwhereallowed.h"

namespace {

// BT.601's weights in 16 fractional bits, each row of three summing to 1 or to 0; the
// chroma's as the scaler derives them, a little off the standard's, so that stills keep
// the colours they had.
constexpr int32_t kLuma[3] = {19595, 38470, 7471}; // R, G, B
constexpr int32_t kBlue[3] = {-11077, -21691, 32768};
constexpr int32_t kRed[3] = {32768, -27461, -5307};
constexpr int kShift = 16;
// A row's chroma keeps 8 fractional bits of a pair of pixels' sum: within 16 bits.
constexpr int kRowShift = kShift + 1 - 8;
// The scaler's bicubic filter halving rows (B 0, C 0.6), in 12 fractional bits: the taps
// of rows 2c-3 .. 2c+4 for chroma row c, the same from either end.
constexpr int32_t kColumnTaps[4] = {-58, -173, 493, 1786};
constexpr int kColumnShift = 8 + 12;
// The scaler's chroma comes out about 0.12 of a level low, its truncations' sum.
constexpr int32_t kScalerBias = int32_t(0.12 * (1 << kColumnShift));

int32_t weighted(const int32_t (&weights)[3], int32_t r, int32_t g, int32_t b)
{
    return weights[0] * r + weights[1] * g + weights[2] * b;
}

struct RgbRow
{
    const uint8_t *r, *g, *b;
};

RgbRow rowOf(const AVFrame *rgb, int y)
{
    const auto plane = [&](int index) {
        return rgb->data[index] + static_cast<ptrdiff_t>(y) * rgb->linesize[index];
    };
    return {plane(2), plane(0), plane(1)}; // GBRP keeps green first
}

uint8_t *lineOf(AVFrame *picture, int plane, int y)
{
    return picture->data[plane] + static_cast<ptrdiff_t>(y) * picture->linesize[plane];
}

// clang-format off
WIDER_WHERE_ALLOWED
void writeLuma(RgbRow row, uint8_t *__restrict luma, int width)
// clang-format on
{
    for (int x = 0; x < width; ++x)
        luma[x] = uint8_t((weighted(kLuma, row.r[x], row.g[x], row.b[x]) + (1 << (kShift - 1))) >> kShift);
}

// The chroma of columns left and right, from the sums of their two pixels.
void chromaOf(RgbRow row, int left, int right, int16_t &blue, int16_t &red)
{
    const auto sum = [&](const uint8_t *samples) { return int32_t(samples[left]) + samples[right]; };
    const int32_t r = sum(row.r), g = sum(row.g), b = sum(row.b);
    constexpr int32_t half = 1 << (kRowShift - 1);
    blue = int16_t((weighted(kBlue, r, g, b) + half) >> kRowShift);
    red = int16_t((weighted(kRed, r, g, b) + half) >> kRowShift);
}

// clang-format off
WIDER_WHERE_ALLOWED
void writeRowChroma(RgbRow row, int16_t *__restrict blue, int16_t *__restrict red, int width)
// clang-format on
{
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x)
        chromaOf(row, 2 * x, 2 * x + 1, blue[x], red[x]);
    // A last column on its own stands for the missing one beside it.
    if (width % 2)
        chromaOf(row, width - 1, width - 1, blue[pairs], red[pairs]);
}

// One chroma row from the rows of chroma its filter reaches: centred on 128, clipped where
// pure colours and the filter's ringing pass the ends.
// clang-format off
WIDER_WHERE_ALLOWED
void filterRows(const int16_t *const (&rows)[8], uint8_t *__restrict chroma, int width)
// clang-format on
{
    constexpr int32_t centre = (128 << kColumnShift) + (1 << (kColumnShift - 1)) - kScalerBias;
    for (int x = 0; x < width; ++x) {
        int32_t sum = centre;
        for (int tap = 0; tap < 4; ++tap)
            sum += kColumnTaps[tap] * (int32_t(rows[tap][x]) + rows[7 - tap][x]);
        chroma[x] = uint8_t(std::clamp(sum >> kColumnShift, 0, 255));
    }
}

// Each pixel a whole word, which the compiler vectorises where four byte stores it did not.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BGRA's blue is a word's low byte");

// clang-format off
WIDER_WHERE_ALLOWED
void writeBgraRow(RgbRow row, uint32_t *__restrict bgra, int width)
// clang-format on
{
    for (int x = 0; x < width; ++x)
        bgra[x] = uint32_t(row.b[x]) | uint32_t(row.g[x]) << 8 | uint32_t(row.r[x]) << 16 | 0xff000000u;
}

// Three bytes a pixel, in the order given.
// clang-format off
WIDER_WHERE_ALLOWED
void writePackedRow(const uint8_t *first, const uint8_t *second, const uint8_t *third, uint8_t *__restrict packed,
                    int width)
// clang-format on
{
    for (int x = 0; x < width; ++x) {
        packed[3 * x] = first[x];
        packed[3 * x + 1] = second[x];
        packed[3 * x + 2] = third[x];
    }
}

} // namespace

bool PlanarRgbRows::writes(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUVJ420P || packs(format);
}

bool PlanarRgbRows::packs(AVPixelFormat format)
{
    return format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_RGB24 || format == AV_PIX_FMT_BGR24;
}

bool PlanarRgbRows::write(const AVFrame *rgb, int first, AVFrame *picture)
{
    if (rgb->format != AV_PIX_FMT_GBRP || rgb->width != picture->width || first < 0 || first % 2
        || picture->height > rgb->height - first)
        return false;
    if (picture->format == AV_PIX_FMT_YUVJ420P) {
        writeJpegColours(rgb, first, picture);
        return true;
    }
    if (!writes(AVPixelFormat(picture->format)))
        return false;
    for (int y = 0; y < picture->height; ++y) {
        const RgbRow row = rowOf(rgb, first + y);
        uint8_t *line = lineOf(picture, 0, y);
        if (picture->format == AV_PIX_FMT_BGRA)
            writeBgraRow(row, reinterpret_cast<uint32_t *>(line), rgb->width);
        else if (picture->format == AV_PIX_FMT_RGB24)
            writePackedRow(row.r, row.g, row.b, line, rgb->width);
        else
            writePackedRow(row.b, row.g, row.r, line, rgb->width);
    }
    return true;
}

void PlanarRgbRows::writeJpegColours(const AVFrame *rgb, int first, AVFrame *picture)
{
    picture->colorspace = AVCOL_SPC_BT470BG;
    picture->color_range = AVCOL_RANGE_JPEG;
    for (int y = 0; y < picture->height; ++y)
        writeLuma(rowOf(rgb, first + y), lineOf(picture, 0, y), rgb->width);
    m_rowSize = (rgb->width + 1) / 2;
    m_rows.resize(size_t(2 * kTaps * m_rowSize));
    m_held.fill(-1);
    for (int row = 0; row < (picture->height + 1) / 2; ++row) {
        const int16_t *blue[kTaps];
        const int16_t *red[kTaps];
        for (int tap = 0; tap < kTaps; ++tap) {
            blue[tap] = rowChroma(rgb, std::clamp(first + 2 * row - 3 + tap, 0, rgb->height - 1));
            red[tap] = blue[tap] + m_rowSize;
        }
        filterRows(blue, lineOf(picture, 1, row), m_rowSize);
        filterRows(red, lineOf(picture, 2, row), m_rowSize);
    }
}

const int16_t *PlanarRgbRows::rowChroma(const AVFrame *rgb, int y)
{
    // Eight rows in a row fill every slot once.
    const int slot = y % kTaps;
    int16_t *blue = m_rows.data() + static_cast<ptrdiff_t>(2 * slot) * m_rowSize;
    if (m_held[size_t(slot)] != y) {
        writeRowChroma(rowOf(rgb, y), blue, blue + m_rowSize, rgb->width);
        m_held[size_t(slot)] = y;
    }
    return blue;
}
