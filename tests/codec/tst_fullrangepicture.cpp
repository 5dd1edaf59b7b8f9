/*
 * Checks that FullRangePicture turns a 4:2:0 picture of studio, full or untagged range into the
 * very YUVJ420P bytes that a FrameFilter scaler makes from the same input. randomPicture fills
 * every plane with seeded random samples, the scaler converts a clone to give the expected planes,
 * and FullRangePicture::of then runs twice, each time on a fresh clone, so the second pass checks
 * the tables and picture it kept. Each row of each plane is compared byte for byte.
 */
#include "pass/framefilter.h"
#include "still/fullrangepicture.h"
#include "testhome.h"

#include <QRandomGenerator>
#include <cstring>
#include <QtTest>

extern "C" {
#include <libavutil/pixdesc.h>
}

Q_DECLARE_METATYPE(AVPixelFormat)
Q_DECLARE_METATYPE(AVColorRange)

namespace {

// Random samples over the whole depth, beyond the range's ends too.
FramePtr randomPicture(AVPixelFormat format, AVColorRange range, int width, int height)
{
    FramePtr picture(av_frame_alloc());
    picture->format = format;
    picture->width = width;
    picture->height = height;
    picture->color_range = range;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    const int depth = av_pix_fmt_desc_get(format)->comp[0].depth;
    // Seeding from the area makes each row's picture the same on every run, so a failure can be
    // repeated.
    QRandomGenerator random(uint32_t(width * height));
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? (height + 1) / 2 : height); ++y) {
            // linesize counts bytes, so the row pointer is found before the row is read as 16-bit
            // words.
            uint8_t *row = picture->data[plane] + y * picture->linesize[plane];
            for (int x = 0; x < (plane ? (width + 1) / 2 : width); ++x) {
                const uint32_t value = random.bounded(1u << depth);
                // Deeper than 8 bits, each sample takes a 16-bit word, here little-endian as the
                // format says.
                if (depth > 8)
                    reinterpret_cast<uint16_t *>(row)[x] = uint16_t(value);
                else
                    row[x] = uint8_t(value);
            }
        }
    return picture;
}

} // namespace

class TestFullRangePicture : public QObject
{
    Q_OBJECT

private slots:
    void givesTheScalersPicture_data()
    {
        QTest::addColumn<AVPixelFormat>("format");
        QTest::addColumn<AVColorRange>("range");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("8-bit studio") << AV_PIX_FMT_YUV420P << AVCOL_RANGE_MPEG << 64 << 32;
        QTest::newRow("10-bit studio") << AV_PIX_FMT_YUV420P10LE << AVCOL_RANGE_MPEG << 64 << 32;
        QTest::newRow("10-bit untagged, odd size") << AV_PIX_FMT_YUV420P10LE << AVCOL_RANGE_UNSPECIFIED << 157 << 131;
        QTest::newRow("10-bit full range") << AV_PIX_FMT_YUV420P10LE << AVCOL_RANGE_JPEG << 100 << 50;
    }

    // JPEG's full-range picture, made by tables, must be the very picture the scaler makes,
    // its dither included: stills keep their bytes.
    void givesTheScalersPicture()
    {
        QFETCH(AVPixelFormat, format);
        QFETCH(AVColorRange, range);
        QFETCH(int, width);
        QFETCH(int, height);
        const FramePtr picture = randomPicture(format, range, width, height);
        QVERIFY(picture);
        FrameFilter scaler(1);
        // The scaler is built for the picture's own parameters, with YUVJ420P as its output
        // format.
        QVERIFY(scaler.build(FrameFilter::paramsOf(picture.get(), {1, 25}), "", AV_PIX_FMT_YUVJ420P));
        FramePtr expected(av_frame_clone(picture.get()));
        QVERIFY(scaler.transform(expected.get()));

        FullRangePicture fullRange;
        // Twice, as an encoder's tables and picture serve every frame.
        for (int pass = 0; pass < 2; ++pass) {
            FramePtr shared(av_frame_clone(picture.get())); // not writable: converted into a copy
            const AVFrame *got = fullRange.of(shared.get());
            QVERIFY(got);
            // AVFrame::format is an int, so the enum is cast for QCOMPARE.
            QCOMPARE(got->format, int(AV_PIX_FMT_YUVJ420P));
            // Only `width` bytes of each row are compared: the padding past them up to linesize
            // may differ between the two frames.
            for (int plane = 0; plane < 3; ++plane)
                for (int y = 0; y < (plane ? (height + 1) / 2 : height); ++y)
                    QVERIFY2(std::memcmp(got->data[plane] + y * got->linesize[plane],
                                         expected->data[plane] + y * expected->linesize[plane],
                                         size_t(plane ? (width + 1) / 2 : width))
                                 == 0,
                             qPrintable(QString("plane %1 row %2").arg(plane).arg(y)));
        }
    }
};

GLINTORA_TEST_MAIN_CORE(TestFullRangePicture)
#include "tst_fullrangepicture.moc"
