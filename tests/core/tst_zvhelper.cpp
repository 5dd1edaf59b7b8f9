/*
 * Checks the text, image and media-probe helpers of ZVHelper: clock and duration texts in several
 * modes, rate and size texts, scaling pictures down by their shorter side, and refusing bytes that
 * cannot be decoded. It also checks that probes through the fake codec leave no handle open and
 * prefer a cover tag over grabbing a frame. Each test starts from a fresh fake-codec script set in
 * init.
 */
#include "fakecodec.h"
#include "testhome.h"
#include "zvhelper.h"

#include <QBuffer>

namespace {

// Fills an RGB32 image with one colour and encodes it in memory in the given format, giving real
// bytes for the decoding helpers to read.
QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestHelper : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so a script set by one test never reaches the next.
    void init() { FakeCodec::reset(); }

    void clockTexts_data()
    {
        QTest::addColumn<quint64>("microseconds");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("mode0");
        QTest::addColumn<QString>("mode1");
        QTest::addColumn<QString>("mode2");

        // Mode 2 is empty below one minute; above that it counts in the next smaller unit, e.g.
        // 754 s stays "754 s" and 3723 s becomes "62 min 3 s".
        QTest::newRow("zero") << quint64(0) << "00:00:00" << "00:00:00.00" << "0 s" << "";
        QTest::newRow("seconds") << quint64(42500000) << "00:00:42" << "00:00:42.500" << "42 s" << "";
        QTest::newRow("minutes") << quint64(754000000) << "00:12:34" << "00:12:34.00" << "12 min 34 s" << "754 s";
        QTest::newRow("hours") << quint64(3723000000) << "01:02:03" << "01:02:03.00" << "1 h 2 min 3 s"
                               << "62 min 3 s";
        QTest::newRow("hundred hours") << quint64(360000000000) << "100:00:00" << "100:00:00.00" << "100 h 0 min 0 s"
                                       << "6000 min 0 s";
        // 700 h is 2,520,000,000 ms, past 2^31 ms (about 596.5 h), so this row checks counts that
        // do not fit a signed 32-bit millisecond value.
        QTest::newRow("past 596 hours") << quint64(700) * 3600000000 << "700:00:00" << "700:00:00.00"
                                        << "700 h 0 min 0 s" << "42000 min 0 s";
    }

    void clockTexts()
    {
        QFETCH(quint64, microseconds);
        QFETCH(QString, clock);
        QFETCH(QString, mode0);
        QFETCH(QString, mode1);
        QFETCH(QString, mode2);

        QCOMPARE(ZVHelper::getTime(microseconds), clock);
        QCOMPARE(ZVHelper::getCountStringTime(microseconds, 0), mode0);
        // An unknown mode such as 7 is expected to give the same text as mode 0.
        QCOMPARE(ZVHelper::getCountStringTime(microseconds, 7), mode0);
        QCOMPARE(ZVHelper::getCountStringTime(microseconds, 1), mode1);
        QCOMPARE(ZVHelper::getCountStringTime(microseconds, 2), mode2);
    }

