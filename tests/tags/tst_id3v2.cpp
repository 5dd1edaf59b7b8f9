/*
 * Tests the ID3v2 handler on tags built byte by byte in versions 2.2, 2.3 and 2.4. Synchsafe,
 * Frame, Tag and Unsynchronise build headers, sizes and unsynchronised data the way the handler
 * must parse them. Fields shows text fields as text and binary fields as hex, and Load returns
 * "<failed>" for any nonzero open result. The load rows probe encodings, flags and the limits of
 * the frame walk. The save tests compare exact output bytes, field selection, tag removal, round
 * trips, and frames that carry no field.
 */
#include "growablememorystream.h"
#include "id3v2tagformat.h"
#include "tagtesthelpers.h"
#include "testhome.h"

using namespace TagTest;

namespace {

// Writes 28 bits as four 7-bit bytes, high bits first; for 200: 200 >> 7 = 1 and 200 & 0x7F =
// 0x48, so 00 00 01 48.
QByteArray Synchsafe(quint32 v)
{
    QByteArray out;
    for (int shift = 21; shift >= 0; shift -= 7)
        out.append(static_cast<char>((v >> shift) & 0x7F));
    return out;
}

// Version 2.2 uses a three-byte size and no flags; 2.3 a plain big-endian 32-bit size; 2.4 a
// synchsafe size. Versions 2.3 and 2.4 then add two flag bytes.
QByteArray Frame(const QByteArray &id, const QByteArray &body, int version = 3, const QByteArray &flags = QByteArray(2, 0))
{
    if (version == 2)
        return id + Be32(body.size()).mid(1) + body;
    return id + (version == 4 ? Synchsafe(body.size()) : Be32(body.size())) + flags + body;
}

// Ten-byte header: "ID3", major version, revision 0, the flags byte, and the synchsafe size of
// everything after the header.
QByteArray Tag(const QByteArray &frames, int version = 3, char flags = 0)
{
    return QByteArray("ID3") + char(version) + '\0' + flags + Synchsafe(frames.size()) + frames;
}

// Inserts a zero after every 0xFF that is followed by a zero, by a byte of 0xE0 or above, or by
// nothing. So FF 00 becomes FF 00 00 and FF E0 becomes FF 00 E0, while FF D8 is unchanged.
QByteArray Unsynchronise(const QByteArray &data)
{
    QByteArray out;
    for (int i = 0; i < data.size(); ++i) {
        out.append(data[i]);
        if (uchar(data[i]) == 0xFF && (i + 1 == data.size() || uchar(data[i + 1]) == 0 || uchar(data[i + 1]) >= 0xE0))
            out.append('\0');
    }
    return out;
}

// kJpeg holds FF D8, FF 00, FF E0 and a trailing FF, so it hits every rule of Unsynchronise;
// kAudio starts with an MPEG frame sync.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\x00\xFF\xE0jpegdata\xFF", 15);
const QByteArray kAudio = QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(400, 'm');

QStringList Fields(TagFieldSet *set)
{
    QStringList out;
    for (int i = 0; i < set->Count(); ++i) {
        const TagField f = set->GetAt(i);
        out << QString("%1:%2").arg(f.kind).arg(f.valueType == TagValueText ? Text(f) : QString::fromLatin1(Bytes(f).toHex()));
    }
    return out;
}

// tagLength, when given, receives the handler's TagLength after a successful open.
QStringList Load(const QByteArray &file, uint32_t *tagLength = nullptr)
{
    InMemory<Id3v2TagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    if (result != 0)
        return {"<failed>"};
    if (tagLength)
        *tagLength = handler.TagLength();
    return Fields(handler.GetFieldSet());
}

} // namespace

class TestId3v2 : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void tagLengthCountsFooter();
    void oddVersionKeepsLengthOnly();
    void saveInsertsTagAndMovesAudio();
    void saveFrameBodies();
    void saveSelectsFields();
    void saveEmptyRemovesTag();
    void saveRoundTrips();
    void saveKeepsForeignFrames();
};

