/*
 * Tests the player's C interface against generated media: the facts it reports after open, its
 * refusal of broken files, frame delivery on a thread of its own, pixel layout and colours checked
 * against ffmpeg's RGB, and the behaviour of pause, stop, seek, frame steps and the end. Most
 * tests open a ScopedPlayer, attach a FrameRecorder to its handle after the open, drive the player
 * and then poll frame counts or positions with QTRY timeouts stretched by patience. One
 * MediaCache, built in initTestCase inside a temporary directory, serves every test, and mediaOf
 * maps a kind name to its file. Positions and durations are in microseconds.
 */
#include "testhome.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "playback/playerstats.h"
#include "tst_playersupport.h"

namespace {

// A little more than one frame period at 30 fps (33.3 ms); a paused seek may land this far from
// its target.
const int kFramePeriodMs = 34;

// Limited-range BT.601, as the views draw planar frames.
void toRgb(int y, int u, int v, int rgb[3])
{
    // Stretches limited-range luma 16..235 onto 0..255: y = 16 gives 0, and y = 235 gives 1.164 *
    // 219, about 254.9.
    const double c = 1.164 * (y - 16);
    const double d = u - 128;
    const double e = v - 128;
    // Red, green, blue in that order; with u = v = 128 both d and e are 0, so all three equal c, a
    // grey. Each value is clamped before it is rounded.
    const double values[3] = {c + 1.596 * e, c - 0.392 * d - 0.813 * e, c + 2.017 * d};
    for (int i = 0; i < 3; ++i)
        rgb[i] = int(std::lround(std::clamp(values[i], 0.0, 255.0)));
}

// Mean absolute difference per channel between a delivered frame and ffmpeg's RGB,
// over the inner half of the picture.
double meanRgbDifference(const CopiedFrame &frame, const QByteArray &reference)
{
    // The copied planes are indexed as packed rows of width luma samples and of half the width,
    // rounded up, in chroma: for width 161 that is 81 samples a row.
    const int chromaWidth = (frame.width + 1) / 2;
    double total = 0;
    int count = 0;
    // Only the middle half in each direction, e.g. rows 60 to 179 of 240.
    for (int y = frame.height / 4; y < frame.height * 3 / 4; ++y)
        for (int x = frame.width / 4; x < frame.width * 3 / 4; ++x) {
            int rgb[3];
            // One chroma sample covers a 2x2 block of luma, hence y / 2 and x / 2.
            toRgb(uchar(frame.planes[0][y * frame.width + x]), uchar(frame.planes[1][(y / 2) * chromaWidth + x / 2]),
                  uchar(frame.planes[2][(y / 2) * chromaWidth + x / 2]), rgb);
            for (int c = 0; c < 3; ++c)
                total += std::abs(rgb[c] - uchar(reference[(y * frame.width + x) * 3 + c]));
            count += 3;
        }
    // A frame under 2 pixels wide or tall has no inner pixels, and 255, the largest mean possible,
    // makes the caller's check fail.
    return count ? total / count : 255;
}

// Mean absolute difference per channel between a delivered BGRA frame and RGB24.
double meanPackedDifference(const CopiedFrame &frame, const QByteArray &reference)
{
    double total = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c)
                total += std::abs(uchar(frame.planes[0][(y * frame.width + x) * 4 + 2 - c])
                                  - uchar(reference[(y * frame.width + x) * 3 + c]));
    // Averaged over all three channels of every pixel, not just the inner half.
    return total / (3.0 * frame.width * frame.height);
}

// QTest::qWait keeps the event loop running while it waits, so the player's callbacks can still
// arrive.
void waitMs(int ms)
{
    QTest::qWait(ms);
}

} // namespace

class PlayerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void factsAfterOpen_data();
    void factsAfterOpen();
    void brokenInputsAreRefused_data();
    void brokenInputsAreRefused();
    void playingDeliversFramesOnALibraryThread();
    void framesArePlanarAndUpright_data();
    void framesArePlanarAndUpright();
    void wideColoursShowInSrgb_data();
    void wideColoursShowInSrgb();
    void nothingIsDeliveredBeforeTheFirstPlay();
    void pauseHoldsPictureAndClock();
    void stopRewindsToTheFirstFrame();
    void pausedSeekShowsOneFrame();
    void stepsMoveOneFrame();
    void endIsReported_data();
    void endIsReported();

