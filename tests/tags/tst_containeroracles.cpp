/*
 * Checks the tag facade against outside tools on fixtures generated for M4A, Ogg, WAV and WMA.
 * After a save, ffmpeg, ffprobe, ogginfo, mutagen (run through Python) and, when present, exiftool
 * must still decode the audio and read the values. The tests also read back what those tools
 * wrote. initTestCase stops the test as skipped when a tool is missing and builds the fixtures in
 * a temporary folder. Copy gives each test a fresh "work-" copy, so the fixtures themselves stay
 * untouched. Byte-level helpers split and verify Ogg pages with libogg, find MP4 atoms and read a
 * size field from ASF files. converterFlow hands each format to its own Check method.
 */
#include "filesizelimit.h"
#include "growablememorystream.h"
#include "oggtagformat.h"
#include "tagtesthelpers.h"
#include "testhome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ogg/ogg.h>

using namespace TagTest;

namespace {

// The values FormatIndex is expected to report for each container. Only these four are used here.
enum Format { Wav = 0, Wma = 1, M4a = 4, Ogg = 5 };

// One raw page, with its stream serial and page sequence number taken from the header.
struct OggPage
{
    quint32 serial;
    quint32 sequence;
    QByteArray bytes;
};

// Splits an Ogg file into pages; false when a page is cut short or its checksum is wrong.
bool SplitOggPages(const QByteArray &file, QList<OggPage> *pages)
{
    // Each page is 27 header bytes, then one lacing byte per segment, then a body of the summed
    // lacing values. For example, 3 segments of 255, 255 and 10 give 27 + 3 + 520 = 550 bytes.
    for (int at = 0; at < file.size();) {
        if (file.mid(at, 4) != "OggS" || at + 27 > file.size())
            return false;
        const int segments = quint8(file[at + 26]);
        int body = 0;
        for (int i = 0; i < segments; ++i)
            body += quint8(file[at + 27 + i]);
        const int length = 27 + segments + body;
        if (at + length > file.size())
            return false;
        QByteArray page = file.mid(at, length);
        // libogg's ogg_page_checksum_set writes a freshly computed checksum into the copy's
        // header. Any difference from the original page therefore means the stored checksum was
        // wrong.
        QByteArray copy = page;
        ogg_page og{reinterpret_cast<unsigned char *>(copy.data()), 27 + segments,
                    reinterpret_cast<unsigned char *>(copy.data()) + 27 + segments, body};
        ogg_page_checksum_set(&og);
        if (copy != page)
            return false;
        // The serial is read at header offset 14 and the sequence at offset 18, both
        // little-endian.
        const auto *p = reinterpret_cast<const uchar *>(page.constData());
        pages->append({qFromLittleEndian<quint32>(p + 14), qFromLittleEndian<quint32>(p + 18), page});
        at += length;
    }
    return true;
}

// Every page's checksum is valid and each stream's pages are numbered without gaps.
bool ValidOggPages(const QByteArray &file)
{
    QList<OggPage> pages;
    if (!SplitOggPages(file, &pages))
        return false;
    // Keeps the next expected sequence for each serial. A stream's first page only sets the
    // baseline, so each stream may start at any number.
    QMap<quint32, quint32> next;
    for (const OggPage &page : pages) {
        if (next.contains(page.serial) && next[page.serial] != page.sequence)
            return false;
        next[page.serial] = page.sequence + 1;
    }
    return true;
}

QList<QByteArray> PagesOfOtherStreams(const QByteArray &file, quint32 serial)
{
    QList<OggPage> pages;
    // The split result is ignored, so a damaged file still returns the pages read before the
    // damage.
    SplitOggPages(file, &pages);
    QList<QByteArray> out;
    for (const OggPage &page : pages) {
        if (page.serial != serial)
            out << page.bytes;
    }
    return out;
}

// An atom's bytes, found by its type.
QByteArray Atom(const QByteArray &file, const QByteArray &type)
{
    // Finds the type's first occurrence anywhere in the file. The 32-bit big-endian size 4 bytes
    // before it covers the whole atom, header included. The result is empty when the type is
    // missing or found too early.
    const int at = file.indexOf(type);
    return at < 4 ? QByteArray() : file.mid(at - 4, qFromBigEndian<quint32>(file.constData() + at - 4));
}

quint64 AsfFilePropertiesSize(const QByteArray &file)
{
    const QByteArray guid = QByteArray::fromHex("A1DCAB8C47A9CF118EE400C00C205365");
    const int at = file.indexOf(guid);
    // Reads a 64-bit little-endian value 40 bytes past the start of the 16-byte marker. It returns
    // 0 when the marker is absent.
    return at < 0 ? 0 : qFromLittleEndian<quint64>(file.constData() + at + 40);
}

QJsonObject PythonJson(const QString &code, const QString &path)
{
    bool ok = false;
    // The script reads the file path as sys.argv[1]. On a non-zero exit the output goes under
    // "error", so every expected key is missing and the comparisons fail.
    const QByteArray out = Python("import json, sys\n" + code, {path}, &ok);
    return ok ? QJsonDocument::fromJson(out).object() : QJsonObject{{"error", QString::fromUtf8(out)}};
}

QMultiMap<int, QString> Texts(ITagFile *file)
{
    // A multimap, because a kind may occur more than once. Only text fields are collected.
    QMultiMap<int, QString> texts;
    for (int i = 0; i < file->FieldCount(); ++i) {
        const TagField f = file->GetField(i);
        if (f.valueType == TagValueText)
            texts.insert(f.kind, Text(f));
    }
    return texts;
}

// The bytes of the first picture field, or empty when there is none.
QByteArray Picture(ITagFile *file)
{
    for (int i = 0; i < file->FieldCount(); ++i) {
        if (file->GetField(i).kind == TagKindPicture)
            return Bytes(file->GetField(i));
    }
    return QByteArray();
}

// Kinds with a structured format get fixed values. Every other kind gets "Value N", so kind 0
// gives "Value 0".
QString Value(int kind)
{
    switch (kind) {
    case TagKindGenre:
        return "Rock";
    case TagKindTrack:
        return "5/12";
    case TagKindDisc:
        return "1/2";
    case TagKindYear:
        return "2024";
    default:
        return QString("Value %1").arg(kind);
    }
}

} // namespace