void TestId3v2::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("fields");
    const QString jpegHex = QString::fromLatin1(kJpeg.toHex());
    const QByteArray utf16Title = QByteArray("\x01\xFF\xFET\0i\0", 7);
    // Version 2.2 with three-character ids: TT2 and PIC become fields, and the unknown XXX frame
    // is skipped.
    QTest::newRow("version 2.2")
        << Tag(Frame("TT2", B("\0Two"), 2) + Frame("PIC", B("\0JPG\x03" "d\0") + kJpeg, 2) + Frame("XXX", "zz", 2), 2) + kAudio
        << QStringList{"0:Two", "9:" + jpegHex};
    // Flags 0x50 set the extended header and the footer; the size 6 + 15 covers the 6-byte
    // extended header and the 15-byte TDRC frame, and the "3DI" footer follows them.
    QTest::newRow("version 2.4 with extended header and footer")
        << QByteArray("ID3\x04\0\x50", 6) + Synchsafe(6 + 15) + Synchsafe(6) + QByteArray("\x01\x00", 2)
               + Frame("TDRC", "\x03" "2024", 4) + QByteArray("3DI\x04\0\x10", 6) + Synchsafe(21) + kAudio
        << QStringList{"4:2024"};
    // In 2.3 the extended header size of 6 does not count its own four bytes; the title is UTF-16
    // with a byte-order mark.
    QTest::newRow("version 2.3 extended header")
        << Tag(Be32(6) + QByteArray(6, 0) + Frame("TIT2", utf16Title), 3, 0x40) << QStringList{"0:Ti"};
    // Encoding 3 is UTF-8, and a leading UTF-8 byte-order mark is skipped rather than kept in the
    // text.
    QTest::newRow("utf-8 mark overrides") << Tag(Frame("TIT2", "\x03\xEF\xBB\xBF\xC3\xA9t\xC3\xA9"), 4)
                                          << QStringList{QString::fromUtf8("0:\xC3\xA9t\xC3\xA9")};
    // Encoding 2 is UTF-16 big-endian without a byte-order mark.
    QTest::newRow("utf-16be") << Tag(Frame("TPE1", QByteArray("\x02\0A\0B", 5))) << QStringList{"1:AB"};
    QTest::newRow("latin text as 8-bit") << Tag(Frame("TALB", B("\0\xA9 Album"))) << QStringList{QString::fromUtf8("2:\xC2\xA9 Album")};
    // COMM is encoding, "eng", a description ended by two zero bytes, then the text; only the text
    // "c" becomes the field.
    QTest::newRow("comment with description")
        << Tag(Frame("COMM", QByteArray("\x01" "eng\xFF\xFE" "d\0\0\0\xFF\xFE" "c\0", 14))) << QStringList{"6:c"};
    // Without the description terminator, the frame yields no field.
    QTest::newRow("comment without terminator") << Tag(Frame("COMM", QByteArray("\x01" "engdd", 6))) << QStringList{};
    // Header flag 0x80 marks the whole tag as unsynchronised; the picture must come back as the
    // original JPEG bytes.
    QTest::newRow("unsynchronised picture")
        << Tag(Unsynchronise(Frame("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + kJpeg)), 3, char(0x80))
        << QStringList{"9:" + jpegHex};
    // Frame flags 0x03 in 2.4 set frame unsynchronisation and a four-byte data length of 7. The
    // restored body, 01 FF FE FF 00 00 00, decodes to U+00FF.
    QTest::newRow("data-length indicator and frame unsynchronisation")
        << Tag(Frame("TIT2", Be32(7) + Unsynchronise(B("\x01\xFF\xFE\xFF\0\0\0")), 4, QByteArray("\0\x03", 2)), 4)
        << QStringList{QString::fromUtf8("0:\xC3\xBF")};
    // In 2.3, frame flag 0x20 puts one group byte ('G') before the body; flag 0x80 marks TALB as
    // compressed, so no field is read from it.
    QTest::newRow("grouped and compressed frames")
        << Tag(Frame("TIT2", B("G\0grouped"), 3, QByteArray("\0\x20", 2)) + Frame("TALB", B("xxxxx\0zz"), 3, QByteArray("\0\x80", 2)))
        << QStringList{"0:grouped"};
    // A GEOB with an image MIME type, in capitals here, counts as a picture; the application/x one
    // does not.
    QTest::newRow("capital image mime in GEOB")
        << Tag(Frame("GEOB", B("\0IMAGE/JPEG\0f.jpg\0desc\0") + kJpeg) + Frame("GEOB", B("\0application/x\0f\0d\0data")))
        << QStringList{"9:" + jpegHex};
    QTest::newRow("mime without terminator") << Tag(Frame("APIC", B("\0image/jpeg"))) << QStringList{};
    // Zero bytes where a frame id should be end the walk without error.
    QTest::newRow("padding stops the walk") << Tag(Frame("TIT2", B("\0A")) + QByteArray(30, 0) ) << QStringList{"0:A"};
    // A frame whose size runs past the tag ends the walk, and the frames read before it are kept.
    QTest::newRow("frame past the tag ends the walk")
        << Tag(Frame("TIT2", B("\0A")) + "TPE1" + Be32(999) + QByteArray(2, 0) + B("\0B")) << QStringList{"0:A"};
    // Offset plus size would wrap a 32-bit value; the walk still stops, so the TALB frame after it
    // is never read.
    QTest::newRow("size that wraps in 32 bits")
        << Tag(Frame("TIT2", B("\0A")) + "TPE1" + Be32(0xFFFFFFF6) + QByteArray(2, 0) + Frame("TALB", B("\0C"))) << QStringList{"0:A"};
    QTest::newRow("no tag") << kAudio << QStringList{};
}

void TestId3v2::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, fields);
    QCOMPARE(Load(file), fields);
}

