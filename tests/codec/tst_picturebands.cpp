#include "pass/colourbands.h"
#include "pass/colourchain.h"
#include "pass/framepass.h"
#include "pass/picturebands.h"
#include "pass/planarrgbrows.h"
#include "testhome.h"

#include <QByteArray>
#include <QRandomGenerator>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

Q_DECLARE_METATYPE(AVPixelFormat)
Q_DECLARE_METATYPE(AVColorPrimaries)
Q_DECLARE_METATYPE(AVColorTransferCharacteristic)

namespace {

// The converter takes other paths for some sizes than for others, rounding and placing
// colour a little differently; a band cut from the wrong place is off by far more.
constexpr int kRounding = 4;

// Noise in the brightness and smooth slopes in the colour, within the video range: a band
// cut from the wrong rows or columns shows in either, while the converter may upsample
// colour by its own choice.
FramePtr noisePicture(AVPixelFormat format, int width, int height)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->pts = 7;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    QRandomGenerator random(uint32_t(width * 1000 + height));
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    const int shift = descriptor->comp[0].depth - 8;
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
        const int samples = frame->linesize[plane] / (shift ? 2 : 1);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < samples; ++x) {
                const int value = chroma ? 90 + (x + y) / 4 : 60 + random.bounded(120);
                uint8_t *at = frame->data[plane] + y * frame->linesize[plane];
                if (shift)
                    reinterpret_cast<uint16_t *>(at)[x] = uint16_t(value << shift);
                else
                    at[x] = uint8_t(value);
            }
    }
    return frame;
}

// The picture written in the format by our own rows from planar RGB.
FramePtr writtenWhole(const AVFrame *rgb, AVPixelFormat format)
{
    FramePtr written(av_frame_alloc());
    written->format = format;
    written->width = rgb->width;
    written->height = rgb->height;
    PlanarRgbRows writer;
    if (av_frame_get_buffer(written.get(), 0) < 0 || !writer.write(rgb, 0, written.get()))
        return nullptr;
    return written;
}

// One plane's rows, added to `rows`.
void addRows(const AVFrame *picture, int plane, QByteArray &rows)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    const bool chroma = plane == 1 || plane == 2;
    const int height = chroma ? AV_CEIL_RSHIFT(picture->height, descriptor->log2_chroma_h) : picture->height;
    for (int y = 0; y < height; ++y)
        rows.append(reinterpret_cast<const char *>(picture->data[plane] + y * picture->linesize[plane]),
                    av_image_get_linesize(AVPixelFormat(picture->format), picture->width, plane));
}

// Each plane's rows, one plane after another.
QByteArray planesOf(const AVFrame *picture)
{
    QByteArray planes;
    for (int plane = 0; plane < 4 && picture->data[plane]; ++plane)
        addRows(picture, plane, planes);
    return planes;
}

// The first sample of two pictures that differs by more than `most`, with where it is;
// "" when none does.
QString worstDifference(const QByteArray &got, const QByteArray &wanted, int most)
{
    for (int i = 0; i < got.size(); ++i) {
        const int difference = std::abs(int(uint8_t(got[i])) - int(uint8_t(wanted[i])));
        if (difference > most)
            return QString("off by %1 at byte %2 (%3 vs %4)").arg(difference).arg(i).arg(int(uint8_t(got[i]))).arg(int(uint8_t(wanted[i])));
    }
    return QString();
}

} // namespace

class TestPictureBands : public QObject
{
    Q_OBJECT

private slots:
    void bandsMakeTheWholeTurnedPicture_data()
    {
        QTest::addColumn<AVPixelFormat>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<AVPixelFormat>("output");
        // Whether the bands are made in the upright picture itself, where each window's
        // margins must leave the rows of the bands beside it as they were.
        QTest::addColumn<bool>("inPlace");
        for (const int rotation : {0, 90, 180, 270}) {
            const QByteArray turn = QByteArray::number(rotation);
            QTest::newRow("odd size " + turn) << AV_PIX_FMT_YUV420P << 157 << 131 << rotation << AV_PIX_FMT_BGRA << false;
            QTest::newRow("10-bit " + turn) << AV_PIX_FMT_YUV420P10LE << 200 << 150 << rotation << AV_PIX_FMT_BGRA << false;
            QTest::newRow("nv12 " + turn) << AV_PIX_FMT_NV12 << 130 << 70 << rotation << AV_PIX_FMT_BGRA << false;
            QTest::newRow("10-bit in place " + turn)
                << AV_PIX_FMT_YUV420P10LE << 300 << 290 << rotation << AV_PIX_FMT_BGRA << true;
            // The last window of an odd height takes the scaler's slower path, with its chroma filter.
            QTest::newRow("odd size in place " + turn)
                << AV_PIX_FMT_YUV420P << 157 << 301 << rotation << AV_PIX_FMT_BGRA << true;
        }
        QTest::newRow("one band") << AV_PIX_FMT_YUV422P << 40 << 30 << 90 << AV_PIX_FMT_BGRA << false;
        QTest::newRow("planar RGB") << AV_PIX_FMT_YUV420P10LE << 200 << 150 << 0 << AV_PIX_FMT_GBRP << false;
    }