class TestContainerOracles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void converterFlow_data();
    void converterFlow();
    void othersWriteWeRead();
    void packetFillingOnePageExactly();
    void streamedWav();
    void probeIgnoresWrongExtension();
    void failedSaveLeavesFileIntact_data();
    void failedSaveLeavesFileIntact();
    void foreignEntriesSurvive();

private:
    QString Copy(const QString &name, const QString &as = QString());
    void CheckMp4(const QString &path, const QByteArray &before);
    void CheckOgg(const QString &path, const QByteArray &before);
    void CheckWav(const QString &path);
    void CheckWma(const QString &path);
    // Holds the fixtures and the work copies. QTemporaryDir deletes the folder when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QByteArray m_png;
};

void TestContainerOracles::initTestCase()
{
    RequireTools({"ffmpeg", "ffprobe", "/usr/bin/python3", "ogginfo", "oggenc", "vorbiscomment"});
    MakeFixtures(m_dir.path());
    m_png = ReadFile(m_dir.filePath("cover.png"));
}

QString TestContainerOracles::Copy(const QString &name, const QString &as)
{
    const QString copy = m_dir.filePath("work-" + (as.isEmpty() ? name : as));
    // QFile::copy does not overwrite an existing file, so the previous work copy is removed first.
    QFile::remove(copy);
    QFile::copy(m_dir.filePath(name), copy);
    return copy;
}

void TestContainerOracles::converterFlow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("kinds");
    // Each string lists the kinds expected when reading back, in order. WAV keeps only kinds 0 to
    // 7. WMA returns its kinds in its own order and without 12.
    const QString mp4 = "0 1 2 3 4 5 6 7 9 10 11 12 13";
    for (const char *name : {"end.m4a", "faststart.m4a", "chapters.m4a", "items.m4a", "co64.m4a"})
        QTest::newRow(name) << name << int(M4a) << mp4;
    for (const char *name : {"ffmpeg.ogg", "oggenc.ogg", "long.ogg", "mux.ogg", "nocomment.ogg"})
        QTest::newRow(name) << name << int(Ogg) << "0 1 2 3 4 5 6 7 9 10 11 12 13";
    for (const char *name : {"plain.wav", "info.wav", "streamed.wav"})
        QTest::newRow(name) << name << int(Wav) << "0 1 2 3 4 5 6 7";
    for (const char *name : {"ffmpeg.wma", "attributes.wma"})
        QTest::newRow(name) << name << int(Wma) << "0 1 7 6 2 3 4 5 9 10 11 13";
}

