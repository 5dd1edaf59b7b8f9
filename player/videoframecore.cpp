/*
 * Holds the steps of the video views that need no GL context: admitting frames against a pending
 * count, copying frame memory into owned buffers, sizing power-of-two textures, deciding when they
 * must be reallocated, and the limited-range BT.601 conversion on the CPU. Each copy is owned by
 * the frame, so it outlives the buffers it came from. Planar copies pad luma to an even height and
 * set chroma past the picture neutral, so linear filtering at the edges adds no tint. Layout and
 * realloc helpers count in texels, and the views keep the returned TextureLayout to draw only the
 * visible share.
 */
#include "videoframecore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VideoFrameCore {

bool AdmitFrame(std::atomic<int> &pending, bool isNull, const char *message)
{
    // One producer (the display thread) increments, so the check and the increment need
    // no compare-and-swap.
    if (!isNull && pending.load() >= kMaxPendingFrames) {
        std::fputs(message, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return false;
    }
    ++pending;
    return true;
}

namespace {

template <class Frame> Frame NonNullFrame(int width, int height)
{
    Frame frame;
    frame.isNull = false;
    frame.width = width;
    frame.height = height;
    return frame;
}

// Example: a 1920 by 1080 picture gets a 2048 by 2048 texture, with visibleWidth 0.9375 and
// visibleHeight about 0.527.
TextureLayout Layout(int textureWidth, int textureHeight, int width, int height)
{
    TextureLayout layout;
    layout.width = TextureSide(textureWidth);
    layout.height = TextureSide(textureHeight);
    layout.visibleWidth = float(width) / float(layout.width);
    layout.visibleHeight = float(height) / float(layout.height);
    return layout;
}

} // namespace

PackedFrame CopyPackedFrame(const unsigned char *data, int width, int height, int stride)
{
    // Null data gives a default frame, which has isNull set.
    if (!data)
        return {};
    auto frame = NonNullFrame<PackedFrame>(width, height);
    frame.stride = stride;
    // stride * height bytes, row padding included, since the texture upload takes whole rows.
    frame.pixels = QByteArray(reinterpret_cast<const char *>(data), stride * height);
    return frame;
}

namespace {

// Chroma samples past the picture set neutral: they would tint a linearly filtered edge.
template <class Sample> void NeutralPast(QByteArray &plane, int stride, int rows, int width, Sample neutral)
{
    // width is in samples; rows already as wide as the stride are left alone. Example: a 1024-byte
    // 8-bit stride with chroma width 960 sets samples 960 to 1023 to 128.
    const int samples = stride / int(sizeof(Sample));
    auto *line = reinterpret_cast<Sample *>(plane.data());
    for (int y = 0; y < rows && width < samples; ++y, line += samples)
        std::fill(line + width, line + samples, neutral);
}

} // namespace

PlanarFrame CopyPlanarFrame(unsigned char *const *planes, int width, int height, const int *strides,
                            int sampleBytes)
{
    if (!planes)
        return {};
    auto frame = NonNullFrame<PlanarFrame>(width, height);
    // Example: height 1081 gives evenHeight 1082 and 541 chroma rows, the last luma row copied
    // once more below.
    frame.evenHeight = height + (height & 1);
    std::copy(strides, strides + 3, frame.strides);
    frame.sampleBytes = sampleBytes;

    QByteArray &luma = frame.planes[0];
    luma.resize(strides[0] * frame.evenHeight);
    std::memcpy(luma.data(), planes[0], size_t(strides[0]) * height);
    if (height & 1)
        std::memcpy(luma.data() + strides[0] * height, planes[0] + strides[0] * (height - 1), strides[0]);

    const int chromaHeight = frame.evenHeight / 2;
    // Rounded up, so width 1919 keeps 960 chroma samples a row.
    const int chromaWidth = (width + (width & 1)) / 2;
    for (int i = 1; i < 3; ++i) {
        frame.planes[i] = QByteArray(reinterpret_cast<const char *>(planes[i]), strides[i] * chromaHeight);
        if (sampleBytes == 2) // ten bits
            NeutralPast<uint16_t>(frame.planes[i], strides[i], chromaHeight, chromaWidth, 512);
        else
            NeutralPast<uint8_t>(frame.planes[i], strides[i], chromaHeight, chromaWidth, 128);
    }
    return frame;
}

std::shared_ptr<const ColourTable> KeepColourTable(const MMC_ColourLookup &lookup,
                                                   std::shared_ptr<const ColourTable> kept)
{
    // Same serial: the kept table is returned as it is, without copying the curve.
    if (kept && kept->serial == lookup.serial)
        return kept;
    auto table = std::make_shared<ColourTable>();
    static_cast<MMC_ColourLookup &>(*table) = lookup;
    table->points.assign(lookup.curve, lookup.curve + lookup.curvePoints);
    // curve is repointed at the table's own vector, which is why ColourTable cannot be copied.
    table->curve = table->points.data();
    return table;
}

int TextureSide(int n)
{
    int side = 128;
    // Example: 100 gives 128, and 129 gives 256.
    while (side < n)
        side *= 2;
    return side;
}

TextureLayout PackedTextureLayout(int width, int height, int stride)
{
    return Layout(stride / 4, height, width, height);
}

TextureLayout PlanarTextureLayout(int width, int height, const int *strides)
{
    // Chroma strides are doubled because chroma textures are half as wide. Example: strides 1920,
    // 960, 960 give 2048, with 1024-wide chroma textures.
    return Layout(std::max(2 * std::max(strides[1], strides[2]), strides[0]), height, width, height);
}

bool PackedNeedsRealloc(const QSize &frameSize, const TextureLayout &layout, int width, int height, int stride)
{
    // stride is in bytes here, four per texel.
    return frameSize != QSize(width, height) || stride > 4 * layout.width;
}

bool PlanarNeedsRealloc(const QSize &frameSize, const TextureLayout &layout, int width, int height,
                        const int *strides)
{
    // Strides here are in texels; any size change or a stride wider than its texture forces
    // reallocation.
    return frameSize != QSize(width, height) || strides[0] > layout.width || strides[1] > layout.width / 2
           || strides[2] > layout.width / 2;
}

QRgb YuvToRgb(int y, int u, int v)
{
    // y = 16 puts luma at about 0 and y = 235 at about 1.
    const double luma = 1.164 * (y / 255.0 - 0.0625);
    const double cb = u / 255.0 - 0.5;
    const double cr = v / 255.0 - 0.5;
    const auto channel = [](double value) { return int(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); };
    return qRgb(channel(luma + 1.596 * cr), channel(luma - 0.392 * cb - 0.813 * cr), channel(luma + 2.017 * cb));
}

QImage PlanarToImage(const PlanarFrame &frame, const QSize &size)
{
    if (frame.isNull || size.isEmpty() || frame.width <= 0 || frame.height <= 0)
        return {};
    QImage image(size, QImage::Format_RGB32);
    const auto *luma = reinterpret_cast<const uchar *>(frame.planes[0].constData());
    const auto *cb = reinterpret_cast<const uchar *>(frame.planes[1].constData());
    const auto *cr = reinterpret_cast<const uchar *>(frame.planes[2].constData());
    for (int row = 0; row < size.height(); ++row) {
        // Nearest sample: scaling 1920 columns to 960 reads source columns 0, 2, 4 and onwards;
        // 64-bit products keep large sizes from overflowing.
        const int y = int(qint64(row) * frame.height / size.height());
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int column = 0; column < size.width(); ++column) {
            const int x = int(qint64(column) * frame.width / size.width());
            // 4:2:0 siting: one chroma sample covers two luma rows and two luma columns.
            const int chroma = (y / 2) * frame.strides[1];
            out[column] = YuvToRgb(luma[y * frame.strides[0] + x], cb[chroma + x / 2],
                                   cr[(y / 2) * frame.strides[2] + x / 2]);
        }
    }
    return image;
}

} // namespace VideoFrameCore