private:
    // The frame a seek to the start of the kind's media presents; path receives the media's.
    void presentFirstFrame(const QString &kind, QString &path, CopiedFrame &frame, bool lookups = false);

    // Holds the media and the broken files written by brokenInputsAreRefused.
    QTemporaryDir m_dir;
    // Created in initTestCase and used by every test to make or find its media.
    std::unique_ptr<MediaCache> m_media;
};

void PlayerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Only after the directory is known to be valid, since the media are made under its path.
    m_media = std::make_unique<MediaCache>(m_dir.path());
    // An empty path for the plain movie means the media could not be made; TestMedia::lastError
    // says why.
    QVERIFY2(!m_media->plain().isEmpty(), qPrintable(TestMedia::lastError()));
}

void PlayerTest::factsAfterOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("aspectX");
    QTest::addColumn<int>("aspectY");
    QTest::addColumn<double>("seconds");
    // Width and height are the picture as shown upright, and the aspect is that of the display:
    // the anamorphic clip stays 1440 wide, but its 4/3 pixels make it 1920x1080, hence 16:9. Audio
    // with a cover reports no video and zero sizes.
    QTest::newRow("landscape") << "plain" << true << true << 320 << 240 << 4 << 3 << 3.0;
    QTest::newRow("rotated hevc") << "rotated" << true << true << 360 << 480 << 3 << 4 << 3.0;
    QTest::newRow("anamorphic") << "anamorphic" << true << false << 1440 << 1080 << 16 << 9 << 1.0;
    QTest::newRow("audio with cover") << "cover" << false << true << 0 << 0 << 0 << 0 << 2.0;
}