// What the converter does with a finished output: clear, add every value and a cover, save;
// the audio stays the same and independent readers see the values.
void TestContainerOracles::converterFlow()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(QString, kinds);
    const QString path = Copy(name);
    const QByteArray before = ReadFile(path);
    // The stream without comment header is the oggenc file with that packet removed.
    const QByteArray digest = AudioDigest(m_dir.filePath(name == "nocomment.ogg" ? "oggenc.ogg" : name));
    int result = -1;
    TagFilePtr file = OpenTagFile(path, &result);
    QCOMPARE(result, 0);
    QCOMPARE(file->FormatIndex(), format);
    QCOMPARE(file->ClearFields(), 0);
    // Every kind except lyrics is added, with the PNG as the picture value. Each AddField must
    // return 0.
    for (int kind = 0; kind < TagKindCount; ++kind) {
        if (kind == TagKindLyrics)
            continue;
        const std::wstring text = Wide(Value(kind));
        const TagField field = kind == TagKindPicture ? BinaryField(kind, m_png) : TextField(kind, text);
        QCOMPARE(file->AddField(field), 0);
    }
    QCOMPARE(file->Save(), 0);
    // Reopening from disk means the check reads what was written, not what the handler kept in
    // memory.
    file = OpenTagFile(path, &result);
    QCOMPARE(result, 0);
    QStringList read;
    for (int i = 0; i < file->FieldCount(); ++i) {
        const TagField f = file->GetField(i);
        read << QString::number(f.kind);
        if (f.kind == TagKindPicture)
            QCOMPARE(Bytes(f), m_png);
        else
            QCOMPARE(Text(f), Value(f.kind));
    }
    // Joining the kinds and comparing the strings checks both which kinds survived and their
    // order.
    QCOMPARE(read.join(' '), kinds);
    // The decoded audio must hash the same as before the save, so only metadata changed.
    QCOMPARE(AudioDigest(path), digest);
    if (format == M4a)
        CheckMp4(path, before);
    else if (format == Ogg)
        CheckOgg(path, before);
    else if (format == Wav)
        CheckWav(path);
    else
        CheckWma(path);
}

void TestContainerOracles::CheckMp4(const QString &path, const QByteArray &before)
{
    const QJsonObject tags = PythonJson("from mutagen.mp4 import MP4\n"
                                        "t = MP4(sys.argv[1]).tags\n"
                                        "print(json.dumps({'nam': t['\\xa9nam'][0], 'trkn': list(t['trkn'][0]),"
                                        " 'disk': list(t['disk'][0]), 'covr': t['covr'][0].imageformat,"
                                        " 'aART': t['aART'][0], 'wrt': t['\\xa9wrt'][0]}))",
                                        path);
    QCOMPARE(tags.value("nam").toString(), Value(0));
    QCOMPARE(tags.value("trkn").toVariant().toList(), (QVariantList{5, 12}));
    QCOMPARE(tags.value("disk").toVariant().toList(), (QVariantList{1, 2}));
    // This compares the cover's format code as mutagen reports it.
    QCOMPARE(tags.value("covr").toInt(), 14);
    QCOMPARE(tags.value("aART").toString(), Value(TagKindAlbumArtist));
    QCOMPARE(tags.value("wrt").toString(), Value(TagKindComposer));
    // The chapter atom must match the original byte for byte. When neither file has one, both
    // sides are empty.
    QCOMPARE(Atom(ReadFile(path), "chpl"), Atom(before, "chpl"));
}

