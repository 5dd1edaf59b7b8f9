/*
 * Tests the folder helpers of QIAnyUtil and its recursive folder sweep. init gives each test an
 * empty sandbox under the home folder. Path getters are compared with Qt's standard locations plus
 * the product folder name, and are checked to make the folder and to return the same path on a
 * second call. makePath is checked for the errno of the first folder it cannot make,
 * getTempSavePath for owner-only mode and its refusal of a planted link or a foreign-owned folder,
 * and size2String for unit thresholds under any locale. The sweep tests build trees with hidden
 * entries, links, a FIFO and a locked folder, then check what removeFolderContent removes and what
 * it leaves.
 */
#include "qianyutil.h"
#include "storetest.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

// Folders of the application and the folder sweep.
class TestAppFolders : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init before every test, so any entry found in it was made by the running test.
    QString m_sandbox;

    // Makes every missing parent folder, then writes a one-byte file. It returns the path so a
    // caller can create the file and keep its name in one line.
    QString makeFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        StoreTest::writeBytes(path, "x");
        return path;
    }

    // Gives 0 when mkdir succeeds, else the errno the system set. Rows are built from this so the
    // expected refusal is whatever this kernel reports, not a fixed code.
    static int systemRefusal(const QString &folder)
    {
        return ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 ? 0 : errno;
    }

