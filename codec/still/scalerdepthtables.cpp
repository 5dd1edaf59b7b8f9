/*
 * Learns how the scaler takes kSource pictures down to 8-bit full-range 4:2:0, then repeats that
 * mapping by table lookup. makeFor() builds a picture holding every sample value at every column
 * and row phase and runs it once through a FrameFilter. read() then stores each result by plane,
 * row phase, value and column phase. convert() maps any picture of the same range through those
 * tables. They are rebuilt only when the range changes between full and studio.
 */
#include "still/scalerdepthtables.h"

#include <algorithm>

#include "pass/framefilter.h"

namespace {

// Every value at every column's place: luma columns of 8, chroma's 1024 values in two
// blocks of 8 chroma rows; 32 rows give luma each row's place four times.
constexpr int kWidth = 8192;
constexpr int kHeight = 32;
constexpr int kChromaBlock = 512;

uint16_t *sampleAt(const AVFrame *picture, int plane, int x, int y)
{
    // linesize counts bytes, so the row step is taken on the byte pointer before the cast to
    // 16-bit samples.
    return reinterpret_cast<uint16_t *>(picture->data[plane] + static_cast<ptrdiff_t>(y) * picture->linesize[plane]) + x;
}

int lumaValue(int x)
{
    return x / 8;
}

int chromaValue(int x, int y)
{
    // Values past 511 go in the rows from 8 on: x 20, y 9 gives 2 + 512 = 514.
    return x / 8 + kChromaBlock * (y / 8);
}

FramePtr everyValue(AVColorRange range)
{
    FramePtr picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = ScalerDepthTables::kSource;
    picture->width = kWidth;
    picture->height = kHeight;
    picture->color_range = range;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            *sampleAt(picture.get(), 0, x, y) = uint16_t(lumaValue(x));
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                *sampleAt(picture.get(), plane, x, y) = uint16_t(chromaValue(x, y));
    return picture;
}

} // namespace

bool ScalerDepthTables::makeFor(AVColorRange range)
{
    const bool fullRange = range == AVCOL_RANGE_JPEG;
    // Only JPEG range counts as full, so the cached tables serve every other range alike.
    if (!m_tables.empty() && fullRange == m_fullRange)
        return true;
    // Cleared first, so a failed build leaves no tables and the next call tries again.
    m_tables.clear();
    FramePtr picture = everyValue(range);
    FrameFilter scaler(1);
    // transform writes its result back into picture; the format check confirms it came out as the
    // 8-bit full-range one.
    if (!picture || !scaler.build(FrameFilter::paramsOf(picture.get(), {1, 25}), "", AV_PIX_FMT_YUVJ420P)
        || !scaler.transform(picture.get()) || picture->format != AV_PIX_FMT_YUVJ420P)
        return false;
    m_fullRange = fullRange;
    read(picture.get());
    return true;
}

void ScalerDepthTables::read(const AVFrame *converted)
{
    // One block per plane and row phase, each holding kValues entries of kPhases column phases,
    // the layout tableOf and convert index.
    m_tables.resize(size_t(3 * kPhases * kPhases * kValues));
    const auto entry = [&](int plane, int x, int y, int value) -> uint8_t & {
        return m_tables[size_t(((plane * kPhases + y % kPhases) * kValues + value) * kPhases + x % kPhases)];
    };
    const auto sample = [&](int plane, int x, int y) {
        return converted->data[plane][static_cast<ptrdiff_t>(y) * converted->linesize[plane] + x];
    };
    for (int y = 0; y < kPhases; ++y)
        for (int x = 0; x < kWidth; ++x)
            entry(0, x, y, lumaValue(x)) = sample(0, x, y);
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                entry(plane, x, y, chromaValue(x, y)) = sample(plane, x, y);
}

const uint8_t *ScalerDepthTables::tableOf(int plane, int row) const
{
    return m_tables.data() + (plane * kPhases + row % kPhases) * kValues * kPhases;
}

void ScalerDepthTables::convert(const AVFrame *source, AVFrame *picture) const
{
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma planes are half size rounded up: a width of 5 gives 3 chroma columns.
        const int width = plane ? (source->width + 1) / 2 : source->width;
        const int height = plane ? (source->height + 1) / 2 : source->height;
        for (int y = 0; y < height; ++y) {
            const uint16_t *from = sampleAt(source, plane, 0, y);
            uint8_t *to = picture->data[plane] + static_cast<ptrdiff_t>(y) * picture->linesize[plane];
            const uint8_t *table = tableOf(plane, y);
            // Samples above the table's top value read as that value; the column's phase picks the
            // scaler's result for that place.
            for (int x = 0; x < width; ++x)
                to[x] = table[std::min<int>(from[x], kValues - 1) * kPhases + x % kPhases];
        }
    }
}
