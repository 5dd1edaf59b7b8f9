#include "gif/gifframeencoder.h"
#include "gif/palettemapper.h"
#include "gif/shownpicture.h"
#include "gif/sourcecolours.h"
#include "gifdecoder.h"
#include "testhome.h"

#include <QRandomGenerator>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 100; // not a whole number of the bands that settle side by side
constexpr int kSide = 16; // of the moving subject
constexpr size_t kColourTableBytes = 256 * 3;
constexpr uint8_t kBluesRedAndGreen = 100;

struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

Frame bgraFrame(int width, int height)
{
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame.get(), 0);
    return frame;
}

void setGrey(AVFrame *frame, int x, int y, int level)
{
    uint8_t *pixel = frame->data[0] + y * frame->linesize[0] + x * 4;
    pixel[0] = pixel[1] = pixel[2] = uint8_t(std::clamp(level, 0, 255));
    pixel[3] = 0xFF;
}

int greyAt(const QByteArray &bgra, int x, int y)
{
    return uint8_t(bgra[(y * kWidth + x) * 4]);
}

// 255 greys a level apart, then the transparent slot, as the clip's palette is laid out.
Frame greyPalette()
{
    Frame palette = bgraFrame(16, 16);
    for (int i = 0; i < 256; ++i) {
        setGrey(palette.get(), i % 16, i / 16, i);
        palette->data[0][(i / 16) * palette->linesize[0] + (i % 16) * 4 + 3] = i < 255 ? 0xFF : 0;
    }
    return palette;
}

// Greys four levels apart, then colours no grey maps to: another palette for the same
// pictures, whose dither differs.
Frame coarsePalette()
{
    Frame palette = greyPalette();
    for (int i = 0; i < 255; ++i) {
        uint8_t *entry = palette->data[0] + (i / 16) * palette->linesize[0] + (i % 16) * 4;
        entry[0] = entry[1] = uint8_t(std::min(255, 4 * i + 2));
        entry[2] = i < 64 ? entry[0] : 255;
    }
    return palette;
}

// Blues over the same red and green, then the transparent slot: the palette of a background
// whose noise is in blue alone.
Frame bluePalette()
{
    Frame palette = greyPalette();
    for (int i = 0; i < 255; ++i) {
        uint8_t *entry = palette->data[0] + (i / 16) * palette->linesize[0] + (i % 16) * 4;
        entry[1] = entry[2] = kBluesRedAndGreen;
    }
    return palette;
}

// A still background of greys `width` wide, noisy by up to `noise` levels a frame left of
// `noisyWidth` and `lighter` levels lighter, with a bright square crossing it when
// `subjectStep` is not zero.
Frame sourceFrame(int index, int noise, int subjectStep, QRandomGenerator &random, int lighter = 0,
                  int noisyWidth = kWidth, int width = kWidth)
{
    Frame frame = bgraFrame(width, kHeight);
    const int subjectLeft = subjectStep ? index * subjectStep : -kSide;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const bool subject = x >= subjectLeft && x < subjectLeft + kSide && y >= 40 && y < 40 + kSide;
            const int background = 60 + x / 4 + lighter;
            const int grain = noise && x < noisyWidth ? int(random.bounded(2 * noise + 1)) - noise : 0;
            setGrey(frame.get(), x, y, (subject ? 220 : background) + grain);
        }
    return frame;
}

} // namespace

class TestShownPicture : public QObject
{
    Q_OBJECT

private:
    // The source mapped, its noise judged against the source before it, its colours held
    // beside it, then settled against what is shown.
    Frame settled(const AVFrame *source, const PaletteMapper &mapper)
    {
        Frame pal8(av_frame_alloc());
        PaletteMapper::Picture picture;
        SourceColours colours;
        bool made = mapper.start(picture, source->width, source->height, source, pal8.get());
        mapper.judgeNoise(picture, source, m_sourceBefore.get());
        made = made && mapper.addRows(picture, source) && mapper.finish(picture) && colours.attach(source, pal8.get())
               && m_shown->settle(pal8.get());
        m_sourceBefore.reset(av_frame_clone(source));
        return made ? std::move(pal8) : Frame();
    }
    Frame settled(const AVFrame *source) { return settled(source, m_mapper); }

    // The file's palette is the first frame's.
    bool encode(const AVFrame *frame, const AVFrame *previous, std::vector<uint8_t> &packet)
    {
        if (!previous)
            std::memcpy(m_fileColours.data(), frame->data[1], sizeof(m_fileColours));
        return GifFrameEncoder::encode(frame, previous, packet, m_fileColours.data());
    }

