#include "pass/colourconverter.h"
#include "source/mediasource.h"
#include "testhome.h"

Q_DECLARE_METATYPE(AVColorPrimaries)
Q_DECLARE_METATYPE(AVColorTransferCharacteristic)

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
        QTest::newRow("P3 red clipped") << AVCOL_PRI_SMPTE432 << AVCOL_TRC_BT709 << QColor(255, 0, 0) << QColor(255, 0, 0);
        QTest::newRow("P3 green clipped") << AVCOL_PRI_SMPTE432 << AVCOL_TRC_BT709 << QColor(0, 255, 0) << QColor(0, 255, 0);
        QTest::newRow("P3 grey unchanged") << AVCOL_PRI_SMPTE432 << AVCOL_TRC_BT709 << QColor(128, 128, 128)
                                           << QColor(128, 128, 128);
        QTest::newRow("P3 orange") << AVCOL_PRI_SMPTE432 << AVCOL_TRC_BT709 << QColor(230, 120, 40) << QColor(246, 112, 0);
        QTest::newRow("P3 blue") << AVCOL_PRI_SMPTE432 << AVCOL_TRC_BT709 << QColor(40, 90, 200) << QColor(0, 91, 207);
        QTest::newRow("HLG grey") << AVCOL_PRI_BT2020 << AVCOL_TRC_ARIB_STD_B67 << QColor(191, 191, 191)
                                  << QColor(192, 192, 192);
        QTest::newRow("HLG blue") << AVCOL_PRI_BT2020 << AVCOL_TRC_ARIB_STD_B67 << QColor(51, 77, 230) << QColor(0, 47, 239);
        QTest::newRow("HLG yellow") << AVCOL_PRI_BT2020 << AVCOL_TRC_ARIB_STD_B67 << QColor(230, 204, 26)
                                    << QColor(245, 158, 0);
        QTest::newRow("PQ grey") << AVCOL_PRI_BT2020 << AVCOL_TRC_SMPTE2084 << QColor(128, 128, 128) << QColor(154, 154, 154);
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

        // Wider than a chunk, so the last pixel comes from a chunk of its own.
        FramePtr picture(av_frame_alloc());
        picture->format = AV_PIX_FMT_RGB24;
        picture->width = ColourConverter::kChunk + 3;
        picture->height = 2;
        QVERIFY(av_frame_get_buffer(picture.get(), 0) >= 0);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                uint8_t *pixel = picture->data[0] + y * picture->linesize[0] + x * 3;
                pixel[0] = uint8_t(source.red());
                pixel[1] = uint8_t(source.green());
                pixel[2] = uint8_t(source.blue());
            }
        QVERIFY(converter->convert(picture.get()));
        const uint8_t *last = picture->data[0] + picture->linesize[0] + (picture->width - 1) * 3;
        const QColor converted(last[0], last[1], last[2]);
        // Within a code of the managed conversion's rounding.
        QVERIFY2(std::abs(converted.red() - shown.red()) <= 1 && std::abs(converted.green() - shown.green()) <= 1
                     && std::abs(converted.blue() - shown.blue()) <= 1,
                 qPrintable(converted.name() + " shown as " + shown.name()));
    }

    // Their outputs must stay as they always were.
    void leavesSdrPicturesAlone()
    {
        VideoParams params;
        QVERIFY(!ColourConverter::forSource(params));
        params.primaries = AVCOL_PRI_BT709;
        params.transfer = AVCOL_TRC_BT709;
        QVERIFY(!ColourConverter::forSource(params));
    }
};

GLINTORA_TEST_MAIN_CORE(TestColourConverter)
#include "tst_colourconverter.moc"
