/*
 * Tests QOutputDeleter, which deletes a recorded conversion output only while the output's
 * QOutputIdentity still matches the one recorded, together with BackgroundDeletion and
 * DeletionReport. initTestCase points the converter at a Converted folder under the document path;
 * init empties that folder before each test, and cleanup clears any remover a test installed. File
 * helpers write outputs, compute an older-style digest, change one byte past the first 4096 while
 * keeping size and time, and snapshot a tree so a test can prove that nothing changed. Outcomes
 * are compared as ints with the Deleted, StillsDeleted, Unrecorded, Changed, Absent, Refused and
 * Remained results.
 */
#include "backgrounddeletion.h"
#include "deletionreport.h"
#include "qconverteroperate.h"
#include "qianyutil.h"
#include "qoutputdeleter.h"
#include "qoutputidentity.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

namespace {

// Makes the parent folders first. Returns the path only when every byte was written and an empty
// string on any failure, so callers can test the result with isEmpty.
QString file(const QString &path, const QByteArray &bytes = "bytes")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? path : QString();
}

// What an earlier version recorded: a digest of the name, size, time and first 4096 bytes.
QString olderIdentity(const QString &path)
{
    const QFileInfo info(path);
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    // Name, then "size time", then up to 4096 bytes of content feed one SHA-256, taken as hex. Two
    // files differing only after byte 4096, with the same size and time, give equal digests.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(info.fileName().toUtf8());
    hash.addData(QByteArray::number(info.size()) + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    hash.addData(in.read(4096));
    return hash.result().toHex();
}

// One byte past the first 4096 changed, the size and modification time kept, as a copy
// that keeps times or a restore from a backup leaves it.
void changePastTheHead(const QString &path)
{
    // Read before writing, because the write bumps the modification time.
    const QDateTime modified = QFileInfo(path).lastModified();
    QFile out(path);
    out.open(QIODevice::ReadWrite);
    // Offset 5000 lies past the 4096-byte head but inside the 6000-byte test file, so the size
    // stays the same.
    out.seek(5000);
    out.write("b");
    // Flushed before the time is set, so a buffered write cannot bump the time again afterwards.
    out.flush();
    out.setFileTime(modified, QFileDevice::FileModificationTime);
}

// The tree below root as lstat sees it (kind, size, link target).
QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> tree;
    // Hidden and System are included so dot entries and links with missing targets are listed too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Each entry maps to "isDir size linkTarget". Comparing two maps catches any added,
        // removed, resized or retargeted entry.
        tree.insert(info.filePath(), QString("%1 %2 %3").arg(info.isDir()).arg(info.size()).arg(info.symLinkTarget()));
    }
    return tree;
}

} // namespace

// Deleting recorded outputs: only what a job wrote, while it is still what the job wrote.
class TestOutputDeletion : public QObject
{
    Q_OBJECT

private:
    QString m_root;

private slots:
    void initTestCase()
    {
        // Ends in a slash, so test paths are formed by plain appending.
        m_root = QIAnyUtil::getDocumentPath() + "/Converted/";
        QConverterOperate::setConverterPath(m_root);
    }

    void init() { QVERIFY(QDir(m_root).removeRecursively() && QDir().mkpath(m_root)); }

    // Each test starts with an empty remover, so a failing or hooked remover set in one test never
    // reaches the next.
    void cleanup() { QOutputDeleter::setRemover({}); }

    // A file goes only while it is what the finished job wrote; an entry that never
    // recorded that (an older or hand-written one) deletes nothing.
    void identityDecides_data()
    {
        // An output ending in '/' is a stills folder holding shot_001.png. A record of "current"
        // is the identity taken now, "older" the older digest, and empty means no identity at all.
        // The change is applied after recording. usersFile puts notes.txt inside the folder.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("usersFile");
        QTest::addColumn<int>("result");
        QTest::newRow("as written") << "clip.gif" << "current" << "" << false << int(QOutputDeleter::Deleted);
        QTest::newRow("no record of it") << "family.gif" << "" << "" << false << int(QOutputDeleter::Unrecorded);
        QTest::newRow("older record") << "clip.gif" << "older" << "" << false << int(QOutputDeleter::Unrecorded);
        QTest::newRow("rewritten since") << "clip.gif" << "current" << "rewritten" << false << int(QOutputDeleter::Changed);
        QTest::newRow("changed past the first bytes, same size and time")
            << "clip.gif" << "current" << "past the head" << false << int(QOutputDeleter::Changed);
        QTest::newRow("gone since") << "clip.gif" << "current" << "removed" << false << int(QOutputDeleter::Absent);
        QTest::newRow("stills as written") << "shot/" << "current" << "" << false << int(QOutputDeleter::Deleted);
        QTest::newRow("still rewritten since") << "shot/" << "current" << "rewritten" << false << int(QOutputDeleter::Changed);
        // With a file the job never wrote beside the stills, the stills go but the folder stays,
        // hence StillsDeleted.
        QTest::newRow("stills beside the user's file")
            << "shot/" << "current" << "" << true << int(QOutputDeleter::StillsDeleted);
    }