private slots:
    // A link, locked folder or stray file left by an earlier test would change later results, so
    // the sandbox is removed and made again.
    void init()
    {
        m_sandbox = QDir::homePath() + "/sandbox";
        QDir(m_sandbox).removeRecursively();
        QDir().mkpath(m_sandbox);
    }

    void applicationAndResourceFoldersSitBesideTheExecutableFolder()
    {
        // applicationDirPath is the executable's own folder; its absolutePath is the parent, e.g.
        // /opt/x/bin gives /opt/x.
        const QString parent = QFileInfo(QCoreApplication::applicationDirPath()).absolutePath();
        // This path carries a trailing slash, while the resource path just below does not.
        QCOMPARE(QIAnyUtil::getApplicationDirPath(), parent + "/");
        QCOMPARE(QIAnyUtil::getResourcePath(), parent + "/Resources");
        QCOMPARE(QIAnyUtil::getResourcePath(), QIAnyUtil::getResourcePath());
    }

    void userFoldersAreNamedAfterTheProductAndMade()
    {
        // The folder must exist after this call, not only be named.
        const QString data = QIAnyUtil::getAppDataPath();
        QCOMPARE(data, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + "/Calvetrin Glintora");
        QVERIFY(QFileInfo(data).isDir());
        // A second call, made after the folder exists, must not alter the returned path.
        QCOMPARE(QIAnyUtil::getAppDataPath(), data);

        const QString documents = QIAnyUtil::getDocumentPath();
        QCOMPARE(documents, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                + "/Calvetrin Glintora");
        QVERIFY(QFileInfo(documents).isDir());
        QVERIFY(documents.startsWith(QDir::homePath()));
        // Nothing in this test sets it, so it reads as empty.
        QVERIFY(QIAnyUtil::dndTmpPath().isEmpty());
    }

    // Never the shared folder above: outputs would be written and cleaned up among others' files.
    void unmakeableUserFolderIsStillOurs()
    {
        if (StoreTest::permissionsAreBypassed())
            QSKIP("permissions do not hold for root");
        const QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString folder = base + "/Calvetrin Glintora";
        QDir(folder).removeRecursively();
        QDir().mkpath(base);
        // Leaves base readable but not writable, so the product folder cannot be made inside it.
        // Permissions are put back before any comparison, so a failing check does not leave
        // Documents locked for later tests.
        QFile::setPermissions(base, QFile::ReadOwner | QFile::ExeOwner);
        const QString fallback = QIAnyUtil::getDocumentPath();
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Even when making it failed, the path returned is the product folder and never base.
        QCOMPARE(fallback, folder);
        QCOMPARE(QIAnyUtil::getDocumentPath(), folder);
    }

    // The first folder of the chain that cannot be made says why, as a read-only home does.
    void folderChainTellsItsFirstRefusal_data()
    {
        // An empty blocker means a plain folder sits above, "file" means a plain file takes that
        // name, and a blocker starting with '/' is used as the folder above as it stands.
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<int>("refusal");
        QTest::newRow("made") << QString() << 0;
        // A file where a folder of the chain belongs makes mkdir fail with ENOTDIR.
        QTest::newRow("file in the way") << "file" << ENOTDIR;
        // Takes no folder, whoever asks (root too): what the system says of one made in it.
        QTest::newRow("read-only folder above") << "/sys" << systemRefusal("/sys/glintora-probe");
    }

    void folderChainTellsItsFirstRefusal()
    {
        QFETCH(QString, blocker);
        QFETCH(int, refusal);
        // Absolute blockers put the whole chain under a system folder; all other rows use
        // sandbox/above.
        const QString above = blocker.startsWith('/') ? blocker : m_sandbox + "/above";
        if (blocker == "file")
            makeFile(above);
        else if (blocker.isEmpty())
            QDir().mkpath(above);
        // The trailing slash is part of the request. The result is an errno-style int, with 0
        // meaning the whole chain now exists.
        const int made = QIAnyUtil::makePath(above + "/a/b/c/");
        QCOMPARE(made, refusal);
        // The deepest folder exists exactly when no refusal was reported.
        QCOMPARE(QFileInfo(above + "/a/b/c").isDir(), refusal == 0);
    }

    void tempFolderIsPrivateAndOurOwn()
    {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        const QString folder = base + "/Calvetrin Glintora";
        // Removed first so the call has to make the folder afresh and set its mode.
        QDir(folder).removeRecursively();
        QCOMPARE(QIAnyUtil::getTempSavePath(), folder);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // Only the permission bits are compared: 0700 means read, write and search for the owner
        // alone.
        QCOMPARE(int(info.st_mode & 0777), 0700);

        // A link planted under our name is refused, whatever it points at.
        QDir(folder).removeRecursively();
        const QString elsewhere = m_sandbox + "/planted";
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::link(elsewhere, folder));
        // With a link under its name, the call returns the temp base itself rather than the link
        // or its target.
        QCOMPARE(QIAnyUtil::getTempSavePath(), base);
        QFile::remove(folder);

        // Only a process that bypasses permissions can give a folder another owner, so this case
        // runs only then.
        if (StoreTest::permissionsAreBypassed()) {
            QDir().mkpath(folder);
            // Gives the folder another user and group id; a folder owned by anyone else is refused
            // just like the link.
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            QCOMPARE(QIAnyUtil::getTempSavePath(), base);
            QDir(folder).removeRecursively();
        }
    }

    void restorePasswordIsAPlainText()
    {
        // Nothing was stored yet, so the read gives empty text. After a set, the read returns
        // exactly the text stored.
        QVERIFY(QIAnyUtil::getRestorePassWord().isEmpty());
        QIAnyUtil::setRestorePassWord("secret");
        QCOMPARE(QIAnyUtil::getRestorePassWord(), QString("secret"));
    }

    void sizeText_data()
    {
        // A size moves to the next unit only when it is strictly above 1024 of the current one.
        // Bytes print as an integer and every other unit with two decimals.
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0 B";
        QTest::newRow("1024 stays bytes") << quint64(1024) << "1024 B";
        // 1025 / 1024 = 1.0009…, which rounds to "1.00 KB". 1024 itself stays "1024 B".
        QTest::newRow("1025") << quint64(1025) << "1.00 KB";
        QTest::newRow("1 MiB stays KB") << quint64(1048576) << "1024.00 KB";
        QTest::newRow("1.5 MiB") << quint64(1572864) << "1.50 MB";
        QTest::newRow("1 GiB stays MB") << quint64(1073741824) << "1024.00 MB";
        QTest::newRow("just above 1 GiB") << quint64(1073741825) << "1.00 GB";
        // 5 TiB is 5 × 1024 GB. GB is the largest unit, so the value prints as 5120.00 GB.
        QTest::newRow("huge") << quint64(5) * 1024 * 1024 * 1024 * 1024 << "5120.00 GB";
    }

    void sizeText()
    {
        QFETCH(quint64, size);
        QFETCH(QString, text);
        QCOMPARE(QIAnyUtil::size2String(size), text);
    }

    void sizeTextKeepsThePointUnderACommaLocale()
    {
        // Several spellings are tried because installed locale names differ between systems.
        const char *locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
        const char *chosen = nullptr;
        for (const char *name : locales) {
            if (std::setlocale(LC_ALL, name)) {
                chosen = name;
                break;
            }
        }
        if (!chosen)
            QSKIP("no locale with a decimal comma is installed");
        // Formatted while the comma locale is active. The locale goes back to "C" before the
        // comparison, so a failure does not leave it set for later tests.
        const QString text = QIAnyUtil::size2String(1025);
        std::setlocale(LC_ALL, "C");
        QCOMPARE(text, QString("1.00 KB"));
    }

    void sweepRemovesNestedAndHiddenEntriesAndTheFolder()
    {
        const QString folder = m_sandbox + "/TemporaryData";
        // Dot-named entries at any depth must go with the rest, as must folders nested three
        // levels down.
        makeFile(folder + "/a.jpg");
        makeFile(folder + "/.hidden");
        makeFile(folder + "/one/two/three/deep.png");
        makeFile(folder + "/one/.dot/x");
        const QString sibling = makeFile(m_sandbox + "/keep.txt");
        // The folder itself is removed as well, not only its content, while the sibling file
        // beside it stays.
        QVERIFY(QIAnyUtil::removeFolderContent(folder));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo::exists(sibling));
    }

    void sweepLeavesAnEmptyParentInPlace()
    {
        // The path mirrors the output layout under the documents folder. Only the named folder
        // goes; its now empty parent remains.
        const QString parent = m_sandbox + "/Documents/Calvetrin Glintora/Converted";
        const QString folder = parent + "/IMG_0001";
        makeFile(folder + "/IMG_0001_001.jpg");
        QVERIFY(QIAnyUtil::removeFolderContent(folder));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo(parent).isDir());
    }

    void sweepNeverFollowsLinks()
    {
        const QString outside = m_sandbox + "/outside";
        const QString precious = makeFile(outside + "/precious.txt");
        const QString folder = m_sandbox + "/swept";
        QDir().mkpath(folder + "/sub");
        // These links point at a folder, at a file, and at a missing target. The sweep removes
        // each link as an entry, so nothing behind them is deleted.
        QVERIFY(QFile::link(outside, folder + "/sub/link-to-outside"));
        QVERIFY(QFile::link(precious, folder + "/file-link"));
        QVERIFY(QFile::link(m_sandbox + "/nowhere", folder + "/broken-link"));
        QVERIFY(QIAnyUtil::removeFolderContent(folder));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo::exists(precious));

        // A link named as the folder is no folder: nothing behind it is touched.
        const QString topLink = m_sandbox + "/top-link";
        QVERIFY(QFile::link(outside, topLink));
        // The call returns false for a link passed as the folder.
        QVERIFY(!QIAnyUtil::removeFolderContent(topLink));
        QVERIFY(QFileInfo::exists(precious));
    }

    void sweepEndsOnSpecialAndUndeletableEntries()
    {
        const QString folder = m_sandbox + "/special";
        QDir().mkpath(folder);
        // Opening a FIFO for reading blocks until a writer appears, so the sweep has to remove it
        // as an entry for the test to finish.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
        QVERIFY(QIAnyUtil::removeFolderContent(folder));
        QVERIFY(!QFileInfo::exists(folder));

        if (StoreTest::permissionsAreBypassed())
            QSKIP("permissions do not hold for root");
        const QString locked = m_sandbox + "/locked";
        makeFile(locked + "/inner/stuck.txt");
        makeFile(locked + "/free.txt");
        // A link that cannot be unlinked must not lead to its target being changed.
        const QString outside = makeFile(m_sandbox + "/read-only.txt");
        // The link target loses write permission. Any sweep that altered permissions through the
        // link would show up as WriteOwner set again.
        QFile::setPermissions(outside, QFile::ReadOwner);
        QVERIFY(QFile::link(outside, locked + "/inner/link"));
        // Without write permission on inner, nothing inside it can be unlinked.
        QFile::setPermissions(locked + "/inner", QFile::ReadOwner | QFile::ExeOwner);
        // The call still returns true. Everything removable elsewhere, such as free.txt, is gone,
        // and stuck.txt stays.
        QVERIFY(QIAnyUtil::removeFolderContent(locked));
        QVERIFY(QFileInfo::exists(locked + "/inner/stuck.txt"));
        QVERIFY(!QFileInfo::exists(locked + "/free.txt"));
        QCOMPARE(QFile::permissions(outside) & QFile::WriteOwner, QFileDevice::Permissions());
        // Restored so that init can remove the sandbox before the next test.
        QFile::setPermissions(locked + "/inner", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void sweepOfNoFolderTouchesNothing_data()
    {
        // false means nothing exists at the path; true means a plain file does.
        QTest::addColumn<bool>("plainFile");
        QTest::newRow("missing path") << false;
        QTest::newRow("plain file") << true;
    }

    void sweepOfNoFolderTouchesNothing()
    {
        QFETCH(bool, plainFile);
        const QString path = m_sandbox + "/not-a-folder";
        if (plainFile)
            makeFile(path);
        // A path that is not a folder returns false, and the plain file is left in place.
        QVERIFY(!QIAnyUtil::removeFolderContent(path));
        QCOMPARE(QFileInfo::exists(path), plainFile);
        // An empty path also returns false.
        QVERIFY(!QIAnyUtil::removeFolderContent(QString()));
    }
};

GLINTORA_TEST_MAIN_CORE(TestAppFolders)
#include "tst_appfolders.moc"
