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

constexpr int kHeight = 96;
constexpr int kSide = 16; // of the moving subject
constexpr int kStep = 12; // of the subject, a frame
constexpr int kFrames = 9;

int backgroundAt(int x, int frame, int drift)
{
    return 60 + x / 4 + frame * drift;
}

// Samples in 8-bit levels, of 8 or 10 bits.
void setSample(AVFrame *frame, int plane, int x, int y, int level)
{
    uint8_t *row = frame->data[plane] + y * frame->linesize[plane];
    if (frame->format == AV_PIX_FMT_YUV420P10LE)
        reinterpret_cast<uint16_t *>(row)[x] = uint16_t(level << 2);
    else
        row[x] = uint8_t(level);
}

int sampleAt(const AVFrame *frame, int plane, int x, int y)
{
    const uint8_t *row = frame->data[plane] + y * frame->linesize[plane];
    return frame->format == AV_PIX_FMT_YUV420P10LE ? reinterpret_cast<const uint16_t *>(row)[x] >> 2 : row[x];
}

int lumaAt(const AVFrame *frame, int x, int y)
{
    return sampleAt(frame, 0, x, y);
}

// A grey gradient with noise that changes every frame, a bright square moving over it.
FramePtr sourceFrame(int index, int noise, int drift, AVPixelFormat format, int width, QRandomGenerator &random)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = kHeight;
    frame->pts = index;
    av_frame_get_buffer(frame.get(), 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const bool subject = x >= index * kStep && x < index * kStep + kSide && y >= 40 && y < 40 + kSide;
            const int jitter = noise ? random.bounded(-noise, noise + 1) : 0;
            const int level = (subject ? 220 : backgroundAt(x, index, drift)) + jitter;
            setSample(frame.get(), 0, x, y, std::clamp(level, 0, 255));
        }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                setSample(frame.get(), plane, x, y, 128);
    return frame;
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
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("width");
        const int bytes = AV_PIX_FMT_YUV420P;
        QTest::newRow("clean") << 0 << 0 << 1 << false << bytes << 128;
        QTest::newRow("drifting gradient") << 0 << 2 << 1 << false << bytes << 128;
        QTest::newRow("noise of 3 levels") << 3 << 0 << 1 << true << bytes << 128;
        QTest::newRow("noise of 24 levels") << 24 << 0 << 1 << false << bytes << 128;
        QTest::newRow("noise of 24 levels shown at a quarter") << 24 << 0 << 4 << true << bytes << 128;
        // Rows of whole sixteens of samples and a few more.
        const int words = AV_PIX_FMT_YUV420P10LE;
        QTest::newRow("noise of 3 levels, 10 bits, 120 wide") << 3 << 0 << 1 << true << words << 120;
        QTest::newRow("noise of 3 levels, 8 bits, 120 wide") << 3 << 0 << 1 << true << bytes << 120;
    }
    void averagesOnlyChangingNoise()
    {
        QFETCH(int, noise);
        QFETCH(int, drift);
        QFETCH(int, shrink);
        QFETCH(bool, averages);
        QFETCH(int, format);
        QFETCH(int, width);
        QRandomGenerator random(5);
        std::vector<FramePtr> sources;
        std::vector<FramePtr> shown;
        TemporalDenoise denoise(
            [&shown](AVFrame *frame, AVRational) {
                shown.emplace_back(av_frame_clone(frame));
                return shown.back() != nullptr;
            },
            width / shrink, kHeight / shrink);
        for (int i = 0; i < kFrames; ++i) {
            sources.push_back(sourceFrame(i, noise, drift, AVPixelFormat(format), width, random));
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
            for (int x = 0; x < width; ++x) {
                // The still background stays within its noise, its colour as it is.
                QVERIFY(std::abs(lumaAt(frame, x, 10) - backgroundAt(x, i, drift)) <= noise + 2);
                if (x < width / 2) {
                    QCOMPARE(sampleAt(frame, 1, x, 5), 128);
                    QCOMPARE(sampleAt(frame, 2, x, 5), 128);
                }
                if (i > 0) {
                    sourceChange += std::abs(lumaAt(sources[size_t(i)].get(), x, 10) - lumaAt(sources[size_t(i - 1)].get(), x, 10));
                    shownChange += std::abs(lumaAt(frame, x, 10) - lumaAt(shown[size_t(i - 1)].get(), x, 10));
                }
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
