/*
 * Drives the converter's C interface end to end from Qt tests, over movies, stills, fed packet
 * tracks and deliberately damaged files. Small helpers build an encode configuration, open a
 * converter on a file, an image writer or tracks, start it and poll until it ends, gathering
 * progress soundness, fault, reason and output path into an Outcome. StillSink is the image
 * writer's callback: it keeps every still, records which thread delivered it, and can report a
 * short write or truncate the source part way. initTestCase makes the shared media once in a
 * temporary folder, and each slot converts from it and checks sizes, frame counts, colours, time
 * ranges, cancellation, failure faults and how working files and output names are handled.
 */
#include "testhome.h"

#include <QThread>
#include <atomic>
#include <mutex>
#include <memory>
#include <thread>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <webp/demux.h>

#include "animationfiles.h"
#include "convert/conversionjob.h"
#include "mmc.h"
#include "movieboxes.h"
#include "testmedia.h"

namespace {

// Collects the stills a conversion hands over, and on which thread they came.
struct StillSink
{
    // Appends to images are serialised under this lock; the tests read images only after the job
    // has ended.
    std::mutex mutex;
    QList<QByteArray> images;
    // Counts every call, short or cut ones included; its value before the increment is the
    // zero-based call index.
    std::atomic<int> calls{0};
    // Starts true and is cleared by any call made on the thread that built the sink, so it stays
    // true only if every call came from another thread.
    std::atomic<bool> foreignThread{true};
    // Captured when the sink is built, so the sink must be constructed on the test's own thread
    // for the thread check to mean anything.
    Qt::HANDLE caller = QThread::currentThreadId();
    int shortAt = -1; // call index that stores one byte too few
    QString cutSource; // cut to a few kilobytes at call index cutAt, as a copy that stops short
    int cutAt = -1;

    // Callback the writer invokes once per still. It returns how many bytes it took, which lets
    // the test report a short write.
    static unsigned write(void *ctx, const unsigned char *data, unsigned size)
    {
        auto *sink = static_cast<StillSink *>(ctx);
        // Post-increment makes the first call index 0, so shortAt 4 or cutAt 3 hit the fifth or
        // fourth still.
        const int index = sink->calls++;
        if (QThread::currentThreadId() == sink->caller)
            sink->foreignThread = false;
        // The source is truncated in place while the job still reads it, and this happens before
        // this still is stored.
        if (index == sink->cutAt)
            QFile::resize(sink->cutSource, 20000);
        std::lock_guard<std::mutex> lock(sink->mutex);
        // The QByteArray copies the bytes, so the list owns them after the callback returns.
        sink->images.append(QByteArray(reinterpret_cast<const char *>(data), int(size)));
        return index == sink->shortAt ? size - 1 : size;
    }
};

// Zero width, height or rateNum means "leave unset" to makeConfig; codec 0 and quality 80 are the
// defaults every test starts from.
struct Settings
{
    uint32_t codec = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rateNum = 0;
    uint32_t rateDen = 0;
    bool keepAspect = true;
    uint32_t quality = 80;
    // UINT32_MAX is the "no pixel format chosen" sentinel that makeConfig tests for.
    uint32_t pixelFormat = UINT32_MAX;
};

// Fills a configuration the way the converter driver does.
MMC_Handle makeConfig(const Settings &s)
{
    // The returned configuration belongs to the caller, who releases it with
    // MMC_ReleaseEncodeConfig once the converter is opened.
    const MMC_Handle cfg = MMC_CreateEncodeConfig();
    MMC_ConfigSetVideoCodec(cfg, s.codec);
    MMC_ConfigSetAudioCodec(cfg, 0xFFFFFFFF);
    // A size is set only when both sides are non-zero, so a default QSize (both 0 after the cast)
    // keeps the source size.
    if (s.width && s.height)
        MMC_ConfigSetVideoSize(cfg, s.width, s.height);
    // With rateNum 0 no rate is set at all, which the "source timing" rows rely on to keep the
    // source's own frame times.
    if (s.rateNum)
        MMC_ConfigSetFrameRate(cfg, s.rateNum, s.rateDen);
    MMC_ConfigSetAudioChannels(cfg, 2);
    MMC_ConfigSetSampleRate(cfg, 44100);
    // The same quality value is passed whatever the codec; the JPEG test varies it between 20 and
    // 95.
    MMC_ConfigSetVideoOption(cfg, s.quality);
    MMC_ConfigSetOptionFlag(cfg, 0);
    MMC_ConfigSetBlobOption(cfg, "iccp_data", nullptr, 0);
    if (s.keepAspect)
        MMC_ConfigSetIndexedOption(cfg, 1, 0x01800000 | 819);
    MMC_ConfigSetIntOption(cfg, 0);
    // Only an explicit pixel format is passed on; the TIFF row uses this to ask for RGB24.
    if (s.pixelFormat != UINT32_MAX)
        MMC_ConfigSetUIntOption(cfg, s.pixelFormat);
    return cfg;
}

// A default Outcome (not finished, not failed) is what a job that never opened or started reports.
struct Outcome
{
    bool finished = false;
    bool failed = false;
    bool progressSound = true; // total >= 1, done never falls, done == total at a normal end
    QString written;           // where the output went
    // Stays MMC_FAULT_NONE unless the converter reports a fault after the run.
    int fault = MMC_FAULT_NONE;
    int systemError = 0;
    QString reason; // the fault in words
};

// Polls a started job as the driver does until it ends, for at most limitMs.
Outcome waitFor(MMC_Handle conv, int limitMs = 600000)
{
    // Polls every 10 ms for at most limitMs / 10 rounds, e.g. 600000 ms gives 60000 polls, about
    // ten minutes plus the time the queries take.
    Outcome outcome;
    // Starts at 0 so the first poll only needs done >= 0; later polls catch any fall in done.
    uint64_t lastDone = 0;
    for (int polls = 0; polls < limitMs / 10; ++polls) {
        const uint64_t done = MMC_ConverterGetDone(conv);
        const uint64_t total = MMC_ConverterGetTotal(conv);
        // Any one bad sample clears progressSound for good: no total, done going backwards, or
        // done past total.
        if (total < 1 || done < lastDone || done > total)
            outcome.progressSound = false;
        lastDone = done;
        // Checked after the progress sample, so the last reading before the end is still
        // validated.
        if (MMC_ConverterIsFinished(conv))
            break;
        QThread::msleep(10);
    }
    // Read again after the loop, so a run that outlasts limitMs leaves finished false and fails
    // the tests that expect an end.
    outcome.finished = MMC_ConverterIsFinished(conv) == 1;
    outcome.failed = MMC_ConverterHasFailed(conv) == 1;
    // Only a normal end must reach done == total; a failed or cancelled job may stop short.
    if (outcome.finished && !outcome.failed && MMC_ConverterGetDone(conv) != MMC_ConverterGetTotal(conv))
        outcome.progressSound = false;
    // A path is stored only when the getter reports success, leaving written empty otherwise.
    char written[PATH_MAX];
    if (MMC_ConverterGetOutputPath(conv, written, sizeof written))
        outcome.written = QString::fromUtf8(written);
    // The fault code is the return value; the system error number comes back through the pointer.
    outcome.fault = MMC_ConverterGetFault(conv, &outcome.systemError);
    char reason[256];
    if (MMC_ConverterGetFaultText(conv, reason, sizeof reason))
        outcome.reason = QString::fromUtf8(reason);
    return outcome;
}

// Runs one whole file conversion: create, configure, open, release the config, run beforeStart,
// set the range, start, wait, then close and destroy. beforeStart runs after the open but before
// the start, which is where the race tests plant files or swap the working file.
Outcome convertFile(const QString &src, const QString &dst, const char *format, const Settings &settings,
                    uint64_t rangeStart = 0, uint64_t rangeLength = 0, const std::function<void()> &beforeStart = {},
                    int limitMs = 600000)
{
    const MMC_Handle conv = MMC_CreateConverter(-1);
    const MMC_Handle cfg = makeConfig(settings);
    // The toUtf8 temporaries live until the end of this statement, which covers the whole call.
    const int opened = MMC_ConverterOpenFile(conv, src.toUtf8().constData(), dst.toUtf8().constData(), format, cfg);
    // Released straight after the open, as the driver does, so the converter must keep whatever it
    // needs from it.
    MMC_ReleaseEncodeConfig(cfg);
    Outcome outcome;
    if (beforeStart)
        beforeStart();
    // A range of 0, 0 is what every whole-movie conversion passes; if the open, the range or the
    // start fails, the default Outcome is returned.
    if (opened == 1 && MMC_ConverterSetTimeRange(conv, rangeStart, rangeLength) && MMC_ConverterStart(conv) == 1)
        outcome = waitFor(conv, limitMs);
    // Close and destroy run whatever happened above, so no converter outlives the call.
    MMC_ConverterClose(conv);
    MMC_DestroyConverter(conv);
    return outcome;
}

// Like convertFile, but the converter reads an opened image source and hands each still to sink
// through a writer instead of writing a file.
Outcome convertStills(const QString &src, const char *format, const Settings &settings, StillSink &sink,
                      uint64_t rangeStart = 0, uint64_t rangeLength = 0, int limitMs = 600000)
{
    const MMC_Handle conv = MMC_CreateConverter(-1);
    const MMC_Handle cfg = makeConfig(settings);
    const MMC_Handle writer = MMC_ImageCreateWriter(-1);
    // The writer calls StillSink::write with &sink, so sink must outlive the converter; the
    // caller's sink does.
    MMC_ImageSetWriteCallback(writer, &StillSink::write, &sink);
    const MMC_Handle image = MMC_ImageOpen(src.toUtf8().constData(), 0);
    const int opened = MMC_ConverterOpenImage(conv, image, writer, format, cfg);
    // The driver lets go of all three right after the open.
    MMC_ImageClose(image);
    MMC_ImageClose(writer);
    MMC_ReleaseEncodeConfig(cfg);
    Outcome outcome;
    if (opened == 1 && MMC_ConverterSetTimeRange(conv, rangeStart, rangeLength) && MMC_ConverterStart(conv) == 1)
        outcome = waitFor(conv, limitMs);
    // Only destroyed here, without the Close that convertFile calls.
    MMC_DestroyConverter(conv);
    return outcome;
}

// Returns a null QImage when the file cannot be opened or no frame is grabbed.
QImage grabFrame(const QString &path, quint32 width = 0, quint32 height = 0, quint64 timeUs = 0)
{
    const MMC_Handle h = MMC_CreateMediaInfo(-1);
    QImage image;
    unsigned char *bmp =
        MMC_OpenMediaFile(h, path.toUtf8().constData()) ? MMC_GrabFrameImage(h, timeUs, 1, width, height, 0) : nullptr;
    if (bmp) {
        // A BMP file header stores the whole file's size as little-endian bytes 2 to 5, which
        // tells fromData how far to read.
        const int size = bmp[2] | bmp[3] << 8 | bmp[4] << 16 | bmp[5] << 24;
        image = QImage::fromData(bmp, size, "BMP").convertToFormat(QImage::Format_RGB888);
    }
    // Called even when bmp is null, just as the grab left it.
    MMC_FreeFrameImage(h, bmp);
    MMC_DestroyMediaInfo(h);
    return image;
}

// Mean absolute difference per channel, 0..255.
double difference(const QImage &a, const QImage &b)
{
    // Mismatched sizes or a null image return 255, the largest possible mean, so every limit the
    // tests use fails.
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    // Each pixel adds three channel differences. For example, two 2x1 images differing by 30 in
    // red alone sum to 60, and 60 / (2 * 1 * 3) gives 10.
    return double(sum) / (a.width() * a.height() * 3);
}

// Samples per pixel of a little-endian TIFF, from its first directory; 0 when absent.
int tiffSamplesPerPixel(const QByteArray &tiff)
{
    // Reads a little-endian 16-bit value and gives 0 past the end, so a short buffer yields 0
    // rather than a read out of range.
    const auto u16 = [&](int at) { return at + 2 <= tiff.size() ? quint8(tiff[at]) | quint8(tiff[at + 1]) << 8 : 0; };
    // The first directory's offset is the 32-bit value at byte 4, built from its two halves.
    const int directory = u16(4) | u16(6) << 16;
    // A directory is a 16-bit entry count followed by 12-byte entries.
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        const int entry = directory + 2 + 12 * i;
        // Tag 277 is SamplesPerPixel; for a SHORT value it sits in the first two bytes of the
        // entry's value field, at entry + 8.
        if (u16(entry) == 277)
            return u16(entry + 8);
    }
    return 0;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, which the callers' magic and size
    // checks then reject.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ageDays backdates the modification time, e.g. 2 makes the file look two days old; every step
// must succeed for true.
bool writeFile(const QString &path, const QByteArray &bytes, int ageDays = 0)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
           && file.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime);
}

