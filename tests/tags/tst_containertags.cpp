/*
 * Unit tests for the MP4, RIFF INFO and ASF handlers on files assembled in memory. They cover
 * reading values, keeping items the handler does not read, correcting chunk offsets after a
 * resize, and refusing saves that cannot be made while leaving the bytes untouched. Helpers build
 * MP4 atoms, RIFF files, UTF-16 strings and ASF descriptors. Read<Handler> loads a byte array with
 * the given handler and returns its fields as "kind:text". It returns {"failed"} when loading
 * reports a non-zero result.
 */
#include "asftagformat.h"
#include "growablememorystream.h"
#include "mp4tagformat.h"
#include "riffinfotagformat.h"
#include "tagfieldset.h"
#include "tagtesthelpers.h"
#include "testhome.h"

#include <QtEndian>

using namespace TagTest;

namespace {

QByteArray Mp4Atom(const QByteArray &type, const QByteArray &body)
{
    // The 32-bit big-endian size includes the 8-byte header, so a body of "ab" gives 10.
    return Be32(body.size() + 8) + type + body;
}

QByteArray Mp4Item(const QByteArray &type, const QByteArray &value)
{
    // The data atom's body is two zero 32-bit words followed by the raw value.
    return Mp4Atom(type, Mp4Atom("data", Be32(0) + Be32(0) + value));
}

// "ftyp", a "moov" with one track whose chunk offset points at the "mdat" behind it.
QByteArray Mp4File(const QByteArray &udta, quint32 chunkOffset, const QByteArray &extra = QByteArray())
{
    // A chunk offset table with zero version and flags, an entry count of 1 and that single
    // offset.
    const QByteArray stco = Mp4Atom("stco", Be32(0) + Be32(1) + Be32(chunkOffset));
    const QByteArray trak = Mp4Atom("trak", Mp4Atom("mdia", Mp4Atom("minf", Mp4Atom("stbl", stco))));
    // The "moov" holds the track, then the extra atoms, then "udta". The "mdat" with the body
    // "audio" comes last.
    return Mp4Atom("ftyp", "M4A " + Be32(0)) + Mp4Atom("moov", trak + extra + udta) + Mp4Atom("mdat", "audio");
}

QByteArray RiffFile(const QByteArray &chunks, int sizeAdjust = 0)
{
    // The RIFF size counts "WAVE" and the chunks, plus an optional adjustment.
    return "RIFF" + Le32(chunks.size() + 4 + sizeAdjust) + "WAVE" + chunks;
}

QByteArray Utf16(const QString &text)
{
    // UTF-16 in host byte order with a two-byte terminator, so "11" becomes 6 bytes.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), 2 * text.size()) + QByteArray(2, '\0');
}

QByteArray AsfDescriptor(const QString &name, int type, const QByteArray &value)
{
    const QByteArray wide = Utf16(name);
    // A descriptor is the name's byte length (terminator included), the name, a 16-bit type, the
    // value's byte length and the value.
    return Le16(wide.size()) + wide + Le16(type) + Le16(value.size()) + value;
}

QByteArray AsfFile(const QList<QByteArray> &descriptors)
{
    // The descriptor count is 16 bits wide.
    QByteArray body = Le16(descriptors.size());
    for (const QByteArray &d : descriptors)
        body += d;
    // After the 16-byte marker comes a 64-bit size that counts the body plus the 24-byte object
    // header.
    const QByteArray ecd = QByteArray::fromHex("40A4D0D207E3D21197F000A0C95EA850") + Le32(body.size() + 24) + Le32(0) + body;
    // The outer size adds the 30 header bytes to the inner object. A 32-bit object count of 1 and
    // two further bytes follow, and 50 filler bytes come after the header.
    const QByteArray header = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C") + Le32(ecd.size() + 30) + Le32(0)
        + Le32(1) + QByteArray("\x01\x02", 2) + ecd;
    return header + QByteArray(50, 'D');
}

template<typename Handler>
QStringList Read(const QByteArray &file)
{
    // Each call loads a fresh stream, so reading the saved bytes is independent of the handler
    // that saved them.
    GrowableMemoryStream stream(Vector(file));
    int result = -1;
    Handler handler(&stream, &result);
    QStringList out;
    if (result != 0)
        return {"failed"};
    const TagFieldSet *set = handler.GetFieldSet();
    for (int i = 0; i < set->Count(); ++i)
        out << QString("%1:%2").arg(set->GetAt(i).kind).arg(Text(set->GetAt(i)));
    return out;
}

} // namespace

