/*
 * Drives ZVLPConverter against the fake codec, whose script sets what each poll of a running job
 * returns and which calls succeed. A Reports object gathers (progress, status) pairs from the
 * converter's callback and can wait for the one terminal report. The tests cover how polls become
 * strictly rising progress and a single finish, failure or stop. They also check that refused or
 * failed starts report nothing and leave no handles, which open call each format name chooses, and
 * how encoder parameters become config calls. Track input is covered too: packet times in
 * microseconds, track creation by type, and the track route with its end packets and time report.
 */
#include "fakecodec.h"
#include "jobreports.h"
#include "testhome.h"
#include "zvlpconverter.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using FakeCodec::Poll;

namespace {

// Writer callback that accepts no bytes; only its presence matters, since the still-image route
// refuses to start without a writer.
unsigned writeNothing(void *, const unsigned char *, unsigned)
{
    return 0;
}

// One poll that neither finishes nor fails (10 of 100), so the job keeps running until a test
// stops it.
std::vector<Poll> runningForever()
{
    return {Poll{0, 0, 10, 100}};
}

// Starts a gif job on the movie route; the parameters are gone once it started, so the job
// must work on its own copy.
bool startGif(ZVLPConverter &converter, Reports &reports, const char *source = "in.mov",
              const char *destination = "out.gif")
{
    auto p = param("gif");
    // The Reports object is passed as context for its progress callback; no writer is given, which
    // the gif route does not need.
    return converter.StartConvert(source, destination, p.get(), &reports, &Reports::progress, nullptr,
                                  ImageWriteInfo());
}

} // namespace

// Needed so a vector of polls can be a QTest data column.
Q_DECLARE_METATYPE(std::vector<Poll>)

class TestConverter : public QObject
{
    Q_OBJECT

private:
    // Gives the folder where the stop test places a file at the job's destination.
    TestHome m_home;

    // Starts a gif job on the movie route and waits for its terminal report.
    std::vector<Report> runGif(const std::vector<Poll> &polls, bool namesOutput = true)
    {
        FakeCodec::Script script;
        script.polls = polls;
        script.namesOutput = namesOutput;
        FakeCodec::reset(script);
        Reports reports;
        ZVLPConverter converter;
        // Returns an empty list when the start is refused or no terminal report arrives, which
        // callers catch by checking for a non-empty result.
        if (!startGif(converter, reports) || !reports.waitTerminal())
            return {};
        return reports.snapshot();
    }

private slots:
    // Resets to the default script, under which a started job finishes.
    void init() { FakeCodec::reset(); }

    void progressRisesStrictlyThenOneFinish_data()
    {
        QTest::addColumn<std::vector<Poll>>("polls");
        QTest::addColumn<QList<unsigned>>("expected");

        // In these rows the first field finishes the job, the second marks failure, and the last
        // two are done and total. Repeated values are reported once, 130 of 100 is capped at 100,
        // and the finishing poll adds only the terminal Report(100, finished).
        QTest::newRow("repeats and overshoot")
            << std::vector<Poll>{{0, 0, 0, 100}, {0, 0, 0, 100}, {0, 0, 3, 100}, {0, 0, 3, 100},
                                 {0, 0, 7, 100}, {0, 0, 130, 100}, {1, 0, 130, 100}}
            << QList<unsigned>{3, 7, 100};
        // A job that finishes at its first poll sends no progress at all, only the finish.
        QTest::newRow("finished at the first poll") << std::vector<Poll>{{1, 0, 100, 100}} << QList<unsigned>{};
        // With a total of 0 no percentage can be formed, so only the finish is reported.
        QTest::newRow("no total yet")
            << std::vector<Poll>{{0, 0, 5, 0}, {0, 0, 50, 0}, {1, 0, 100, 0}} << QList<unsigned>{};
        // Percentages truncate: 1 of 3 gives 33 and 2 of 3 gives 66. The finishing poll at 3 of 3
        // adds no separate 100.
        QTest::newRow("fractions truncate")
            << std::vector<Poll>{{0, 0, 1, 3}, {0, 0, 2, 3}, {1, 0, 3, 3}} << QList<unsigned>{33, 66};
        // Done is the largest 64-bit value against a total of 1, so done × 100 cannot fit in 64
        // bits; the expected progress is still 100.
        QTest::newRow("huge counters")
            << std::vector<Poll>{{0, 0, ~quint64(0), 1}, {1, 0, 0, 1}} << QList<unsigned>{100};
    }