// An unknown kind gives an empty path, which the callers report as a failure.
QString mediaOf(MediaCache &media, const QString &kind)
{
    if (kind == "plain")
        return media.plain();
    if (kind == "rotated") {
        TestMedia::LivePhoto spec;
        spec.codec = TestMedia::Codec::Hevc;
        spec.width = 480;
        spec.height = 360;
        spec.portrait = true;
        // Coded 480x360 and marked portrait, which factsAfterOpen expects to be reported as
        // 360x480 and 3:4.
        return media.livePhoto("rotated.mov", spec);
    }
    if (kind == "anamorphic")
        return media.clip("anamorphic.mp4", "testsrc2=size=1440x1080:rate=30:duration=1,setsar=4/3",
                          {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (kind == "cover")
        return media.audioWithCover();
    if (kind == "odd")
        return media.clip("odd.mkv", "testsrc2=size=160x120:rate=30:duration=1,scale=161:121", {"-c:v", "ffv1", "-pix_fmt", "yuv420p"});
    if (kind == "tenbit") {
        TestMedia::LivePhoto spec;
        spec.codec = TestMedia::Codec::Hevc;
        spec.tenBit = true;
        spec.seconds = 1;
        return media.livePhoto("tenbit.mov", spec);
    }
    if (kind == "mjpeg")
        return media.clip("mjpeg.mkv", "smptebars=size=320x240:rate=30:duration=1",
                          {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"});
    // Passed on as they are, so "hlg-cll" and any other kind starting with "hlg" go to wideColours
    // too.
    if (kind == "p3" || kind == "bt2020" || kind.startsWith("hlg") || kind == "pq")
        return media.wideColours(kind);
    if (kind == "bt709")
        return media.clip("bt709.mkv", "smptebars=size=320x240:rate=30:duration=1",
                          {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", "-colorspace",
                           "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"});
    return {};
}

void PlayerTest::factsAfterOpen()
{
    QFETCH(QString, kind);
    QFETCH(bool, video);
    QFETCH(bool, audio);
    const QString path = mediaOf(*m_media, kind);
    QVERIFY2(!path.isEmpty(), qPrintable(TestMedia::lastError()));
    ScopedPlayer player;
    QVERIFY(player.open(path));
    QCOMPARE(MMC_PlayerHasVideo(player.handle()), video ? 1 : 0);
    QCOMPARE(MMC_PlayerHasAudio(player.handle()), audio ? 1 : 0);
    QTEST(int(MMC_PlayerGetVideoWidth(player.handle())), "width");
    QTEST(int(MMC_PlayerGetVideoHeight(player.handle())), "height");
    QTEST(int(MMC_PlayerGetAspectX(player.handle())), "aspectX");
    QTEST(int(MMC_PlayerGetAspectY(player.handle())), "aspectY");
    QFETCH(double, seconds);
    // Within one 30 fps frame (33,333 µs) plus 25 ms: for 3.0 s, anything from about 2,941,667 to
    // 3,058,333 µs passes.
    QVERIFY(std::abs(double(MMC_PlayerGetDuration(player.handle())) - seconds * 1e6) <= 1e6 / 30 + 25000);
}

void PlayerTest::brokenInputsAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("truncate");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("text") << QByteArray("just some words, not a movie\n") << false;
    QTest::newRow("noise") << QByteArray(4096, '\x5a') << false;
    QTest::newRow("truncated movie") << QByteArray() << true;
}

void PlayerTest::brokenInputsAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, truncate);
    // Named after the data tag with spaces turned to underscores, e.g.
    // "broken-truncated_movie.mov".
    const QString path = m_dir.filePath(QString("broken-%1.mov").arg(QTest::currentDataTag()).replace(' ', '_'));
    if (truncate) {
        QFile source(m_media->plain());
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The first third of the plain movie.
        content = source.read(source.size() / 3);
    }
    // A null array writes nothing, so "missing" opens a path that does not exist, while
    // QByteArray("") is empty but not null and writes a zero-byte file.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ScopedPlayer player;
    QVERIFY(!player.open(path));
    QCOMPARE(MMC_PlayerHasVideo(player.handle()), 0);
    // After a refused open, play also refuses, answering 0.
    QCOMPARE(MMC_PlayerPlay(player.handle()), 0);
    // A refused open leaves the player usable.
    QVERIFY(player.open(m_media->plain()));
}

void PlayerTest::playingDeliversFramesOnALibraryThread()
{
    FrameRecorder frames;
    ScopedPlayer player;
    // Set before playing so every frame is kept, not only the last.
    frames.keepAll(true);
    QVERIFY(player.open(m_media->plain()));
    frames.attach(player.handle());
    QCOMPARE(MMC_PlayerPlay(player.handle()), 1);
    // One second of playback, at most five seconds of waiting as patience stretches it.
    QTRY_VERIFY_WITH_TIMEOUT(MMC_PlayerGetPosition(player.handle()) >= 1000000, patience(5000));
    QCOMPARE(MMC_PlayerPause(player.handle()), 1);
    const std::vector<CopiedFrame> seen = frames.frames();
    uint64_t presented = 0;
    uint64_t dropped = 0;
    QCOMPARE(mmcPlayerStatistics(player.handle(), &presented, &dropped, nullptr), 1);
    // Every frame the player counts as presented reached the recorder.
    QCOMPARE(presented, uint64_t(seen.size()));
    // About one second of a 30 fps movie at the pace of the clock; on a loaded machine
    // some frames come too late and are dropped rather than shown late.
    const QString counts = QString("%1 shown, %2 dropped").arg(presented).arg(dropped);
    // Bounds checked together on shown plus dropped, to allow for the lag of the poll that saw the
    // position pass one second.
    QVERIFY2(presented + dropped <= 40, qPrintable(counts));
    // Under kSanitized only the upper bound is held.
    QVERIFY2(kSanitized || (presented + dropped >= 25 && presented >= 15), qPrintable(counts));
    for (size_t i = 0; i < seen.size(); ++i) {
        // Every frame arrives on one thread, never the test's own.
        QVERIFY(seen[i].thread != std::this_thread::get_id());
        QCOMPARE(seen[i].thread, seen[0].thread);
        if (i > 0)
            QVERIFY(seen[i].position >= seen[i - 1].position);
    }
}

void PlayerTest::framesArePlanarAndUpright_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("flatColours");
    QTest::newRow("rotated hevc") << "rotated" << 360 << 480 << true;
    QTest::newRow("odd size") << "odd" << 161 << 121 << false;
    QTest::newRow("10-bit hevc") << "tenbit" << 320 << 240 << true;
    QTest::newRow("full-range mjpeg") << "mjpeg" << 320 << 240 << true;
    QTest::newRow("bt709 patches") << "bt709" << 320 << 240 << true;
}