// The movie with one 32-bit field of a box overwritten, as a fuzzer damages one. The box
// is the first of each type along the path; a negative offset counts from its end. In an
// animated WebP the field has 24 bits, in the first chunk of the path's one type.
QByteArray damaged(const QByteArray &movie, const QList<QByteArray> &path, int offset, quint32 value)
{
    // WebP branch: find the chunk's FourCC, skip it and its 4-byte size to reach the payload, then
    // add offset. If the chunk is absent, indexOf gives -1, field becomes 7 + offset, fails the >
    // 8 + offset test, and an empty array is returned.
    if (movie.startsWith("RIFF")) {
        const int field = movie.indexOf(path.first()) + 8 + offset;
        QByteArray bytes = movie;
        for (int i = 0; i < 3 && field > 8 + offset; ++i)
            bytes[field + i] = char(value >> 8 * i);
        return field > 8 + offset ? bytes : QByteArray();
    }
    // Starts from a pseudo box spanning the whole file with no header, so the first child looked
    // up is a top-level box.
    MovieBoxes::Box box;
    box.size = movie.size();
    box.header = 0;
    for (const QByteArray &type : path)
        box = MovieBoxes::child(movie, box, type.constData());
    // A missing box along the path leaves an empty type, and the empty result makes the caller's
    // isEmpty check fail.
    if (box.type.isEmpty())
        return {};
    QByteArray bytes = movie;
    // For example, stts at offset 20 is the second entry's delta (4 bytes version and flags, 4 of
    // count, then 8-byte entries), -4 is the last entry's delta, and in a version 0 mdhd or mvhd
    // 12 is the time scale and 16 the duration.
    bytes.replace(int((offset < 0 ? box.end() : box.payload()) + offset), 4, MovieBoxes::be32(value));
    return bytes;
}