    // What the viewer shows once the source is mapped by `mapper`, settled and encoded after
    // `previous`, which it then becomes; empty on failure.
    QByteArray shownAfter(const AVFrame *source, Frame &previous, GifDecoder &decoder, const PaletteMapper &mapper)
    {
        Frame frame = settled(source, mapper);
        std::vector<uint8_t> packet;
        if (!frame || !encode(frame.get(), previous.get(), packet))
            return {};
        previous = std::move(frame);
        return decoder.shown(packet.data(), int(packet.size()));
    }
    QByteArray shownAfter(const AVFrame *source, Frame &previous, GifDecoder &decoder)
    {
        return shownAfter(source, previous, decoder, m_mapper);
    }

    // Levels the shown greys lie from the source's on average, over columns [left, right)
    // of rows [top, bottom).
    static double meanApart(const QByteArray &shown, const AVFrame *source, int left, int right, int top, int bottom)
    {
        long apart = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                apart += std::abs(greyAt(shown, x, y) - source->data[0][y * source->linesize[0] + x * 4]);
        return double(apart) / ((right - left) * (bottom - top));
    }

    PaletteMapper m_mapper;
    PaletteMapper m_coarseMapper;
    PaletteMapper m_blueMapper;
    std::array<uint32_t, 256> m_fileColours{};
    std::unique_ptr<ShownPicture> m_shown;
    Frame m_sourceBefore;

private slots:
    void initTestCase()
    {
        QVERIFY(m_mapper.setPalette(greyPalette().get()));
        QVERIFY(m_coarseMapper.setPalette(coarsePalette().get()));
        QVERIFY(m_blueMapper.setPalette(bluePalette().get()));
    }
    void init()
    {
        m_shown = std::make_unique<ShownPicture>();
        m_sourceBefore.reset();
    }

    // Sensor noise on a background that stands still must not send the background again.
    void noisyStillBackgroundCostsFewBytes_data()
    {
        QTest::addColumn<int>("noise");
        QTest::addColumn<int>("flicker"); // levels the whole background may lighten by
        QTest::addColumn<int>("speck");   // levels one pixel lightens by from the fourth frame
        QTest::addColumn<int>("width");
        // Levels of noise in blue alone, which luma hardly sees, over blues for greys: chroma
        // noise lands in blue most.
        QTest::addColumn<int>("blueNoise");
        QTest::newRow("clean") << 0 << 0 << 0 << kWidth << 0;
        QTest::newRow("noise of 3 levels") << 3 << 0 << 0 << kWidth << 0;
        QTest::newRow("noise of 8 levels") << 8 << 0 << 0 << kWidth << 0;
        QTest::newRow("flickering by 3 levels") << 0 << 3 << 0 << kWidth << 0;
        QTest::newRow("flickering by 5 levels") << 0 << 5 << 0 << kWidth << 0;
        QTest::newRow("noise of 3 levels, a speck lights up") << 3 << 0 << 100 << kWidth << 0;
        // The last pixels of each row, fewer than a square and than those taken at once.
        QTest::newRow("noise of 3 levels, no whole number of squares wide") << 3 << 0 << 0 << kWidth + 3 << 0;
        QTest::newRow("noise of 8 levels in blue") << 0 << 0 << 0 << kWidth << 8;
    }
    void noisyStillBackgroundCostsFewBytes()
    {
        QFETCH(int, noise);
        QFETCH(int, flicker);
        QFETCH(int, speck);
        QFETCH(int, width);
        QFETCH(int, blueNoise);
        QRandomGenerator random(5);
        Frame previous;
        size_t firstBytes = 0;
        size_t laterBytes = 0;
        for (int i = 0; i < 8; ++i) {
            const int lighter = flicker ? int(random.bounded(flicker + 1)) : 0;
            Frame source = sourceFrame(i, noise, 0, random, lighter, width, width);
            for (int y = 0; y < kHeight && blueNoise; ++y)
                for (int x = 0; x < width; ++x) {
                    uint8_t *pixel = source->data[0] + y * source->linesize[0] + x * 4;
                    pixel[0] += int(random.bounded(2 * blueNoise + 1)) - blueNoise;
                    pixel[1] = pixel[2] = kBluesRedAndGreen;
                }
            if (speck && i >= 3)
                setGrey(source.get(), 70, 30, 60 + 70 / 4 + speck);
            Frame frame = settled(source.get(), blueNoise ? m_blueMapper : m_mapper);
            QVERIFY(frame);
            std::vector<uint8_t> packet;
            QVERIFY(GifFrameEncoder::encode(frame.get(), previous.get(), packet));
            (i ? laterBytes : firstBytes) += packet.size();
            previous = std::move(frame);
        }
        QVERIFY2(laterBytes < firstBytes / 10, qPrintable(QString("%1 after %2").arg(laterBytes).arg(firstBytes)));
        // However few the pixels that change, a change well beyond the tolerance is shown.
        if (speck)
            QVERIFY(std::abs(previous->data[0][30 * previous->linesize[0] + 70] - (60 + 70 / 4 + speck)) <= noise + 4);
    }

