#include "gif/temporaldenoise.h"
#include "testhome.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr int kSide = 16; // of the moving subject
constexpr int kStep = 12; // of the subject, a frame
constexpr int kFrames = 9;

int backgroundAt(int x, int frame, int drift)
{
    return 60 + x / 4 + frame * drift;
}

// A grey gradient with noise that changes every frame, a bright square moving over it.
FramePtr sourceFrame(int index, int noise, int drift, QRandomGenerator &random)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    frame->pts = index;
    av_frame_get_buffer(frame.get(), 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool subject = x >= index * kStep && x < index * kStep + kSide && y >= 40 && y < 40 + kSide;
            const int jitter = noise ? random.bounded(-noise, noise + 1) : 0;
            frame->data[0][y * frame->linesize[0] + x] =
                uint8_t(std::clamp((subject ? 220 : backgroundAt(x, index, drift)) + jitter, 0, 255));
        }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < kHeight / 2; ++y)
            std::fill_n(frame->data[plane] + y * frame->linesize[plane], kWidth / 2, uint8_t(128));
    return frame;
}

int lumaAt(const AVFrame *frame, int x, int y)
{
    return frame->data[0][y * frame->linesize[0] + x];
}

} // namespace

class TestTemporalDenoise : public QObject
{
    Q_OBJECT

private slots:
    // Noise that changes from frame to frame is averaged on the still background; a clean or
    // drifting picture, and one so noisy that settling sends its noise again, pass as they
    // are, unless shrinking brings that noise into range. The subject is never averaged into
    // the background it left.
    void averagesOnlyChangingNoise_data()
    {
        QTest::addColumn<int>("noise");
        QTest::addColumn<int>("drift"); // levels a frame
        QTest::addColumn<int>("shrink"); // shown this many times smaller
        QTest::addColumn<bool>("averages");
        QTest::newRow("clean") << 0 << 0 << 1 << false;
        QTest::newRow("drifting gradient") << 0 << 2 << 1 << false;
        QTest::newRow("noise of 3 levels") << 3 << 0 << 1 << true;
        QTest::newRow("noise of 24 levels") << 24 << 0 << 1 << false;
        QTest::newRow("noise of 24 levels shown at a quarter") << 24 << 0 << 4 << true;
    }
    void averagesOnlyChangingNoise()
    {
        QFETCH(int, noise);
        QFETCH(int, drift);
        QFETCH(int, shrink);
        QFETCH(bool, averages);
        QRandomGenerator random(5);
        std::vector<FramePtr> sources;
        std::vector<FramePtr> shown;
        TemporalDenoise denoise(
            [&shown](AVFrame *frame, AVRational) {
                shown.emplace_back(av_frame_clone(frame));
                return shown.back() != nullptr;
            },
            kWidth / shrink, kHeight / shrink);
        for (int i = 0; i < kFrames; ++i) {
            sources.push_back(sourceFrame(i, noise, drift, random));
            QVERIFY(denoise.push(sources.back().get(), AVRational{1, 10}));
        }
        QVERIFY(denoise.finish());
        QCOMPARE(int(shown.size()), kFrames);
        // How much a still background row changes from frame to frame, before and after.
        long sourceChange = 0;
        long shownChange = 0;
        for (int i = 0; i < kFrames; ++i) {
            QCOMPARE(shown[size_t(i)]->pts, int64_t(i));
            const AVFrame *frame = shown[size_t(i)].get();
            if (i > 0)
                for (int x = 0; x < kWidth; ++x) {
                    sourceChange += std::abs(lumaAt(sources[size_t(i)].get(), x, 10) - lumaAt(sources[size_t(i - 1)].get(), x, 10));
                    shownChange += std::abs(lumaAt(frame, x, 10) - lumaAt(shown[size_t(i - 1)].get(), x, 10));
                }
            // The subject where it is, the background where it was.
            QVERIFY(std::abs(lumaAt(frame, i * kStep + kSide / 2, 48) - 220) <= noise);
            for (int x = std::max(0, (i - 1) * kStep); x < i * kStep; ++x)
                QVERIFY2(std::abs(lumaAt(frame, x, 48) - backgroundAt(x, i, drift)) <= noise + 2,
                         qPrintable(QString("frame %1 at %2: %3").arg(i).arg(x).arg(lumaAt(frame, x, 48))));
        }
        if (averages)
            QVERIFY2(shownChange * 2 < sourceChange, qPrintable(QString("%1 of %2").arg(shownChange).arg(sourceChange)));
        else
            QCOMPARE(shownChange, sourceChange);
    }
};

GLINTORA_TEST_MAIN_CORE(TestTemporalDenoise)
#include "tst_temporaldenoise.moc"