void TestContainerOracles::CheckOgg(const QString &path, const QByteArray &before)
{
    bool ok = false;
    // ogginfo must exit with 0 and print no warning. Its report is shown when it fails.
    const QByteArray report = Run("ogginfo", {path}, &ok);
    QVERIFY2(ok && !report.contains("WARNING"), report.constData());
    const QByteArray after = ReadFile(path);
    QVERIFY(ValidOggPages(after));
    GrowableMemoryStream stream(Vector(after));
    int result = -1;
    // Loading the written bytes gives the serial of the tagged stream. Pages of any other
    // multiplexed stream must then be identical before and after.
    OggTagFormat handler(&stream, &result);
    QCOMPARE(result, 0);
    QCOMPARE(PagesOfOtherStreams(after, handler.Serial()), PagesOfOtherStreams(before, handler.Serial()));
    // The script reads the vendor string and the title. It also hashes the packet that starts with
    // "\x05vorbis", which it reassembles from this stream's pages with a granule position of 0 or
    // less.
    const QString vendor = "import hashlib\n"
                           "from mutagen.oggvorbis import OggVorbis\n"
                           "from mutagen.ogg import OggPage\n"
                           "f = OggVorbis(sys.argv[1])\n"
                           "pages = []\n"
                           "with open(sys.argv[1], 'rb') as h:\n"
                           "    while True:\n"
                           "        try: pages.append(OggPage(h))\n"
                           "        except EOFError: break\n"
                           "ours = [p for p in pages if p.serial == f.info.serial]\n"
                           "setup = [p for p in OggPage.to_packets([p for p in ours if p.position <= 0]) if p.startswith(b'\\x05vorbis')]\n"
                           "print(json.dumps({'vendor': f.tags.vendor, 'title': f.tags.get('title', [''])[0],"
                           " 'setup': hashlib.md5(setup[0]).hexdigest()}))";
    const QJsonObject now = PythonJson(vendor, path);
    QCOMPARE(now.value("title").toString(), Value(0));
    // The stream without comment header is compared with the file it was made from.
    const QString file = m_dir.filePath("old.ogg");
    // Each call overwrites old.ogg with the reference file, so the setup hash and vendor are
    // compared against the source the stream came from.
    WriteFile(file, path.endsWith("nocomment.ogg") ? ReadFile(m_dir.filePath("oggenc.ogg")) : before);
    const QJsonObject old = PythonJson(vendor, file);
    QCOMPARE(now.value("setup").toString(), old.value("setup").toString());
    // The vendor string is not compared for nocomment.ogg.
    if (!path.endsWith("nocomment.ogg"))
        QCOMPARE(now.value("vendor").toString(), old.value("vendor").toString());
}

void TestContainerOracles::CheckWav(const QString &path)
{
    const QByteArray bytes = ReadFile(path);
    // 0xFFFFFFFF is left as is. Any other RIFF size must equal the file size minus the 8-byte RIFF
    // header.
    const quint32 riffSize = qFromLittleEndian<quint32>(bytes.constData() + 4);
    if (riffSize != 0xFFFFFFFFu)
        QCOMPARE(qint64(riffSize), qint64(bytes.size()) - 8);
    const QByteArray title = Run("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0", path});
    QCOMPARE(QString::fromUtf8(title).trimmed(), Value(0));
    // exiftool is optional and is checked only when it is installed.
    if (!QStandardPaths::findExecutable("exiftool").isEmpty()) {
        const QByteArray riff = Run("exiftool", {"-s3", "-RIFF:Title", path});
        QCOMPARE(QString::fromUtf8(riff).trimmed(), Value(0));
    }
}

void TestContainerOracles::CheckWma(const QString &path)
{
    const QJsonObject tags = PythonJson("from mutagen.asf import ASF\n"
                                        "t = ASF(sys.argv[1]).tags\n"
                                        "print(json.dumps({'title': str(t['Title'][0]), 'album': str(t['WM/AlbumTitle'][0]),"
                                        " 'track': str(t['WM/TrackNumber'][0])}))",
                                        path);
    QCOMPARE(tags.value("title").toString(), Value(0));
    QCOMPARE(tags.value("album").toString(), Value(TagKindAlbum));
    QCOMPARE(tags.value("track").toString(), Value(TagKindTrack));
    const QByteArray bytes = ReadFile(path);
    // After the save, this 64-bit field must equal the real file size.
    QCOMPARE(AsfFilePropertiesSize(bytes), quint64(bytes.size()));
}