void PlayerTest::presentFirstFrame(const QString &kind, QString &path, CopiedFrame &frame, bool lookups)
{
    path = mediaOf(*m_media, kind);
    QVERIFY2(!path.isEmpty(), qPrintable(TestMedia::lastError()));
    FrameRecorder frames;
    ScopedPlayer player;
    // Set before the open, so the choice holds for the opened media.
    MMC_PlayerSetColourLookups(player.handle(), lookups ? 1 : 0);
    QVERIFY(player.open(path));
    frames.attach(player.handle());
    QCOMPARE(MMC_PlayerSeek(player.handle(), 0), 1);
    // A seek while paused delivers exactly one frame.
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, patience(2000));
    frame = frames.last();
}

void PlayerTest::framesArePlanarAndUpright()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QString path;
    CopiedFrame frame;
    presentFirstFrame(kind, path, frame);
    // A failed QVERIFY inside presentFirstFrame returns only from that function, so the test
    // checks for a failure and stops here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(frame.format, int(MMC_PIX_YUV420P));
    QCOMPARE(frame.width, width);
    QCOMPARE(frame.height, height);
    QVERIFY(frame.stride[0] >= width);
    // Strides may carry padding, but the copied chroma plane is packed: for 161x121 it holds 81 *
    // 61 = 4941 bytes.
    QVERIFY(frame.stride[1] >= (width + 1) / 2 && frame.stride[2] >= (width + 1) / 2);
    QCOMPARE(frame.planes[1].size(), ((width + 1) / 2) * ((height + 1) / 2));
    // Converted with the views' own formula, the picture matches ffmpeg's rendering of
    // the source, turned upright and in its own colour matrix and range. A small picture
    // of sharp edges differs more, through ffmpeg's smoother chroma.
    QFETCH(bool, flatColours);
    if (!flatColours)
        return;
    const QByteArray reference = TestMedia::firstFrameRgb(path, width, height);
    QVERIFY(!reference.isEmpty());
    const double difference = meanRgbDifference(frame, reference);
    // At most 3 levels of mean difference per channel.
    QVERIFY2(difference <= 3.0, qPrintable(QString::number(difference)));
}

// The player shows wide-colour and HDR movies as the outputs write them: in sRGB, tone
// mapped by the same curve, here set against the command line's managed conversion.
void PlayerTest::wideColoursShowInSrgb_data()
{
    QTest::addColumn<QString>("kind");
    // Whether the caller takes lookups, and whether the frame comes with one then.
    QTest::addColumn<bool>("lookups");
    // Whether the frame is expected to come with a lookup, and so in planar YUV for the view to
    // convert.
    QTest::addColumn<bool>("viewConverts");
    QTest::newRow("P3") << "p3" << false << false;
    QTest::newRow("HLG") << "hlg" << false << false;
    QTest::newRow("P3 left to the view") << "p3" << true << true;
    QTest::newRow("10-bit BT.2020 left to the view in 16-bit planes") << "bt2020" << true << true;
    QTest::newRow("HLG tone mapped by the view") << "hlg" << true << true;
    QTest::newRow("PQ tone mapped by the view") << "pq" << true << true;
    QTest::newRow("HLG with its own light levels tone mapped here") << "hlg-cll" << true << false;
    QTest::newRow("BT.709 left to the view") << "bt709" << true << true;
}

void PlayerTest::wideColoursShowInSrgb()
{
    QFETCH(QString, kind);
    QFETCH(bool, lookups);
    QFETCH(bool, viewConverts);
    QString path;
    CopiedFrame frame;
    presentFirstFrame(kind, path, frame, lookups);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(frame.lookup, viewConverts);
    // The view's pictures are held to the same reference in tests/player.
    QCOMPARE(frame.format, int(viewConverts ? MMC_PIX_YUV420P : MMC_PIX_BGRA));
    // Two bytes a sample for the BT.2020, HLG and PQ kinds left to the view; one for P3 and BT.709
    // and for every BGRA frame.
    QCOMPARE(frame.sampleBytes, viewConverts && kind != "p3" && kind != "bt709" ? 2 : 1);
    if (viewConverts)
        return;
    const QByteArray reference =
        TestMedia::firstFrameRgb(path, frame.width, frame.height, TestMedia::managedToSrgb(kind));
    QVERIFY(!reference.isEmpty());
    const double difference = meanPackedDifference(frame, reference);
    // Converted frames are held closer than the planar ones: at most 1 level of mean difference.
    QVERIFY2(difference <= 1.0, qPrintable(QString::number(difference)));
}