class TestContainerTags : public QObject
{
    Q_OBJECT

private slots:
    void mp4ValuesRead();
    void mp4OffsetsFollowTheResize();
    void mp4KeepsItemsItDoesNotRead_data();
    void mp4KeepsItemsItDoesNotRead();
    void mp4RefusesWhatCannotBeCorrected_data();
    void mp4RefusesWhatCannotBeCorrected();
    void riffIdsRewritten();
    void riffAppendsAtTheEnd_data();
    void riffAppendsAtTheEnd();
    void asfAttributesRead();
    void asfTextsCutWholeCharacters();
    void asfRefusesMoreDescriptorsThanTheCountHolds();
};

void TestContainerTags::mp4ValuesRead()
{
    // The track and disc items hold binary number pairs and must come back as "5/12" and "1/2".
    const QByteArray ilst = Mp4Item("trkn", B("\0\0\0\x05\0\x0C\0\0")) + Mp4Item("disk", B("\0\0\0\x01\0\x02"))
        + Mp4Item("gnre", B("\0\x12")) + Mp4Item("\xA9nam", B("\xFF\xFE\x41\0"));
    const QByteArray meta = Mp4Atom("meta", Be32(0) + Mp4Atom("ilst", ilst));
    const QStringList expected{"5:5/12", "13:1/2", "3:Rock", "0:A"};
    QCOMPARE(Read<Mp4TagFormat>(Mp4File(Mp4Atom("udta", meta), 0)), expected);
    // Bytes without MP4 structure must fail to load.
    QCOMPARE(Read<Mp4TagFormat>("abcd" + QByteArray(100, 0)), QStringList{"failed"});
}

void TestContainerTags::mp4OffsetsFollowTheResize()
{
    const QByteArray chapters = Mp4Atom("chpl", "chapters");
    QByteArray file = Mp4File(Mp4Atom("udta", chapters), 0);
    // The first build only finds where "mdat" lands. The offset field has a fixed width, so the
    // second build places "mdat" at the same spot, and its chunk offset points at the "audio"
    // body.
    const int mdat = file.indexOf("mdat") - 4;
    file = Mp4File(Mp4Atom("udta", chapters), quint32(mdat + 8));
    InMemory<Mp4TagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    const std::wstring title = L"Title";
    handler.GetFieldSet()->Add(TextField(TagKindTitle, title));
    QCOMPARE(handler.Save(), 0);
    const QByteArray saved = Array(stream.Bytes());
    const int stco = saved.indexOf("stco");
    // The offset table entry sits 12 bytes past the "stco" type, after version, flags and count.
    // It must still point at "audio" after "moov" has grown.
    QCOMPARE(saved.mid(qFromBigEndian<quint32>(saved.constData() + stco + 12), 5), QByteArray("audio"));
    // The new "meta" comes first and the chapters follow unchanged.
    QVERIFY(saved.indexOf("meta") < saved.indexOf("chpl"));
    QVERIFY(saved.contains(chapters));
    handler.GetFieldSet()->Clear();
    // Removing every field must restore the original file exactly, including the chunk offset.
    QCOMPARE(handler.Save(), 0);
    QCOMPARE(Array(stream.Bytes()), file);
}

// Items of no managed kind or that cannot be read survive a save byte for byte; the readable
// ones around them are read.
void TestContainerTags::mp4KeepsItemsItDoesNotRead_data()
{
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("freeform") << Mp4Atom("----", Mp4Atom("mean", Be32(0) + "com.apple.iTunes")
                                            + Mp4Atom("name", Be32(0) + "MusicBrainz Track Id")
                                            + Mp4Atom("data", Be32(1) + Be32(0) + "0123"))
                              << QStringList{"0:A", "2:B"};
    QTest::newRow("tempo") << Mp4Item("tmpo", B("\0\x78")) << QStringList{"0:A", "2:B"};
    QTest::newRow("broken data atom") << Mp4Atom("\xA9" "ART", Be32(9) + "data" + "x") << QStringList{"0:A", "2:B"};
    QTest::newRow("size past the list") << Be32(0x7000) + "\xA9" "ART" + "junk" << QStringList{"0:A"};
}

