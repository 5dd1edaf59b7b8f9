#include "gif/gifframeencoder.h"
#include "gif/nearentries.h"
#include "gifdecoder.h"
#include "testhome.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kColours = 200; // the rest of the palette is transparent, as the mapper's is

enum class Motion { Square, Noise, Still, Bands, NoiseThenFewColours, GapOverNearEntries };

// Tall enough for the noise to fill the table: after it clears, the few colours' strings
// step through codes made again, which must not keep what they held before.
int heightOf(Motion motion)
{
    return motion == Motion::NoiseThenFewColours ? 4 * kHeight : kHeight;
}

// Opaque colours, the last repeating an earlier one where `repeat`, then transparent black.
// As with the mapper's pictures, neither the repeat nor the transparent entries are used.
void fillPalette(uint32_t *palette, bool repeat)
{
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i < kColours ? 0xFF000000u | (i == kColours - 1 && repeat ? 3 : i) * 0x010203u : 0;
}

AVFrame *picture(Motion motion, bool repeat, int index, QRandomGenerator &random)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_PAL8;
    frame->width = kWidth;
    frame->height = heightOf(motion);
    frame->sample_aspect_ratio = {1, 1};
    frame->pts = index;
    av_frame_get_buffer(frame, 0);
    fillPalette(reinterpret_cast<uint32_t *>(frame->data[1]), repeat);
    const int at = std::min(index, 12) * 3;
    if (motion == Motion::GapOverNearEntries && index == 0) // which near entries pixels may take
        frame->opaque_ref = av_buffer_allocz(size_t(kWidth) * size_t(frame->height));
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t value = uint8_t((x / 8 + y / 6) % 16);
            if (motion == Motion::Bands) // flat bands, their edges moving three pixels a frame
                value = uint8_t((x + y % 2 * 4 + index * 3) / 16 % 16);
            if (motion == Motion::Square && x >= at && x < at + 10 && y >= 20 && y < 30)
                value = 150;
            if (motion == Motion::NoiseThenFewColours)
                value = uint8_t(random.bounded(y < 2 * kHeight ? kColours - 1 : 4));
            if (motion == Motion::Noise && (index == 0 || (x > 10 && y > 5 && y < 50)))
                value = uint8_t(random.bounded(kColours - 1));
            // Every fourth row holds a short run whose middle may take near entries on the
            // first frame; from the third on, what lies either side turns to the run's entry.
            const bool inRun = x >= 20 && x <= 28;
            if (motion == Motion::GapOverNearEntries)
                value = uint8_t(2 + (inRun ? y % 4 == 3 : index >= 2 && x <= 40));
            frame->data[0][y * frame->linesize[0] + x] = value;
            if (frame->opaque_ref && x >= 22 && x <= 26 && y % 4 == 3)
                frame->opaque_ref->data[y * kWidth + x] = 0xFF;
        }
    return frame;
}

// What FFmpeg is fed to show what ours must once the first frame took near entries: that
// frame as ours showed it, and later only the pixels that changed.
void keepShown(AVFrame *fed, const AVFrame *frame, const AVFrame *previous, const QByteArray &shown)
{
    const auto *palette = reinterpret_cast<const uint32_t *>(frame->data[1]);
    const auto *colours = reinterpret_cast<const uint32_t *>(shown.constData());
    av_frame_make_writable(fed);
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int at = y * frame->linesize[0] + x;
            if (!previous)
                fed->data[0][at] = uint8_t(std::find(palette, palette + kColours, colours[y * kWidth + x]) - palette);
            else if (frame->data[0][at] != previous->data[0][at])
                fed->data[0][at] = frame->data[0][at];
        }
}

} // namespace