void TestId3v2::tagLengthCountsFooter()
{
    uint32_t length = 0;
    // Flag 0x10 means a footer: 10 header bytes, 8 frame bytes and a 10-byte footer give a length
    // of 28.
    Load(QByteArray("ID3\x04\0\x10", 6) + Synchsafe(8) + Frame("TIT2", "\0", 4).left(8) + QByteArray(10, 0) + kAudio, &length);
    QCOMPARE(length, 28u);
    Load(kAudio, &length);
    QCOMPARE(length, 0u);
}

void TestId3v2::oddVersionKeepsLengthOnly()
{
    // Major version 1 is not parsed: there are no fields, but the length 10 + 20 = 30 is still
    // known.
    const QByteArray file = QByteArray("ID3\x01\0\0", 6) + Synchsafe(20) + Frame("TIT2", QByteArray(10, 'x')) + kAudio;
    uint32_t length = 0;
    QCOMPARE(Load(file, &length), QStringList{});
    QCOMPARE(length, 30u);
    InMemory<Id3v2TagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    const std::wstring title = L"New";
    handler.GetFieldSet()->Add(TextField(TagKindTitle, title, 1));
    // Saving replaces the old tag with a 2.3 tag: 10 header bytes, a 10-byte frame header, and a
    // 4-byte body (encoding byte plus "New").
    QCOMPARE(handler.Save(), 0);
    QVERIFY(Array(stream.Bytes()).endsWith(kAudio));
    QVERIFY(Array(stream.Bytes()).startsWith("ID3\x03"));
    QCOMPARE(Array(stream.Bytes()).size(), 10 + 10 + 4 + kAudio.size());
}

void TestId3v2::saveInsertsTagAndMovesAudio()
{
    InMemory<Id3v2TagFormat> opened(kAudio);
    auto &[stream, result, handler] = opened;
    const std::wstring title = L"T";
    handler.GetFieldSet()->Add(TextField(TagKindTitle, title, 1));
    QCOMPARE(handler.Save(), 0);
    // Tag size 12 is one frame of 10 + 2 bytes with no padding, so TagLength is 22 and the audio
    // follows right after.
    const QByteArray expected = QByteArray("ID3\x03\0\0", 6) + Synchsafe(12) + "TIT2" + Be32(2) + QByteArray(2, 0)
        + QByteArray("\0T", 2) + kAudio;
    QCOMPARE(Array(stream.Bytes()), expected);
    QCOMPARE(handler.TagLength(), 22u);
}

void TestId3v2::saveFrameBodies()
{
    // The comment language comes from LANG at save time: German gives "ger". LANG is unset again
    // right after the save.
    qputenv("LANG", "de_DE.UTF-8");
    InMemory<Id3v2TagFormat> opened(kAudio);
    auto &[stream, result, handler] = opened;
    const std::wstring comment = L"c";
    const std::wstring emoji = L"\U0001F600";
    handler.GetFieldSet()->Add(TextField(TagKindComment, comment, 1));
    handler.GetFieldSet()->Add(BinaryField(TagKindPicture, kJpeg, 1));
    handler.GetFieldSet()->Add(TextField(TagKindComposer, emoji, 1));
    QCOMPARE(handler.Save(), 0);
    qunsetenv("LANG");
    const QByteArray bytes = Array(stream.Bytes());
    // Latin-1 comment: encoding 0, "ger", an empty description with its terminator, then "c", for
    // 6 bytes.
    QVERIFY(bytes.contains("COMM" + Be32(6) + QByteArray(2, 0) + QByteArray("\0ger\0c", 6)));
    // APIC prefix of 19 bytes: encoding 1, "image/jpeg" with its terminator, picture type 3, and a
    // UTF-16 description with byte-order mark and a two-byte terminator. The JPEG follows with no
    // unsynchronisation.
    QVERIFY(bytes.contains("APIC" + Be32(10 + 9 + kJpeg.size()) + QByteArray(2, 0)
                           + QByteArray("\x01image/jpeg\0\x03\xFF\xFE" "e\0\0\0", 19) + kJpeg));
    // A character beyond the BMP takes a surrogate pair: four bytes.
    QVERIFY(bytes.contains("TCOM" + Be32(7) + QByteArray(2, 0) + QByteArray("\x01\xFF\xFE\x3D\xD8\x00\xDE", 7)));
}