void TestContainerTags::mp4KeepsItemsItDoesNotRead()
{
    QFETCH(QByteArray, kept);
    QFETCH(QStringList, fields);
    // An item whose size runs past the list must be the last one, so no album item can follow it.
    const bool endsList = kept.startsWith(Be32(0x7000));
    const QByteArray items = Mp4Item("\xA9nam", "A") + (endsList ? kept : kept + Mp4Item("\xA9" "alb", "B"));
    const QByteArray file = Mp4File(Mp4Atom("udta", Mp4Atom("meta", Be32(0) + Mp4Atom("ilst", items))), 0);
    QCOMPARE(Read<Mp4TagFormat>(file), fields);
    InMemory<Mp4TagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    const std::wstring title = L"New";
    // SetAt on index 0 replaces the title that was read, and the save must keep the unread item's
    // bytes untouched.
    QCOMPARE(handler.GetFieldSet()->SetAt(0, TextField(TagKindTitle, title, TagSlotMp4)), 0);
    QCOMPARE(handler.Save(), 0);
    const QByteArray saved = Array(stream.Bytes());
    QVERIFY(saved.contains(kept));
    fields[0] = "0:New";
    QCOMPARE(Read<Mp4TagFormat>(saved), fields);
}

void TestContainerTags::mp4RefusesWhatCannotBeCorrected_data()
{
    QTest::addColumn<QByteArray>("file");
    // A chunk offset near the 32-bit maximum that growing the file would push past 32 bits.
    QTest::newRow("offset beyond 32 bits") << Mp4File(QByteArray(), 0xFFFFFFF0u);
    // An empty "mvex" atom added inside "moov".
    QTest::newRow("fragmented") << Mp4File(QByteArray(), 300, Mp4Atom("mvex", QByteArray()));
}

void TestContainerTags::mp4RefusesWhatCannotBeCorrected()
{
    QFETCH(QByteArray, file);
    InMemory<Mp4TagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    QCOMPARE(result, 0);
    const std::wstring title = L"Title";
    handler.GetFieldSet()->Add(TextField(TagKindTitle, title));
    // Loading succeeds, but the save must return -1 and write nothing.
    QCOMPARE(handler.Save(), -1);
    QCOMPARE(Array(stream.Bytes()), file);
}

void TestContainerTags::riffIdsRewritten()
{
    // Artist in an 8-bit code page, album in UTF-8: both are read, and written back as UTF-8.
    const QByteArray info = "INFO" + QByteArray("TITL") + Le32(3) + B("ab\0") + '\0' + "TRCK" + Le32(2) + B("7\0")
        + "COMM" + Le32(2) + B("c\0") + "IART" + Le32(6) + B("\xC4\xE3\xBA\xC3\0\0")
        + "IPRD" + Le32(6) + B("\xC3\xA9t\xC3\xA9\0");
    // A 2-byte "fmt " chunk followed by the INFO list.
    const QByteArray file = RiffFile("fmt " + Le32(2) + "xx" + "LIST" + Le32(info.size()) + info);
    QCOMPARE(Read<RiffInfoTagFormat>(file),
             (QStringList{"0:ab", "5:7", "6:c", QString::fromUtf8("1:\xE4\xBD\xA0\xE5\xA5\xBD"),
                          QString::fromUtf8("2:\xC3\xA9t\xC3\xA9")}));
    InMemory<RiffInfoTagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    QCOMPARE(handler.Save(), 0);
    const QByteArray saved = Array(stream.Bytes());
    // The TITL, TRCK and COMM entries must come back as INAM, IPRT and ICMT. The 3-byte title is
    // written with an even size of 4.
    QVERIFY(saved.contains("INAM" + Le32(4) + B("ab\0\0") + "IPRT" + Le32(2) + B("7\0") + "ICMT"));
    QVERIFY(saved.contains("IART" + Le32(8) + B("\xE4\xBD\xA0\xE5\xA5\xBD\0\0")));
    QVERIFY(saved.contains("IPRD" + Le32(6) + B("\xC3\xA9t\xC3\xA9\0")));
    // After the rewrite, the RIFF size must equal the file size minus 8.
    QCOMPARE(qint64(qFromLittleEndian<quint32>(saved.constData() + 4)), qint64(saved.size() - 8));
}