    void progressRisesStrictlyThenOneFinish()
    {
        QFETCH(std::vector<Poll>, polls);
        QFETCH(QList<unsigned>, expected);

        const std::vector<Report> reports = runGif(polls);
        QVERIFY(!reports.empty());
        QList<unsigned> progress;
        // Every report but the last must be progress; the last is the one terminal report.
        for (size_t i = 0; i + 1 < reports.size(); ++i) {
            QCOMPARE(reports[i].second, convertProgress);
            progress << reports[i].first;
        }
        QCOMPARE(progress, expected);
        QCOMPARE(reports.back(), Report(100, convertFinished));
    }

    void failureIsReportedOnceAsFailed_data()
    {
        QTest::addColumn<std::vector<Poll>>("polls");
        QTest::addColumn<bool>("named");

        // With namesOutput false the fake names no output file, so a job that finishes cleanly
        // must still end as failed.
        QTest::newRow("failed without finishing") << std::vector<Poll>{{0, 0, 10, 100}, {0, 1, 20, 100}} << true;
        QTest::newRow("finished but failed") << std::vector<Poll>{{0, 0, 10, 100}, {1, 1, 100, 100}} << true;
        QTest::newRow("finished under no name") << std::vector<Poll>{{0, 0, 10, 100}, {1, 0, 100, 100}} << false;
    }

    void failureIsReportedOnceAsFailed()
    {
        QFETCH(std::vector<Poll>, polls);
        QFETCH(bool, named);
        const std::vector<Report> reports = runGif(polls, named);
        QVERIFY(!reports.empty());
        // A failure is reported with progress 0, whatever progress came before it.
        QCOMPARE(reports.back(), Report(0, convertFailed));
        for (size_t i = 0; i + 1 < reports.size(); ++i)
            QCOMPARE(reports[i].second, convertProgress);
        QCOMPARE(FakeCodec::liveHandles(), 0);
    }

    void stopMidRunReportsOnceAndReturns_data()
    {
        QTest::addColumn<int>("cancelReport");
        // The fake answers a cancel either with a failure or with a finish; in both cases the
        // converter must report stopped exactly once.
        QTest::newRow("cancel reported as failure") << int(FakeCodec::CancelReport::Failed);
        QTest::newRow("cancel reported as finish") << int(FakeCodec::CancelReport::Finished);
    }

    void stopMidRunReportsOnceAndReturns()
    {
        QFETCH(int, cancelReport);
        FakeCodec::Script script;
        script.polls = runningForever();
        script.cancelReport = FakeCodec::CancelReport(cancelReport);
        FakeCodec::reset(script);

        // A file at the destination that the stopped job never wrote is not the job's.
        const QString output = m_home.path() + "/placed.gif";
        QFile placed(output);
        QVERIFY(placed.open(QIODevice::WriteOnly) && placed.write("mine") == 4);
        placed.close();

        Reports reports;
        // Held in a unique_ptr so the destructor itself can be timed by returnsInTime below.
        auto converter = std::make_unique<ZVLPConverter>();
        QVERIFY(startGif(*converter, reports, "in.mov", output.toUtf8().constData()));
        // StopConvert must return in time and leave the single terminal report stopped, with
        // progress 0.
        QVERIFY(returnsInTime([&] { converter->StopConvert(); }));
        QCOMPARE(reports.snapshot().back(), Report(0, convertStopped));
        QCOMPARE(reports.terminalCount(), 1);
        QCOMPARE(FakeCodec::cancelCount(), 1);
        QVERIFY(placed.open(QIODevice::ReadOnly) && placed.readAll() == "mine");

        // A second stop and then the destruction add no report and no cancel, and every handle
        // ends released.
        QVERIFY(returnsInTime([&] { converter->StopConvert(); })); // idempotent
        QVERIFY(returnsInTime([&] { converter.reset(); }));
        QCOMPARE(reports.terminalCount(), 1);
        QCOMPARE(FakeCodec::cancelCount(), 1);
        QCOMPARE(FakeCodec::liveHandles(), 0);
    }