    // Under heavy sensor noise, what the viewer sees is sent again rather than left stale,
    // once the noise has lasted two frames: it stays near each frame's own source, where the
    // busy tolerance alone kept 8 levels apart. So does a patch of such noise over a small
    // part of a calm picture, which otherwise stayed as its first frame showed it. Faint
    // noise that stops leaves no specks once the picture has stood still a while.
    void heavyNoiseIsSentAgain_data()
    {
        QTest::addColumn<int>("noisyWidth");
        QTest::addColumn<int>("noise");
        QTest::addColumn<int>("noisyFrames");
        QTest::addColumn<double>("mostApart"); // levels on average, more when left stale
        QTest::addColumn<int>("checkedFrom");
        QTest::addColumn<bool>("sentAgain");
        QTest::newRow("over the whole picture") << kWidth << 24 << 12 << 4.0 << 3 << true;
        QTest::newRow("over a fifth of it") << kWidth / 5 << 24 << 12 << 4.0 << 3 << true;
        QTest::newRow("faint, a frame, then still") << kWidth << 2 << 1 << 0.1 << 9 << true;
    }
    void heavyNoiseIsSentAgain()
    {
        QFETCH(int, noisyWidth);
        QFETCH(int, noise);
        QFETCH(int, noisyFrames);
        QFETCH(double, mostApart);
        QFETCH(int, checkedFrom);
        QFETCH(bool, sentAgain);
        QRandomGenerator random(11);
        GifDecoder decoder;
        Frame previous;
        for (int i = 0; i < 12; ++i) {
            Frame source = sourceFrame(i, i < noisyFrames ? noise : 0, 0, random, 0, noisyWidth);
            const QByteArray shown = shownAfter(source.get(), previous, decoder);
            QCOMPARE(shown.size(), kWidth * kHeight * 4);
            const double mean = meanApart(shown, source.get(), 0, noisyWidth, 0, kHeight);
            QVERIFY2(i < checkedFrom || (mean < mostApart) == sentAgain,
                     qPrintable(QString("frame %1: %2 levels apart").arg(i).arg(mean)));
        }
    }

    // Where the palette changes, a still background keeps what the viewer shows: it is not
    // sent again (the frames cost little beyond their colour tables), and it does not jump
    // to the new palette's colours and dither.
    void paletteChangeDoesNotFlicker_data()
    {
        QTest::addColumn<int>("noise");
        QTest::newRow("clean") << 0;
        QTest::newRow("noise of 3 levels") << 3;
    }
    void paletteChangeDoesNotFlicker()
    {
        QFETCH(int, noise);
        QRandomGenerator random(7);
        GifDecoder decoder;
        Frame previous;
        QByteArray before;
        size_t firstBytes = 0;
        size_t changeBytes = 0;
        for (int i = 0; i < 6; ++i) {
            Frame frame = settled(sourceFrame(i, noise, 0, random).get(), i < 3 ? m_mapper : m_coarseMapper);
            QVERIFY(frame);
            std::vector<uint8_t> packet;
            QVERIFY(encode(frame.get(), previous.get(), packet));
            const QByteArray shown = decoder.shown(packet.data(), int(packet.size()));
            QCOMPARE(shown.size(), kWidth * kHeight * 4);
            if (i >= 3) {
                changeBytes += packet.size() - kColourTableBytes;
                int moved = 0;
                for (int at = 0; at < shown.size(); at += 4)
                    moved += std::abs(uint8_t(shown[at]) - uint8_t(before[at]));
                QVERIFY2(moved < kWidth * kHeight / 20, qPrintable(QString("frame %1: %2 levels").arg(i).arg(moved)));
            }
            firstBytes = i ? firstBytes : packet.size();
            before = shown;
            previous = std::move(frame);
        }
        QVERIFY2(changeBytes < firstBytes / 10, qPrintable(QString("%1 after %2").arg(changeBytes).arg(firstBytes)));
    }