    // Converted in bands, a picture must come out as the same picture turned and
    // converted whole: same rows, same chroma, same dither.
    void bandsMakeTheWholeTurnedPicture()
    {
        QFETCH(AVPixelFormat, format);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rotation);
        QFETCH(AVPixelFormat, output);
        QFETCH(bool, inPlace);
        const FramePtr picture = noisePicture(format, width, height);
        QVERIFY(picture);
        if (inPlace) {
            // As a phone's movie says: the scaler must read them as the graph's does.
            picture->colorspace = AVCOL_SPC_BT709;
            picture->color_range = AVCOL_RANGE_JPEG;
        }
        const AVRational timeBase{1, 25};

        FrameFilter whole;
        QVERIFY(whole.build(FrameFilter::paramsOf(picture.get(), timeBase),
                            FrameFilter::convertingAfter(FrameFilter::rotationChain(rotation)), output));
        FramePtr expected(av_frame_clone(picture.get()));
        QVERIFY(whole.transform(expected.get()));

        PictureBands bands(output);
        PictureBands graphBands(output);
        FramePtr upright(av_frame_alloc());
        upright->format = output;
        upright->width = expected->width;
        upright->height = expected->height;
        QVERIFY(av_frame_get_buffer(upright.get(), 0) >= 0);
        // Twice, as a worker reuses its converters for every frame.
        for (int pass = 0; pass < 2; ++pass) {
            QByteArray rows[4];
            QVERIFY(bands.read(picture.get(), timeBase, rotation, [&](const AVFrame *band) {
                for (int plane = 0; plane < 4 && band->data[plane]; ++plane)
                    addRows(band, plane, rows[plane]);
                return band->format == output && band->width == expected->width;
            }, inPlace ? upright.get() : nullptr));
            const QByteArray got = inPlace ? planesOf(upright.get()) : rows[0] + rows[1] + rows[2] + rows[3];
            if (inPlace) {
                QCOMPARE(rows[0], got);
                // Made by the scaler the graph uses, set up as the graph sets it up: the very
                // bytes of the bands the graph makes.
                QByteArray graphs;
                QVERIFY(graphBands.read(picture.get(), timeBase, rotation, [&](const AVFrame *band) {
                    addRows(band, 0, graphs);
                    return true;
                }));
                QCOMPARE(got, graphs);
            }
            QCOMPARE(got.size(), planesOf(expected.get()).size());
            const QString worst = worstDifference(got, planesOf(expected.get()), kRounding);
            QVERIFY2(worst.isEmpty(), qPrintable(worst));
        }
    }

    // A movie with colour steps converted through bands gives the very picture its whole
    // chain gives: turned, shown in sRGB (HDR tone mapped) and resized.
    void colourBandsGiveTheWholeChainsPicture_data()
    {
        QTest::addColumn<AVColorPrimaries>("primaries");
        QTest::addColumn<AVColorTransferCharacteristic>("transfer");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("width");
        QTest::addColumn<AVPixelFormat>("source");
        QTest::addColumn<int>("rows");
        QTest::addColumn<AVPixelFormat>("output");
        // Whether the bands' picture comes from the colour steps' RGB by our own rows, not
        // the scaler, so that the whole picture is to be made that way too.
        QTest::addColumn<bool>("ownRows");
        const auto p3 = AVCOL_PRI_SMPTE432;
        const auto sdr = AVCOL_TRC_BT709;
        const auto hlg = AVCOL_TRC_ARIB_STD_B67;
        const auto yuv420 = AV_PIX_FMT_YUV420P10LE;
        QTest::newRow("P3 JPEG") << p3 << sdr << 0 << 0 << yuv420 << 150 << AV_PIX_FMT_YUVJ420P << true;
        QTest::newRow("P3 JPEG turned 270") << p3 << sdr << 270 << 0 << yuv420 << 150 << AV_PIX_FMT_YUVJ420P << true;
        // Bands of half the chroma rows cannot make an odd number of rows turned upside down.
        QTest::newRow("P3 JPEG of odd rows turned 180")
            << p3 << sdr << 180 << 0 << AV_PIX_FMT_YUV422P10LE << 151 << AV_PIX_FMT_YUVJ420P << false;
        // Taller than a band: the bands' margins must hold every filter that reaches across them.
        QTest::newRow("P3 JPEG of several bands turned 180")
            << p3 << sdr << 180 << 0 << yuv420 << 598 << AV_PIX_FMT_YUVJ420P << true;
        QTest::newRow("P3 GIF turned 90") << p3 << sdr << 90 << 0 << yuv420 << 150 << AV_PIX_FMT_BGRA << true;
        QTest::newRow("HLG turned PNG")
            << AVCOL_PRI_BT2020 << hlg << 90 << 0 << yuv420 << 150 << AV_PIX_FMT_RGB24 << false;
        QTest::newRow("HLG resized GIF")
            << AVCOL_PRI_BT2020 << hlg << 180 << 96 << yuv420 << 150 << AV_PIX_FMT_BGRA << false;
        // Resized in planar RGB and packed after, to an odd height.
        QTest::newRow("P3 resized BMP turned 90") << p3 << sdr << 90 << 75 << yuv420 << 150 << AV_PIX_FMT_BGR24 << false;
    }

    void colourBandsGiveTheWholeChainsPicture()
    {
        QFETCH(AVColorPrimaries, primaries);
        QFETCH(AVColorTransferCharacteristic, transfer);
        QFETCH(int, rotation);
        QFETCH(int, width);
        QFETCH(AVPixelFormat, source);
        QFETCH(int, rows);
        QFETCH(AVPixelFormat, output);
        QFETCH(bool, ownRows);
        const FramePtr picture = noisePicture(source, 200, rows);
        QVERIFY(picture);
        const AVRational timeBase{1, 25};
        VideoParams params = FrameFilter::paramsOf(picture.get(), timeBase);
        params.primaries = primaries;
        params.transfer = transfer;
        params.matrix = AVCOL_SPC_BT2020_NCL;
        const FrameChains chains(0, 0, uint32_t(width), uint32_t(width), true, rotation, ColourChain::toSrgb(params));

        FramePtr expected(av_frame_clone(picture.get()));
        std::unique_ptr<FrameFilter> whole;
        OrderedWorkers::Item wholeItem{expected.get(), nullptr, timeBase, {}};
        QVERIFY(FramePass::convertPicture(whole, chains.workerChain(), ownRows ? AV_PIX_FMT_GBRP : output, wholeItem));
        if (ownRows)
            expected = writtenWhole(expected.get(), output);
        // Resized after the colour steps by other means than the scaler, yet fitted as it fits.
        if (width > 0) {
            FramePtr fitted(av_frame_clone(picture.get()));
            std::unique_ptr<FrameFilter> scaler;
            OrderedWorkers::Item fittedItem{fitted.get(), nullptr, timeBase, {}};
            const std::string fit = "scale=" + std::to_string(width) + ":" + std::to_string(width)
                                    + ":force_original_aspect_ratio=decrease";
            QVERIFY(FramePass::convertPicture(
                scaler, FrameChains::chained(FrameFilter::rotationChain(rotation), fit), output, fittedItem));
            QCOMPARE(expected->width, fitted->width);
            QCOMPARE(expected->height, fitted->height);
        }

        ColourBands bands;
        // Twice, as a worker reuses its picture and converters for every frame.
        for (int pass = 0; pass < 2; ++pass) {
            FramePtr converted(av_frame_clone(picture.get()));
            OrderedWorkers::Item item{converted.get(), nullptr, timeBase, {}};
            QVERIFY(bands.convert(chains, output, item));
            QCOMPARE(converted->format, int(output));
            QCOMPARE(converted->width, expected->width);
            QCOMPARE(converted->height, expected->height);
            const QString worst = worstDifference(planesOf(converted.get()), planesOf(expected.get()), 0);
            QVERIFY2(worst.isEmpty(), qPrintable(worst));
        }
    }

    void turnedColoursAreTheCodedPictureTurned_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::newRow("90") << 90;
        QTest::newRow("180") << 180;
        QTest::newRow("270") << 270;
    }

    // The colour steps read 4:2:0 chroma beside the left column of each pair of pixels: run
    // on a picture turned first, they put its colours a pixel off at every edge between them.
    void turnedColoursAreTheCodedPictureTurned()
    {
        QFETCH(int, rotation);
        FramePtr coded(av_frame_alloc());
        coded->format = AV_PIX_FMT_YUV420P;
        coded->width = 64;
        coded->height = 48;
        QVERIFY(av_frame_get_buffer(coded.get(), 0) >= 0);
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane ? 24 : 48); ++y)
                for (int x = 0; x < (plane ? 32 : 64); ++x)
                    coded->data[plane][y * coded->linesize[plane] + x] = uint8_t(plane ? ((x + y) % 2 ? 70 : 190) : 128);
        const AVRational timeBase{1, 25};
        VideoParams params = FrameFilter::paramsOf(coded.get(), timeBase);
        params.primaries = AVCOL_PRI_SMPTE432;
        params.transfer = AVCOL_TRC_BT709;
        const std::string colours = ColourChain::toSrgb(params);
        const auto converted = [&](const AVFrame *from, const std::string &chain) {
            FramePtr picture(av_frame_clone(from));
            std::unique_ptr<FrameFilter> filter;
            OrderedWorkers::Item item{picture.get(), nullptr, timeBase, {}};
            return FramePass::convertPicture(filter, chain, AV_PIX_FMT_BGRA, item) ? std::move(picture) : nullptr;
        };
        const FramePtr turned = converted(coded.get(), FrameChains(0, 0, 0, 0, true, rotation, colours).workerChain());
        const FramePtr unturned = converted(coded.get(), FrameChains(0, 0, 0, 0, true, 0, colours).workerChain());
        QVERIFY(turned && unturned);
        const FramePtr expected = converted(unturned.get(), FrameFilter::rotationChain(rotation));
        QVERIFY(expected);
        QCOMPARE(turned->width, expected->width);
        const QString worst = worstDifference(planesOf(turned.get()), planesOf(expected.get()), 0);
        QVERIFY2(worst.isEmpty(), qPrintable(worst));
    }

    void ownRowsAgreeWithTheScaler_data()
    {
        QTest::addColumn<AVPixelFormat>("output");
        QTest::addColumn<int>("most");
        // Rounded in other steps than the scaler rounds.
        QTest::newRow("JPEG") << AV_PIX_FMT_YUVJ420P << 1;
        QTest::newRow("BGRA") << AV_PIX_FMT_BGRA << 0;
        QTest::newRow("RGB24") << AV_PIX_FMT_RGB24 << 0;
        QTest::newRow("BGR24") << AV_PIX_FMT_BGR24 << 0;
    }

    // Our rows must write the colours the scaler writes from the same RGB: the right
    // weights on the right planes and rows, pure colours clipped. (Of an odd size, the scaler's
    // chroma drifts from the pixels it stands for.)
    void ownRowsAgreeWithTheScaler()
    {
        QFETCH(AVPixelFormat, output);
        QFETCH(int, most);
        FramePtr rgb(av_frame_alloc());
        rgb->format = AV_PIX_FMT_GBRP;
        rgb->width = 156;
        rgb->height = 8;
        QVERIFY(av_frame_get_buffer(rgb.get(), 0) >= 0);
        for (int y = 0; y < rgb->height; ++y)
            for (int x = 0; x < rgb->width; ++x) {
                // Smooth slopes, and pure blue and red at the ends, where chroma rounds to 256.
                const bool ends = x < 6 || x >= 150;
                const auto set = [&](int plane, int value) { rgb->data[plane][y * rgb->linesize[plane] + x] = uint8_t(value); };
                set(0, ends ? 0 : 40 + y * 20);                     // green
                set(1, x < 6 ? 255 : ends ? 0 : x * 255 / 156);     // blue
                set(2, x >= 150 ? 255 : ends ? 0 : 230 - x);        // red
            }
        const FramePtr written = writtenWhole(rgb.get(), output);
        QVERIFY(written);

        FrameFilter scaler;
        QVERIFY(scaler.build(FrameFilter::paramsOf(rgb.get(), {1, 25}), "", output));
        FramePtr expected(av_frame_clone(rgb.get()));
        QVERIFY(scaler.transform(expected.get()));
        const QString worst = worstDifference(planesOf(written.get()), planesOf(expected.get()), most);
        QVERIFY2(worst.isEmpty(), qPrintable(worst));
    }
};

GLINTORA_TEST_MAIN_CORE(TestPictureBands)
#include "tst_picturebands.moc"
