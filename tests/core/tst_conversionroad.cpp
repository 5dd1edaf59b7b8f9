// The whole road of a conversion without a GUI: Live Photo test, queue item, encoder
// parameters and converter jobs on the real codec library with generated movies.
#include "cavencodeparam.h"
#include "mmc.h"
#include "qconverteroperate.h"
#include "qlivephotohelper.h"
#include "stillfile.h"
#include "testhome.h"
#include "testmedia.h"
#include "zvlpconverter.h"
#include "zvvideoconvertitem.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QProcess>
#include <QThread>
#include <QtEndian>

#include <webp/demux.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Report = std::pair<unsigned, convertState>;

// Receives a job's reports on the worker and hands the closing one to the GUI thread,
// which deletes the converter there, as a list row does.
class JobWatcher : public QObject
{
    Q_OBJECT

public:
    // Records the report under the lock and notes whether it arrived on the watcher's own thread.
    // For any state other than progress, OnClosed is queued to that thread, so the converter is
    // deleted from the event loop and not from inside its own callback.
    static void progress(unsigned percent, void *user, convertState state)
    {
        auto *self = static_cast<JobWatcher *>(user);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_reports.emplace_back(percent, state);
            if (QThread::currentThread() == self->thread())
                self->m_onGuiThread = true;
        }
        if (state != convertProgress)
            QMetaObject::invokeMethod(self, "OnClosed", Qt::QueuedConnection);
    }

    // Counts each still the job hands over, then stores it as a list row does.
    static unsigned writeStill(void *context, const unsigned char *data, unsigned size)
    {
        // Counts before storing, so a store that fails is still counted.
        countWrite(context);
        return writeStillFile(context, data, size);
    }

    // Counts the still but stores nothing and returns 0, which refusedStillsFailTheJob expects to
    // fail the job.
    static unsigned refuseStill(void *context, const unsigned char *, unsigned)
    {
        countWrite(context);
        return 0;
    }

    // Built together with the watcher and destroyed in OnClosed.
    std::unique_ptr<ZVLPConverter> converter = std::make_unique<ZVLPConverter>();
    JobFailure failure; // as the closing report left it

    // Runs the event loop until the closing report was handled (hang guard only).
    bool waitClosed() { return QTest::qWaitFor([this] { return m_closed; }, 120000); }

    // Returns a copy taken under the lock, since reports keep arriving from the job's thread.
    std::vector<Report> reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    bool reportedOnGuiThread() const { return m_onGuiThread; }
    // Read from the atomic counter, which stills written on the job's thread update.
    int writes() const { return m_writes; }

private slots:
    // Reads Failure before the reset, because the converter is gone afterwards. m_closed is set
    // last, so waitClosed returns only once failure is stored.
    void OnClosed()
    {
        failure = converter->Failure();
        converter.reset(); // deleting from the closing report's handler must be clean
        m_closed = true;
    }

private:
    // Casts context to ImageWriteInfo and its user field to JobWatcher.
    static void countWrite(void *context)
    {
        static_cast<JobWatcher *>(static_cast<ImageWriteInfo *>(context)->user)->m_writes++;
    }

    std::mutex m_mutex;
    std::vector<Report> m_reports;
    bool m_onGuiThread = false;
    // Set and read only on the watcher's thread, inside OnClosed and waitClosed.
    bool m_closed = false;
    std::atomic<int> m_writes{0};
};

// Progress strictly rising in 1..100, then exactly one closing report.
bool wellFormed(const std::vector<Report> &reports, convertState closing)
{
    // An empty list, or one whose last state differs from closing, fails. {(10,P), (50,P),
    // (100,P), (100,Finished)} passes, while a repeated 10 fails because the rise must be strict.
    // The percent of the closing report is not checked.
    if (reports.empty() || reports.back().second != closing)
        return false;
    unsigned last = 0;
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        if (reports[i].second != convertProgress || reports[i].first <= last || reports[i].first > 100)
            return false;
        last = reports[i].first;
    }
    return true;
}

// Qt reads no TIFF here: those are measured by the codec library's own probe.
QSize pictureSize(const QString &path)
{
    // Qt's reader is tried first. On fallback, the media handle is closed and destroyed whether or
    // not the probe opened the file, and a failed probe gives an invalid QSize.
    const QSize read = QImageReader(path).size();
    if (read.isValid())
        return read;
    const MMC_Handle media = MMC_CreateMediaInfo(-1);
    QSize probed;
    if (MMC_OpenMediaFile(media, path.toUtf8().constData()))
        probed = QSize(int(MMC_GetVideoWidth(media)), int(MMC_GetVideoHeight(media)));
    MMC_CloseMedia(media);
    MMC_DestroyMediaInfo(media);
    return probed;
}