void PlayerTest::nothingIsDeliveredBeforeTheFirstPlay()
{
    FrameRecorder frames;
    ScopedPlayer player;
    QVERIFY(player.open(m_media->plain()));
    frames.attach(player.handle());
    // A refresh before any play must not deliver a frame either.
    MMC_PlayerRefresh(player.handle());
    waitMs(300);
    QCOMPARE(frames.count(), 0);
    QCOMPARE(MMC_PlayerGetPosition(player.handle()), quint64(0));
    // Capture has nothing to return before the first play.
    QVERIFY(MMC_PlayerCaptureFrame(player.handle(), 0, 0, 0) == nullptr);
}

void PlayerTest::pauseHoldsPictureAndClock()
{
    FrameRecorder frames;
    ScopedPlayer player;
    QVERIFY(player.open(m_media->plain()));
    frames.attach(player.handle());
    QCOMPARE(MMC_PlayerPlay(player.handle()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 5, patience(3000));
    QCOMPARE(MMC_PlayerPause(player.handle()), 1);
    // Pausing a paused player still answers yes: the frame step pauses first.
    QCOMPARE(MMC_PlayerPause(player.handle()), 1);
    const int count = frames.count();
    const quint64 position = MMC_PlayerGetPosition(player.handle());
    waitMs(300);
    QCOMPARE(frames.count(), count);
    // The clock stands still while paused, not just the pictures.
    QCOMPARE(MMC_PlayerGetPosition(player.handle()), position);
    QCOMPARE(MMC_PlayerPlay(player.handle()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > count, patience(1000));
    QVERIFY(MMC_PlayerGetPosition(player.handle()) >= position);
}

void PlayerTest::stopRewindsToTheFirstFrame()
{
    FrameRecorder frames;
    ScopedPlayer player;
    QVERIFY(player.open(m_media->plain()));
    frames.attach(player.handle());
    QCOMPARE(MMC_PlayerSeek(player.handle(), 0), 1);
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, patience(2000));
    // The frame a seek to 0 shows, to set against the first frame after a stop.
    const CopiedFrame first = frames.last();
    QCOMPARE(MMC_PlayerPlay(player.handle()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(MMC_PlayerGetPosition(player.handle()) > 500000, patience(3000));
    QCOMPARE(MMC_PlayerStop(player.handle()), 1);
    // Stop puts the position back to 0 and clears the ended state.
    QCOMPARE(MMC_PlayerGetPosition(player.handle()), quint64(0));
    QCOMPARE(MMC_PlayerIsEnded(player.handle()), 0);
    // Cleared and then set to keep every frame, so front() is the first frame after the stop.
    frames.reset();
    frames.keepAll(true);
    QCOMPARE(MMC_PlayerPlay(player.handle()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, patience(2000));
    MMC_PlayerPause(player.handle());
    // Only the luma planes are compared.
    QCOMPARE(frames.frames().front().planes[0], first.planes[0]);
}

void PlayerTest::pausedSeekShowsOneFrame()
{
    FrameRecorder frames;
    ScopedPlayer player;
    QVERIFY(player.open(m_media->plain()));
    frames.attach(player.handle());
    const quint64 duration = MMC_PlayerGetDuration(player.handle());
    QCOMPARE(MMC_PlayerSeek(player.handle(), 1500000), 1);
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, patience(1000));
    waitMs(200);
    QCOMPARE(frames.count(), 1);
    // Within one frame period of the 1.5 s target.
    QVERIFY(std::llabs(qint64(MMC_PlayerGetPosition(player.handle())) - 1500000) <= kFramePeriodMs * 1000);

    // At the end, the last frame; seeking again there shows it again.
    QCOMPARE(MMC_PlayerSeek(player.handle(), duration), 1);
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 2, patience(1000));
    const CopiedFrame last = frames.last();
    // A step forward from the last frame has nothing to show and answers 0.
    QCOMPARE(MMC_PlayerStepFrame(player.handle(), 1), 0);
    // Twice the duration, well past the end.
    QCOMPARE(MMC_PlayerSeek(player.handle(), duration * 2), 1);
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 3, patience(1000));
    QCOMPARE(frames.last().planes[0], last.planes[0]);

    // Seeking while playing goes on from the target.
    QCOMPARE(MMC_PlayerSeek(player.handle(), 0), 1);
    QCOMPARE(MMC_PlayerPlay(player.handle()), 1);
    QCOMPARE(MMC_PlayerSeek(player.handle(), 2000000), 1);
    // Past 2.1 s, so playback went on from the 2 s target.
    QTRY_VERIFY_WITH_TIMEOUT(MMC_PlayerGetPosition(player.handle()) > 2100000, patience(2000));
    MMC_PlayerPause(player.handle());
}

void PlayerTest::stepsMoveOneFrame()
{
    FrameRecorder frames;
    ScopedPlayer player;
    frames.keepAll(true);
    QVERIFY(player.open(m_media->plain()));
    frames.attach(player.handle());
    QCOMPARE(MMC_PlayerSeek(player.handle(), 0), 1);
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, patience(1000));
    // Before the first frame there is nothing.
    QCOMPARE(MMC_PlayerStepFrame(player.handle(), -1), 0);
    // Each step forward delivers one frame: with the seek's frame that makes 41.
    for (int i = 0; i < 40; ++i)
        QCOMPARE(MMC_PlayerStepFrame(player.handle(), 1), 1);
    QCOMPARE(frames.count(), 41);
    // 40 frames of 33,333 µs, i.e. 1,333,320 µs, within 2 ms.
    QVERIFY(std::llabs(qint64(MMC_PlayerGetPosition(player.handle())) - 40 * 33333) <= 2000);
    // Every frame stepped back to matches its first showing byte for byte.
    for (int i = 39; i >= 30; --i) {
        QCOMPARE(MMC_PlayerStepFrame(player.handle(), -1), 1);
        const std::vector<CopiedFrame> seen = frames.frames();
        QCOMPARE(seen.back().planes[0], seen[size_t(i)].planes[0]);
        QCOMPARE(seen.back().planes[1], seen[size_t(i)].planes[1]);
    }
    // Forward again continues after the frame shown.
    QCOMPARE(MMC_PlayerStepFrame(player.handle(), 1), 1);
    // One step forward from frame 30 shows frame 31, the 52nd delivery.
    QCOMPARE(frames.frames().back().planes[0], frames.frames()[31].planes[0]);
    waitMs(100);
    // No frame follows a step while paused.
    QCOMPARE(frames.count(), 52);
}