    // The texts made of a rate, a size or a pair of clocks.
    void numberTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        // Rates under 1000 stay in bps; from 1000 up they are shown in whole kps, so 128500 gives
        // 128 and drops the 500.
        QTest::newRow("rate 999") << "rate" << qint64(999) << "999 bps";
        QTest::newRow("rate 1000") << "rate" << qint64(1000) << "1 kps";
        QTest::newRow("rate 128500") << "rate" << qint64(128500) << "128 kps";
        // Zero is written "0B" with no space, while a negative size stays in bytes with a space.
        QTest::newRow("size zero") << "size" << qint64(0) << "0B";
        QTest::newRow("size negative") << "size" << qint64(-5) << "-5 B";
        QTest::newRow("size 1023") << "size" << qint64(1023) << "1023 B";
        // Sizes of 1024 and more use powers of 1024 with two decimals: 1536 / 1024 = 1.50 KB.
        QTest::newRow("size 1536") << "size" << qint64(1536) << "1.50 KB";
        QTest::newRow("size 1 MB") << "size" << qint64(1048576) << "1.00 MB";
        // 3489660928 is 3.25 × 1024³.
        QTest::newRow("size 3.25 GB") << "size" << qint64(3489660928) << "3.25 GB";
        // Played of a movie 3723 s long.
        QTest::newRow("play time joins two clocks") << "play time" << qint64(61000000) << "00:01:01 / 01:02:03";
    }

    void numberTexts()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        if (kind == "rate")
            QCOMPARE(ZVHelper::getBitRate(int(value)), text);
        else if (kind == "size")
            QCOMPARE(ZVHelper::getFileSizeToString(value), text);
        else
            QCOMPARE(ZVHelper::getPlayTime(value, 3723000000), text);
    }

    void shorterSideComesDown_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("scaled");
        // The shorter side is brought down to 120 with the ratio kept: 400×300 becomes 160×120. A
        // picture whose shorter side is already 120 or less keeps its size.
        QTest::newRow("landscape") << QSize(400, 300) << QSize(160, 120);
        QTest::newRow("portrait") << QSize(300, 400) << QSize(120, 160);
        QTest::newRow("small stays") << QSize(100, 80) << QSize(100, 80);
        QTest::newRow("square") << QSize(200, 200) << QSize(120, 120);
    }

    void shorterSideComesDown()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, scaled);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::green);
        QCOMPARE(ZVHelper::compressedPicture(image, 120).size(), scaled);
        const QByteArray jpeg = encoded(size, "JPG");
        // The same sizes are expected when the picture arrives as encoded JPEG bytes and must be
        // decoded first.
        QCOMPARE(ZVHelper::scaleImageFromUChar(reinterpret_cast<const uchar *>(jpeg.constData()), jpeg.size(), 120)
                     .size(),
                 scaled);
    }

    void undecodableBytesGiveNoPicture()
    {
        QVERIFY(ZVHelper::compressedPicture(QImage(), 120).isNull());
        const QByteArray jpeg = encoded(QSize(64, 48), "JPG");
        const auto *bytes = reinterpret_cast<const uchar *>(jpeg.constData());
        // The first 10 bytes of a valid JPEG are too few to decode, so no picture is expected.
        QVERIFY(ZVHelper::scaleImageFromUChar(bytes, 10, 120).isNull()); // a cut-off picture
        QVERIFY(ZVHelper::scaleImageFromUChar(nullptr, 10, 120).isNull());
        QVERIFY(ZVHelper::scaleImageFromUChar(bytes, 0, 120).isNull());
        // The blob holds the byte pointer and length, and scaleImageFromChar gets the blob's
        // address cast to char*. A 64×48 picture brought to 20 on its shorter side is 64 × 20 / 48
        // = 26.67, expected as 26.
        const MMC_Blob whole{bytes, unsigned(jpeg.size())};
        QCOMPARE(ZVHelper::scaleImageFromChar(reinterpret_cast<const char *>(&whole), 20).size(), QSize(26, 20));
        // A length of 0x80000000 is one past the largest signed 32-bit value, and no picture is
        // expected from it.
        const MMC_Blob huge{bytes, 0x80000000u};
        QVERIFY(ZVHelper::scaleImageFromChar(reinterpret_cast<const char *>(&huge), 20).isNull());
        QVERIFY(ZVHelper::scaleImageFromChar(nullptr, 20).isNull());
    }

    void probesReleaseTheirHandle()
    {
        FakeCodec::Script script;
        script.duration = 3000000;
        script.width = 64;
        script.height = 48;
        FakeCodec::reset(script);
        // With the scripted duration and size, each probe succeeds. Live handles at zero
        // afterwards means every handle a probe opened was closed again.
        QCOMPARE(ZVHelper::getDuration("/m/a.mov"), 3000000ull);
        QVERIFY(ZVHelper::hasVedeoOrAudio("/m/a.mov"));
        QVERIFY(!ZVHelper::isDVDDir("/m/VIDEO_TS"));
        QCOMPARE(ZVHelper::getCoverImage("/m/a.mov").size(), QSize(64, 48));
        QCOMPARE(FakeCodec::liveHandles(), 0);

        // A media open result of 0 makes opening fail. The probes then give 0, false or a null
        // picture and still leave no handle open, as does an empty path.
        script.mediaOpenResult = 0;
        FakeCodec::reset(script);
        QCOMPARE(ZVHelper::getDuration("/m/a.mov"), 0ull);
        QVERIFY(!ZVHelper::hasVedeoOrAudio("/m/a.mov"));
        QVERIFY(ZVHelper::getCoverImage("/m/a.mov").isNull());
        QVERIFY(ZVHelper::getCoverImage(QString()).isNull());
        QCOMPARE(FakeCodec::liveHandles(), 0);
    }

    void coverTagWinsOverTheFirstFrame()
    {
        FakeCodec::Script script;
        script.width = 64;
        script.height = 48;
        script.tags["cover_image"] = encoded(QSize(30, 20), "PNG");
        FakeCodec::reset(script);
        QCOMPARE(ZVHelper::getCoverImage("/m/a.mp4").size(), QSize(30, 20));
        // The picture in the "cover_image" tag is used, and no frame grab is ever asked of the
        // codec.
        QVERIFY(FakeCodec::callsStartingWith("GrabFrameImage").isEmpty());
    }
};

GLINTORA_TEST_MAIN_CORE(TestHelper)
#include "tst_zvhelper.moc"
