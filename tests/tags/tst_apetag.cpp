/*
 * Tests the APE tag handler on in-memory files built byte by byte. The load cases cover tags at
 * different positions and several malformed layouts. The save cases replace, upgrade or remove a
 * tag and write picture and genre items. Item, Block and ApeTag build the expected bytes. Fields
 * turns a field set into "kind:value" strings for comparison. Each test opens an InMemory handler,
 * which loads in its constructor, and checks the result or the field set before it saves, reloads
 * or compares the stream's bytes.
 */
#include "apetagformat.h"
#include "growablememorystream.h"
#include "tagtesthelpers.h"
#include "testhome.h"

using namespace TagTest;

namespace {

// An item is a 32-bit little-endian value length, then the flags, the key with a zero terminator,
// and the value. Item("Title", "T") is 4 + 4 + 6 + 1 = 15 bytes.
QByteArray Item(const QByteArray &key, const QByteArray &value, quint32 flags = 0)
{
    return Le32(value.size()) + Le32(flags) + key + '\0' + value;
}

// One 32-byte block: the 8-byte marker, four 32-bit little-endian fields and 8 zero bytes. The
// same layout serves as header and footer.
QByteArray Block(quint32 version, quint32 size, quint32 count, quint32 flags)
{
    return "APETAGEX" + Le32(version) + Le32(size) + Le32(count) + Le32(flags) + QByteArray(8, 0);
}

// The size counts the items and the footer but not the header, so one 15-byte item gives 47. The
// header gets flags 0xA0000000. The footer gets 0x80000000 when a header exists and 0 otherwise.
QByteArray ApeTag(const QByteArray &items, int count, quint32 version = 2000, bool header = true)
{
    const quint32 size = items.size() + 32;
    QByteArray tag;
    if (header)
        tag += Block(version, size, count, 0xA0000000);
    return tag + items + Block(version, size, count, header ? 0x80000000 : 0);
}

const QByteArray kAudio(600, 'a');
const QByteArray kId3v1 = "TAG" + QByteArray(125, 'v');
const QByteArray kJpeg = B("\xFF\xD8\xFF\xE0jpeg-bytes");

// Binary values are shown as Latin-1, so a picture field prints as its raw bytes and can be
// compared with kJpeg.
QStringList Fields(TagFieldSet *set)
{
    QStringList out;
    for (int i = 0; i < set->Count(); ++i) {
        const TagField f = set->GetAt(i);
        out << QString("%1:%2").arg(f.kind).arg(f.valueType == TagValueText ? Text(f) : QString::fromLatin1(Bytes(f)));
    }
    return out;
}

} // namespace

class TestApeTag : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void save_data();
    void save();
    void saveWritesPictureItem();
    void saveRemovesEmptyTag();
};

void TestApeTag::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("fields");
    // Of the four items, only Title and the upper-case ARTIST are expected back. "Unknown" and the
    // empty Year produce no field.
    const QByteArray items = Item("Title", "T") + Item("ARTIST", "A") + Item("Unknown", "u") + Item("Year", "");
    QTest::newRow("behind audio") << kAudio + ApeTag(items, 4) << QStringList{"0:T", "1:A"};
    QTest::newRow("in front of ID3v1") << kAudio + ApeTag(items, 4) + kId3v1 << QStringList{"0:T", "1:A"};
    // The version 1000 tag has no header. Its value byte 0xA9 is not valid UTF-8, so it must be
    // read as an 8-bit character and come back as the same character in UTF-8.
    QTest::newRow("version 1 without header detects 8-bit")
        << kAudio + ApeTag(Item("Album", "\xA9 x"), 1, 1000, false) << QStringList{QString::fromUtf8("2:\xC2\xA9 x")};
    // A binary item (flags 2) holds a zero-terminated file name and then the image. The picture
    // field keeps only the bytes after the zero.
    QTest::newRow("lower-case cover art") << kAudio + ApeTag(Item("cover art", B("f.jpg\0") + kJpeg, 2), 1)
                                          << QStringList{"9:" + QString::fromLatin1(kJpeg)};
    QTest::newRow("cover art followed by a letter") << kAudio + ApeTag(Item("Cover Arts", B("f.jpg\0") + kJpeg, 2), 1)
                                                    << QStringList{};
    QTest::newRow("picture name without zero") << kAudio + ApeTag(Item("Cover Art (front)", "noterminator", 2), 1)
                                               << QStringList{};
    // The second item claims a length of 0xFFFFFFF0. Loading still returns 0 and keeps the Title
    // read before it.
    QTest::newRow("value length that wraps")
        << kAudio + ApeTag(Item("Title", "T") + Le32(0xFFFFFFF0) + Le32(0) + "Artist" + '\0' + "x", 2) << QStringList{"0:T"};
    // The count says 70000 items but only one follows. The whole tag then yields no fields, yet
    // loading still returns 0.
    QTest::newRow("70000 items") << kAudio + ApeTag(Item("Title", "T"), 70000) << QStringList{};
    // mid(40) leaves 39 bytes, but the footer claims 47, which reaches back before the start of
    // the file.
    QTest::newRow("tag larger than the file") << ApeTag(Item("Title", "T"), 1).mid(40) << QStringList{};
}