// Frame count and canvas of an animated WebP, through libwebp's demuxer.
std::pair<int, QSize> webpAnimation(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The whole file is read into bytes, which the decoder reads from and which outlives it.
    const QByteArray bytes = file.readAll();
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    // A failed open or decoder gives a zero count and an invalid QSize.
    if (!decoder)
        return {};
    WebPAnimInfo info;
    std::pair<int, QSize> result;
    if (WebPAnimDecoderGetInfo(decoder, &info))
        result = {int(info.frame_count), QSize(int(info.canvas_width), int(info.canvas_height))};
    WebPAnimDecoderDelete(decoder);
    return result;
}

QStringList filesIn(const QString &folder)
{
    // Sorted by name, so first and last are the lowest and highest numbered stills.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The capture tags of a picture as exiftool, an independent reader, finds them: one
// "name=value" per tag, coordinates signed, in exiftool's order.
QStringList captureTags(const QString &path)
{
    // -s -s prints bare tag names, -n prints numbers instead of formatted text, and -f prints "-"
    // for an absent tag, which is how unkept metadata shows. A 60-second timeout returns an empty
    // list.
    QProcess exiftool;
    exiftool.start("exiftool", {"-s", "-s", "-n", "-f", "-DateTimeOriginal", "-OffsetTimeOriginal", "-Make", "-Model",
                                "-Software", "-Composite:GPSLatitude", "-Composite:GPSLongitude", "-GPSAltitude", path});
    if (!exiftool.waitForFinished(60000))
        return {};
    QStringList tags;
    for (const QString &line : QString::fromUtf8(exiftool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        tags << line.section(':', 0, 0).trimmed() + '=' + line.section(':', 1).trimmed();
    return tags;
}

} // namespace

// Every test shares m_output, which items read through QConverterOperate::g_converterInfo, and the
// output root, which init wipes.
class TestConversionRoad : public QObject
{
    Q_OBJECT

private:
    TestHome m_home;
    // Published in initTestCase; each test edits it before building an item, so the item sees that
    // test's choices.
    PhotoConverterInfo m_output;
    QString m_media;
    QString m_livePhoto;
    QString m_root;

    // Resets every field first, so width, height and keepExif from an earlier test fall back to
    // their defaults.
    void chooseOutput(const char *format, const char *extension, unsigned codec)
    {
        m_output = PhotoConverterInfo();
        m_output.format = QString::fromLatin1(format);
        m_output.extension = QString::fromLatin1(extension);
        m_output.codecId = codec;
        m_output.quality = 80;
        m_output.keepAspectRatio = true;
    }

    // Returns null when the probe fails. The three getters run before outputDir is created and
    // before writeInfo and startJob read the item's output fields.
    std::unique_ptr<ZvVideoConvertItem> probedItem(const QString &path)
    {
        auto item = std::make_unique<ZvVideoConvertItem>();
        if (!item->setVideoPath(path, 0))
            return nullptr;
        item->getValidOutputName();
        item->getConverOutputDir();
        item->getConverPath();
        QDir().mkpath(item->outputDir); // a stills folder is the caller's to make, as the row does
        return item;
    }

    // Stills take the output name's complete base: "lp.gif" gives "lp", and so names like
    // "lp_001.png".
    ImageWriteInfo writeInfo(const ZvVideoConvertItem &item)
    {
        ImageWriteInfo info;
        info.folder = item.outputDir;
        info.extension = m_output.extension;
        info.baseName = QFileInfo(item.outputName).completeBaseName();
        return info;
    }

    // Starts a job on the item's movie; its encoder parameters are gone before it runs, as
    // the job keeps its own copy.
    bool startJob(JobWatcher &watcher, const ZvVideoConvertItem &item, const QString &output, ImageWriteFunc write)
    {
        // Destroyed when startJob returns, while the job may still be running.
        auto param = std::make_unique<CAVEncodeParam>();
        item.getEncodeParam(param.get());
        return watcher.converter->StartConvert(item.path.toUtf8().constData(), output.toUtf8().constData(),
                                               param.get(), &watcher, &JobWatcher::progress, write, writeInfo(item));
    }

    // Runs one job on the item's paths to its end: the count of stills written, or -1 when
    // it did not finish well.
    int convertItem(const ZvVideoConvertItem &item)
    {
        // The watcher lives on this frame, and waitClosed returns only after OnClosed has deleted
        // the converter.
        JobWatcher watcher;
        if (!startJob(watcher, item, item.outputPath, &JobWatcher::writeStill) || !watcher.waitClosed()
            || !wellFormed(watcher.reports(), convertFinished))
            return -1;
        return watcher.writes();
    }

private slots:
    // The live-photo movie is generated once, without audio, for every test; each test's output
    // goes under m_root.
    void initTestCase()
    {
        QConverterOperate::g_converterInfo = &m_output;
        m_media = m_home.path() + "/media";
        m_root = m_home.path() + "/out/";
        QDir().mkpath(m_media);
        QConverterOperate::setConverterPath(m_root);
        TestMedia::LivePhoto spec;
        spec.audio = false;
        m_livePhoto = TestMedia::livePhoto(m_media, "lp.mov", spec);
        QVERIFY2(!m_livePhoto.isEmpty(), qPrintable(TestMedia::lastError()));
    }

    void cleanupTestCase() { QConverterOperate::g_converterInfo = nullptr; }

    void init()
    {
        // Wiping the output root lets folder listings see only this test's files.
        QDir(m_root).removeRecursively();
        chooseOutput("gif", "gif", 98);
    }

    // A movie without the identifier is not recognised, while the android variant is recognised
    // without one.
    void liveTestTellsTheKinds()
    {
        TestMedia::LivePhoto plain;
        plain.audio = false;
        plain.identifier = false;
        TestMedia::LivePhoto android = plain;
        android.android = true;
        const QString plainPath = TestMedia::livePhoto(m_media, "plain.mov", plain);
        const QString androidPath = TestMedia::livePhoto(m_media, "android.mp4", android);
        QVERIFY(!plainPath.isEmpty() && !androidPath.isEmpty());
        QVERIFY(QLivePhotoHelper::FileIslivephoto(m_livePhoto));
        QVERIFY(!QLivePhotoHelper::FileIslivephoto(plainPath));
        QVERIFY(QLivePhotoHelper::FileIslivephoto(androidPath));
    }

    void itemProbesTheMovie()
    {
        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        QCOMPARE(item->format, QString("MP4"));
        QCOMPARE(item->extension, QString("mov"));
        QCOMPARE(item->videoWidth, 320u);
        QCOMPARE(item->videoHeight, 240u);
        QVERIFY(item->thumbnail);
        // 120x90 keeps the 4:3 shape of the 320x240 movie.
        QCOMPARE(item->thumbnail->size(), QSize(120, 90));
        QVERIFY2(item->durationText.startsWith("3.0"), qPrintable(item->durationText));
        QCOMPARE(QDir::cleanPath(item->outputPath), QDir::cleanPath(m_root + "lp.gif"));
    }

    void gifFromTheMovie()
    {
        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        CAVEncodeParam param;
        item->getEncodeParam(&param);
        // The 3-second movie at 10 frames a second gives the 30 frames checked below.
        QCOMPARE(param.frameRateNum, 10u);
        JobWatcher watcher;
        QVERIFY(startJob(watcher, *item, item->outputPath, nullptr));
        QVERIFY(watcher.waitClosed());
        QVERIFY(wellFormed(watcher.reports(), convertFinished));
        // Reports come from the job's worker, never from the GUI thread.
        QVERIFY(!watcher.reportedOnGuiThread());
        QImageReader reader(item->outputPath);
        QCOMPARE(reader.imageCount(), 30);
        QCOMPARE(reader.size(), QSize(320, 240));
    }

    void everyFormatFromTheMovie_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<uint>("codec");

        QTest::newRow("webp") << QByteArray("webp") << QByteArray("webp") << uint(MMC_CODEC_WEBP);
        QTest::newRow("png") << QByteArray("png") << QByteArray("png") << uint(MMC_CODEC_PNG);
        QTest::newRow("jpeg") << QByteArray("jpeg") << QByteArray("jpg") << uint(MMC_CODEC_MJPEG);
        QTest::newRow("bmp") << QByteArray("bmp") << QByteArray("bmp") << uint(MMC_CODEC_BMP);
        QTest::newRow("tiff") << QByteArray("tiff") << QByteArray("tiff") << uint(MMC_CODEC_TIFF);
    }

    // Stills run at the movie's 30 frames a second: 3 s gives 90 files numbered with three digits,
    // 001 to 090. WebP instead writes one animated file and no stills.
    void everyFormatFromTheMovie()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, extension);
        QFETCH(uint, codec);
        chooseOutput(format.constData(), extension.constData(), codec);

        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        const int writes = convertItem(*item);
        QVERIFY(writes >= 0);

        if (format == "webp") {
            QCOMPARE(writes, 0);
            // Only gif is slowed to 10 fps; webp keeps the 30 fps of the movie.
            QCOMPARE(webpAnimation(item->outputPath), std::make_pair(90, QSize(320, 240)));
            return;
        }
        const QStringList files = filesIn(item->outputDir);
        QCOMPARE(files.size(), 90);
        QCOMPARE(files.first(), QString("lp_001.%1").arg(QString(extension)));
        QCOMPARE(files.last(), QString("lp_090.%1").arg(QString(extension)));
        QVERIFY(!QFile::exists(item->outputPath)); // the " - 001" name is never written
        for (const QString &name : {files.first(), files.last()})
            QCOMPARE(pictureSize(item->outputDir + name), QSize(320, 240));
    }

    // An "Auto" side follows the other one on the picture as shown; a box keeps fitting.
    void sizeAsAsked_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QSize>("request");
        QTest::addColumn<QSize>("written");
        QTest::newRow("gif, width only")
            << QByteArray("gif") << false << QSize(160, 0) << QSize(160, 120);
        QTest::newRow("jpeg, height, portrait")
            << QByteArray("jpeg") << true << QSize(0, 160) << QSize(120, 160);
        QTest::newRow("png, box, portrait")
            << QByteArray("png") << true << QSize(160, 160) << QSize(120, 160);
        QTest::newRow("webp, even follower")
            << QByteArray("webp") << false << QSize(0, 121) << QSize(162, 121);
    }

    // The first row's 320x240 movie at width 160 gives 160x120. In the last row, height 121 makes
    // the width 121 x 320 / 240, about 161.3, which is written as 162.
    void sizeAsAsked()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, portrait);
        QFETCH(QSize, request);
        QFETCH(QSize, written);
        const QHash<QByteArray, uint> codecs{
            {"gif", 98}, {"jpeg", MMC_CODEC_MJPEG}, {"png", MMC_CODEC_PNG}, {"webp", MMC_CODEC_WEBP}};
        chooseOutput(format.constData(), format == "jpeg" ? "jpg" : format.constData(), codecs.value(format));
        m_output.width = request.width();
        m_output.height = request.height();
        TestMedia::LivePhoto spec;
        spec.audio = false;
        // Half a second keeps each row's job short.
        spec.seconds = 0.5;
        spec.portrait = portrait;
        auto item = probedItem(TestMedia::livePhoto(m_media, QString("size%1.mov").arg(portrait), spec));
        QVERIFY(item && convertItem(*item) >= 0);
        // GIF writes one file at outputPath; the other formats are checked on their first still.
        const QString first =
            format == "gif" ? item->outputPath : item->outputDir + filesIn(item->outputDir).value(0);
        QCOMPARE(format == "webp" ? webpAnimation(item->outputPath).second : pictureSize(first), written);
        QCOMPARE(item->outputSize(), written); // what the history lists
    }

    void keepExifCarriesTheCaptureMetadata_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<uint>("codec");
        QTest::addColumn<bool>("keep");

        QTest::newRow("jpeg") << QByteArray("jpeg") << QByteArray("jpg") << uint(MMC_CODEC_MJPEG) << true;
        QTest::newRow("png") << QByteArray("png") << QByteArray("png") << uint(MMC_CODEC_PNG) << true;
        QTest::newRow("tiff") << QByteArray("tiff") << QByteArray("tiff") << uint(MMC_CODEC_TIFF) << true;
        QTest::newRow("webp animation") << QByteArray("webp") << QByteArray("webp") << uint(MMC_CODEC_WEBP) << true;
        QTest::newRow("jpeg, not kept") << QByteArray("jpeg") << QByteArray("jpg") << uint(MMC_CODEC_MJPEG) << false;
    }

    // With keepExif false, every tag reads "-". A series is checked on its last still, and WebP on
    // its single file.
    void keepExifCarriesTheCaptureMetadata()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, extension);
        QFETCH(uint, codec);
        QFETCH(bool, keep);
        chooseOutput(format.constData(), extension.constData(), codec);
        m_output.keepExif = keep;

        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        QVERIFY(convertItem(*item) >= 0);

        const QString picture = format == "webp" ? item->outputPath : item->outputDir + filesIn(item->outputDir).last();
        const QStringList expected =
            keep ? QStringList{"DateTimeOriginal=2023:06:05 14:30:12", "OffsetTimeOriginal=+02:00",
                               "Make=" + QString(TestMedia::kMake), "Model=" + QString(TestMedia::kModel),
                               "Software=" + QString(TestMedia::kSoftware), "GPSLatitude=37.3349",
                               "GPSLongitude=-122.009", "GPSAltitude=10"}
                 : QStringList{"DateTimeOriginal=-", "OffsetTimeOriginal=-", "Make=-", "Model=-", "Software=-",
                               "GPSLatitude=-", "GPSLongitude=-", "GPSAltitude=-"};
        QCOMPARE(captureTags(picture), expected);
    }

    // A first JPEG job with an empty output path writes only stills. Three of them, at indices 10,
    // 20 and 30, are then fed as packets to track 1, and a second job writes them as 160-wide PNG
    // stills, which makes them 160x120 from 320x240 frames.
    void tickedFramesThroughATrack()
    {
        chooseOutput("jpeg", "jpg", MMC_CODEC_MJPEG);
        auto frames = probedItem(m_livePhoto);
        QVERIFY(frames);
        {
            JobWatcher watcher;
            QVERIFY(startJob(watcher, *frames, QString(), &JobWatcher::writeStill));
            QVERIFY(watcher.waitClosed());
        }
        const QStringList jpegs = filesIn(frames->outputDir);
        QVERIFY(jpegs.size() >= 3);

        chooseOutput("png", "png", MMC_CODEC_PNG);
        m_output.width = 160;
        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        JobWatcher watcher;
        CTrackDesc desc;
        desc.width = item->videoWidth;
        desc.height = item->videoHeight;
        QCOMPARE(watcher.converter->AddTrack(1, 8, &desc), 1u);
        for (int k = 1; k <= 3; ++k) {
            QFile file(frames->outputDir + jpegs.at(k * 10));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            CTrackPacket packet;
            packet.pts = packet.dts = quint64(k);
            packet.timescale = 25;
            packet.flags = 1;
            packet.size = quint32(bytes.size());
            packet.data = reinterpret_cast<const unsigned char *>(bytes.constData());
            QVERIFY(watcher.converter->AddPacketToTrack(1, &packet));
        }
        // Called after the last packet has been added and before StartWithTrack.
        watcher.converter->StopWithTrack();
        auto param = std::make_unique<CAVEncodeParam>();
        item->getEncodeParam(param.get());
        QVERIFY(watcher.converter->StartWithTrack(item->outputPath.toUtf8().constData(), param.get(), &watcher,
                                                  &JobWatcher::progress, nullptr, &JobWatcher::writeStill,
                                                  writeInfo(*item)));
        // Freed right after the start, as in startJob.
        param.reset();
        QVERIFY(watcher.waitClosed());
        QCOMPARE(watcher.reports().back(), Report(100, convertFinished));
        // Beside the first job's stills: a series folder is numbered only when it is named.
        QCOMPARE(QDir(item->outputDir).entryList({"*.png"}, QDir::Files, QDir::Name),
                 (QStringList{"lp_001.png", "lp_002.png", "lp_003.png"}));
        QCOMPARE(QImageReader(item->outputDir + "lp_001.png").size(), QSize(160, 120));
    }

    // A 20-second 640x480 movie keeps the job running past the 200 ms wait.
    void stopMidJob()
    {
        TestMedia::LivePhoto spec;
        spec.audio = false;
        spec.width = 640;
        spec.height = 480;
        spec.seconds = 20;
        const QString longMovie = TestMedia::livePhoto(m_media, "long.mov", spec);
        QVERIFY(!longMovie.isEmpty());
        auto item = probedItem(longMovie);
        QVERIFY(item);
        JobWatcher watcher;
        QVERIFY(startJob(watcher, *item, item->outputPath, nullptr));
        QTest::qWait(200);
        // StopConvert runs off the GUI thread, so the closing report it triggers is handled only
        // when waitClosed later spins the event loop. The 60-second wait guards against a hang.
        auto stopped = std::async(std::launch::async, [&watcher] { watcher.converter->StopConvert(); });
        QVERIFY(stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready); // hang guard
        QVERIFY(watcher.waitClosed());
        QVERIFY(wellFormed(watcher.reports(), convertStopped));
        QVERIFY(!QFile::exists(item->outputPath));
    }

    // As phones write them and USB copying hands them over: moov last, maybe no ftyp, a
    // timed-metadata track in a second mdat.
    void phoneLayoutConverts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("with ftyp") << int(TestMedia::Layout::Phone);
        QTest::newRow("without ftyp") << int(TestMedia::Layout::PhoneWithoutFtyp);
    }

    // Either layout must convert like the regular movie: 30 GIF frames, then 90 JPEG stills.
    void phoneLayoutConverts()
    {
        QFETCH(int, layout);
        TestMedia::LivePhoto spec;
        spec.audio = false;
        spec.layout = TestMedia::Layout(layout);
        const QString phone = TestMedia::livePhoto(m_media, QStringLiteral("phone%1.mov").arg(layout), spec);
        QVERIFY2(!phone.isEmpty(), qPrintable(TestMedia::lastError()));
        QVERIFY(QLivePhotoHelper::FileIslivephoto(phone));
        auto gif = probedItem(phone);
        QVERIFY(gif);
        QVERIFY(convertItem(*gif) >= 0);
        QCOMPARE(QImageReader(gif->outputPath).imageCount(), 30);
        chooseOutput("jpeg", "jpg", MMC_CODEC_MJPEG);
        auto jpeg = probedItem(phone);
        QVERIFY(jpeg);
        QCOMPARE(convertItem(*jpeg), 90);
    }

    // A file size limit fails the write as a full disk does: the system's reason comes out.
    void writeFailureTellsTheSystemError()
    {
        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        JobWatcher watcher;
        rlimit before;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Ignoring SIGXFSZ makes a write past the limit return EFBIG instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool started = startJob(watcher, *item, item->outputPath, nullptr);
        const bool closed = started && watcher.waitClosed();
        // The limit is restored before any check can return early, so later tests write without
        // it.
        setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(closed);
        QVERIFY(wellFormed(watcher.reports(), convertFailed));
        QCOMPARE(int(watcher.failure.side), int(JobFailure::Output));
        QCOMPARE(watcher.failure.systemError, EFBIG);
    }

    void cutMovieCannotBeRead()
    {
        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        const QString cut = m_media + "/cut.mov";
        QFile::remove(cut);
        QVERIFY(QFile::copy(m_livePhoto, cut));
        // Cut to 100 bytes, the movie cannot be opened, so StartConvert refuses and no report
        // arrives to wait for.
        QVERIFY(QFile::resize(cut, 100));
        item->path = cut;
        JobWatcher watcher;
        QVERIFY(!startJob(watcher, *item, item->outputPath, nullptr));
        QCOMPARE(int(watcher.converter->Failure().side), int(JobFailure::Source));
    }

    void garbledPicturesCannotBeDecoded()
    {
        const QString garbled = m_media + "/garbled.mov";
        QFile::remove(garbled);
        QVERIFY(QFile::copy(m_livePhoto, garbled));
        QFile file(garbled);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        const int mdat = bytes.indexOf("mdat");
        QVERIFY(mdat >= 4); // its payload garbled, every box whole
        // A box's size is the big-endian word just before its tag and includes the 8-byte header:
        // a size of 5000 leaves 4992 payload bytes to overwrite. The boxes stay whole, so the file
        // opens and only decoding fails.
        const int payload = int(qFromBigEndian<quint32>(bytes.constData() + mdat - 4)) - 8;
        QVERIFY(file.seek(mdat + 4) && file.write(QByteArray(payload, '\x5a')) == payload);
        file.close();
        auto item = probedItem(garbled);
        JobWatcher watcher;
        QVERIFY(item && startJob(watcher, *item, item->outputPath, nullptr) && watcher.waitClosed());
        QVERIFY(wellFormed(watcher.reports(), convertFailed));
        QCOMPARE(int(watcher.failure.side), int(JobFailure::Decode));
    }

    void refusedStillsFailTheJob()
    {
        chooseOutput("png", "png", MMC_CODEC_PNG);
        auto item = probedItem(m_livePhoto);
        QVERIFY(item);
        JobWatcher watcher;
        // An empty output path means only stills are written, and the first refused still fails
        // the job.
        QVERIFY(startJob(watcher, *item, QString(), &JobWatcher::refuseStill));
        QVERIFY(watcher.waitClosed());
        QVERIFY(wellFormed(watcher.reports(), convertFailed));
        QVERIFY(watcher.writes() >= 1);
    }
};

GLINTORA_TEST_MAIN_CORE(TestConversionRoad)
#include "tst_conversionroad.moc"
