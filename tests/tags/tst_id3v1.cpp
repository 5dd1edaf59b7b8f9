/*
 * Tests the ID3v1 handler against hand-built 128-byte records placed after filler bytes that stand
 * in for audio. Area and Record build the fixed record layout, Fields flattens a field set into
 * "kind:text" strings in set order, and SaveFields opens a buffer in memory, replaces every loaded
 * field with the given ones, saves, and captures the outcome. The load tests check which fields
 * each record yields. The save tests check single byte ranges of the rewritten record, and whether
 * a record is added, replaced or removed.
 */
#include "growablememorystream.h"
#include "id3v1tagformat.h"
#include "tagtesthelpers.h"
#include "testhome.h"

using namespace TagTest;

namespace {

// Cuts text to width and pads the rest with fill, so the result is always exactly width bytes;
// Area("Note", 28, ' ') is "Note" plus 24 spaces.
QByteArray Area(const QByteArray &text, int width, char fill = '\0')
{
    return text.left(width) + QByteArray(qMax(0, width - text.size()), fill);
}

// Layout: "TAG" at 0, title at 3, artist at 33, album at 63, year at 93, a 28-byte comment at 97,
// then bytes 125 and 126, then the genre at 127, for 128 bytes in all. A zero at 125 followed by a
// nonzero 126 reads as a track number; otherwise the loader treats the two bytes as the end of a
// 30-byte comment.
QByteArray Record(const QByteArray &title, const QByteArray &comment, char byte125, char byte126, char genre)
{
    QByteArray record = "TAG" + Area(title, 30) + Area("Artist", 30) + Area("Album", 30) + Area("1999", 4)
        + Area(comment, 28) + byte125 + byte126 + genre;
    return record;
}

QStringList Fields(TagFieldSet *set)
{
    QStringList out;
    for (int i = 0; i < set->Count(); ++i)
        out << QString("%1:%2").arg(set->GetAt(i).kind).arg(Text(set->GetAt(i)));
    return out;
}

// Outcome of one SaveFields call: the Save return code, the whole stream after saving, and the
// fields the handler still holds.
struct Saved
{
    int result;
    QByteArray bytes;
    QStringList kept;
};

// Clearing first means only the listed (kind, text) pairs are saved, each added with slot 0.
Saved SaveFields(const QByteArray &file, const QList<QPair<int, QString>> &fields)
{
    InMemory<Id3v1TagFormat> opened(file);
    auto &[stream, result, handler] = opened;
    handler.GetFieldSet()->Clear();
    for (const auto &field : fields) {
        const std::wstring text = Wide(field.second);
        handler.GetFieldSet()->Add(TextField(field.first, text, 0));
    }
    Saved saved;
    saved.result = handler.Save();
    saved.bytes = Array(stream.Bytes());
    saved.kept = Fields(handler.GetFieldSet());
    return saved;
}

} // namespace

class TestId3v1 : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void saveRecord_data();
    void saveRecord();
    void saveReplacesOrAppends();
    void saveWithNothingWritable();
};

void TestId3v1::load_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("fields");
    const QStringList head{"0:Title", "1:Artist", "2:Album", "4:1999"};
    // Trailing spaces of the comment are dropped, byte 126 gives track 7, and genre 147 reads as
    // "SynthPop"; these fields come after the head fields in this order.
    QTest::newRow("version 1.1 with track") << Record("Title", "Note  ", 0, 7, char(147))
                                            << head + QStringList{"6:Note", "5:7", "3:SynthPop"};
    // A nonzero byte 125 means there is no track, so all 30 bytes form the comment, with inner
    // spaces kept; genre 12 reads as "Other".
    QTest::newRow("version 1.0 comment of 30") << Record("Title", Area("Note", 28, ' '), 'A', 'B', 12)
                                               << head + QStringList{"6:Note" + QString(24, ' ') + "AB", "3:Other"};
    // Genres 148 and 255 give no genre field, and an all-zero comment gives no comment field.
    QTest::newRow("genre 148") << Record("Title", "", 0, 0, char(148)) << head;
    QTest::newRow("genre 255") << Record("Title", "", 0, 0, char(255)) << head;
    QTest::newRow("copyright sign") << Record("\xA9 Me", "", 0, 0, char(255))
                                    << QStringList{QString::fromUtf8("0:\xC2\xA9 Me"), "1:Artist", "2:Album", "4:1999"};
    // 128 bytes that do not start with "TAG" load as no fields, still with result 0.
    QTest::newRow("no record") << QByteArray(128, 'x') << QStringList{};
}

void TestId3v1::load()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, fields);
    // The 500 filler bytes make the record the last 128 bytes of the stream.
    InMemory<Id3v1TagFormat> opened(QByteArray(500, 'a') + record);
    auto &[stream, result, handler] = opened;
    QCOMPARE(result, 0);
    QCOMPARE(Fields(handler.GetFieldSet()), fields);
    // A stream shorter than a record loads with no fields and no error.
    GrowableMemoryStream tiny(Vector("TAG"));
    Id3v1TagFormat small(&tiny, &result);
    QCOMPARE(result, 0);
    QCOMPARE(small.GetFieldSet()->Count(), 0);
    // A null stream fails both the load and any later Save with -1.
    Id3v1TagFormat none(nullptr, &result);
    QCOMPARE(result, -1);
    QCOMPARE(none.Save(), -1);
}

