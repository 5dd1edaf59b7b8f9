#include "pass/framefilter.h"
#include "pass/tonemapper.h"

#include <QtTest>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

class TestToneMapper : public QObject
{
    Q_OBJECT

private slots:
    // The curve stands in for libavfilter's tonemap filter: the same light for every pixel,
    // the peak read from the same metadata.
    void matchesTheFilterItStandsIn_data()
    {
        QTest::addColumn<unsigned>("contentLight");
        QTest::addColumn<int>("masteringPeak");
        QTest::newRow("no metadata") << 0u << 0;
        QTest::newRow("content light level") << 4000u << 0;
        QTest::newRow("mastering display") << 0u << 600;
    }

    void matchesTheFilterItStandsIn()
    {
        QFETCH(unsigned, contentLight);
        QFETCH(int, masteringPeak);
        // Deep shadow to well past a 1000 cd/m2 display, channels apart, one below zero as a
        // gamut change leaves it; 67 wide, not a whole number of vectors.
        FramePtr ours(av_frame_alloc());
        ours->format = AV_PIX_FMT_GBRPF32LE;
        ours->width = 67;
        ours->height = 1;
        ours->color_trc = AVCOL_TRC_LINEAR;
        QVERIFY(av_frame_get_buffer(ours.get(), 0) >= 0);
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < ours->width; ++x)
                reinterpret_cast<float *>(ours->data[plane])[x] =
                    0.001f * float((x + 1) * (x + 1) * (plane + 1)) - (x == 5 ? 0.1f : 0);
        if (contentLight)
            av_content_light_metadata_create_side_data(ours.get())->MaxCLL = contentLight;
        if (masteringPeak) {
            AVMasteringDisplayMetadata *display = av_mastering_display_metadata_create_side_data(ours.get());
            display->has_luminance = 1;
            display->max_luminance = av_make_q(masteringPeak, 1);
        }
        FramePtr theirs(av_frame_clone(ours.get()));
        FrameFilter filter(1);
        // A spelling FrameFilter does not take for the stand-in.
        QVERIFY(filter.build(FrameFilter::paramsOf(theirs.get(), {1, 25}),
                             "tonemap=tonemap=hable:desat=0:peak=0", AV_PIX_FMT_GBRPF32LE));
        QVERIFY(filter.transform(theirs.get()));
        QVERIFY(ToneMapper::apply(ours.get()));
        for (int plane = 0; plane < 3; ++plane)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(ours->data[plane]), ours->width * 4),
                     QByteArray(reinterpret_cast<const char *>(theirs->data[plane]), theirs->width * 4));
    }
};

QTEST_APPLESS_MAIN(TestToneMapper)
#include "tst_tonemapper.moc"