void TestContainerOracles::othersWriteWeRead()
{
    const QString ogg = Copy("ffmpeg.ogg");
    bool ok = false;
    // vorbiscomment writes into a work copy. The other cases read fixtures exactly as the tools
    // produced them.
    Run("vorbiscomment", {"-w", "-t", "TITLE=Vc", "-t", "ARTIST=Va", ogg}, &ok);
    QVERIFY(ok);
    struct Expected
    {
        QString name;
        QMap<int, QString> texts;
        QByteArray picture;
    };
    // For attributes.wma the expected picture is the PNG followed by 70000 zero bytes.
    const QByteArray big = m_png + QByteArray(70000, '\0');
    const QList<Expected> cases{
        {"items.m4a", {{0, "Mutagen Title"}, {5, "5/12"}, {10, "Band"}, {11, "Writer"}, {13, "1/2"}}, m_png},
        {"work-ffmpeg.ogg", {{0, "Vc"}, {1, "Va"}}, QByteArray()},
        {"info.wav", {{0, "T"}, {1, "A"}}, QByteArray()},
        {"attributes.wma", {{0, "Lead"}, {3, "Rock"}, {5, "5"}}, big},
    };
    for (const Expected &expected : cases) {
        int result = -1;
        TagFilePtr file = OpenTagFile(m_dir.filePath(expected.name), &result);
        QCOMPARE(result, 0);
        const QMultiMap<int, QString> texts = Texts(file.get());
        for (auto it = expected.texts.begin(); it != expected.texts.end(); ++it)
            QVERIFY2(texts.values(it.key()).contains(it.value()), qPrintable(expected.name + ": " + it.value()));
        QCOMPARE(Picture(file.get()), expected.picture);
    }
}

// A comment packet of 255 × 255 bytes fills one page; a page with the single lacing value 0 ends it.
void TestContainerOracles::packetFillingOnePageExactly()
{
    // A save with a one-character title gives a baseline comment packet length L. The second title
    // adds 65025 - L characters, so the packet reaches exactly 65025 bytes. With L = 100 the title
    // has 64926 characters: page 1 is then 27 + 255 + 65025 = 65307 bytes, and page 2 is 27 + 1 +
    // 0 = 28.
    const QString path = Copy("oggenc.ogg");
    TagFilePtr file = OpenTagFile(path);
    QCOMPARE(file->ClearFields(), 0);
    file->AddField(TextField(TagKindTitle, L"x"));
    QCOMPARE(file->Save(), 0);
    GrowableMemoryStream probe(Vector(ReadFile(path)));
    int result = -1;
    // A handler on a memory copy is used only to read CommentLength.
    const int length = OggTagFormat(&probe, &result).CommentLength();
    // L must be positive and leave room, or the title length below would be zero or negative.
    QVERIFY(length > 0 && length < 65025);
    file = OpenTagFile(path);
    file->ClearFields();
    const std::wstring title(65025 - length + 1, L'x');
    file->AddField(TextField(TagKindTitle, title));
    QCOMPARE(file->Save(), 0);
    const QByteArray after = ReadFile(path);
    QVERIFY(ValidOggPages(after));
    QList<OggPage> pages;
    SplitOggPages(after, &pages);
    QCOMPARE(pages.value(1).bytes.size(), 65307);
    QCOMPARE(pages.value(2).bytes.size(), 28);
    bool ok = false;
    const QByteArray report = Run("ogginfo", {path}, &ok);
    QVERIFY2(ok && !report.contains("WARNING"), report.constData());
}

// A WAV written to a pipe keeps its unknown sizes; without a list, nothing can be appended.
void TestContainerOracles::streamedWav()
{
    const QString path = Copy("streamed_plain.wav");
    const QByteArray before = ReadFile(path);
    TagFilePtr file = OpenTagFile(path);
    QCOMPARE(file->FormatIndex(), int(Wav));
    file->AddField(TextField(TagKindTitle, L"T"));
    // The save must fail and leave every byte as it was.
    QCOMPARE(file->Save(), -1);
    QCOMPARE(ReadFile(path), before);
    // Copy replaces the work file with the fixture, so this reads the fixture's RIFF size.
    const QByteArray saved = ReadFile(Copy("streamed.wav"));
    QCOMPARE(qFromLittleEndian<quint32>(saved.constData() + 4), 0xFFFFFFFFu);
}