void TestId3v1::saveRecord_data()
{
    using Fields = QList<QPair<int, QString>>;
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");
    const QString han = QString::fromUtf8("\xE4\xBD\xA0"); // no Latin-1 form
    // Text longer than its 30-byte area is cut at 30.
    QTest::newRow("title cut to 30") << Fields{{0, QString(40, 'x')}} << 3 << QByteArray(30, 'x');
    // A character with no Latin-1 form is written as '?'.
    QTest::newRow("no Latin-1 form") << Fields{{0, QString(29, 'x') + han}} << 3 << QByteArray(29, 'x') + '?';
    // Artist area at 33: each Latin-1 character takes one byte, and the unused rest is
    // zero-filled.
    QTest::newRow("Latin-1 text") << Fields{{1, QString::fromUtf8("Stra\xC3\x9F" "e \xC3\x86r\xC3\xB8")}} << 33
                                  << QByteArray("Stra\xDF" "e \xC6r\xF8\0", 11);
    // Characters outside Latin-1 can be spelled out instead: the ligature at the start becomes
    // "OE".
    QTest::newRow("transliterated") << Fields{{2, QString::fromUtf8("\xC5\x92uvre")}} << 63 << QByteArray("OEuvre\0", 7);
    // A track above 255 does not fit in byte 126, so both track bytes stay zero.
    QTest::newRow("track 300 not written") << Fields{{5, "300"}} << 125 << QByteArray("\0\0", 2);
    // A negative track is dropped; with no track the comment area spans all 30 bytes, so bytes 125
    // and 126 are comment padding spaces.
    QTest::newRow("negative track not written") << Fields{{5, "-3"}, {6, "c"}} << 125 << QByteArray("  ", 2);
    // A genre name with no match is written as 12, the value the loader reads back as "Other".
    QTest::newRow("unknown genre") << Fields{{3, "Native American"}} << 127 << QByteArray("\x0C", 1);
    // A lower-case genre name still matches its entry, which has index 7.
    QTest::newRow("known genre") << Fields{{3, "hip-hop"}} << 127 << QByteArray("\x07", 1);
    // With a track, the 30-character comment is cut to 28 and followed by a zero and the track;
    // this row and the next show that field order does not matter.
    QTest::newRow("comment then track") << Fields{{6, QString(30, 'c')}, {5, "9"}} << 97
                                        << QByteArray(28, 'c') + QByteArray("\0\x09", 2);
    QTest::newRow("track then comment") << Fields{{5, "9"}, {6, QString(30, 'c')}} << 97
                                        << QByteArray(28, 'c') + QByteArray("\0\x09", 2);
    // A short comment is padded with spaces, not zeros.
    QTest::newRow("short comment space-filled") << Fields{{6, "hi"}} << 97 << QByteArray("hi") + QByteArray(28, ' ');
    // Without a comment, bytes 124 to 126 are all zero: comment padding, the zero marker, and
    // track 0.
    QTest::newRow("no comment is version 1.1") << Fields{{0, "t"}} << 124 << QByteArray(3, '\0');
    QTest::newRow("copyright kept") << Fields{{0, QString::fromUtf8("\xC2\xA9")}} << 3 << QByteArray("\xA9\0", 2);
}

void TestId3v1::saveRecord()
{
    using Fields = QList<QPair<int, QString>>;
    QFETCH(Fields, fields);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    // 300 bytes of untagged audio, so the 128-byte record must be appended (300 + 128 = 428).
    const Saved saved = SaveFields(QByteArray(300, 'a'), fields);
    QCOMPARE(saved.result, 0);
    QCOMPARE(saved.bytes.size(), 428);
    const QByteArray record = saved.bytes.mid(300);
    QVERIFY(record.startsWith("TAG"));
    QCOMPARE(record.mid(offset, expected.size()), expected);
}

void TestId3v1::saveReplacesOrAppends()
{
    const QByteArray audio(300, 'a');
    const Saved appended = SaveFields(audio, {{0, "New"}});
    // Replacing an old record gives exactly the bytes of appending to untagged audio, and the
    // audio before it stays untouched.
    const Saved replaced = SaveFields(audio + Record("Old", "", 0, 0, 1), {{0, "New"}});
    QCOMPARE(replaced.bytes, appended.bytes);
    QCOMPARE(replaced.bytes.left(300), audio);
    // With no genre given, the genre byte at record offset 127 is 0xFF.
    QCOMPARE(replaced.bytes.mid(127 + 300, 1), QByteArray("\xFF", 1));
}

void TestId3v1::saveWithNothingWritable()
{
    const QByteArray audio(300, 'a');
    // Kinds 7 and 11 have no place in a v1 record: the old record is removed, the result is 0, and
    // those fields are dropped from the set.
    const Saved removed = SaveFields(audio + Record("Old", "", 0, 0, 1), {{7, "(c)"}, {11, "Composer"}});
    QCOMPARE(removed.result, 0);
    QCOMPARE(removed.bytes, audio);
    QVERIFY(removed.kept.isEmpty());
    // With no record to remove and nothing to write, Save returns 1 and leaves the bytes
    // unchanged.
    const Saved untouched = SaveFields(audio, {{13, "1/2"}});
    QCOMPARE(untouched.result, 1);
    QCOMPARE(untouched.bytes, audio);
}

GLINTORA_TEST_MAIN_CORE(TestId3v1)
#include "tst_id3v1.moc"
