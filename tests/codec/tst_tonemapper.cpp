#include "framefilter.h"
#include "tonemapper.h"

#include <QtTest>

#include <cstring>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

namespace {

// Linear light from deep shadow to well past what a 1000 cd/m2 display shows, with
// channels apart and one below zero, as a gamut change leaves them.
FramePtr linearPicture()
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_GBRPF32LE;
    frame->width = 67; // not a whole number of vectors
    frame->height = 3;
    frame->color_trc = AVCOL_TRC_LINEAR;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < frame->height; ++y) {
            auto *row = reinterpret_cast<float *>(frame->data[plane] + y * frame->linesize[plane]);
            for (int x = 0; x < frame->width; ++x)
                row[x] = 0.001f * float((x + 1) * (x + 1) * (plane + 1 + y)) - (plane == 2 && x == 5 ? 0.1f : 0.0f);
        }
    return frame;
}

} // namespace

class TestToneMapper : public QObject
{
    Q_OBJECT

private slots:
    // The curve stands in for libavfilter's tonemap filter: the same light for every
    // pixel, with the peak read from the same metadata.
    void matchesTheFilterItStandsIn_data()
    {
        QTest::addColumn<int>("contentLight");
        QTest::addColumn<int>("masteringPeak");
        QTest::newRow("no metadata") << 0 << 0;
        QTest::newRow("content light level") << 4000 << 0;
        QTest::newRow("mastering display") << 0 << 600;
    }

    void matchesTheFilterItStandsIn()
    {
        QFETCH(int, contentLight);
        QFETCH(int, masteringPeak);
        FramePtr ours = linearPicture();
        QVERIFY(ours);
        if (contentLight)
            av_content_light_metadata_create_side_data(ours.get())->MaxCLL = unsigned(contentLight);
        if (masteringPeak) {
            AVMasteringDisplayMetadata *display = av_mastering_display_metadata_create_side_data(ours.get());
            display->has_luminance = 1;
            display->max_luminance = av_make_q(masteringPeak, 1);
        }
        FramePtr theirs(av_frame_clone(ours.get()));
        FrameFilter filter(1);
        // A spelling FrameFilter does not take for the stand-in.
        QVERIFY(filter.build(FrameFilter::paramsOf(theirs.get(), {1, 25}), "tonemap=tonemap=hable:desat=0:peak=0",
                             AV_PIX_FMT_GBRPF32LE));
        QVERIFY(filter.transform(theirs.get()));
        QVERIFY(ToneMapper::apply(ours.get()));
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < ours->height; ++y)
                QCOMPARE(std::memcmp(ours->data[plane] + y * ours->linesize[plane],
                                     theirs->data[plane] + y * theirs->linesize[plane], size_t(ours->width) * 4),
                         0);
    }
};

QTEST_APPLESS_MAIN(TestToneMapper)
#include "tst_tonemapper.moc"