    void aRunningJobRefusesASecondStart()
    {
        FakeCodec::Script script;
        script.polls = runningForever();
        FakeCodec::reset(script);
        Reports reports;
        ZVLPConverter converter;
        QVERIFY(startGif(converter, reports));
        // While a job runs, a second start is refused before any converter is created, so
        // CreateConverter is seen only once.
        QVERIFY(!startGif(converter, reports, "other.mov", "other.gif"));
        QCOMPARE(FakeCodec::callsStartingWith("CreateConverter").size(), 1);
        QVERIFY(returnsInTime([&] { converter.StopConvert(); }));
        QCOMPARE(reports.terminalCount(), 1);
    }

    // Runs under init's default script, where the job finishes by itself; a later stop must not
    // cancel or add a report.
    void stopAfterFinishChangesNothing()
    {
        Reports reports;
        ZVLPConverter converter;
        QVERIFY(startGif(converter, reports));
        QVERIFY(reports.waitTerminal());
        QVERIFY(returnsInTime([&] { converter.StopConvert(); }));
        QCOMPARE(reports.snapshot(), std::vector<Report>{Report(100, convertFinished)});
        QCOMPARE(FakeCodec::cancelCount(), 0);
    }

    void deleteRightAfterTheTerminalReport()
    {
        // Repeated many times so that a race between the job's last report and the deletion right
        // after it has a chance to show.
        for (int i = 0; i < 1000; ++i) {
            FakeCodec::reset();
            Reports reports;
            auto *converter = new ZVLPConverter;
            QVERIFY(startGif(*converter, reports));
            QVERIFY(reports.waitTerminal());
            delete converter;
        }
        QCOMPARE(FakeCodec::liveHandles(), 0);
    }

    void refusedStartsReportNothing_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<bool>("withDestination");
        QTest::addColumn<bool>("withWriter");
        QTest::addColumn<bool>("withParam");

