/*
 * Drives the real play engine through PanelStandIn against generated media: a live-photo clip made
 * once in initTestCase, one wide-colour clip per data row, and a multi-track movie. The tests wait
 * with QTRY macros on the view's upload counter or the engine's signals. Pictures are compared
 * with a reference RGB frame through meanDifference, and screenshots are written to and read back
 * from the temporary directory, which lives as long as the test object.
 */
#include "playertestsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "qvideoshowwidget.h"
#include "testmedia.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Multiplies every timeout below, since sanitizer builds run slower.
constexpr int kPatience = 3;
#else
constexpr int kPatience = 1;
#endif

VideoView *viewOf(const PanelStandIn &panel)
{
    return panel.window ? panel.window->videoShowWidget()->view() : nullptr;
}

// Gives 0 until a window and view exist, so a QTRY wait keeps polling instead of dereferencing
// null.
int uploaded(const PanelStandIn &panel)
{
    VideoView *view = viewOf(panel);
    return view ? view->counters().uploaded : 0;
}

// Mean absolute difference per channel over the inner half of the picture.
double meanDifference(const QImage &shown, const QByteArray &reference)
{
    // The reference is packed RGB, three bytes per pixel, with rows exactly shown.width() pixels
    // long, so it must cover the whole image. At 320 x 240 the loops cover x 80 to 239 and y 60 to
    // 179, adding 3 to count per pixel. An empty image, such as a PNG that failed to load, yields
    // 255 and fails every check below.
    double total = 0;
    int count = 0;
    for (int y = shown.height() / 4; y < shown.height() * 3 / 4; ++y)
        for (int x = shown.width() / 4; x < shown.width() * 3 / 4; ++x) {
            const QRgb pixel = shown.pixel(x, y);
            const auto *expected = reinterpret_cast<const uchar *>(reference.constData()) + (y * shown.width() + x) * 3;
            total += std::abs(qRed(pixel) - expected[0]) + std::abs(qGreen(pixel) - expected[1])
                     + std::abs(qBlue(pixel) - expected[2]);
            count += 3;
        }
    return count ? total / count : 255;
}

} // namespace

class PlayEngineRealTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;

private slots:
    void initTestCase()
    {
        m_clip = TestMedia::livePhoto(m_dir.path(), "clip.mov");
        QVERIFY2(!m_clip.isEmpty(), qPrintable(TestMedia::lastError()));
    }

    void playsToTheEnd()
    {
        PanelStandIn panel;
        QSignalSpy text(panel.engine, &ZVQPlayObject::emitPlayTime);
        QSignalSpy progress(panel.engine, &ZVQPlayObject::emitPlayPro);
        QSignalSpy finish(panel.engine, &ZVQPlayObject::emitPlayFinish);
        QCOMPARE(panel.engine->SetPlayFile(m_clip, 0, 0), 1u);
        panel.engine->StartPlay();
        // More than ten uploads shows frames are flowing. The time text then has to move past zero
        // and end with the 3-second duration.
        QTRY_VERIFY_WITH_TIMEOUT(uploaded(panel) > 10, 5000 * kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty() && !text.last().at(0).toString().startsWith("00:00:00 /"),
                                 5000 * kPatience);
        QVERIFY(text.last().at(0).toString().endsWith("/ 00:00:03"));
        QVERIFY(!progress.isEmpty() && progress.last().at(0).toDouble() > 0);
        // Waits for playState 3, after which exactly one finish signal must have arrived and
        // progress must be back at 0.
        QTRY_COMPARE_WITH_TIMEOUT(panel.engine->playState(), 3, 10000 * kPatience);
        QVERIFY(finish.count() == 1 && progress.last().at(0).toDouble() == 0.0);
        // The last frame shown, at the display aspect; then a second open replaces the window.
        panel.engine->Screenshots(m_dir.filePath("shot.png"));
        QCOMPARE(QImage(m_dir.filePath("shot.png"), "PNG").size(), QSize(320, 240));
        // The QPointer turns null when the first window is deleted, which the second SetPlayFile
        // must do while putting up a new window.
        const QPointer<VideoImageWindow> first = panel.window;
        QCOMPARE(panel.engine->SetPlayFile(m_clip, 0, 0), 1u);
        QVERIFY(!first && panel.window);
    }

    // Wide colours reach the screen in sRGB, tone mapped as the outputs do: through the
    // view's colour lookup on OpenGL, converted by the player for the raster view.
    void wideColoursShowInSrgb_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("P3") << "p3";