void TestId3v2::saveSelectsFields()
{
    InMemory<Id3v2TagFormat> opened(kAudio);
    auto &[stream, result, handler] = opened;
    TagFieldSet *set = handler.GetFieldSet();
    const std::wstring first = L"First";
    const std::wstring second = L"Second";
    set->Add(TextField(TagKindTitle, first, 1));
    set->Add(TextField(TagKindTitle, second, 1));
    set->Add(BinaryField(TagKindPicture, "RIFF....WEBPVP8 ", 1));
    set->Add(TextField(TagKindGrouping, first, 1));
    QCOMPARE(handler.Save(), 0);
    // After the save the set keeps only the two titles: the WebP picture and the grouping field
    // were dropped.
    QCOMPARE(Fields(set), (QStringList{"0:First", "0:Second"}));
    QVERIFY(!Array(stream.Bytes()).contains("APIC"));
    // Repeated titles are joined with '/' in one TIT2 frame: encoding byte plus 12 characters is
    // 13.
    QVERIFY(Array(stream.Bytes()).contains("TIT2" + Be32(13) + QByteArray(2, 0) + QByteArray("\0First/Second", 13)));
}

void TestId3v2::saveEmptyRemovesTag()
{
    InMemory<Id3v2TagFormat> opened(Tag(Frame("TIT2", B("\0A"))) + kAudio);
    auto &[tagged, result, handler] = opened;
    handler.GetFieldSet()->Clear();
    // Saving with no fields strips the tag so only the audio remains; a second save finds nothing
    // to do and returns 1.
    QCOMPARE(handler.Save(), 0);
    QCOMPARE(Array(tagged.Bytes()), kAudio);
    QCOMPARE(handler.Save(), 1);
}

void TestId3v2::saveRoundTrips()
{
    // Save, reload and save again must give the same fields and exactly the same bytes.
    InMemory<Id3v2TagFormat> opened(Tag(Frame("TIT2", B("\0Old")) + Frame("TPOS", B("\0" "1/2")) + Frame("TPE2", B("\0AA"))) + kAudio);
    auto &[stream, result, handler] = opened;
    const QStringList before = Fields(handler.GetFieldSet());
    QCOMPARE(handler.Save(), 0);
    const std::vector<uint8_t> once = stream.Bytes();
    QCOMPARE(handler.Reload(), 0);
    QCOMPARE(Fields(handler.GetFieldSet()), before);
    QCOMPARE(handler.Save(), 0);
    QCOMPARE(stream.Bytes(), once);
}

// Frames that carry no field come back byte for byte behind the fields' frames; a 2.4 tag keeps
// its version, and its tag-wide unsynchronisation flag moves onto the kept frame.
void TestId3v2::saveKeepsForeignFrames()
{
    // A compressed frame of a known kind cannot be read here: it is kept like a foreign one.
    const QByteArray chapter = Frame("CHAP", B("ch0\0\0\0\0\0\0\0\x03\xE8\0\0\0\0\0\0\0\0"), 4)
        + Frame("TPE1", B("\0\0\0\x05xx"), 4, B("\0\x09"));
    // A 2.4 tag with header flag 0x80; the CHAP frame is 30 bytes, so TPE1's flag byte sits at 30
    // + 9.
    InMemory<Id3v2TagFormat> opened(Tag(Frame("TIT2", B("\0Old"), 4) + chapter, 4, '\x80') + kAudio);
    auto &[stream, result, handler] = opened;
    QByteArray kept = chapter;
    // Each kept frame gets frame flag 0x02 (unsynchronisation) added: CHAP goes from 0 to 0x02 and
    // TPE1 from 0x09 to 0x0B.
    kept[9] = 0x02;
    kept[30 + 9] = 0x0B;
    handler.GetFieldSet()->Clear();
    handler.GetFieldSet()->Add(TextField(TagKindTitle, L"T", 1));
    QCOMPARE(handler.Save(), 0);
    // The new tag lists the field frames first and the kept frames after them, with the version
    // still 4 and no header flags.
    QCOMPARE(Array(stream.Bytes()), Tag(Frame("TIT2", B("\0T"), 4) + kept, 4) + kAudio);
    handler.GetFieldSet()->Clear();
    // Clearing every field still writes a tag, because the kept frames remain.
    QCOMPARE(handler.Save(), 0);
    QCOMPARE(Array(stream.Bytes()), Tag(kept, 4) + kAudio);
}

GLINTORA_TEST_MAIN_CORE(TestId3v2)
#include "tst_id3v2.moc"