    // What a moving subject leaves behind shows the background again, however noisy it is,
    // in the pictures a viewer decodes.
    void movingSubjectLeavesNoGhost_data()
    {
        QTest::addColumn<int>("noise");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("paletteChange"); // the frame that takes another palette
        QTest::newRow("clean, quick") << 0 << 12 << 99;
        QTest::newRow("noisy, quick") << 8 << 12 << 99;
        QTest::newRow("noisy, a pixel a frame") << 8 << 1 << 99;
        QTest::newRow("noisy, quick, over a palette change") << 8 << 12 << 3;
    }
    void movingSubjectLeavesNoGhost()
    {
        QFETCH(int, noise);
        QFETCH(int, step);
        QFETCH(int, paletteChange);
        QRandomGenerator random(9);
        GifDecoder decoder;
        Frame previous;
        for (int i = 0; i < 40 && i * step + kSide <= kWidth; ++i) {
            const QByteArray shown = shownAfter(sourceFrame(i, noise, step, random).get(), previous, decoder,
                                                i < paletteChange ? m_mapper : m_coarseMapper);
            QCOMPARE(shown.size(), kWidth * kHeight * 4);
            // Left of the subject: background, only as noisy as the source.
            for (int y = 40; y < 40 + kSide; ++y)
                for (int x = 0; x < i * step; ++x)
                    QVERIFY2(std::abs(greyAt(shown, x, y) - (60 + x / 4)) <= noise + 24,
                             qPrintable(QString("frame %1 at %2,%3: %4").arg(i).arg(x).arg(y).arg(greyAt(shown, x, y))));
            QVERIFY(std::abs(greyAt(shown, i * step + kSide / 2, 48) - 220) <= noise + 8);
        }
    }

    // A faint textured subject that comes into view over a flat part of a picture that is
    // not clean is drawn, although its own texture would hide a change of its size.
    void arrivingDetailIsDrawn()
    {
        constexpr int kLeft = 96;
        constexpr int kTop = 40;
        QRandomGenerator random(13);
        GifDecoder decoder;
        Frame previous;
        for (int i = 0; i < 6; ++i) {
            Frame source = sourceFrame(i, 3, 0, random, 0, kWidth / 3);
            for (int y = kTop; i >= 3 && y < kTop + kSide; ++y)
                for (int x = kLeft; x < kLeft + kSide; ++x)
                    setGrey(source.get(), x, y, 60 + x / 4 + ((x / 2 + y / 2) % 2 ? 12 : 40));
            const QByteArray shown = shownAfter(source.get(), previous, decoder);
            QCOMPARE(shown.size(), kWidth * kHeight * 4);
            const double mean = meanApart(shown, source.get(), kLeft, kLeft + kSide, kTop, kTop + kSide);
            QVERIFY2(mean < 2, qPrintable(QString("frame %1: %2 levels apart").arg(i).arg(mean)));
        }
    }

    // A wave of grey moving across a clean, flat picture bends enough to be given a tolerance
    // meant for noise; there is none, so the viewer is shown it as it maps, not left behind,
    // nor, in the first frame, as near entries within the tolerance.
    void cleanMovingGradientIsShownAsItMaps_data()
    {
        QTest::addColumn<int>("grain"); // levels of a fine texture the wave carries
        QTest::newRow("smooth") << 0;
        QTest::newRow("finely textured") << 3;
    }
    void cleanMovingGradientIsShownAsItMaps()
    {
        QFETCH(int, grain);
        constexpr int kWave = 16;
        constexpr int kTop = 40;
        GifDecoder decoder;
        Frame previous;
        for (int i = 0; i < 10; ++i) {
            Frame source = bgraFrame(kWidth, kHeight);
            QRandomGenerator texture(3);
            const int left = 8 + 3 * i;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const bool inWave = x >= left && x < left + kWave && y >= kTop && y < kTop + kWave;
                    const double wave = inWave ? 12 * std::sin(2 * M_PI * (x - left) / kWave) : 0;
                    const int fine = inWave && grain ? int(texture.bounded(2 * grain + 1)) - grain : 0;
                    setGrey(source.get(), x, y, 120 + int(std::lround(wave)) + fine);
                }
            const QByteArray shown = shownAfter(source.get(), previous, decoder);
            QCOMPARE(shown.size(), kWidth * kHeight * 4);
            const double mean = meanApart(shown, source.get(), left, left + kWave, kTop, kTop + kWave);
            QVERIFY2(mean < 0.1, qPrintable(QString("frame %1: %2 levels apart").arg(i).arg(mean)));
        }
    }
};

GLINTORA_TEST_MAIN_CORE(TestShownPicture)
#include "tst_shownpicture.moc"
