/*
 * Exercises the MMC media-probing interface against clips built once in a temporary folder:
 * format, size, duration, tags and cover, audio and subtitle tracks, chapters, and frames grabbed
 * as BMP. It also feeds it damaged files, stale and wrongly typed handles, the abort flag, and
 * calls made from several threads at once. The Probe wrapper creates a handle, opens it, and on
 * leaving scope closes and then destroys it. withSampleCount and withScatteredSamples rewrite MP4
 * sample tables in place through MovieBoxes to make movies whose counts or chunk offsets force
 * slow reads.
 */
#include "testhome.h"

#include <atomic>
#include <thread>

#include "mmc.h"
#include "movieboxes.h"
#include "testmedia.h"

namespace {

// Opens a probe handle for the life of a test step.
class Probe
{
public:
    // The open's result is kept rather than checked, so tests can also use a handle whose open
    // failed; the destructor closes and destroys it either way.
    explicit Probe(const QString &path) : m_handle(MMC_CreateMediaInfo(-1))
    {
        // A nonzero return means opened; the path is passed as UTF-8, which opensAwkwardPaths
        // relies on for its non-ASCII name.
        m_opened = MMC_OpenMediaFile(m_handle, path.toUtf8().constData()) != 0;
    }
    ~Probe()
    {
        MMC_CloseMedia(m_handle);
        MMC_DestroyMediaInfo(m_handle);
    }
    MMC_Handle handle() const { return m_handle; }
    bool opened() const { return m_opened; }

private:
    MMC_Handle m_handle;
    bool m_opened = false;
};

QString text(const char *value)
{
    // A null return becomes an empty string, so absent values compare equal to QString().
    return QString::fromUtf8(value ? value : "");
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 le32(const unsigned char *data)
{
    // Little-endian; the top byte is widened to quint32 before its shift so values of 128 and up
    // stay unsigned. Example: bytes 36 00 01 00 read as 0x10036, or 65590.
    return data[0] | data[1] << 8 | data[2] << 16 | quint32(data[3]) << 24;
}

// The boxes on a path from the top, each the first of its type in the one before.
QVector<MovieBoxes::Box> boxPath(const QByteArray &movie, std::initializer_list<const char *> types)
{
    QVector<MovieBoxes::Box> path;
    // The search starts from a box spanning the whole movie with no header, so the first type is
    // looked for across the whole file.
    MovieBoxes::Box box;
    box.size = movie.size();
    box.header = 0;
    for (const char *type : types)
        path.append(box = MovieBoxes::child(movie, box, type));
    return path;
}

void putBe32(QByteArray &bytes, const MovieBoxes::Box &box, int offset, quint32 value)
{
    // The offset counts from the box's payload, and exactly four bytes are replaced, so the file's
    // length and all box offsets stay the same.
    bytes.replace(int(box.payload() + offset), 4, MovieBoxes::be32(value));
}

// The movie with its first track's sample table claiming count samples of one byte each,
// all in one chunk, as one damaged count field makes it.
QByteArray withSampleCount(const QByteArray &movie, quint32 count)
{
    // The table boxes can be looked up in the untouched movie because each put keeps lengths, so
    // their offsets still match `bytes`.
    const MovieBoxes::Box stbl = boxPath(movie, {"moov", "trak", "mdia", "minf", "stbl"}).last();
    QByteArray bytes = movie;
    const auto put = [&](const char *table, int offset, quint32 value) {
        putBe32(bytes, MovieBoxes::child(movie, stbl, table), offset, value);
    };
    // In the ISO base media layout, stsz's payload holds the sample size at 4 and the sample count
    // at 8; stts's first entry counts samples at 8, and stsc's first entry gives samples per chunk
    // at 12.
    put("stsz", 4, 1);
    put("stsz", 8, count);
    put("stts", 8, count);
    put("stsc", 12, count);
    return bytes;
}

// The same samples one to a chunk, the chunks taking turns between two places far apart,
// all within a few milliseconds: every sample sends the reader back or forth and refills
// its buffer, as a damaged chunk table does.
QByteArray withScatteredSamples(const QByteArray &movie, quint32 count)
{
    QByteArray bytes = withSampleCount(movie, count);
    // In a version 0 mdhd the timescale sits at payload offset 12; at one million ticks a second,
    // each sample set to one tick by stts below lasts a microsecond, so 20000 samples span 20 ms.
    putBe32(bytes, boxPath(bytes, {"moov", "trak", "mdia", "mdhd"}).last(), 12, 1000000);
    putBe32(bytes, boxPath(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stts"}).last(), 12, 1);
    const MovieBoxes::Box stsc = boxPath(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stsc"}).last();
    // A single stsc entry with one sample per chunk makes every sample its own chunk.
    putBe32(bytes, stsc, 4, 1);
    putBe32(bytes, stsc, 12, 1);
    // A chunk table of one entry a sample, and the boxes around it grown with it.
    const QVector<MovieBoxes::Box> path = boxPath(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
    // Chunks alternate between offset 8 and half the file's length, so each next sample lies at
    // the other place.
    const quint32 far = quint32(bytes.size() / 2);
    // Version and flags of zero, then the entry count, ahead of one offset per sample.
    QByteArray offsets = MovieBoxes::be32(0) + MovieBoxes::be32(count);
    for (quint32 i = 0; i < count; ++i)
        offsets += MovieBoxes::be32(i % 2 ? far : 8);
    const QByteArray stco = MovieBoxes::box("stco", offsets);
    // The new stco is longer than the old, so every box that holds it must have its 32-bit size
    // grown by the difference.
    bytes.replace(int(path.last().offset), int(path.last().size), stco);
    // Sizes are taken from `path`, read before the replacement; these outer boxes start before
    // stco, so their offsets are unchanged.
    for (const MovieBoxes::Box &outer : path.mid(0, path.size() - 1))
        bytes.replace(int(outer.offset), 4, MovieBoxes::be32(quint32(outer.size + stco.size() - path.last().size)));
    return bytes;
}

// The grabbed frame as an image; the BMP's own header gives its length.
QImage grab(MMC_Handle h, quint64 t, quint32 width, quint32 height, QByteArray *raw = nullptr)
{
    // A width and height of 0 give the frame at its native size, as the grabsFramesAsBmp rows
    // show.
    unsigned char *bmp = MMC_GrabFrameImage(h, t, 1, width, height, 0);
    if (!bmp)
        return {};
    // A BMP's file header stores the whole file's length, little-endian, at byte 2; the bytes are
    // copied before the buffer is given back.
    const QByteArray bytes(reinterpret_cast<const char *>(bmp), int(le32(bmp + 2)));
    MMC_FreeFrameImage(h, bmp);
    if (raw)
        *raw = bytes;
    // An image that does not parse as BMP comes back null.
    return QImage::fromData(bytes, "BMP");
}

// Mean absolute difference per channel of two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    qint64 difference = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            difference += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    // Sums over three channels, so the divisor is three times the pixel count. Two 2 by 2 images
    // off by 1 in every channel give 12 / 12 = 1.0. Callers check that the sizes match first.
    return double(difference) / (a.width() * a.height() * 3);
}

} // namespace

class TestMediaInfo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_live;
    QString m_portrait;
    QString m_android;
    QString m_cover;
    QString m_coverPicture;
    QString m_multi;
    QString m_chapters;
    QString m_still;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString folder = m_dir.path();
        m_live = TestMedia::livePhoto(folder, "lp.mov");
        TestMedia::LivePhoto portrait;
        portrait.codec = TestMedia::Codec::Hevc;
        portrait.width = 480;
        portrait.height = 360;
        portrait.seconds = 2;
        portrait.portrait = true;
        m_portrait = TestMedia::livePhoto(folder, "portrait.mov", portrait);
        TestMedia::LivePhoto android;
        android.android = true;
        android.seconds = 1;
        m_android = TestMedia::livePhoto(folder, "android.mp4", android);
        // The cover picture's path is stored so readsTagsAndCover can compare its bytes with the
        // tag's blob.
        m_cover = TestMedia::coverArtMovie(folder, "cover.mp4", &m_coverPicture);
        m_multi = TestMedia::multiTrackMovie(folder, "multi.mkv");
        m_chapters = TestMedia::chapterMovie(folder, "chapters.mp4");
        m_still = TestMedia::still(folder, "still.png", 200, 100);
        // Each builder returns an empty path on failure, and lastError() explains why.
        for (const QString &path : {m_live, m_portrait, m_android, m_cover, m_multi, m_chapters, m_still})
            QVERIFY2(!path.isEmpty(), qPrintable(TestMedia::lastError()));
    }

    void describesMovies_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("audio");
        // Durations are in microseconds; the still's -1 skips the duration check.
        QTest::newRow("live photo") << "lp.mov" << "MP4" << 320 << 240 << qint64(3000000) << true;
        // The portrait clip is made 480 by 360 and flagged portrait; the probe must report it
        // upright, 360 by 480.
        QTest::newRow("portrait hevc") << "portrait.mov" << "MP4" << 360 << 480 << qint64(2000000) << true;
        QTest::newRow("android") << "android.mp4" << "MP4" << 320 << 240 << qint64(1000000) << true;
        // The attached cover picture must neither replace the movie's own 320 by 240 video size
        // nor be counted as audio.
        QTest::newRow("cover art is no video") << "cover.mp4" << "MP4" << 320 << 240 << qint64(1000000) << false;
        QTest::newRow("matroska") << "multi.mkv" << "MATROSKA" << 320 << 240 << qint64(3000000) << true;
        QTest::newRow("still") << "still.png" << "PNG_PIPE" << 200 << 100 << qint64(-1) << false;
    }

    void describesMovies()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint64, duration);
        QFETCH(bool, audio);
        Probe probe(m_dir.filePath(file));
        QVERIFY(probe.opened());
        QCOMPARE(text(MMC_GetFormatName(probe.handle())), format);
        QCOMPARE(MMC_GetVideoWidth(probe.handle()), uint32_t(width));
        QCOMPARE(MMC_GetVideoHeight(probe.handle()), uint32_t(height));
        QCOMPARE(MMC_MediaHasVideo(probe.handle()), 1);
        QCOMPARE(MMC_MediaHasAudio(probe.handle()), audio ? 1 : 0);
        if (duration >= 0) {
            const qint64 measured = qint64(MMC_GetMediaDuration(probe.handle()));
            // The tolerance is one frame at 30 fps plus 30 ms: 33333 + 30000 = 63333 µs.
            QVERIFY2(qAbs(measured - duration) <= 1000000 / 30 + 30000, qPrintable(QString::number(measured)));
        }
    }

    void readsTagsAndCover()
    {
        Probe cover(m_cover);
        QVERIFY(cover.opened());
        QCOMPARE(text(MMC_GetMediaTag(cover.handle(), "title")), QString("Cover Test"));
        QCOMPARE(text(MMC_GetMediaTag(cover.handle(), "ARTIST")), QString("Glintora"));
        QCOMPARE(text(MMC_GetMediaTag(cover.handle(), "year")), QString("2021"));
        QVERIFY(!MMC_GetMediaTag(cover.handle(), "thumbnail_index"));
        // The cover tag's return is reinterpreted as an MMC_Blob; its bytes must equal the picture
        // file exactly.
        const auto *blob = reinterpret_cast<const MMC_Blob *>(MMC_GetMediaTag(cover.handle(), "cover_image"));
        QVERIFY(blob);
        const QByteArray picture = fileBytes(m_coverPicture);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(blob->data), int(blob->size)), picture);

        Probe live(m_live);
        QVERIFY(!MMC_GetMediaTag(live.handle(), "cover_image"));
        QCOMPARE(text(MMC_GetMediaTag(live.handle(), "com.apple.quicktime.content.identifier")),
                 QString(TestMedia::kContentIdentifier));
    }

    void listsTracksInContainerOrder()
    {
        Probe probe(m_multi);
        QCOMPARE(MMC_GetAudioTrackCount(probe.handle()), 2);
        // Selecting returns 1 on success; the later track getters read whichever track was last
        // selected.
        QCOMPARE(MMC_SelectAudioTrack(probe.handle(), 0), 1);
        QCOMPARE(text(MMC_GetAudioTrackLanguage(probe.handle())), QString("eng"));
        QCOMPARE(text(MMC_GetAudioTrackTitle(probe.handle())), QString());
        QCOMPARE(text(MMC_GetAudioCodecName(probe.handle())), QString("aac"));
        QCOMPARE(MMC_GetAudioInfo1(probe.handle()), 44100u);
        QCOMPARE(MMC_SelectAudioTrack(probe.handle(), 1), 1);
        QCOMPARE(text(MMC_GetAudioTrackLanguage(probe.handle())), QString("fre"));
        QCOMPARE(text(MMC_GetAudioTrackTitle(probe.handle())), QString("Director"));
        // Index 2 of two tracks fails with 0 and leaves track 1 selected, as the next line shows.
        QCOMPARE(MMC_SelectAudioTrack(probe.handle(), 2), 0);
        QCOMPARE(text(MMC_GetAudioTrackTitle(probe.handle())), QString("Director"));

        QCOMPARE(MMC_GetSubtitleTrackCount(probe.handle()), 1);
        QCOMPARE(MMC_SelectSubtitleTrack(probe.handle(), 0), 1);
        QCOMPARE(text(MMC_GetSubtitleTrackLanguage(probe.handle())), QString("eng"));
        QCOMPARE(text(MMC_GetSubtitleTrackTitle(probe.handle())), QString("Forced"));
        QCOMPARE(text(MMC_GetSubtitleCodecName(probe.handle())), QString("subrip"));

        // An mp4 sound track names its handler, which is no title.
        Probe live(m_live);
        QCOMPARE(MMC_GetAudioTrackCount(live.handle()), 1);
        QCOMPARE(text(MMC_GetAudioTrackTitle(live.handle())), QString());
    }

    void readsChaptersAndVideoFacts()
    {
        Probe probe(m_chapters);
        // Chapter times are in microseconds: chapter 1 starts at 1 s and lasts 2 s; index 2 of two
        // gives a null title.
        QCOMPARE(MMC_GetChapterCount(probe.handle()), 2u);
        QCOMPARE(MMC_GetChapterStart(probe.handle(), 1), uint64_t(1000000));
        QCOMPARE(MMC_GetChapterDuration(probe.handle(), 1), uint64_t(2000000));
        QCOMPARE(text(MMC_GetChapterTitle(probe.handle(), 0)), QString("Intro"));
        QVERIFY(!MMC_GetChapterTitle(probe.handle(), 2));

        Probe portrait(m_portrait);
        QCOMPARE(MMC_GetVideoInfo0(portrait.handle()), uint32_t(MMC_CODEC_HEVC));
        QCOMPARE(MMC_GetVideoInfo4(portrait.handle()), 3u);
        QCOMPARE(MMC_GetVideoInfo5(portrait.handle()), 4u);
        QCOMPARE(MMC_GetVideoRatioNum(portrait.handle()) * 1.0 / MMC_GetVideoRatioDen(portrait.handle()), 30.0);
    }

    void grabsFramesAsBmp_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<quint64>("time");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("native") << "lp.mov" << quint64(0) << 0 << 0 << QSize(320, 240);
        QTest::newRow("thumbnail size") << "lp.mov" << quint64(0) << 120 << 68 << QSize(120, 68);
        QTest::newRow("middle") << "lp.mov" << quint64(1500000) << 0 << 0 << QSize(320, 240);
        // A time past the end of the 3 s movie still yields a native-size picture.
        QTest::newRow("past the end gives the last frame") << "lp.mov" << quint64(10000000) << 0 << 0 << QSize(320, 240);
        QTest::newRow("portrait upright") << "portrait.mov" << quint64(0) << 0 << 0 << QSize(360, 480);
        QTest::newRow("still") << "still.png" << quint64(0) << 0 << 0 << QSize(200, 100);
        QTest::newRow("cover art movie") << "cover.mp4" << quint64(0) << 0 << 0 << QSize(320, 240);
    }

    void grabsFramesAsBmp()
    {
        QFETCH(QString, file);
        QFETCH(quint64, time);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, expected);
        Probe probe(m_dir.filePath(file));
        QByteArray raw;
        const QImage image = grab(probe.handle(), time, uint32_t(width), uint32_t(height), &raw);
        QCOMPARE(image.size(), expected);
        QVERIFY(raw.startsWith("BM"));
        // BMP rows are padded to four bytes at three bytes a pixel, after a 54-byte header. At 120
        // by 68: 360 bytes a row, 54 + 360 × 68 = 24534.
        const int rowBytes = (expected.width() * 3 + 3) / 4 * 4;
        QCOMPARE(raw.size(), 54 + rowBytes * expected.height());
    }

    void grabsAgainAfterAGrab()
    {
        Probe probe(m_live);
        // The late grab comes first so the early ones need a seek backwards; both early grabs must
        // match exactly.
        const QImage late = grab(probe.handle(), 2000000, 0, 0);
        const QImage early = grab(probe.handle(), 0, 0, 0);
        const QImage earlyAgain = grab(probe.handle(), 0, 0, 0);
        QVERIFY(!late.isNull());
        QCOMPARE(early, earlyAgain);
        QVERIFY(early != late);
    }

    void portraitFrameIsUpright()
    {
        // The ffmpeg tool turns rotated movies upright on its own; our frame must match it.
        const QString reference = m_dir.filePath("portrait-reference.png");
        QVERIFY(TestMedia::runFfmpeg({"-i", m_portrait, "-frames:v", "1", reference}));
        // Both images are turned into RGB888 so pixel() compares like with like; a mean under 4
        // leaves room for scaling differences.
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB888);
        Probe probe(m_portrait);
        const QImage turned = grab(probe.handle(), 0, 0, 0).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(turned.size(), expected.size());
        const double mean = meanDifference(expected, turned);
        QVERIFY2(mean < 4.0, qPrintable(QString::number(mean)));
    }

    // Thumbnails show a Display P3 movie in sRGB, as its outputs and the command line's
    // managed conversion do.
    void wideColourFramesAreInSrgb()
    {
        // Lossless encoding (qp 0) keeps the test pattern's colours, so the comparison below
        // measures only the colour conversion.
        const QString p3 = TestMedia::encodedClip(
            m_dir.path(), "p3.mkv",
            "testsrc2=size=320x240:rate=10:duration=1,format=gbrp,zscale=p=smpte432:t=709:pin=709:tin=709,"
            "format=gbrp,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
            {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
             "-color_primaries", "smpte432", "-color_trc", "bt709"});
        QVERIFY2(!p3.isEmpty(), qPrintable(TestMedia::lastError()));
        const QString reference = m_dir.filePath("p3-reference.png");
        // The reference is converted by zscale; grabs may differ from it by a mean of at most 1.
        QVERIFY(TestMedia::runFfmpeg({"-i", p3, "-frames:v", "1", "-vf", "zscale=p=709:t=709:m=0,format=gbrp", reference}));
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB888);
        Probe probe(p3);
        const QImage grabbed = grab(probe.handle(), 0, 0, 0).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(grabbed.size(), expected.size());
        const double mean = meanDifference(expected, grabbed);
        QVERIFY2(mean <= 1.0, qPrintable(QString::number(mean)));
    }

    void failsOnBrokenInputs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        // The first row writes no file at all; every other row writes its content first.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("zero bytes") << QByteArray() << true;
        QTest::newRow("text") << QByteArray("just some words, no pictures\n") << true;
        QTest::newRow("truncated movie") << fileBytes(m_live).left(2000) << true;
        QTest::newRow("only the header of a webp") << QByteArray("RIFF\xff\xff\xff\x7fWEBPVP8X\x0a\0\0\0\x02\0\0\0", 24) << true;
        QByteArray hugeBox("\0\0\0\x18" "ftypisom\0\0\0\0isom\xff\xff\xff\xf0moov", 28);
        QTest::newRow("box larger than file") << hugeBox << true;
        // Seeking to a frame walked three million samples: a minute for a thumbnail.
        QTest::newRow("more samples than bytes") << withSampleCount(fileBytes(m_live), 3000000) << true;
        // Opening it went back and forth across the file for each of its samples.
        QTest::newRow("samples scattered") << withScatteredSamples(fileBytes(m_live), 20000) << true;
    }

    void failsOnBrokenInputs()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        // The data tag names the file, so every row gets its own file in the temporary folder.
        const QString path = m_dir.filePath(QString("broken-%1.mov").arg(QTest::currentDataTag()));
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile closes, and so flushes, when this block ends, before the probe reads it.
            file.write(content);
        }
        Probe probe(path);
        // Opening may fail or succeed here; either way no frame may be grabbed.
        if (probe.opened()) {
            // A file libavformat still accepts must at least yield nothing from its video.
            QCOMPARE(MMC_MediaHasVideo(probe.handle()), 0);
        }
        QVERIFY(!MMC_GrabFrameImage(probe.handle(), 0, 1, 0, 0, 0));
    }

    void truncatedMovieFailsToOpen()
    {
        const QString path = m_dir.filePath("cut.mov");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed explicitly because it stays in scope while the probe reads it.
        file.write(fileBytes(m_live).left(4000));
        file.close();
        Probe probe(path);
        QVERIFY(!probe.opened());
        // Getters on a handle that failed to open give 0 and null.
        QCOMPARE(MMC_GetVideoWidth(probe.handle()), 0u);
        QVERIFY(!MMC_GetFormatName(probe.handle()));
    }

    void opensAwkwardPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("percent") << "100%_a.png";
        QTest::newRow("pattern lookalike") << "x%d.jpg";
        QTest::newRow("non-ascii") << QString::fromUtf8("фото 日本 é.png");
        QTest::newRow("colon") << "a:b.png";
    }

    void opensAwkwardPaths()
    {
        QFETCH(QString, name);
        const QString path = TestMedia::still(m_dir.path(), name, 64, 48);
        QVERIFY2(!path.isEmpty(), qPrintable(TestMedia::lastError()));
        Probe probe(path);
        QVERIFY(probe.opened());
        QCOMPARE(grab(probe.handle(), 0, 0, 0).size(), QSize(64, 48));
    }

    void staleAndForeignHandlesFail()
    {
        const MMC_Handle h = MMC_CreateMediaInfo(-1);
        QVERIFY(h != 0);
        // After destruction the handle is stale: its getters give 0, opening fails, and a further
        // close and destroy must come back without effect.
        QCOMPARE(MMC_OpenMediaFile(h, m_live.toUtf8().constData()), 1);
        MMC_DestroyMediaInfo(h);
        QCOMPARE(MMC_GetVideoWidth(h), 0u);
        QCOMPARE(MMC_OpenMediaFile(h, m_live.toUtf8().constData()), 0);
        MMC_CloseMedia(h);
        MMC_DestroyMediaInfo(h);

        const MMC_Handle config = MMC_CreateEncodeConfig();
        // A handle made by MMC_CreateEncodeConfig cannot open media, and a config setter rejects
        // the stale media handle.
        QCOMPARE(MMC_OpenMediaFile(config, m_live.toUtf8().constData()), 0);
        QCOMPARE(MMC_ConfigSetVideoCodec(h, 8), 0);
        MMC_ReleaseEncodeConfig(config);
        // A zero handle fails, as does opening a folder with no DVD structure.
        QCOMPARE(MMC_OpenMediaFile(0, m_live.toUtf8().constData()), 0);
        QCOMPARE(MMC_OpenDvdFolder(MMC_CreateMediaInfo(-1), m_dir.path().toUtf8().constData()), 0);
    }

    void abortFlagStopsOpens()
    {
        // The flag takes no handle and is set before the probe opens; it is cleared at once so the
        // second probe shows that opens work again.
        MMC_SetAbortFlag(1);
        Probe aborted(m_live);
        MMC_SetAbortFlag(0);
        QVERIFY(!aborted.opened());
        Probe again(m_live);
        QVERIFY(again.opened());
    }

    void probesFromManyThreads()
    {
        // m_live appears twice so two threads probe the same file at the same time.
        const QStringList files{m_live, m_portrait, m_cover, m_multi, m_still, m_android, m_chapters, m_live};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (const QString &file : files) {
            const QByteArray path = file.toUtf8();
            // The path's bytes are captured by value, so they outlive the loop's QByteArray.
            threads.emplace_back([path, &failures] {
                for (int round = 0; round < 4; ++round) {
                    const MMC_Handle h = MMC_CreateMediaInfo(-1);
                    unsigned char *bmp = nullptr;
                    // && stops at the first failure, so a frame is grabbed only from a handle that
                    // opened and reported a width and format.
                    const bool ok = MMC_OpenMediaFile(h, path.constData()) && MMC_GetVideoWidth(h) > 0
                                    && MMC_GetFormatName(h) && (bmp = MMC_GrabFrameImage(h, 0, 1, 120, 90, 0));
                    MMC_FreeFrameImage(h, bmp);
                    MMC_CloseMedia(h);
                    MMC_DestroyMediaInfo(h);
                    // The counter is atomic because all threads add to it concurrently.
                    failures += ok ? 0 : 1;
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(failures.load(), 0);
    }

    void closeFromAnotherThreadDuringGrab()
    {
        // Several rounds vary which of the close and the grab happens first.
        for (int round = 0; round < 5; ++round) {
            const MMC_Handle h = MMC_CreateMediaInfo(-1);
            QCOMPARE(MMC_OpenMediaFile(h, m_portrait.toUtf8().constData()), 1);
            // The grab runs on its own thread and frees its result there, whether or not it got a
            // picture.
            std::thread grabber([h] { MMC_FreeFrameImage(h, MMC_GrabFrameImage(h, 1900000, 1, 0, 0, 0)); });
            MMC_CloseMedia(h);
            grabber.join();
            // After the join, the width must read 0 whichever of the two calls finished first.
            QCOMPARE(MMC_GetVideoWidth(h), 0u);
            MMC_DestroyMediaInfo(h);
        }
    }
};

GLINTORA_TEST_MAIN_CORE(TestMediaInfo)
#include "tst_mediainfo.moc"