void TestApeTag::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, fields);
    InMemory<ApeTagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    QCOMPARE(result, 0);
    QCOMPARE(Fields(handler.GetFieldSet()), fields);
}

void TestApeTag::save_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QStringList>("fields");
    // This tag is rejected on load, so TagOffset reports 0 and saving appends a new tag after it.
    const QByteArray bad = ApeTag(Item("Title", "T"), 70000);
    QTest::newRow("replaces in front of ID3v1")
        << kAudio + ApeTag(Item("Title", "Old title"), 1) + kId3v1 << qint64(kAudio.size()) << "N"
        << kAudio + ApeTag(Item("Title", "N"), 1) + kId3v1 << QStringList{"0:N"};
    QTest::newRow("upgrades a version 1 tag")
        << kAudio + ApeTag(Item("Album", "B"), 1, 1000, false) << qint64(kAudio.size()) << QString()
        << kAudio + ApeTag(Item("Album", "B"), 1) << QStringList{"2:B"};
    // A tag that was rejected is absent (no offset): the new one goes behind it.
    QTest::newRow("rejected tag is absent") << kAudio + bad << qint64(0) << "New"
                                            << kAudio + bad + ApeTag(Item("Title", "New"), 1) << QStringList{"0:New"};
}

// An empty title leaves the fields alone. Otherwise the title replaces field 0, or is added when
// the set is empty. Reload then rereads the saved stream, so the last check tests what was
// written, not what was kept in memory.
void TestApeTag::save()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, offset);
    QFETCH(QString, title);
    QFETCH(QByteArray, saved);
    QFETCH(QStringList, fields);
    InMemory<ApeTagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    // The offset is checked before any change. It is where the loaded tag starts, which here is
    // right after the 600 audio bytes.
    QCOMPARE(handler.TagOffset(), offset);
    const std::wstring text = title.toStdWString();
    TagFieldSet *set = handler.GetFieldSet();
    if (!title.isEmpty() && set->Count() > 0)
        set->SetAt(0, TextField(TagKindTitle, text, 6));
    else if (!title.isEmpty())
        set->Add(TextField(TagKindTitle, text, 6));
    QCOMPARE(handler.Save(), 0);
    QCOMPARE(Array(stream.Bytes()), saved);
    QCOMPARE(handler.Reload(), 0);
    QCOMPARE(Fields(handler.GetFieldSet()), fields);
}

// There is no APE tag at first, so the saved tag must go between the audio and the ID3v1 block.
void TestApeTag::saveWritesPictureItem()
{
    InMemory<ApeTagFormat> opened(kAudio + kId3v1);
    auto &[stream, result, handler] = opened;
    TagFieldSet *set = handler.GetFieldSet();
    const std::wstring genre = L"(9)";
    set->Add(BinaryField(TagKindPicture, kJpeg, 6));
    set->Add(BinaryField(TagKindPicture, B("\x89PNGsecond"), 6));
    set->Add(TextField(TagKindGenre, genre, 6));
    set->Add(TextField(TagKindComposer, genre, 6));
    // Only the first picture and the genre are expected in the written tag. The second picture and
    // the composer do not appear, and the set shrinks to 2 fields.
    QCOMPARE(handler.Save(), 0);
    const QByteArray items = Item("Cover Art (front)", B("conver.jpg\0") + kJpeg, 2) + Item("Genre", "Metal");
    QCOMPARE(Array(stream.Bytes()), kAudio + ApeTag(items, 2) + kId3v1);
    QCOMPARE(set->Count(), 2);
}

// Clearing every field and saving must remove the tag entirely. A second Save with nothing to
// remove returns 1.
void TestApeTag::saveRemovesEmptyTag()
{
    InMemory<ApeTagFormat> opened(kAudio + ApeTag(Item("Title", "T"), 1) + kId3v1);
    auto &[stream, result, handler] = opened;
    handler.GetFieldSet()->Clear();
    QCOMPARE(handler.Save(), 0);
    QCOMPARE(Array(stream.Bytes()), kAudio + kId3v1);
    QCOMPARE(handler.Save(), 1);
    // A handler built without a stream reports -1 from its constructor and from Save.
    ApeTagFormat none(nullptr, &result);
    QCOMPARE(result, -1);
    QCOMPARE(none.Save(), -1);
}

GLINTORA_TEST_MAIN_CORE(TestApeTag)
#include "tst_apetag.moc"