void PlayerTest::endIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("audioSeconds");
    // audioSeconds is the length of the clip's sound; 0 makes a clip with no audio.
    QTest::newRow("video only") << "end-video.mp4" << "testsrc2=size=160x120:rate=30:duration=1" << 0.0;
    QTest::newRow("mixed") << "end-mixed.mp4" << "testsrc2=size=160x120:rate=30:duration=1" << 1.0;
    QTest::newRow("sound longer") << "end-sound.mp4" << "testsrc2=size=160x120:rate=30:duration=1" << 2.0;
    QTest::newRow("picture longer") << "end-picture.mp4" << "testsrc2=size=160x120:rate=30:duration=2" << 1.0;
    // An empty source takes the cache's audio-only file, and the name goes unused.
    QTest::newRow("audio only") << "tone.m4a" << QString() << 2.0;
}

void PlayerTest::endIsReported()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(double, audioSeconds);
    const QString path = source.isEmpty()
                             ? m_media->audioOnly()
                             : m_media->clip(name, source, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                                             audioSeconds);
    QVERIFY2(!path.isEmpty(), qPrintable(TestMedia::lastError()));
    FrameRecorder frames;
    ScopedPlayer player;
    QVERIFY(player.open(path));
    frames.attach(player.handle());
    const quint64 duration = MMC_PlayerGetDuration(player.handle());
    QCOMPARE(MMC_PlayerPlay(player.handle()), 1);
    // Waits for the whole duration in ms plus 500 ms, stretched by patience.
    QTRY_VERIFY_WITH_TIMEOUT(MMC_PlayerIsEnded(player.handle()) == 1, patience(int(duration / 1000) + 500));
    const int count = frames.count();
    // Ended is final until a stop or a seek, and no frame follows it.
    waitMs(100);
    QCOMPARE(MMC_PlayerIsEnded(player.handle()), 1);
    QCOMPARE(frames.count(), count);
    // The position never runs past the reported duration.
    QVERIFY(MMC_PlayerGetPosition(player.handle()) <= duration);
    QCOMPARE(MMC_PlayerStop(player.handle()), 1);
    // Stop clears the ended state.
    QCOMPARE(MMC_PlayerIsEnded(player.handle()), 0);
}

GLINTORA_TEST_MAIN_CORE(PlayerTest)
#include "tst_player.moc"