class TestGifFrameEncoder : public QObject
{
    Q_OBJECT

private slots:
    // Each frame is encoded from itself and the frame before alone, so that frames can be
    // encoded side by side; the file must still show what FFmpeg's encoder's shows when
    // fed every frame, in no more bytes.
    void packetsShowFfmpegsPictures_data()
    {
        QTest::addColumn<int>("motion");
        QTest::addColumn<bool>("repeat"); // an opaque colour repeats: the first frame needs a palette of its own
        // The later frames' bytes, in percent of FFmpeg's: where what stayed joins flat runs
        // of what changed, or fills a small area, writing it again beats transparency.
        QTest::addColumn<int>("mostPercent");
        QTest::newRow("moving square") << int(Motion::Square) << true << 90;
        QTest::newRow("noise, table cleared") << int(Motion::Noise) << true << 100;
        QTest::newRow("nothing changes") << int(Motion::Still) << true << 100;
        QTest::newRow("moving square, no colour repeats") << int(Motion::Square) << false << 100;
        QTest::newRow("moving flat bands") << int(Motion::Bands) << false << 84;
        QTest::newRow("noise then few colours, table cleared") << int(Motion::NoiseThenFewColours) << false << 100;
        QTest::newRow("gap over near entries two frames back") << int(Motion::GapOverNearEntries) << false << 100;
    }
    void packetsShowFfmpegsPictures()
    {
        QFETCH(int, motion);
        QFETCH(bool, repeat);
        QFETCH(int, mostPercent);
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
        AVCodecContext *encoder = avcodec_alloc_context3(codec);
        encoder->width = kWidth;
        encoder->height = heightOf(Motion(motion));
        encoder->pix_fmt = AV_PIX_FMT_PAL8;
        encoder->sample_aspect_ratio = {1, 1};
        encoder->time_base = {1, 100};
        QVERIFY(avcodec_open2(encoder, codec, nullptr) >= 0);
        AVPacket *packet = av_packet_alloc();
        QRandomGenerator random(7);
        GifDecoder ffmpegs;
        GifDecoder decoder;
        AVFrame *previous = nullptr;
        int64_t laterBytes = 0;
        int64_t ffmpegsLaterBytes = 0;
        const bool nearEntries = Motion(motion) == Motion::GapOverNearEntries;
        AVFrame *fed = nearEntries ? picture(Motion(motion), repeat, 0, random) : nullptr;
        for (int i = 0; i < 16; ++i) {
            AVFrame *frame = picture(Motion(motion), repeat, i, random);
            std::vector<uint8_t> ours;
            QVERIFY(GifFrameEncoder::encode(frame, previous, ours, nullptr, nearEntries));
            const QByteArray shown = decoder.shown(ours.data(), int(ours.size()));
            if (fed)
                keepShown(fed, frame, previous, shown);
            QVERIFY(avcodec_send_frame(encoder, fed ? fed : frame) >= 0);
            QVERIFY(avcodec_receive_packet(encoder, packet) >= 0);
            const QByteArray expected = ffmpegs.shown(packet->data, packet->size);
            QVERIFY(!expected.isEmpty());
            QCOMPARE(shown, expected);
            // After the header, the file's palette and the frame's control: the first image's
            // flags, a palette of its own only where a colour repeats.
            if (!previous)
                QCOMPARE(bool(ours.at(13 + 768 + 8 + 9) & 0x80), repeat);
            QVERIFY2(int(ours.size()) <= packet->size, qPrintable(QString("%1 > %2").arg(ours.size()).arg(packet->size)));
            if (previous) {
                laterBytes += int64_t(ours.size());
                ffmpegsLaterBytes += packet->size;
            }
            av_packet_unref(packet);
            av_frame_free(&previous);
            previous = frame;
        }
        QVERIFY2(laterBytes * 100 <= ffmpegsLaterBytes * mostPercent,
                 qPrintable(QString("%1 against %2").arg(laterBytes).arg(ffmpegsLaterBytes)));
        av_frame_free(&previous);
        av_frame_free(&fed);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
    }

    // Where a pixel ends a string, it is written as the nearest of the near entries its bits
    // allow that continues the string, numbered as the picture is written, or as itself.
    void nearEntryTaken_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QList<int>>("continuing");
        QTest::addColumn<bool>("writtenReversed");
        QTest::addColumn<int>("taken");
        // Entry 10's near entries, nearest first: 9, 11, 8, 12, 7, 13, 6; entry 64's 63, 65, ...
        QTest::newRow("none allowed") << 10 << 0 << QList<int>{9, 11} << false << -1;
        QTest::newRow("nearest that continues") << 10 << 0x7F << QList<int>{6, 12} << false << 12;
        QTest::newRow("only those allowed") << 10 << 0x05 << QList<int>{11, 12} << false << -1;
        QTest::newRow("numbered as written") << 10 << 0x01 << QList<int>{255 - 9} << true << 255 - 9;
        QTest::newRow("near entry a word of bits below") << 64 << 0x01 << QList<int>{63} << false << 63;
    }
    void nearEntryTaken()
    {
        QFETCH(int, entry);
        QFETCH(int, allowed);
        QFETCH(QList<int>, continuing);
        QFETCH(bool, writtenReversed);
        QFETCH(int, taken);
        uint32_t palette[256];
        fillPalette(palette, false);
        uint8_t reversed[256];
        for (int i = 0; i < 256; ++i)
            reversed[i] = uint8_t(255 - i);
        const NearEntries near(palette, writtenReversed ? reversed : nullptr);
        uint64_t continuingBits[4] = {};
        for (const int value : continuing)
            continuingBits[value / 64] |= uint64_t(1) << (value % 64);
        QCOMPARE(near.firstOf(uint8_t(entry), uint8_t(allowed), continuingBits), taken);
    }
};

GLINTORA_TEST_MAIN_CORE(TestGifFrameEncoder)
#include "tst_gifframeencoder.moc"
