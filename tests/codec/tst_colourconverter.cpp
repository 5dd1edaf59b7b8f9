/*
 * Checks ColourConverter, which forSource returns for wide-gamut or HDR sources and returns as
 * null for SDR ones. Each case builds a flat full-range BT.601 4:2:0 picture from an RGB colour,
 * converts it in place, and reads the last pixel back as RGB. Each channel of that pixel must lie
 * within kRounding of the expected value.
 */
#include "pass/colourconverter.h"
#include "source/mediasource.h"
#include "testhome.h"

Q_DECLARE_METATYPE(AVColorPrimaries)
Q_DECLARE_METATYPE(AVColorTransferCharacteristic)

namespace {

// A flat picture in full-range BT.601, as JPEG stills are written, wider than a chunk so
// that its last pixel comes from a chunk of its own.
FramePtr flatPicture(const QColor &colour)
{
    FramePtr picture(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUVJ420P;
    // The width is 4 × kChunk + 6, which is not a multiple of kChunk, so the last pixel falls in a
    // partial chunk.
    picture->width = ColourConverter::kChunk * 4 + 6;
    picture->height = 2;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    // These are BT.601 full-range values. For red (255, 0, 0): Y = 76.245, rounded to 76. Cb = (0
    // − 76.245) / 1.772 + 128 = 84.97, rounded to 85. Cr = 178.755 / 1.402 + 128 = 255.5, which
    // rounds to 256 and is clamped to 255.
    const double luma = 0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue();
    const int values[3] = {qRound(luma), qBound(0, qRound((colour.blue() - luma) / 1.772 + 128), 255),
                           qBound(0, qRound((colour.red() - luma) / 1.402 + 128), 255)};
    for (int plane = 0; plane < 3; ++plane)
        memset(picture->data[plane], values[plane], size_t(picture->linesize[plane]) * (plane ? 1 : 2));
    return picture;
}

QColor lastPixel(const AVFrame *picture)
{
    // The width is even, so the last pixel's chroma sample sits at width / 2 − 1. The formulas
    // invert the ones in flatPicture.
    const double luma = picture->data[0][picture->width - 1], blue = picture->data[1][picture->width / 2 - 1] - 128.0,
                 red = picture->data[2][picture->width / 2 - 1] - 128.0;
    return QColor(qBound(0, qRound(luma + 1.402 * red), 255),
                  qBound(0, qRound(luma - 0.344136 * blue - 0.714136 * red), 255),
                  qBound(0, qRound(luma + 1.772 * blue), 255));
}

// Y'CbCr's rounding on the way in and out, added to the conversion's.
constexpr int kRounding = 2;

} // namespace

class TestColourConverter : public QObject
{
    Q_OBJECT

private slots:
    // Expected values are the managed conversion's: zscale to BT.709, and for HDR its
    // linear light tone mapped by Hable's curve.
    void convertsAsTheManagedConversion_data()
    {
        QTest::addColumn<AVColorPrimaries>("primaries");
        QTest::addColumn<AVColorTransferCharacteristic>("transfer");
        QTest::addColumn<QColor>("source");
        QTest::addColumn<QColor>("shown");
        const AVColorPrimaries p3 = AVCOL_PRI_SMPTE432, bt2020 = AVCOL_PRI_BT2020;
        QTest::newRow("P3 red clipped") << p3 << AVCOL_TRC_BT709 << QColor(255, 0, 0) << QColor(255, 0, 0);
        QTest::newRow("P3 green clipped") << p3 << AVCOL_TRC_BT709 << QColor(0, 255, 0) << QColor(0, 255, 0);
        QTest::newRow("P3 grey unchanged") << p3 << AVCOL_TRC_BT709 << QColor(128, 128, 128)
                                           << QColor(128, 128, 128);
        QTest::newRow("P3 orange") << p3 << AVCOL_TRC_BT709 << QColor(230, 120, 40) << QColor(246, 112, 0);
        QTest::newRow("P3 blue") << p3 << AVCOL_TRC_BT709 << QColor(40, 90, 200) << QColor(0, 91, 207);
        QTest::newRow("HLG grey") << bt2020 << AVCOL_TRC_ARIB_STD_B67 << QColor(191, 191, 191)
                                  << QColor(192, 192, 192);
        QTest::newRow("HLG blue") << bt2020 << AVCOL_TRC_ARIB_STD_B67 << QColor(51, 77, 230) << QColor(0, 47, 239);
        QTest::newRow("HLG yellow") << bt2020 << AVCOL_TRC_ARIB_STD_B67 << QColor(230, 204, 26)
                                    << QColor(245, 158, 0);
        QTest::newRow("PQ grey") << bt2020 << AVCOL_TRC_SMPTE2084 << QColor(128, 128, 128)
                                 << QColor(154, 154, 154);
    }

    void convertsAsTheManagedConversion()
    {
        QFETCH(AVColorPrimaries, primaries);
        QFETCH(AVColorTransferCharacteristic, transfer);
        QFETCH(QColor, source);
        QFETCH(QColor, shown);
        VideoParams params;
        params.primaries = primaries;
        params.transfer = transfer;
        const std::shared_ptr<const ColourConverter> converter = ColourConverter::forSource(params);
        QVERIFY(converter);

        const FramePtr picture = flatPicture(source);
        QVERIFY(picture);
        // convert writes into the picture in place.
        QVERIFY(converter->convert(picture.get()));
        const QColor converted = lastPixel(picture.get());
        QVERIFY2(std::abs(converted.red() - shown.red()) <= kRounding
                     && std::abs(converted.green() - shown.green()) <= kRounding
                     && std::abs(converted.blue() - shown.blue()) <= kRounding,
                 qPrintable(converted.name() + " shown as " + shown.name()));
    }

    // Their outputs must stay as they always were.
    void leavesSdrPicturesAlone()
    {
        VideoParams params;
        // Both unset parameters and plain BT.709 must give no converter.
        QVERIFY(!ColourConverter::forSource(params));
        params.primaries = AVCOL_PRI_BT709;
        params.transfer = AVCOL_TRC_BT709;
        QVERIFY(!ColourConverter::forSource(params));
    }
};

GLINTORA_TEST_MAIN_CORE(TestColourConverter)
#include "tst_colourconverter.moc"