    void identityDecides()
    {
        QFETCH(QString, output);
        QFETCH(QString, record);
        QFETCH(QString, change);
        QFETCH(bool, usersFile);
        QFETCH(int, result);
        const QString path = m_root + output;
        // 6000 bytes reach past the 4096-byte head, so a change at offset 5000 is invisible to the
        // older digest but must still count as Changed.
        const QByteArray bytes(6000, 'a');
        const QString written = file(output.endsWith('/') ? path + "shot_001.png" : path, bytes);
        const QString users = usersFile ? file(path + "notes.txt") : QString();
        QString identity;
        if (record == "current")
            identity = QOutputIdentity::of(path);
        else if (record == "older")
            identity = olderIdentity(written);
        if (change == "rewritten")
            file(written, "other bytes, longer");
        else if (change == "past the head")
            changePastTheHead(written);
        else if (change == "removed")
            QFile::remove(written);
        // Starts at -1 so the checks prove every outcome sets it: 0 when nothing went.
        qint64 removedBytes = -1;
        QCOMPARE(int(QOutputDeleter::deleteOutput(path, {identity, QString()}, removedBytes)), result);
        const bool deleted = result == QOutputDeleter::Deleted || result == QOutputDeleter::StillsDeleted;
        // In "stills beside the user's file" the png is gone with 6000 bytes counted, and the
        // folder path still exists because notes.txt remains.
        QCOMPARE(QFileInfo::exists(written), !deleted && change != "removed");
        QCOMPARE(removedBytes, deleted ? qint64(bytes.size()) : 0);
        QCOMPARE(QFileInfo::exists(path), result != QOutputDeleter::Deleted && change != "removed");
        QVERIFY(users.isEmpty() || QFileInfo::exists(users));
    }