void TestContainerOracles::probeIgnoresWrongExtension()
{
    int result = -1;
    // Each copy gets a misleading extension, or none at all, so the format must be detected from
    // the content.
    QCOMPARE(OpenTagFile(Copy("ffmpeg.ogg", "ogg.m4a"), &result)->FormatIndex(), int(Ogg));
    QCOMPARE(OpenTagFile(Copy("faststart.m4a", "m4a.bin"), &result)->FormatIndex(), int(M4a));
    QCOMPARE(OpenTagFile(Copy("ffmpeg.wma", "wma"), &result)->FormatIndex(), int(Wma));
    QCOMPARE(OpenTagFile(Copy("plain.wav", "wav.ogg"), &result)->FormatIndex(), int(Wav));
}

void TestContainerOracles::failedSaveLeavesFileIntact_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"faststart.m4a", "long.ogg", "info.wav", "ffmpeg.wma"})
        QTest::newRow(name) << name;
}

// A write failure at every size the save passes through leaves the file as it was.
void TestContainerOracles::failedSaveLeavesFileIntact()
{
    QFETCH(QString, name);
    const QString path = Copy(name);
    const QByteArray content = ReadFile(path);
    int failures = 0;
    // Each try raises the file size limit by 3001 bytes. The first save that succeeds ends the
    // loop. Every earlier save must return -1, leave the content unchanged and leave no temporary
    // copies in the folder.
    for (int extra = 0; extra < 400000; extra += 3001) {
        TagFilePtr file = OpenTagFile(path);
        file->ClearFields();
        // The 100000-character comment makes the save grow the file, so the lower limits are hit.
        const std::wstring comment(100000, L'c');
        file->AddField(TextField(TagKindComment, comment));
        int result;
        {
            // The limit exists only around Save. The file is read back and the folder checked
            // without it.
            FileSizeLimit limit(static_cast<rlim_t>(content.size() + extra));
            result = file->Save();
        }
        if (result == 0)
            break;
        ++failures;
        QCOMPARE(result, -1);
        QCOMPARE(ReadFile(path), content);
        QVERIFY(SaveLeftovers(m_dir.path()).isEmpty());
    }
    // At least one save must have failed, which shows the limit was actually reached.
    QVERIFY(failures >= 1);
}

// The converter's clear, add and save keeps chapters and the encoder's name as ffprobe saw them;
// a title GBK cannot hold still arrives.
void TestContainerOracles::foreignEntriesSurvive()
{
    const std::wstring title = L"Bj\u00F6rk \u2713";
    for (const QString name : {"chapters.mp3", "chapters.flac", "chapters.ogg", "software.wav"}) {
        const QString path = Copy(name);
        // Runs ffprobe with chapters and the given tag key, in compact output. Comparing the
        // encoder output before and after the save therefore covers the chapters too.
        const auto probe = [&path](const char *key) {
            return QString::fromUtf8(Run("ffprobe", {"-v", "error", "-show_chapters", "-show_entries",
                                                     QString("format_tags=%1:stream_tags=%1").arg(key), "-of", "compact", path}));
        };
        const QString before = probe("encoder");
        // Checks that the fixture carries what will be compared: chapter titles, or, for the WAV,
        // the encoder entry.
        QVERIFY2(before.contains(name.endsWith(".wav") ? "encoder=Lavf" : "tag:title=Two"), qPrintable(name + before));
        TagFilePtr file = OpenTagFile(path);
        file->ClearFields();
        QCOMPARE(file->AddField(TextField(TagKindTitle, title)), 0);
        QCOMPARE(file->Save(), 0);
        QVERIFY2(probe("encoder") == before, qPrintable(name));
        QVERIFY2(probe("title").contains("tag:title=" + QString::fromStdWString(title), Qt::CaseInsensitive), qPrintable(name));
    }
}

GLINTORA_TEST_MAIN_CORE(TestContainerOracles)
#include "tst_containeroracles.moc"