// Holds the lock a running job holds on its working file or folder; the descriptor.
int holdAsRunning(const QString &path)
{
    // Read-only open plus a non-blocking exclusive flock; this works on folders as well as files.
    const int descriptor = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    // If another descriptor already holds the lock, this one is closed and -1 returned; a failed
    // open returns its own -1 straight away.
    if (descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    // The lock lasts until the caller closes this descriptor.
    return descriptor;
}

// Working files, ours or not, left in a folder.
QStringList workingFilesIn(const QString &folder)
{
    // Hidden takes in dot-named working files, and System other entries, such as links, that plain
    // Files would skip.
    return QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// The media paths filled in initTestCase are shared by every slot that follows, and everything
// they write lands under m_dir.
class TestConverter : public QObject
{
    Q_OBJECT

private:
    // Its folder and every file in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_live;
    QString m_portrait;
    QString m_long;
    QString m_frame;

private slots:
    void initTestCase()
    {
        m_live = TestMedia::livePhoto(m_dir.path(), "lp.mov");
        TestMedia::LivePhoto portrait;
        portrait.codec = TestMedia::Codec::Hevc;
        portrait.width = 480;
        portrait.height = 360;
        portrait.seconds = 1;
        portrait.portrait = true;
        m_portrait = TestMedia::livePhoto(m_dir.path(), "portrait.mov", portrait);
        TestMedia::LivePhoto longer;
        longer.width = 1280;
        longer.height = 720;
        longer.seconds = 10;
        longer.audio = false;
        m_long = TestMedia::livePhoto(m_dir.path(), "long.mov", longer);
        m_frame = TestMedia::still(m_dir.path(), "frame.jpg", 320, 240);
        // As variable-rate phone movies end: the last picture 1 s in, shown for 13 ms.
        const QString shortEnd = TestMedia::encodedClip(
            m_dir.path(), "shortend.mov",
            "testsrc2=size=320x240:rate=10:duration=1.1,settb=1/600,setpts=if(lt(N\\,10)\\,N*60\\,601)",
            {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-fps_mode", "passthrough", "-video_track_timescale", "600"});
        // 36 frames in 1.2 s at the phones' time scale, one frame late so that the sample
        // table has several entries; once without an edit list, whose end would hide late frames.
        const QString variable = "testsrc2=size=320x240:rate=30:duration=1.2,settb=1/600,setpts=N*20+eq(N\\,10)*5";
        const QStringList coding{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-fps_mode", "passthrough",
                                 "-video_track_timescale", "600"};
        const QString edited = TestMedia::encodedClip(m_dir.path(), "edited.mov", variable, coding);
        const QString unedited =
            TestMedia::encodedClip(m_dir.path(), "unedited.mov", variable, coding + QStringList{"-use_editlist", "0"});
        const QString animated = TestMedia::encodedClip(m_dir.path(), "animated.webp",
                                                        "testsrc2=size=320x240:rate=10:duration=1.2",
                                                        {"-c:v", "libwebp_anim", "-loop", "0"});
        // Every made file is checked before any test uses it; an empty path fails the case with
        // TestMedia's last error.
        for (const QString &path : {m_live, m_portrait, m_long, m_frame, shortEnd, edited, unedited, animated})
            QVERIFY2(!path.isEmpty(), qPrintable(TestMedia::lastError()));
        // The demuxer counts this track in seconds: 36 frames 20 s apart, in a movie of 1.2 s.
        QVERIFY(writeFile(m_dir.filePath("scalezero.mov"),
                          damaged(fileBytes(unedited), {"moov", "trak", "mdia", "mdhd"}, 12, 0)));
    }

    void writesGif_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QSize>("request");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("durationMs");
        // Measured, right / with a wrong frame before: 6.4 / 20.1, 6.6 / 20.3, 1.1 / 8.5, 4.5 / 10.5.
        QTest::addColumn<double>("limit");
        // A 320x240 source fitted into 160x160 keeping the aspect is bound by its width: 160x120.
        QTest::newRow("10 fps fitted") << "lp.mov" << 10 << QSize(160, 160) << true << QSize(160, 120) << 30 << 3000 << 11.0;
        QTest::newRow("stretched") << "lp.mov" << 10 << QSize(160, 160) << false << QSize(160, 160) << 30 << 3000 << 11.0;
        // Rate 0 keeps the source timing: all 90 frames of the 3 s movie.
        QTest::newRow("source timing") << "lp.mov" << 0 << QSize() << true << QSize(320, 240) << 90 << 3000 << 3.0;
        // The portrait source is 480x360 stored turned, so its upright output is 360x480.
        QTest::newRow("portrait upright") << "portrait.mov" << 10 << QSize() << true << QSize(360, 480) << 10 << 1000 << 7.0;
        // Taken a whole frame apart, the last two would add a frame past the movie's end.
        QTest::newRow("short last frame") << "shortend.mov" << 10 << QSize() << true << QSize(320, 240) << 10 << 1000 << 7.0;
    }

    void writesGif()
    {
        QFETCH(QString, source);
        QFETCH(int, rate);
        QFETCH(QSize, request);
        QFETCH(bool, keepAspect);
        QFETCH(QSize, size);
        QFETCH(int, frames);
        QFETCH(int, durationMs);
        QFETCH(double, limit);
        Settings settings;
        settings.codec = MMC_CODEC_GIF;
        settings.rateNum = uint32_t(rate);
        settings.rateDen = 1;
        settings.width = uint32_t(request.width());
        settings.height = uint32_t(request.height());
        settings.keepAspect = keepAspect;
        // The data tag makes each row's output name distinct, e.g. "out-stretched.gif".
        const QString out = m_dir.filePath(QString("out-%1.gif").arg(QTest::currentDataTag()));
        const Outcome outcome = convertFile(m_dir.filePath(source), out, "gif", settings);
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.failed);
        QVERIFY(outcome.progressSound);
        // A finished job leaves no .part file behind in the shared folder.
        QVERIFY(workingFilesIn(m_dir.path()).isEmpty());
        const AnimationFacts gif = readGif(fileBytes(out));
        QVERIFY(gif.valid);
        QCOMPARE(gif.size, size);
        QCOMPARE(gif.frames, frames);
        QCOMPARE(gif.loopCount, 0);
        // The tolerance is one frame at the slower of the rate and 30 fps: 1000 / 30 gives 33 ms
        // for the 10 fps rows.
        QVERIFY2(qAbs(gif.totalDelayMs - durationMs) <= 1000 / qMax(rate, 30), qPrintable(QString::number(gif.totalDelayMs)));
        // 256 dithered colours stay close to the source picture, also late in the clip,
        // where each frame only draws what changed over the frames before.
        for (const quint64 timeUs : {quint64(0), quint64(durationMs) * 800}) {
            const QImage ours = grabFrame(out, 0, 0, timeUs);
            // The source is grabbed at the output's size so difference compares images of equal
            // size.
            const QImage original = grabFrame(m_dir.filePath(source), quint32(size.width()), quint32(size.height()), timeUs);
            const double off = difference(ours, original);
            QVERIFY2(off < limit, qPrintable(QString("%1 at %2 us").arg(off).arg(timeUs)));
        }
    }

    void gifPaletteForEveryFrameShowsTheSource_data()
    {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QSize>("request");
        QTest::addColumn<double>("limit"); // as writesGif's rows
        QTest::newRow("source size, turned") << true << QSize() << 7.0;
        QTest::newRow("resized") << false << QSize(160, 160) << 11.0;
    }

    // With no room for more than a picture or two, every frame is a group of its own: a
    // palette may change at each one, and what is shown still follows the source.
    void gifPaletteForEveryFrameShowsTheSource()
    {
        QFETCH(bool, portrait);
        QFETCH(QSize, request);
        QFETCH(double, limit);
        // Goes through ConversionJob and its EncodeSettings directly, not through the C handles.
        EncodeSettings settings;
        settings.videoCodec = MMC_CODEC_GIF;
        settings.rateNum = 10;
        settings.rateDen = 1;
        settings.width = uint32_t(request.width());
        settings.height = uint32_t(request.height());
        settings.keepAspect = true;
        const QString source = portrait ? m_portrait : m_live;
        const QString out = m_dir.filePath(QString("groups-%1.gif").arg(QTest::currentDataTag()));
        ConversionJob job(false);
        // A picture limit of 0 is what makes each frame its own palette group here.
        job.setGifPictureLimit(0);
        QVERIFY(job.openFile(source.toStdString(), out.toStdString(), "gif", settings));
        QVERIFY(job.start());
        // Waits up to 60 s for either end; a hang past that fails the case.
        QTRY_VERIFY_WITH_TIMEOUT(job.isFinished() || job.hasFailed(), 60000);
        QVERIFY(!job.hasFailed());
        const AnimationFacts gif = readGif(fileBytes(out));
        QVERIFY(gif.valid);
        // The sample times come from the written GIF's own total delay, not from the source.
        for (const quint64 timeUs : {quint64(0), quint64(gif.totalDelayMs) * 800}) {
            const QImage ours = grabFrame(out, 0, 0, timeUs);
            const QImage original = grabFrame(source, quint32(gif.size.width()), quint32(gif.size.height()), timeUs);
            const double off = difference(ours, original);
            QVERIFY2(off < limit, qPrintable(QString("%1 at %2 us").arg(off).arg(timeUs)));
        }
    }

    // A pass that fails part way leaves pictures waiting to be counted for palettes it
    // never makes: the job still ends.
    void gifFailingPartWayEnds()
    {
        // 17 days at 600 ticks a second: 17 * 86400 * 600 = 881280000, which still fits in a
        // 32-bit field.
        constexpr quint32 kSeventeenDays = 17 * 86400 * 600;
        // Makes the second sample delta 17 days, so every frame after it comes that late.
        QByteArray movie = damaged(fileBytes(m_dir.filePath("unedited.mov")),
                                   {"moov", "trak", "mdia", "minf", "stbl", "stts"}, 20, kSeventeenDays);
        // Sets both the track's and the movie's duration fields to 0xfffffffe, so neither length
        // cuts off the late frames.
        movie = damaged(damaged(movie, {"moov", "trak", "mdia", "mdhd"}, 16, 0xfffffffe), {"moov", "mvhd"}, 16, 0xfffffffe);
        const QString source = m_dir.filePath("late-frames.mov");
        QVERIFY(writeFile(source, movie));
        EncodeSettings settings;
        settings.videoCodec = MMC_CODEC_GIF;
        ConversionJob job(false);
        job.setGifPictureLimit(0);
        QVERIFY(job.openFile(source.toStdString(), m_dir.filePath("late-frames.gif").toStdString(), "gif", settings));
        QVERIFY(job.start());
        // Only failure ends the wait; a job that hangs counting pictures fails after 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(job.hasFailed(), 60000);
    }

    void writesWebpThatLoops()
    {
        Settings settings;
        settings.codec = MMC_CODEC_WEBP;
        const QString out = m_dir.filePath("out.webp");
        const Outcome outcome = convertFile(m_live, out, "webp", settings);
        QVERIFY(outcome.finished && !outcome.failed && outcome.progressSound);
        const AnimationFacts webp = readWebp(fileBytes(out));
        // At the source's 30 fps, a 3 s movie gives 90 frames.
        QCOMPARE(webp.frames, 90);
        QCOMPARE(webp.size, QSize(320, 240));
        QCOMPARE(webp.loopCount, 0);
        // 34 ms is about one frame at 30 fps.
        QVERIFY2(qAbs(webp.totalDelayMs - 3000) <= 34, qPrintable(QString::number(webp.totalDelayMs)));

        // The history shows a thumbnail of the output, read back through the probe.
        const MMC_Handle h = MMC_CreateMediaInfo(-1);
        QCOMPARE(MMC_OpenMediaFile(h, out.toUtf8().constData()), 1);
        QCOMPARE(MMC_GetVideoWidth(h), 320u);
        // The probe's duration is in microseconds, so 3 s is 3000000 and the tolerance 34000.
        QVERIFY(qAbs(qint64(MMC_GetMediaDuration(h)) - 3000000) <= 34000);
        unsigned char *bmp = MMC_GrabFrameImage(h, 0, 1, 0, 0, 0);
        QVERIFY(bmp);
        // 54 header bytes plus 24-bit rows; 320 * 3 = 960 is already a multiple of 4, so the rows
        // carry no padding.
        QCOMPARE(QImage::fromData(bmp, 54 + 320 * 3 * 240, "BMP").size(), QSize(320, 240));
        MMC_FreeFrameImage(h, bmp);
        MMC_DestroyMediaInfo(h);
    }

    // WebP pictures are BT.601: a BT.709 source's colours are converted, not reinterpreted
    // (that would make this red about 179,13,65); a translucent source stays so.
    void webpKeepsTheSourcesColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QStringList>("encoding");
        QTest::addColumn<int>("alpha");
        QTest::newRow("BT.709") << "bt709.mkv"
                                << "color=c=0xC02040:size=64x64:rate=10:duration=0.5,format=rgb24,"
                                   "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"
                                << QStringList{"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", "-colorspace",
                                               "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}
                                << 255;
        // The PNG-coded source keeps an alpha of half, expected back as 128.
        QTest::newRow("half transparent") << "translucent.mov"
                                          << "color=c=0xC02040@0.5:size=64x64:rate=10:duration=0.5,format=rgba"
                                          << QStringList{"-c:v", "png"} << 128;
    }

    void webpKeepsTheSourcesColours()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QFETCH(QStringList, encoding);
        QFETCH(int, alpha);
        const QString source = TestMedia::encodedClip(m_dir.path(), name, picture, encoding);
        QVERIFY2(!source.isEmpty(), qPrintable(TestMedia::lastError()));
        Settings settings;
        settings.codec = MMC_CODEC_WEBP;
        const QString out = m_dir.filePath(name + ".webp");
        const Outcome outcome = convertFile(source, out, "webp", settings);
        QVERIFY(outcome.finished && !outcome.failed);
        const QByteArray bytes = fileBytes(out);
        // data points into bytes, which is declared earlier and so outlives the decoder.
        const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
        // The custom deleter frees the decoder on every exit, including the early returns of a
        // failed QVERIFY.
        const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
            WebPAnimDecoderNew(&data, nullptr), &WebPAnimDecoderDelete);
        // With default options the decoder hands out RGBA; the buffer stays the decoder's.
        uint8_t *rgba = nullptr;
        int timestamp = 0;
        QVERIFY(decoder && WebPAnimDecoderGetNext(decoder.get(), &rgba, &timestamp));
        // The centre pixel of a 64x64 frame at 4 bytes a pixel: (32 * 64 + 32) * 4 = 8320.
        const uint8_t *centre = rgba + (32 * 64 + 32) * 4;
        // The three colour channels expect the source's 0xC02040, and the fourth expects the row's
        // alpha: 255 when opaque, 128 when half transparent.
        const int expected[] = {0xC0, 0x20, 0x40, alpha};
        for (int channel = 0; channel < 4; ++channel)
            QVERIFY2(qAbs(centre[channel] - expected[channel]) <= 6,
                     qPrintable(QString("%1,%2,%3,%4").arg(centre[0]).arg(centre[1]).arg(centre[2]).arg(centre[3])));
    }

    // Phones record in Display P3: its values written as sRGB's would make this red about
    // 207,68,49. Each family converts its own way: GIF bands, WebP and still pictures.
    // HLG's yellow, written as it is, would be about 253,233,0.
    void showsWideColoursInSrgb_data()
    {
        const QString p3 = "color=c=0xE03020:size=64x64:rate=10:duration=0.5,format=gbrp,"
                           "zscale=p=smpte432:t=709:pin=709:tin=709,format=gbrp,"
                           "scale=out_color_matrix=bt601:out_range=pc,format=yuvj420p";
        const QStringList p3Tags{"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuvj420p", "-color_primaries", "smpte432",
                                 "-color_trc", "bt709", "-colorspace", "smpte170m", "-color_range", "pc"};
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QStringList>("encoding");
        QTest::addColumn<QColor>("shown");
        // Each P3 row expects the source's original colour 0xE03020 back, through each of the
        // three output paths.
        QTest::newRow("P3 gif") << QByteArray("gif") << p3 << p3Tags << QColor(0xE0, 0x30, 0x20);
        QTest::newRow("P3 webp") << QByteArray("webp") << p3 << p3Tags << QColor(0xE0, 0x30, 0x20);
        QTest::newRow("P3 png") << QByteArray("png") << p3 << p3Tags << QColor(0xE0, 0x30, 0x20);
        // As the command line's zscale and tonemap (Hable) show it, in each way pictures
        // reach the tone curve: whole, in bands, and after a rate.
        const QString hlg = "color=c=0xFFEB00:size=64x64:rate=10:duration=0.5,format=gbrp,"
                            "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le";
        const QStringList hlgTags{"-c:v", "ffv1", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67",
                                  "-colorspace", "bt2020nc", "-color_range", "tv"};
        // All HLG rows expect the same tone-mapped yellow, whichever path the pictures take.
        QTest::newRow("HLG png") << QByteArray("png") << hlg << hlgTags << QColor(255, 183, 0);
        QTest::newRow("HLG gif") << QByteArray("gif") << hlg << hlgTags << QColor(255, 183, 0);
        QTest::newRow("HLG webp") << QByteArray("webp") << hlg << hlgTags << QColor(255, 183, 0);
    }

    void showsWideColoursInSrgb()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, picture);
        QFETCH(QStringList, encoding);
        QFETCH(QColor, shown);
        // Spaces in the tag become dashes for the file name, e.g. "P3 gif" gives "P3-gif.mkv".
        const QString name = QString(QTest::currentDataTag()).replace(' ', '-');
        const QString source = TestMedia::encodedClip(m_dir.path(), name + ".mkv", picture, encoding);
        QVERIFY2(!source.isEmpty(), qPrintable(TestMedia::lastError()));
        Settings settings;
        QImage image;
        // PNG goes through the still writer and the first still; GIF and WebP go to a file and are
        // read back with grabFrame.
        if (format == "png") {
            StillSink sink;
            // Default Settings leave codec 0 for stills; the format string picks the encoder.
            QVERIFY(convertStills(source, format, settings, sink).finished && !sink.images.isEmpty());
            image = QImage::fromData(sink.images.first());
        } else {
            settings.codec = format == "gif" ? MMC_CODEC_GIF : MMC_CODEC_WEBP;
            const QString out = m_dir.filePath(name + "." + format);
            QVERIFY(!convertFile(source, out, format, settings).failed);
            image = grabFrame(out);
        }
        const QRgb centre = image.pixel(32, 32);
        // Every channel must lie within 6 of the expected colour; the message prints what was
        // found.
        QVERIFY2(qAbs(qRed(centre) - shown.red()) <= 6 && qAbs(qGreen(centre) - shown.green()) <= 6
                     && qAbs(qBlue(centre) - shown.blue()) <= 6,
                 qPrintable(QString("%1,%2,%3").arg(qRed(centre)).arg(qGreen(centre)).arg(qBlue(centre))));
    }

    void handsEveryFrameAsAStill_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<QSize>("request");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("count");
        QTest::newRow("jpeg") << "lp.mov" << QByteArray("jpeg") << QByteArray("\xff\xd8", 2) << QSize() << QSize(320, 240) << 90;
        QTest::newRow("png") << "lp.mov" << QByteArray("png") << QByteArray("\x89PNG") << QSize(160, 160) << QSize(160, 120) << 90;
        // Neither side a whole number of JPEG blocks: the edges are filled out to whole blocks.
        QTest::newRow("jpeg odd size") << "lp.mov" << QByteArray("jpeg") << QByteArray("\xff\xd8", 2) << QSize(157, 157) << QSize(157, 118) << 90;
        QTest::newRow("bmp") << "lp.mov" << QByteArray("bmp") << QByteArray("BM") << QSize() << QSize(320, 240) << 90;
        // An invalid expected size skips the size check for TIFF; the pixel layout is checked by
        // samples per pixel instead.
        QTest::newRow("tiff") << "lp.mov" << QByteArray("tiff") << QByteArray("II*\0", 4) << QSize() << QSize() << 90;
        QTest::newRow("portrait") << "portrait.mov" << QByteArray("png") << QByteArray("\x89PNG") << QSize() << QSize(360, 480) << 30;
        // Its times are made up, but stills at its own rate need none.
        QTest::newRow("track time scale zero") << "scalezero.mov" << QByteArray("jpeg") << QByteArray("\xff\xd8", 2) << QSize() << QSize(320, 240) << 36;
    }

    void handsEveryFrameAsAStill()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, magic);
        QFETCH(QSize, request);
        QFETCH(QSize, size);
        QFETCH(int, count);
        Settings settings;
        settings.width = uint32_t(request.width());
        settings.height = uint32_t(request.height());
        // TIFF alone forces RGB24, which the final check reads back as 3 samples per pixel.
        settings.pixelFormat = format == "tiff" ? uint32_t(MMC_PIX_RGB24) : UINT32_MAX;
        StillSink sink;
        const Outcome outcome = convertStills(m_dir.filePath(source), format.constData(), settings, sink);
        QVERIFY(outcome.finished && !outcome.failed && outcome.progressSound);
        // One callback per frame: 90 for the 3 s movie, 30 for the 1 s portrait.
        QCOMPARE(sink.calls.load(), count);
        // Every still must come from a thread other than the test's.
        QVERIFY(sink.foreignThread.load());
        for (const QByteArray &image : sink.images) {
            QVERIFY(image.startsWith(magic));
            if (size.isValid())
                QCOMPARE(QImage::fromData(image).size(), size);
        }
        if (format == "jpeg")
            QVERIFY(sink.images.first().endsWith("\xff\xd9"));
        if (format == "tiff")
            QCOMPARE(tiffSamplesPerPixel(sink.images.first()), 3);
    }

    // A lower JPEG quality must give smaller stills; the encoder ignored it once.
    void jpegQualityChangesTheStills()
    {
        // bytes[0] holds the quality 20 result and bytes[1] the quality 95 one.
        qint64 bytes[2] = {};
        const uint32_t qualities[2] = {20, 95};
        for (int i = 0; i < 2; ++i) {
            Settings settings;
            settings.quality = qualities[i];
            StillSink sink;
            QVERIFY(convertStills(m_dir.filePath("lp.mov"), "jpeg", settings, sink).finished);
            bytes[i] = sink.images.first().size();
        }
        // The low-quality still must be under half the size of the high-quality one.
        QVERIFY2(bytes[0] * 2 < bytes[1], qPrintable(QString("%1 and %2 bytes").arg(bytes[0]).arg(bytes[1])));
    }

    // JPEG codes full range: studio range taken as it is would grey this red to about
    // 183,43,70, and full range stretched again would deepen it.
    void jpegStillsShowTheSourcesRange_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("format");
        QTest::newRow("studio") << "tv" << "yuv420p";
        QTest::newRow("full") << "pc" << "yuvj420p";
    }

    void jpegStillsShowTheSourcesRange()
    {
        QFETCH(QString, range);
        QFETCH(QString, format);
        // The same colour is coded at studio or full range, following the row.
        const QString picture = "color=c=0xC02040:size=64x64:rate=10:duration=0.5,format=rgb24,"
                                "scale=out_color_matrix=bt601:out_range="
                                + range + ",format=" + format;
        const QString source = TestMedia::encodedClip(m_dir.path(), range + ".mkv", picture,
                                                      {"-c:v", "libx264", "-qp", "0", "-pix_fmt", format});
        QVERIFY2(!source.isEmpty(), qPrintable(TestMedia::lastError()));
        StillSink sink;
        // Default Settings again: only the JPEG format string picks the encoder.
        QVERIFY(convertStills(source, "jpeg", Settings(), sink).finished && !sink.images.isEmpty());
        const QRgb centre = QImage::fromData(sink.images.first()).pixel(32, 32);
        QVERIFY2(qAbs(qRed(centre) - 0xC0) <= 6 && qAbs(qGreen(centre) - 0x20) <= 6 && qAbs(qBlue(centre) - 0x40) <= 6,
                 qPrintable(QString("%1,%2,%3").arg(qRed(centre)).arg(qGreen(centre)).arg(qBlue(centre))));
    }

    void convertsTenBitHevc()
    {
        // Newer phones record 10-bit HEVC; it must convert like any other movie.
        TestMedia::LivePhoto spec;
        spec.codec = TestMedia::Codec::Hevc;
        spec.tenBit = true;
        spec.seconds = 1;
        const QString movie = TestMedia::livePhoto(m_dir.path(), "tenbit.mov", spec);
        QVERIFY2(!movie.isEmpty(), qPrintable(TestMedia::lastError()));
        StillSink sink;
        // At its own rate the 1 s, 30 fps movie gives 30 stills.
        const Outcome stills = convertStills(movie, "jpeg", Settings(), sink);
        QVERIFY(stills.finished && !stills.failed);
        QCOMPARE(sink.calls.load(), 30);
        QCOMPARE(QImage::fromData(sink.images.first()).size(), QSize(320, 240));
        Settings gif;
        gif.rateNum = 10;
        gif.rateDen = 1;
        const QString out = m_dir.filePath("tenbit.gif");
        // 10 fps over 1 s gives the 10 frames checked next.
        QVERIFY(convertFile(movie, out, "gif", gif).finished);
        QCOMPARE(readGif(fileBytes(out)).frames, 10);
        // Compares first frames at the sizes grabFrame gives without a request.
        QVERIFY(difference(grabFrame(out), grabFrame(movie)) < 12);
    }

    void honoursTheTimeRange()
    {
        StillSink sink;
        // Start at 1 s and take 1 s, in microseconds; at 30 fps that is about 30 stills, one
        // either way for where the bounds fall.
        const Outcome outcome = convertStills(m_live, "jpeg", Settings(), sink, 1000000, 1000000);
        QVERIFY(outcome.finished && !outcome.failed);
        QVERIFY2(qAbs(sink.calls.load() - 30) <= 1, qPrintable(QString::number(sink.calls.load())));

        StillSink none;
        // A start 60 s into a 3 s movie leaves nothing to convert: the job ends as failed and no
        // still is written.
        const Outcome past = convertStills(m_live, "jpeg", Settings(), none, 60000000, 0);
        QVERIFY(past.finished);
        QVERIFY(past.failed);
        QCOMPARE(none.calls.load(), 0);

        const QString out = m_dir.filePath("range.gif");
        Settings gif;
        gif.rateNum = 10;
        gif.rateDen = 1;
        // Half a second in, 1 s long, at 10 fps: 10 frames.
        QVERIFY(convertFile(m_live, out, "gif", gif, 500000, 1000000).finished);
        QCOMPARE(readGif(fileBytes(out)).frames, 10);
    }

    void damagedTimingStaysBounded_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<QByteArray>>("path");
        QTest::addColumn<int>("offset");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<quint32>("lengths"); // the track's and the movie's, each in its scale; 0: as they are
        QTest::addColumn<bool>("converts");
        const QList<QByteArray> stts{"moov", "trak", "mdia", "minf", "stbl", "stts"};
        const QList<QByteArray> mdhd{"moov", "trak", "mdia", "mdhd"};
        const QList<QByteArray> elst{"moov", "trak", "edts", "elst"};
        constexpr quint32 kSeventeenDays = 17 * 86400 * 600;
        // The second entry's delta: every frame after it comes 17 days late.
        QTest::newRow("one huge delta") << "unedited.mov" << stts << 20 << kSeventeenDays << 0u << true;
        // Offset -4 counts back from the box's end: the last entry's delta.
        QTest::newRow("huge last delta") << "unedited.mov" << stts << -4 << kSeventeenDays << 0u << true;
        QTest::newRow("delta 2^32-1") << "unedited.mov" << stts << 20 << 0xffffffffu << 0u << true;
        // The demuxer counts such a track in seconds: its times are made up.
        QTest::newRow("track time scale zero") << "unedited.mov" << mdhd << 12 << 0u << 0u << false;
        // 0x80000000 read as a signed 32-bit value is negative.
        QTest::newRow("track time scale negative") << "unedited.mov" << mdhd << 12 << 0x80000000u << 0u << false;
        QTest::newRow("movie time scale zero") << "unedited.mov" << QList<QByteArray>{"moov", "mvhd"} << 12 << 0u << 0u << true;
        // Offset 8 in a version 0 elst is the first edit's duration; offset 12, in the next row,
        // is its media time.
        QTest::newRow("edit longer than the movie") << "edited.mov" << elst << 8 << 0xffffffffu << 0u << true;
        QTest::newRow("edit past the samples") << "edited.mov" << elst << 12 << 0x7fffffffu << 0u << false;
        // Both lengths weeks long, so that they bound no late frame: one picture would show for days.
        QTest::newRow("one huge delta, both lengths too") << "unedited.mov" << stts << 20 << kSeventeenDays << 0xfffffffeu << false;
        // The longest a frame of an animated WebP can say: 4.6 hours.
        QTest::newRow("WebP frame of 2^24-1 ms") << "animated.webp" << QList<QByteArray>{"ANMF"} << 12 << 0xffffffu << 0u << false;
    }

    // Whatever a damaged sample table says about times, a job at 10 frames a second shows
    // no more frames than the movie lasts, and ends.
    void damagedTimingStaysBounded()
    {
        QFETCH(QString, source);
        QFETCH(QList<QByteArray>, path);
        QFETCH(int, offset);
        QFETCH(quint32, value);
        QFETCH(quint32, lengths);
        QFETCH(bool, converts);
        QByteArray movie = damaged(fileBytes(m_dir.filePath(source)), path, offset, value);
        // The lengths column rewrites both durations after the main damage, as
        // gifFailingPartWayEnds does.
        if (lengths)
            movie = damaged(damaged(movie, {"moov", "trak", "mdia", "mdhd"}, 16, lengths), {"moov", "mvhd"}, 16, lengths);
        // An empty movie means the damage found no box to overwrite, so the row is not testing
        // what it names.
        QVERIFY(!movie.isEmpty());
        const QString damagedPath =
            m_dir.filePath(QString("damaged-%1.%2").arg(QTest::currentDataTag(), QFileInfo(source).suffix()));
        QVERIFY(writeFile(damagedPath, movie));
        Settings settings;
        settings.rateNum = 10;
        settings.rateDen = 1;
        constexpr int kLimitMs = 60000;
        constexpr int kMostFrames = 13; // 1.2 s at 10 a second, and one started at its end
        const QString out = m_dir.filePath(QString("damaged-%1.gif").arg(QTest::currentDataTag()));
        const Outcome gif = convertFile(damagedPath, out, "gif", settings, 0, 0, {}, kLimitMs);
        QVERIFY(gif.finished);
        // A row that should convert must succeed, and one that should not must fail.
        QCOMPARE(!gif.failed, converts);
        QVERIFY(converts || gif.fault != MMC_FAULT_NONE);
        // Frames are counted only for rows that convert; failed rows have no output worth reading.
        QVERIFY(!converts || readGif(fileBytes(out)).frames <= kMostFrames);
        // At its own rate an animation would hold the picture as long as its times say.
        QVERIFY(converts || convertFile(damagedPath, out, "gif", Settings(), 0, 0, {}, kLimitMs).failed);
        StillSink sink;
        // Stills at the same 10 fps must stay within the same bound and pass or fail the same way.
        const Outcome stills = convertStills(damagedPath, "jpeg", settings, sink, 0, 0, kLimitMs);
        QVERIFY(stills.finished);
        QCOMPARE(!stills.failed, converts);
        QVERIFY2(sink.calls.load() <= kMostFrames, qPrintable(QString::number(sink.calls.load())));
    }

    void shortWriteFailsTheJob()
    {
        StillSink sink;
        // Index 4 is the fifth still; exactly 5 calls means the job stops at the short write and
        // hands over nothing more.
        sink.shortAt = 4;
        const Outcome outcome = convertStills(m_live, "png", Settings(), sink);
        QVERIFY(outcome.finished);
        QVERIFY(outcome.failed);
        QCOMPARE(sink.calls.load(), 5);
    }

    // A source cut short while its stills are made fails the job with the reader's reason.
    void cutSourceSaysWhy()
    {
        const QString copy = m_dir.filePath("cut.mov");
        // QFile::copy refuses to overwrite, so any earlier copy is removed first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_long, copy));
        StillSink sink;
        sink.cutSource = copy;
        // On the fourth still the copy is cut to 20000 bytes while the job is still reading it.
        sink.cutAt = 3;
        const Outcome outcome = convertStills(copy, "jpeg", Settings(), sink);
        QVERIFY(outcome.finished && outcome.failed);
        // Either a source or a decode fault is accepted, along with a reason in words.
        QVERIFY(outcome.fault == MMC_FAULT_SOURCE || outcome.fault == MMC_FAULT_DECODE);
        QVERIFY2(!outcome.reason.isEmpty(), "the job failed without a reason");
    }

    void refusesWhatItCannotWrite()
    {
        const MMC_Handle conv = MMC_CreateConverter(-1);
        const QByteArray src = m_live.toUtf8();
        const QByteArray folder = m_dir.filePath("missing-folder/out.gif").toUtf8();
        // A folder that does not exist cannot take the output, and 0 is passed for the
        // configuration handle.
        QCOMPARE(MMC_ConverterOpenFile(conv, src.constData(), folder.constData(), "gif", 0), 0);
        const QByteArray dst = m_dir.filePath("upper.gif").toUtf8();
        // Format names are matched in lower case only; "GIF" and "PNG" are refused.
        QCOMPARE(MMC_ConverterOpenFile(conv, src.constData(), dst.constData(), "GIF", 0), 0);
        QCOMPARE(MMC_ConverterOpenFile(conv, src.constData(), dst.constData(), "PNG", 0), 0);
        const QByteArray text = m_dir.filePath("notes.txt").toUtf8();
        QFile notes(m_dir.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("no movie");
        notes.close();
        // A text file is refused as a source at the open.
        QCOMPARE(MMC_ConverterOpenFile(conv, text.constData(), dst.constData(), "gif", 0), 0);
        // A side beyond the largest is refused as such, not left to fail in the scaler.
        Settings wide;
        wide.width = MMC_LARGEST_SIDE + 1;
        wide.height = 100;
        const MMC_Handle tooWide = makeConfig(wide);
        const MMC_Handle sized = MMC_CreateConverter(-1);
        QCOMPARE(MMC_ConverterOpenFile(sized, src.constData(), dst.constData(), "gif", tooWide), 0);
        // The fault is read with a null pointer for the system error.
        QCOMPARE(MMC_ConverterGetFault(sized, nullptr), int(MMC_FAULT_SIZE));
        MMC_ReleaseEncodeConfig(tooWide);
        MMC_DestroyConverter(sized);
        // A folder at the destination is refused before any work, not at the final rename.
        const QByteArray folderAtDestination = m_dir.filePath("taken.gif").toUtf8();
        QVERIFY(QDir().mkdir(m_dir.filePath("taken.gif")));
        // A folder under the destination name is refused at the open and left standing.
        QCOMPARE(MMC_ConverterOpenFile(conv, src.constData(), folderAtDestination.constData(), "gif", 0), 0);
        QVERIFY(QFileInfo(m_dir.filePath("taken.gif")).isDir());
        // After only refused opens there is nothing to start or cancel, and both return 0.
        QCOMPARE(MMC_ConverterStart(conv), 0);
        QCOMPARE(MMC_ConverterCancel(conv), 0);
        QVERIFY(!QFile::exists(m_dir.filePath("upper.gif")));
        QVERIFY(workingFilesIn(m_dir.path()).isEmpty());
        MMC_DestroyConverter(conv);
        // The test expects 0 from Start on a handle already destroyed.
        QCOMPARE(MMC_ConverterStart(conv), 0);
    }

    void cancelStopsPromptlyAndLeavesNoFile_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("gif") << QByteArray("gif");
        QTest::newRow("webp") << QByteArray("webp");
        QTest::newRow("stills") << QByteArray("jpeg");
    }

    void cancelStopsPromptlyAndLeavesNoFile()
    {
        QFETCH(QByteArray, format);
        const bool stills = format == "jpeg";
        const QString out = m_dir.filePath("cancelled." + format);
        const MMC_Handle conv = MMC_CreateConverter(-1);
        StillSink sink;
        const MMC_Handle writer = MMC_ImageCreateWriter(-1);
        MMC_ImageSetWriteCallback(writer, &StillSink::write, &sink);
        const MMC_Handle image = MMC_ImageOpen(m_long.toUtf8().constData(), 0);
        // Stills go through the image writer, other formats to a file, both with configuration 0.
        const int opened = stills ? MMC_ConverterOpenImage(conv, image, writer, "jpeg", 0)
                                  : MMC_ConverterOpenFile(conv, m_long.toUtf8().constData(), out.toUtf8().constData(),
                                                          format.constData(), 0);
        // Released straight after the open, as convertStills does.
        MMC_ImageClose(image);
        MMC_ImageClose(writer);
        QCOMPARE(opened, 1);
        QCOMPARE(MMC_ConverterStart(conv), 1);
        // Waits until some work is done, so the cancel lands part way through the 10 s movie.
        while (MMC_ConverterGetDone(conv) == 0 && !MMC_ConverterIsFinished(conv))
            QThread::msleep(5);
        // Cancel returns 1 only when it stopped something, as the second call below shows.
        QCOMPARE(MMC_ConverterCancel(conv), 1);
        const int callsAtCancel = sink.calls.load();
        QCOMPARE(MMC_ConverterHasFailed(conv), 1);
        // A cancelled job reads as failed but never as finished.
        QCOMPARE(MMC_ConverterIsFinished(conv), 0);
        QCOMPARE(MMC_ConverterCancel(conv), 0);
        // Both checks run right after the cancel returns, so output and working file are already
        // gone by then.
        QVERIFY(!QFile::exists(out));
        QVERIFY(workingFilesIn(m_dir.path()).isEmpty());
        // 50 ms later no still has arrived since the cancel returned, and the job still does not
        // report finished.
        QThread::msleep(50);
        QCOMPARE(sink.calls.load(), callsAtCancel);
        QCOMPARE(MMC_ConverterIsFinished(conv), 0);
        MMC_ConverterClose(conv);
        MMC_DestroyConverter(conv);
    }

    void cancelAfterTheEndChangesNothing()
    {
        const MMC_Handle conv = MMC_CreateConverter(-1);
        const QString out = m_dir.filePath("done.gif");
        QCOMPARE(MMC_ConverterOpenFile(conv, m_portrait.toUtf8().constData(), out.toUtf8().constData(), "gif", 0), 1);
        QCOMPARE(MMC_ConverterStart(conv), 1);
        // Lets the job run to its normal end before the cancel is tried.
        QVERIFY(waitFor(conv).finished);
        // After the end, cancel returns 0 and the job stays successful; the written file survives
        // destroying the handle.
        QCOMPARE(MMC_ConverterCancel(conv), 0);
        QCOMPARE(MMC_ConverterHasFailed(conv), 0);
        MMC_DestroyConverter(conv);
        QVERIFY(QFile::exists(out));

        // Opened but never started: the cancel still counts, and no file is left.
        const MMC_Handle idle = MMC_CreateConverter(-1);
        const QString never = m_dir.filePath("never.gif");
        QCOMPARE(MMC_ConverterOpenFile(idle, m_live.toUtf8().constData(), never.toUtf8().constData(), "gif", 0), 1);
        // A job opened but never started still counts as cancelled and failed, and cannot be
        // started afterwards.
        QCOMPARE(MMC_ConverterCancel(idle), 1);
        QCOMPARE(MMC_ConverterHasFailed(idle), 1);
        QCOMPARE(MMC_ConverterStart(idle), 0);
        MMC_DestroyConverter(idle);
        QVERIFY(!QFile::exists(never) && workingFilesIn(m_dir.path()).isEmpty());
    }

    // The job writes only a working file it made itself: a file or a link under the old
    // working name is left alone, and of the recognisable working files only those no
    // running job holds are cleared away, at once.
    void touchesOnlyItsOwnWorkingFile()
    {
        const QString folder = m_dir.filePath("shared");
        QVERIFY(QDir().mkpath(folder));
        // A file under the plain working name, two days old, must keep its contents.
        const QString users = folder + "/y.gif.part";
        const QString text = folder + "/notes.txt";
        // These names follow the working-file pattern; only the one locked by holdAsRunning is to
        // survive.
        const QString killed = folder + "/z.gif.glintora-0a1b2c3d.part";
        const QString running = folder + "/z.gif.glintora-9z8y7x6w.part";
        // A dot-named working file with no base name is cleared like the other unlocked one.
        const QString killedLongName = folder + "/.glintora-4e5f6g7h.part";
        QVERIFY(writeFile(users, "mine", 2) && writeFile(text, "text") && writeFile(killed, "gone")
                && writeFile(running, "kept") && writeFile(killedLongName, "gone"));
        // The lock stays held through both conversions and is released only at the end.
        const int runningLock = holdAsRunning(running);
        QVERIFY(runningLock >= 0);
        // A link under out.gif's plain working name, pointing at notes.txt, must be left alone and
        // notes.txt unwritten.
        QVERIFY(QFile::link(text, folder + "/out.gif.part"));
        Settings gif;
        gif.rateNum = 10;
        gif.rateDen = 1;
        for (const char *name : {"/y.gif", "/out.gif"}) {
            const Outcome outcome = convertFile(m_portrait, folder + name, "gif", gif);
            QVERIFY(outcome.finished && !outcome.failed);
            QCOMPARE(readGif(fileBytes(folder + name)).frames, 10);
        }
        QCOMPARE(fileBytes(users), QByteArray("mine"));
        QCOMPARE(fileBytes(text), QByteArray("text"));
        // Neither unlocked working file remains, nor any working file of the two new jobs; the
        // planted ones and the locked one do.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 QStringList({"notes.txt", "out.gif", "out.gif.part", "y.gif", "y.gif.part",
                              "z.gif.glintora-9z8y7x6w.part"}));
        ::close(runningLock);
    }

    // A name that fits the folder is writable, however little room it leaves for a working
    // name; a longer one is cut between characters until it fits.
    void writesUnderTheLongestNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("written");
        // 251 characters plus ".gif" is 255 bytes, and with ".webp" 256, so that row is cut to 250
        // + ".webp".
        const QString latin(251, QLatin1Char('l'));
        QTest::newRow("latin gif") << latin + ".gif" << QByteArray("gif") << latin + ".gif";
        // U+5199 is 3 bytes in UTF-8: 83 * 3 + 5 = 254 bytes fits as it is.
        QTest::newRow("cjk webp") << QString(83, QChar(0x5199)) + ".webp" << QByteArray("webp")
                                  << QString(83, QChar(0x5199)) + ".webp";
        QTest::newRow("latin webp cut") << latin + ".webp" << QByteArray("webp") << latin.left(250) + ".webp";
        // 85 * 3 + 4 = 259 bytes; 84 characters would still make 256, so the cut keeps 83, giving
        // 253.
        QTest::newRow("cjk gif cut") << QString(85, QChar(0x5199)) + ".gif" << QByteArray("gif")
                                     << QString(83, QChar(0x5199)) + ".gif";
    }

    void writesUnderTheLongestNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QString, written);
        const QString folder = m_dir.filePath(QString("long-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // Every row is at least 254 bytes, leaving almost no room for a longer working name.
        QVERIFY(name.toUtf8().size() >= 254);
        const Outcome outcome = convertFile(m_portrait, folder + "/" + name, format.constData(), Settings());
        QVERIFY(outcome.finished && !outcome.failed);
        QCOMPARE(outcome.written, folder + "/" + written);
        // Only the final name remains in the folder; no working file is left.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({written}));
    }

    // Something put under the output's name while the job ran keeps it; the output takes the
    // next free name and says so.
    void neverReplacesWhatAppearedMeanwhile_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("planted");
        QTest::addColumn<QString>("written");
        // A file planted under the free name makes the output take "(1)".
        QTest::newRow("free name") << "race.gif" << QStringList({"race.gif"}) << "race(1).gif";
        // Numbering carries on past numbers taken: "race(1)" and "race(2)" both exist, so the
        // output becomes "race(3)".
        QTest::newRow("numbered name") << "race(1).gif" << QStringList({"race(1).gif", "race(2).gif"}) << "race(3).gif";
        const QString longest(251, QLatin1Char('r'));
        // "(1)" adds 3 bytes, so the 251-byte stem is cut to 248: 248 + 3 + 4 = 255.
        QTest::newRow("longest name") << longest + ".gif" << QStringList({longest + ".gif"}) << longest.left(248) + "(1).gif";
    }

    void neverReplacesWhatAppearedMeanwhile()
    {
        QFETCH(QString, destination);
        QFETCH(QStringList, planted);
        QFETCH(QString, written);
        const QString folder = m_dir.filePath(QString("race-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // The files are planted after the open but before the start, while the job already holds
        // its target name.
        const Outcome outcome = convertFile(m_portrait, folder + "/" + destination, "gif", Settings(), 0, 0, [&] {
            for (const QString &name : planted)
                QVERIFY(writeFile(folder + "/" + name, "other program"));
        });
        QVERIFY(outcome.finished && !outcome.failed);
        QCOMPARE(outcome.written, folder + "/" + written);
        for (const QString &name : planted)
            QCOMPARE(fileBytes(folder + "/" + name), QByteArray("other program"));
        QVERIFY(readGif(fileBytes(outcome.written)).frames > 0);
    }

    // What a killed still job left in a working folder goes; a folder holding anything else
    // or held by a running job stays, and the new folder is named without replacing one
    // that exists.
    void clearsOnlyStaleWorkingFolders()
    {
        const QString folder = m_dir.filePath("stills");
        // Three working folders each hold a still; foreign also gets an extra file, and running is
        // locked.
        const QString killed = folder + "/s.glintora-0a1b2c3d.part";
        const QString foreign = folder + "/s.glintora-1b2c3d4e.part";
        const QString running = folder + "/s.glintora-2c3d4e5f.part";
        for (const QString &working : {killed, foreign, running})
            QVERIFY(QDir().mkpath(working) && writeFile(working + "/s_001.png", "still"));
        QVERIFY(writeFile(foreign + "/notes.txt", "mine"));
        const int runningLock = holdAsRunning(running);
        QVERIFY(runningLock >= 0);
        // An existing "s" folder forces the committed name to a numbered one.
        QVERIFY(QDir().mkpath(folder + "/s"));
        char path[PATH_MAX];
        // Creating the new working folder is what clears the killed one; the folder holding
        // foreign content and the locked one both stay.
        QVERIFY(MMC_CreateWorkingFolder((folder + "/s").toUtf8().constData(), path, sizeof path) > 0);
        QVERIFY(!QFileInfo::exists(killed));
        QCOMPARE(fileBytes(foreign + "/notes.txt"), QByteArray("mine"));
        QCOMPARE(fileBytes(running + "/s_001.png"), QByteArray("still"));
        ::close(runningLock);
        QVERIFY(writeFile(QString::fromUtf8(path) + "/s_001.png", "new"));
        char named[PATH_MAX];
        // Commit moves the working folder to the next free name and reports it through named.
        QVERIFY(MMC_CommitWorkingFolder(path, (folder + "/s").toUtf8().constData(), named, sizeof named) > 0);
        QCOMPARE(QString::fromUtf8(named), folder + "/s(1)");
        QCOMPARE(fileBytes(folder + "/s(1)/s_001.png"), QByteArray("new"));
        // The existing folder is neither replaced nor filled.
        QVERIFY(QDir(folder + "/s").isEmpty());
    }

    // A link swapped in under the working file's name after the open leads no byte elsewhere.
    void neverWritesThroughALinkPutInItsPlace()
    {
        const QString folder = m_dir.filePath("swapped");
        QVERIFY(QDir().mkpath(folder) && writeFile(folder + "/victim", "victim"));
        // The outcome is ignored: what matters is that the victim is untouched and the output is
        // not a link.
        convertFile(m_portrait, folder + "/out.gif", "gif", Settings(), 0, 0, [&] {
            // The job's working file already exists after the open, so its name can be read from
            // the folder here.
            const QString working = folder + "/" + workingFilesIn(folder).value(0);
            QVERIFY(QFile::remove(working) && QFile::link(folder + "/victim", working));
        });
        QCOMPARE(fileBytes(folder + "/victim"), QByteArray("victim"));
        QVERIFY(!QFileInfo(folder + "/out.gif").isSymLink());
    }

    void repeatedStartAndCancel()
    {
        // Twenty quick rounds of start then immediate cancel, reusing one output name each time.
        for (int round = 0; round < 20; ++round) {
            const MMC_Handle conv = MMC_CreateConverter(-1);
            const QString out = m_dir.filePath("cycle.webp");
            QCOMPARE(MMC_ConverterOpenFile(conv, m_long.toUtf8().constData(), out.toUtf8().constData(), "webp", 0), 1);
            QCOMPARE(MMC_ConverterStart(conv), 1);
            QCOMPARE(MMC_ConverterCancel(conv), 1);
            MMC_DestroyConverter(conv);
            QVERIFY(!QFile::exists(out));
        }
    }

    void convertsFedPackets_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("stills") << QByteArray("png");
        QTest::newRow("gif") << QByteArray("gif");
    }

    void convertsFedPackets()
    {
        QFETCH(QByteArray, format);
        const QByteArray jpeg = fileBytes(m_frame);
        QVERIFY(jpeg.startsWith("\xff\xd8"));
        // Builds an MJPEG video track by hand and feeds it the same JPEG three times, 40000 apart
        // in presentation and decoding time.
        const MMC_Handle track = MMC_CreateTrack(MMC_TRACK_VIDEO);
        MMC_TrackSetCodec(track, MMC_CODEC_MJPEG);
        MMC_TrackSetVideoSize(track, 320, 240);
        // Rate and display size are left at zero, so the frame times come only from the packets.
        MMC_TrackSetFrameRate(track, 0, 0);
        MMC_TrackSetDisplaySize(track, 0, 0);
        MMC_TrackSetExtraData(track, nullptr, 0);
        for (int k = 1; k <= 3; ++k) {
            const MMC_Handle packet = MMC_CreatePacket();
            MMC_PacketSetPts(packet, uint64_t(k) * 40000);
            MMC_PacketSetDts(packet, uint64_t(k) * 40000);
            MMC_PacketSetDuration(packet, 0);
            MMC_PacketSetFlags(packet, 1);
            MMC_PacketSetData(packet, jpeg.constData(), uint32_t(jpeg.size()));
            QCOMPARE(MMC_TrackWritePacket(track, packet), 1);
            MMC_ReleasePacket(packet);
        }
        // A packet with no data ends the stream; without it the job would keep waiting for more.
        const MMC_Handle end = MMC_CreatePacket();
        MMC_PacketSetData(end, nullptr, 0);
        QCOMPARE(MMC_TrackWritePacket(track, end), 1);
        MMC_ReleasePacket(end);

        const MMC_Handle conv = MMC_CreateConverter(-1);
        StillSink sink;
        const QString out = m_dir.filePath("tracks." + format);
        int opened = 0;
        if (format == "png") {
            const MMC_Handle writer = MMC_ImageCreateWriter(-1);
            MMC_ImageSetWriteCallback(writer, &StillSink::write, &sink);
            // The writer is released right after the open, as in the image path.
            opened = MMC_ConverterOpenTracksImage(conv, track, 0, 0, writer, "png", 0);
            MMC_ImageClose(writer);
        } else {
            opened = MMC_ConverterOpenTracks(conv, track, 0, 0, out.toUtf8().constData(), "gif", 0);
        }
        QCOMPARE(opened, 1);
        QCOMPARE(MMC_ConverterStart(conv), 1);
        const Outcome outcome = waitFor(conv);
        QVERIFY(outcome.finished && !outcome.failed && outcome.progressSound);
        // The track's time reads as the last packet's time, 3 * 40000.
        QCOMPARE(MMC_TrackGetTime(track), uint64_t(120000));
        MMC_DestroyConverter(conv);
        MMC_DestroyTrack(track);
        if (format == "png") {
            // Each fed packet becomes exactly one still, at the track's 320x240.
            QCOMPARE(sink.calls.load(), 3);
            QCOMPARE(QImage::fromData(sink.images.last()).size(), QSize(320, 240));
        } else {
            QCOMPARE(readGif(fileBytes(out)).frames, 3);
        }
    }

    void emptyTrackFails()
    {
        // A track given only the end packet has no frames to convert.
        const MMC_Handle track = MMC_CreateTrack(MMC_TRACK_VIDEO);
        MMC_TrackSetCodec(track, MMC_CODEC_MJPEG);
        const MMC_Handle end = MMC_CreatePacket();
        MMC_PacketSetData(end, nullptr, 0);
        MMC_TrackWritePacket(track, end);
        MMC_ReleasePacket(end);
        const MMC_Handle conv = MMC_CreateConverter(-1);
        const QString out = m_dir.filePath("empty.gif");
        QCOMPARE(MMC_ConverterOpenTracks(conv, track, 0, 0, out.toUtf8().constData(), "gif", 0), 1);
        QCOMPARE(MMC_ConverterStart(conv), 1);
        const Outcome outcome = waitFor(conv);
        QVERIFY(outcome.finished);
        QVERIFY(outcome.failed);
        // A failed run leaves no output file.
        QVERIFY(!QFile::exists(out));
        MMC_DestroyConverter(conv);
        MMC_DestroyTrack(track);
        // The test expects 0 from a track type outside the ones used above.
        QCOMPARE(MMC_CreateTrack(3), 0u);
    }

    void cancelWakesAJobWaitingForPackets()
    {
        // No packets and no end are ever fed, so the started job can only wait for input.
        const MMC_Handle track = MMC_CreateTrack(MMC_TRACK_VIDEO);
        MMC_TrackSetCodec(track, MMC_CODEC_MJPEG);
        const MMC_Handle conv = MMC_CreateConverter(-1);
        const QString out = m_dir.filePath("waiting.gif");
        QCOMPARE(MMC_ConverterOpenTracks(conv, track, 0, 0, out.toUtf8().constData(), "gif", 0), 1);
        QCOMPARE(MMC_ConverterStart(conv), 1);
        // Cancel wakes the waiting job and returns 1; it does not report finished, and destroying
        // both handles afterwards must not hang.
        QCOMPARE(MMC_ConverterCancel(conv), 1);
        QCOMPARE(MMC_ConverterIsFinished(conv), 0);
        MMC_DestroyConverter(conv);
        MMC_DestroyTrack(track);
    }
};

GLINTORA_TEST_MAIN_CORE(TestConverter)
#include "tst_converter.moc"