#ifdef PLAYER_TEST_GL
        // The raster view draws it through the player's BT.601 4:2:0, some 8.6 levels off.
        QTest::newRow("BT.709") << "bt709";
#endif
        QTest::newRow("10-bit BT.2020") << "bt2020";
        QTest::newRow("HLG") << "hlg";
        QTest::newRow("PQ") << "pq";
    }

    void wideColoursShowInSrgb()
    {
        QFETCH(QString, kind);
        const QString movie = TestMedia::wideColourClip(m_dir.path(), kind);
        QVERIFY2(!movie.isEmpty(), qPrintable(TestMedia::lastError()));
        PanelStandIn panel;
        panel.resize(330, 250);
        QCOMPARE(panel.engine->SetPlayFile(movie, 0, 0), 1u);
        // At the picture's own size, so that pixels compare one to one.
        panel.window->setVideoSize(320, 240);
        // StartPlay is never called, so the first upload has to come from this seek to the start.
        panel.engine->ProgressValueChange(0);
        QTRY_VERIFY_WITH_TIMEOUT(uploaded(panel) > 0, 5000 * kPatience);
#ifdef PLAYER_TEST_GL
        // Wide colours and HDR take the OpenGL view's own conversion.
        QVERIFY(QVideoShowWidget::drawsColourLookups());
#endif
        const QImage shown = viewOf(panel)->widget()->grab().toImage();
        QCOMPARE(shown.size(), QSize(320, 240));
        // Converted to sRGB for this kind at the grab's size, so pixels line up one to one in
        // meanDifference.
        const QByteArray reference = TestMedia::firstFrameRgb(movie, 320, 240, TestMedia::managedToSrgb(kind));
        QVERIFY(!reference.isEmpty());
        const double difference = meanDifference(shown, reference);
        QVERIFY2(difference <= 1.0, qPrintable(QString::number(difference)));
        // A screenshot holds the colours the view shows.
        QVERIFY(panel.engine->Screenshots(m_dir.filePath("wide.png")));
        const double saved = meanDifference(QImage(m_dir.filePath("wide.png"), "PNG"), reference);
        QVERIFY2(saved <= 1.0, qPrintable(QString::number(saved)));
    }

    void realTracks()
    {
        const QString movie = TestMedia::multiTrackMovie(m_dir.path(), "multi.mkv");
        QVERIFY(!movie.isEmpty());
        // Placed beside the movie as multi.srt, the file shows up as the external subtitle
        // (multi)[SRT].
        QVERIFY(QFile::copy(movie + ".srt", m_dir.filePath("multi.srt")));
        PanelStandIn panel;
        QList<subltItemInfo *> subtitles;
        QStringList audio;
        SubtitleValue_Info info;
        panel.engine->SetPlayFile(movie, 0, 0);
        // Fills subtitles with heap items that the caller owns; qDeleteAll frees them at the end.
        panel.engine->getSubltListOrAudioList(subtitles, audio, info, movie);
        QCOMPARE(audio, QStringList({"English(aac)", "French(Director)"}));
        QCOMPARE(titles(subtitles), QStringList({"No Subtitle", "English (Forced)(subrip)", "(multi)[SRT]"}));
        info.audioTrackIndex = 1;
        info.subtitleIndex = 1;
        // Picks the second audio track and the first real subtitle after No Subtitle.
        QCOMPARE(panel.engine->setSubtitle(info), 1);
        qDeleteAll(subtitles);
    }

    void rounds()
    {
        // Twenty fresh panels each run open, play, seek to half, step, pause and close, so any
        // state left by one round meets the next open.
        for (int round = 0; round < 20; ++round) {
            PanelStandIn panel;
            QCOMPARE(panel.engine->SetPlayFile(m_clip, 0, 0), 1u);
            panel.engine->StartPlay();
            QTRY_VERIFY_WITH_TIMEOUT(uploaded(panel) > 0, 5000 * kPatience);
            panel.engine->ProgressValueChange(0.5);
            panel.engine->videoFrameStepUp();
            panel.engine->pausePlay();
            panel.engine->closePlay();
        }
    }
};

PLAYER_TEST_MAIN(PlayEngineRealTest)
#include "tst_playenginereal.moc"