    // What a hand-edited history may name, each recorded as its own output: nothing at or
    // above the user's folders, the output root or the application's data goes, nor a link,
    // a relative or dotted path, or a file of a kind no job writes.
    void refusesWhatIsNotAnOutput_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("result");
        // Each row is one recorded output. Every row is refused except the last.
        const int refused = QOutputDeleter::Refused;
        const QString home = QDir::homePath();
        const QString data = QIAnyUtil::getAppDataPath();
        const QString root = QIAnyUtil::getDocumentPath() + "/Converted/";
        QTest::newRow("the file system's root") << "/" << refused;
        QTest::newRow("home") << home << refused;
        QTest::newRow("documents") << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) << refused;
        QTest::newRow("output root") << root << refused;
        QTest::newRow("output root, cleaned") << QDir::cleanPath(root) << refused;
        QTest::newRow("above the output root") << QFileInfo(QDir::cleanPath(root)).path() << refused;
        QTest::newRow("application data") << data << refused;
        QTest::newRow("the history") << data + "/History.xml" << refused;
        // After cleaning, this would name a real dots.gif inside the root, yet the dots alone get
        // it refused.
        QTest::newRow("dotted") << root + "../Converted/dots.gif" << refused;
        QTest::newRow("relative") << "relative.gif" << refused;
        // The link points at home/full, which holds a png, so it looks like a stills folder from
        // outside.
        QTest::newRow("link to a folder") << root + "link" << refused;
        QTest::newRow("not an animation") << root + "notes.txt" << refused;
        // A folder ending in .gif passes the name checks but holds inside.txt, so it is not
        // removed and ends as Remained.
        QTest::newRow("folder named as an animation") << root + "folder.gif" << int(QOutputDeleter::Remained);
    }

    void refusesWhatIsNotAnOutput()
    {
        QFETCH(QString, path);
        QFETCH(int, result);
        const QString home = QDir::homePath();
        // Every path a row names is made to exist, so a refusal cannot be mistaken for Absent.
        file(home + "/full/full_001.png");
        QVERIFY(QFile::link(home + "/full", m_root + "link"));
        file(m_root + "folder.gif/inside.txt");
        file(m_root + "notes.txt");
        file(m_root + "dots.gif");
        // A relative entry would resolve against home, where relative.gif now lies.
        QDir::setCurrent(home); // where the relative entry's file lies
        file(home + "/relative.gif");
        file(QIAnyUtil::getAppDataPath() + "/History.xml");
        // The whole home tree is snapshotted, data folder and output root included. Any deletion
        // anywhere below home shows up as a difference.
        const QMap<QString, QString> before = snapshot(home);
        qint64 removedBytes = -1;
        // The identity is taken of the path itself and would match, so only the kind of path can
        // stop the deletion.
        QCOMPARE(int(QOutputDeleter::deleteOutput(path, {QOutputIdentity::of(path), QString()}, removedBytes)), result);
        QCOMPARE(removedBytes, 0);
        QCOMPARE(snapshot(home), before);
    }

    void removalThatFailsRemains()
    {
        const QString path = file(m_root + "stuck.gif");
        // A remover that reports failure for every path: the file stays, and the result is
        // Remained with 0 bytes.
        QOutputDeleter::setRemover([](const QString &, bool) { return false; });
        qint64 removedBytes = -1;
        QCOMPARE(QOutputDeleter::deleteOutput(path, {QOutputIdentity::of(path), QString()}, removedBytes), QOutputDeleter::Remained);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(removedBytes, 0);
    }

    // Telling an output by its identity reads all of it, seconds on slow media: the
    // caller's events run meanwhile, and the outcomes come back in the paths' order.
    void deletionRunsBesideTheEventLoop()
    {
        const QString path = file(m_root + "slow.gif", "slow bytes");
        // gone.gif is never written but is recorded with slow.gif's identity, so it must come back
        // Absent, first.
        const QStringList paths{m_root + "gone.gif", path};
        const QHash<QString, QOutputDeleter::Record> records{{paths[0], {QOutputIdentity::of(path), QString()}},
                                                              {path, {QOutputIdentity::of(path), QString()}}};
        // Atomic because the remover thread writes it while the test thread's queued call may be
        // setting it.
        std::atomic<bool> reached{false};
        bool loopRan = false;
        QObject context;
        // The remover queues a call on the test thread and waits up to 5 s for it to run. That can
        // only happen if the test thread keeps processing events while the remover is blocked, so
        // loopRan proves that run does not freeze the caller's loop. The real removal follows.
        QOutputDeleter::setRemover([&](const QString &removed, bool folder) {
            QMetaObject::invokeMethod(&context, [&reached] { reached = true; }, Qt::QueuedConnection);
            const QDeadlineTimer deadline(5000);
            while (!reached && !deadline.hasExpired())
                QThread::msleep(1);
            loopRan = reached;
            return folder ? QDir().rmdir(removed) : QFile::remove(removed);
        });
        const QVector<BackgroundDeletion::Outcome> outcomes = BackgroundDeletion::run(paths, records);
        QVERIFY(loopRan);
        QCOMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes[0].result, QOutputDeleter::Absent);
        QCOMPARE(outcomes[1].result, QOutputDeleter::Deleted);
        // 10 is the length of "slow bytes".
        QCOMPARE(outcomes[1].removedBytes, qint64(10));
        QVERIFY(!QFileInfo::exists(path));
    }

    // What went is named with its size, then what stayed by why, ten paths at most each;
    // with nothing kept there is nothing to tell.
    void reportNamesWhatStayed()
    {
        DeletionReport quiet;
        quiet.add(QOutputDeleter::Deleted, "/a.gif", 5);
        quiet.add(QOutputDeleter::Absent, "/b.gif");
        // Deleted and Absent entries alone keep nothing, so there is nothing to tell.
        QVERIFY(!quiet.keptSome());

        DeletionReport report;
        report.add(QOutputDeleter::Deleted, "/a.gif", 1024);
        report.add(QOutputDeleter::Deleted, "/b.gif", 1024);
        report.add(QOutputDeleter::Absent, "/gone.gif");
        QStringList changed;
        // Twelve changed paths, two more than the ten a paragraph lists.
        for (int i = 0; i < 12; ++i) {
            changed << QString("/changed%1.gif").arg(i);
            report.add(QOutputDeleter::Changed, changed.last());
        }
        report.add(QOutputDeleter::Unrecorded, "/hand.gif");
        QVERIFY(report.keptSome());
        // Paragraphs are separated by blank lines. Absent entries get none, so the three are
        // deleted, unrecorded and changed, in that order.
        const QStringList paragraphs = report.message().split("\n\n");
        QCOMPARE(paragraphs.size(), 3);
        // Two 1024-byte deletions total 2048. That is above 1024, so size2String gives "2.00 KB".
        QCOMPARE(paragraphs[0], QString("2 outputs were deleted (%1):\n/a.gif\n/b.gif").arg(QIAnyUtil::size2String(2048)));
        QCOMPARE(paragraphs[1], "These files were not deleted, only removed from the list: the history has no record of "
                                "what was written there.\n/hand.gif");
        // Only the first ten changed paths are listed, followed by a "..." line.
        QCOMPARE(paragraphs[2], "These files changed since they were converted, so they were not deleted and stay in "
                                "the history:\n" + changed.mid(0, 10).join('\n') + "\n...");
    }
};

GLINTORA_TEST_MAIN_CORE(TestOutputDeletion)
#include "tst_outputdeletion.moc"