        // Each row leaves out one input that start needs. The png route also needs a writer, so
        // the last row fails on that alone.
        QTest::newRow("no parameters") << QByteArray("gif") << true << true << false << false;
        QTest::newRow("no source") << QByteArray("gif") << false << true << false << true;
        QTest::newRow("file route without destination") << QByteArray("gif") << true << false << false << true;
        QTest::newRow("still route without writer") << QByteArray("png") << true << true << false << true;
    }

    void refusedStartsReportNothing()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, withSource);
        QFETCH(bool, withDestination);
        QFETCH(bool, withWriter);
        QFETCH(bool, withParam);

        Reports reports;
        {
            ZVLPConverter converter;
            auto p = param(format.constData());
            QVERIFY(!converter.StartConvert(withSource ? "in.mov" : nullptr, withDestination ? "out" : nullptr,
                                            withParam ? p.get() : nullptr, &reports, &Reports::progress,
                                            withWriter ? &writeNothing : nullptr, ImageWriteInfo()));
        }
        // A refused start creates no converter and sends no report at all.
        QVERIFY(FakeCodec::callsStartingWith("CreateConverter").isEmpty());
        QVERIFY(reports.snapshot().empty());
    }

    void failedStartCleansUpAndNeverWaits_data()
    {
        QTest::addColumn<int>("openResult");
        QTest::addColumn<int>("startResult");
        QTest::addColumn<bool>("createFails");
        QTest::addColumn<bool>("track");

        // The rows make creation, open or start fail in turn. The track rows use 2, which the
        // plain route would accept but the track route does not.
        QTest::newRow("no converter") << 1 << 1 << true << false;
        QTest::newRow("open fails") << 0 << 1 << false << false;
        QTest::newRow("start fails") << 1 << 0 << false << false;
        // The track route needs exactly 1 from both.
        QTest::newRow("track route, open gives 2") << 2 << 1 << false << true;
        QTest::newRow("track route, start gives 2") << 1 << 2 << false << true;
    }

    void failedStartCleansUpAndNeverWaits()
    {
        QFETCH(int, openResult);
        QFETCH(int, startResult);
        QFETCH(bool, createFails);
        QFETCH(bool, track);
        FakeCodec::Script script;
        script.openResult = openResult;
        script.startResult = startResult;
        script.createConverterFails = createFails;
        FakeCodec::reset(script);

        Reports reports;
        auto converter = std::make_unique<ZVLPConverter>();
        CTrackDesc desc;
        auto stills = param("png");
        // The track route here has no destination but a writer, with stills as the format.
        if (track)
            converter->AddTrack(1, 8, &desc);
        QVERIFY(track ? !converter->StartWithTrack(nullptr, stills.get(), &reports, &Reports::progress, nullptr,
                                                   &writeNothing, ImageWriteInfo())
                      : !startGif(*converter, reports));
        if (!track) // a track's handles go with its converter
            QCOMPARE(FakeCodec::liveHandles(), 0);
        // Stop and destruction must still return promptly when the start failed and no job is
        // running.
        QVERIFY(returnsInTime([&] { converter->StopConvert(); }));
        QVERIFY(returnsInTime([&] { converter.reset(); }));
        QCOMPARE(FakeCodec::liveHandles(), 0);
        // A failed start reports nothing through the callback.
        QVERIFY(reports.snapshot().empty());
    }

    void routeFollowsTheExactFormatName_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("open");

        // Only the exact lower-case names png, jpeg, bmp and tiff take the image route; "PNG" in
        // upper case goes the file route like gif and webp.
        QTest::newRow("png") << QByteArray("png") << "ConverterOpenImage";
        QTest::newRow("jpeg") << QByteArray("jpeg") << "ConverterOpenImage";
        QTest::newRow("bmp") << QByteArray("bmp") << "ConverterOpenImage";
        QTest::newRow("tiff") << QByteArray("tiff") << "ConverterOpenImage";
        QTest::newRow("PNG in upper case") << QByteArray("PNG") << "ConverterOpenFile";
        QTest::newRow("gif") << QByteArray("gif") << "ConverterOpenFile";
        QTest::newRow("webp") << QByteArray("webp") << "ConverterOpenFile";
    }

    void routeFollowsTheExactFormatName()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, open);

        Reports reports;
        ZVLPConverter converter;
        auto p = param(format.constData());
        // The time range is passed on only by the file route, as "ConverterSetTimeRange 5 7"; the
        // image route makes no such call.
        p->rangeStart = 5;
        p->rangeLength = 7;
        QVERIFY(converter.StartConvert("in.mov", "out", p.get(), &reports, &Reports::progress, &writeNothing,
                                       ImageWriteInfo()));
        QVERIFY(reports.waitTerminal());
        QCOMPARE(FakeCodec::callsStartingWith("ConverterOpen").size(), 1);
        QVERIFY(FakeCodec::callsStartingWith(open).size() == 1);
        if (open == "ConverterOpenImage") {
            // The movie itself is opened as the image source, then image and writer closed.
            QCOMPARE(FakeCodec::callsStartingWith("ImageOpen in.mov 0").size(), 1);
            QCOMPARE(FakeCodec::callsStartingWith("ImageSetWriteCallback").size(), 1);
            QVERIFY(FakeCodec::callsStartingWith("ConverterSetTimeRange").isEmpty());
        } else {
            QCOMPARE(FakeCodec::callsStartingWith("ConverterSetTimeRange"), QStringList{"ConverterSetTimeRange 5 7"});
        }
        QCOMPARE(FakeCodec::liveHandles(), 0);
    }

    void stillSourceToOneFileKeysTheImage()
    {
        Reports reports;
        ZVLPConverter converter;
        auto p = param("png");
        // With a still picture as source and a file destination, the key is passed to ImageSetKey
        // and the image is opened through ConverterOpenImageFile. This start takes the shorter
        // overload with no writer.
        p->imageKey = 424242;
        QVERIFY(converter.StartConvert("frame.jpg", "still.png", p.get(), &reports, &Reports::progress));
        QVERIFY(reports.waitTerminal());
        QCOMPARE(FakeCodec::callsStartingWith("ImageSetKey").size(), 1);
        QVERIFY(FakeCodec::callsStartingWith("ImageSetKey").first().endsWith(" 424242"));
        QCOMPARE(FakeCodec::callsStartingWith("ConverterOpenImageFile").size(), 1);
    }

    void encoderSettings_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("expected");

        // Channel count and sample rate default to 2 and 44100 when the parameters leave them
        // unset.
        const QStringList audioDefaults{"Config AudioChannels 2", "Config SampleRate 44100"};
        // Quality 80 appears as VideoOption 80, and the scale option, once switched on, becomes
        // IndexedOption 1 with its value in hex. The all-ones audio codec appears as 4294967295.
        QTest::newRow("gif from the queue item")
            << 0
            << (QStringList{"Config VideoCodec 98", "Config AudioCodec 4294967295", "Config FrameRate 10 1"}
                + audioDefaults
                + QStringList{"Config VideoOption 80", "Config OptionFlag 0", "Config BlobOption iccp_data null 0",
                              "Config IndexedOption 1 0x1800320", "Config IntOption 0"});
        // frameRate100 2997 wins over frameRateNum 30 and is sent as 2997/100. Bitrates are given
        // in thousands and sent multiplied: 2000 becomes 2000000 and 128 becomes 128000. keepExif
        // adds an exif blob, and optionUInt is sent as a UIntOption instead of an IntOption.
        QTest::newRow("h264 with everything")
            << 1
            << QStringList{"Config VideoCodec 28", "Config AudioCodec 86018", "Config CodecMode 2",
                           "Config Profile 66", "Config AudioEncoderName aac", "Config VideoSize 640 480",
                           "Config FrameRate 2997 100", "Config VideoBitrate 2000000", "Config AudioChannels 1",
                           "Config SampleRate 48000", "Config AudioBitrate 128000", "Config VideoOption 90",
                           "Config OptionFlag 3", "Config BlobOption iccp_data null 0",
                           "Config BlobOption exif_data null 0", "Config UIntOption 2"};
        // The codec 0x48323635 is sent in decimal as 1211250229. A width with no height gives no
        // VideoSize call.
        QTest::newRow("h265, size given once")
            << 2
            << (QStringList{"Config VideoCodec 1211250229", "Config AudioCodec 0", "Config CodecMode 2",
                            "Config Profile 1"}
                + audioDefaults
                + QStringList{"Config VideoOption 0", "Config OptionFlag 0", "Config BlobOption iccp_data null 0",
                              "Config IntOption 0"});
        // With the alternative engine set, no config call is expected at all.
        QTest::newRow("alternative engine") << 3 << QStringList{};
    }

    void encoderSettings()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, expected);

        CAVEncodeParam p;
        p.ClearForBuild();
        switch (variant) {
        case 0:
            p.videoCodec = 98;
            p.audioCodec = 0xFFFFFFFF;
            p.frameRateNum = 10;
            p.frameRateDen = 1;
            p.quality = 80;
            p.scaleOptionOn = 1;
            p.scaleOptionValue = 0x01800320;
            break;
        case 1:
            p.videoCodec = 28;
            p.audioCodec = 0x15002;
            p.width = 640;
            p.height = 480;
            p.frameRate100 = 2997;
            p.frameRateNum = 30;
            p.videoBitrate = 2000;
            p.channels = 1;
            p.sampleRate = 48000;
            p.audioBitrate = 128;
            p.quality = 90;
            p.optionFlag = 3;
            p.metaInfo.keepExif = true;
            p.dvdTitle = -1;
            p.optionUInt = 2;
            break;
        case 2:
            p.videoCodec = 0x48323635;
            p.width = 640;
            break;
        default:
            p.altEngine = true;
            break;
        }
        ZVLPConverter::SetConvertConfig(7, &p);
        QCOMPARE(FakeCodec::callsStartingWith("Config"), expected);
    }

    void packetTimesBecomeMicroseconds_data()
    {
        QTest::addColumn<quint64>("pts");
        QTest::addColumn<quint32>("duration");
        QTest::addColumn<quint32>("timescale");
        QTest::addColumn<quint64>("ptsUs");
        QTest::addColumn<quint32>("durationUs");

        // 90000 ticks at 90 kHz is 1 s = 1000000 µs. 5000 / 90000 s is 55555.5 µs, truncated to
        // 55555.
        QTest::newRow("90 kHz") << quint64(90000) << quint32(5000) << quint32(90000) << quint64(1000000)
                                << quint32(55555);
        // Frame 3 at 25 per second is 3 / 25 s = 120000 µs.
        QTest::newRow("frame numbers at 25") << quint64(3) << quint32(0) << quint32(25) << quint64(120000)
                                             << quint32(0);
        // 2^40 × 1000000 is about 1.1 × 10^18 and still fits in 64 bits. At 2^44 the product nears
        // 2^64, which is why the row name uses that bound.
        QTest::newRow("no overflow before 2^44")
            << (quint64(1) << 40) << quint32(1) << quint32(1000000) << (quint64(1) << 40) << quint32(1);
    }

    void packetTimesBecomeMicroseconds()
    {
        QFETCH(quint64, pts);
        QFETCH(quint32, duration);
        QFETCH(quint32, timescale);
        QFETCH(quint64, ptsUs);
        QFETCH(quint32, durationUs);

        ZVLPConverter converter;
        CTrackDesc desc;
        // The three-argument AddTrack returns 1 here.
        QCOMPARE(converter.AddTrack(1, 8, &desc), 1u);
        CTrackPacket packet;
        packet.pts = packet.dts = pts;
        packet.duration = duration;
        packet.timescale = timescale;
        // Flags and size are expected to pass through unchanged; only times are converted.
        packet.flags = 1;
        const unsigned char bytes[3] = {1, 2, 3};
        packet.data = bytes;
        packet.size = 3;
        QVERIFY(converter.AddPacketToTrack(1, &packet));
        const auto written = FakeCodec::packets();
        QCOMPARE(written.size(), size_t(1));
        QCOMPARE(written[0].pts, ptsUs);
        QCOMPARE(written[0].dts, ptsUs);
        QCOMPARE(written[0].duration, durationUs);
        QCOMPARE(written[0].flags, 1u);
        QCOMPARE(written[0].size, 3u);
    }

    void packetsThatCannotBeTimedOrPlacedAreRefused()
    {
        ZVLPConverter converter;
        CTrackDesc desc;
        converter.AddTrack(1, 8, &desc);
        CTrackPacket packet;
        packet.timescale = 25;
        // An unknown track, a null packet and a zero timescale are each refused, and nothing
        // reaches the writer.
        QVERIFY(!converter.AddPacketToTrack(2, &packet));
        QVERIFY(!converter.AddPacketToTrack(1, nullptr));
        packet.timescale = 0;
        QVERIFY(!converter.AddPacketToTrack(1, &packet));
        QVERIFY(FakeCodec::packets().empty());
    }

    void tracksAreDescribedByType()
    {
        ZVLPConverter converter;
        CTrackDesc desc;
        desc.width = 320;
        desc.height = 240;
        desc.aspectX = 2;
        desc.aspectY = 1;
        desc.sampleRate = 48000;
        desc.channels = 2;
        // The arguments are id, type, codec and description. Types 1, 2 and 8 create tracks, type
        // 3 does not, and a null description is skipped, which leaves three CreateTrack calls.
        converter.AddTrack(1, 1, 8, &desc);
        converter.AddTrack(2, 2, 0x15002, &desc);
        converter.AddTrack(3, 8, 0, &desc);
        converter.AddTrack(4, 3, 0, &desc); // no such type
        converter.AddTrack(5, 1, 8, nullptr);
        QCOMPARE(FakeCodec::callsStartingWith("CreateTrack").size(), 3);
        QCOMPARE(converter.GetTracksInfoOfType(2)->id, 2u);
        QVERIFY(!converter.GetTracksInfoOfType(3));
        const QStringList calls = FakeCodec::calls();
        // The display width is the width scaled by the aspect: 320 × 2 / 1 = 640, with the height
        // kept at 240.
        QVERIFY(calls.filter(QRegularExpression("DisplaySize 640 240$")).size() == 1);
        QVERIFY(calls.filter(QRegularExpression("SampleRate 48000$")).size() == 1);
        QVERIFY(calls.filter(QRegularExpression("TimeBase 1000 1$")).size() == 1);
        // Releasing all tracks must close every handle that creating them opened.
        converter.ReleaseAllTracks();
        QCOMPARE(FakeCodec::liveHandles(), 0);
    }

    void trackRouteEndsStreamsAndReportsTime()
    {
        FakeCodec::Script script;
        script.polls = {Poll{0, 0, 50, 100}, Poll{1, 0, 100, 100}};
        script.trackTime = 2500000;
        FakeCodec::reset(script);

        Reports reports;
        ZVLPConverter converter;
        CTrackDesc desc;
        // Audio is added first, yet the open call must list the video handle, then the audio
        // handle, then 0.
        converter.AddTrack(1, 2, 0x15002, &desc); // audio first: the video must still be chosen
        converter.AddTrack(2, 1, 8, &desc);
        // Ending the streams before the start writes one zero-size packet per track, which gives
        // two here.
        converter.StopWithTrack();
        const auto ends = FakeCodec::packets();
        QCOMPARE(ends.size(), size_t(2));
        QCOMPARE(ends[0].size, 0u);

        const QString video = QString::number(converter.GetTracksInfoOfType(1)->handle);
        const QString audio = QString::number(converter.GetTracksInfoOfType(2)->handle);
        auto p = param("gif");
        QVERIFY(converter.StartWithTrack("out.gif", p.get(), &reports, &Reports::progress, &Reports::time, nullptr,
                                         ImageWriteInfo()));
        // The parameters are freed right after the start while the job still runs, so the job must
        // work on its own copy.
        p.reset();
        QVERIFY(reports.waitTerminal());
        const QStringList open = FakeCodec::callsStartingWith("ConverterOpenTracks ");
        QCOMPARE(open.size(), 1);
        const QStringList handles = open.first().split(' ');
        QCOMPARE(handles.mid(1, 3), (QStringList{video, audio, "0"}));
        QCOMPARE(reports.snapshot().back(), Report(100, convertFinished));
        std::lock_guard<std::mutex> lock(reports.mutex);
        // The scripted track time of 2500000 µs is reported once as 2 whole seconds.
        QCOMPARE(reports.seconds, std::vector<unsigned>{2});
    }

    void shortTrackStartWritesOneFileWithoutTimes()
    {
        Reports reports;
        ZVLPConverter converter;
        CTrackDesc desc;
        converter.AddTrack(1, 8, &desc);
        // Edits the current script in place after init's reset, instead of setting a new one.
        FakeCodec::script().trackTime = 2000000;
        auto p = param("png");
        QVERIFY(converter.StartWithTrack("one.png", p.get(), &reports, &Reports::progress, &Reports::time));
        p.reset();
        QVERIFY(reports.waitTerminal());
        // From the fourth space-separated field on, the open call carries the destination and
        // format; the route sends no time report.
        QCOMPARE(FakeCodec::callsStartingWith("ConverterOpenTracks ").value(0).section(' ', 4), QString("one.png png"));
        QCOMPARE(reports.snapshot().back(), Report(100, convertFinished));
        std::lock_guard<std::mutex> lock(reports.mutex);
        QVERIFY(reports.seconds.empty());
    }
};

GLINTORA_TEST_MAIN_CORE(TestConverter)
#include "tst_zvlpconverter.moc"