void TestContainerTags::riffAppendsAtTheEnd_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("listAt");
    // The 3-byte data chunk owes a pad byte. With or without it, the list goes at offset 12 + 8 +
    // 3 + 1 = 24.
    const QByteArray odd = "data" + Le32(3) + "abc";
    QTest::newRow("padded") << RiffFile(odd + '\0') << 0 << 24;
    QTest::newRow("pad byte missing") << RiffFile(odd) << 0 << 24;
    // The chunk declares 100 bytes but only 3 follow, so there is no end to append after.
    QTest::newRow("chunk past the end") << RiffFile("data" + Le32(100) + "abc") << -1 << 0;
    QTest::newRow("streamed, no list") << "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + "data" + Le32(0xFFFFFFFF) + "abcd" << -1 << 0;
}

// A new list goes behind the last chunk, after the pad byte it owes; where a chunk runs past the
// RIFF end, there is no such place and the file stays as it was.
void TestContainerTags::riffAppendsAtTheEnd()
{
    QFETCH(QByteArray, file);
    QFETCH(int, result);
    QFETCH(int, listAt);
    GrowableMemoryStream stream(Vector(file));
    int loaded = -1;
    RiffInfoTagFormat handler(&stream, &loaded);
    QCOMPARE(loaded, 0);
    const std::wstring title = L"ab";
    handler.GetFieldSet()->Add(TextField(TagKindTitle, title));
    QCOMPARE(handler.Save(), result);
    const QByteArray saved = Array(stream.Bytes());
    if (result < 0) {
        QCOMPARE(saved, file);
        return;
    }
    QCOMPARE(saved.indexOf("LIST"), listAt);
    // The list header, its size and "INFO" take 12 bytes. The INAM entry follows with its even
    // size of 4.
    QCOMPARE(saved.mid(listAt + 12), "INAM" + Le32(4) + B("ab\0\0"));
    QCOMPARE(qint64(qFromLittleEndian<quint32>(saved.constData() + 4)), qint64(saved.size() - 8));
}

void TestContainerTags::asfAttributesRead()
{
    // Two numeric track entries, a text track, a numeric genre and a text genre. The expected list
    // fixes how each is mapped and in what order.
    const QByteArray file = AsfFile({AsfDescriptor("WM/Track", 3, Le32(4)), AsfDescriptor("wm/tracknumber", 3, Le32(4)),
                                     AsfDescriptor("WM/Track", 0, Utf16("11")), AsfDescriptor("WM/GenreID", 3, Le32(17)),
                                     AsfDescriptor("WM/Genre", 0, Utf16("Jazz"))});
    QCOMPARE(Read<AsfTagFormat>(file), (QStringList{"5:5", "5:4", "5:12", "3:Rock", "3:Jazz"}));
}

// A comment longer than a 16-bit length allows is cut to whole characters.
void TestContainerTags::asfTextsCutWholeCharacters()
{
    InMemory<AsfTagFormat> opened(AsfFile({}));
    auto &[stream, result, handler] = opened;
    // 32765 'c' characters plus a terminator take 65532 bytes. The emoji's two UTF-16 units would
    // bring that to 65536, beyond a 16-bit length, so the emoji and the tail are cut rather than
    // half a character kept.
    const std::wstring comment = std::wstring(32765, L'c') + L"\U0001F600" + L"tail";
    handler.GetFieldSet()->Add(TextField(TagKindComment, comment));
    QCOMPARE(handler.Save(), 0);
    QCOMPARE(handler.Reload(), 0);
    const TagField read = handler.GetFieldSet()->GetAt(0);
    QCOMPARE(Text(read), QString(32765, 'c'));
}

// The descriptor count has 16 bits: one attribute more than it holds fails the save and leaves
// the file as it was.
void TestContainerTags::asfRefusesMoreDescriptorsThanTheCountHolds()
{
    // 0xFFFF descriptors fill the count exactly. Adding the album would need one more.
    const QByteArray file = AsfFile(QVector<QByteArray>(0xFFFF, AsfDescriptor("x", 0, Utf16("k"))).toList());
    InMemory<AsfTagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    QCOMPARE(result, 0);
    handler.GetFieldSet()->Add(TextField(TagKindAlbum, L"Album"));
    QCOMPARE(handler.Save(), -1);
    QCOMPARE(Array(stream.Bytes()), file);
}

GLINTORA_TEST_MAIN_CORE(TestContainerTags)
#include "tst_containertags.moc"
