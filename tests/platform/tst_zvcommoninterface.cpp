/*
 * Tests the ZvCommonInterface platform helpers: revealing a file in its folder, the update check,
 * probing a directory for write access, parsing the kernel release, converting UTF-8 to UTF-32 and
 * sleeping. The reveal and update paths are observed through replaceable callbacks
 * (setRevealHandler and SUUpdater::setPresenter), which capture locals by reference. cleanup
 * resets both callbacks after every test function. One test reruns this same binary under strace
 * to watch the update check's socket calls.
 */
#include "suupdater.h"
#include "testhome.h"
#include "zvcommoninterface.h"
#include "kernelversion.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class TestCommonInterface : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Creates any missing parent folders, then writes the content and returns the full path. A
    // nested or non-ASCII name therefore yields a real file to reveal.
    QString touch(const QString &name, const QByteArray &content = "keep")
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    // QtTest runs this after each test function. Clearing both callbacks stops a lambda from
    // referencing a list that has gone out of scope, and leaves the next test with no back end.
    void cleanup()
    {
        ZvCommonInterface::setRevealHandler(nullptr);
        SUUpdater::setPresenter(nullptr);
    }

    void revealNormalisesSeparators_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("revealed");
        QTest::addColumn<QString>("logged");

        const QString root = m_dir.path();
        // On Linux a backslash is an ordinary file name character, so this creates one file
        // literally named with a backslash rather than a file in folder "a".
        const QString plain = touch("a.gif"), backslashed = touch("a\\b.gif"), inFolder = touch("d/x.gif");
        const QString accented = touch(QString::fromUtf8("ü/ß.png"));
        QTest::newRow("plain") << plain << plain << QString();
        QTest::newRow("doubled slash") << root + "//a.gif" << plain << QString();
        // The name exists as given, so its backslash is kept and not treated as a separator.
        QTest::newRow("existing backslash name kept") << backslashed << backslashed << QString();
        // No file is named "d\x.gif", so the backslash is read as a separator and the reveal lands
        // on d/x.gif.
        QTest::newRow("foreign backslashes") << root + "/d\\x.gif" << inFolder << QString();
        // Combines a doubled slash with multi-byte characters, and is passed in as UTF-8 bytes
        // below.
        QTest::newRow("non-ASCII") << root + QString::fromUtf8("/ü//ß.png") << accented << QString();
        // An empty expected reveal means the handler must not be called; only the info message is
        // checked.
        QTest::newRow("missing path only logs") << m_dir.filePath("gone.gif") << QString() << "does not exist.*gone\\.gif";
    }

    void revealNormalisesSeparators()
    {
        QFETCH(QString, given);
        QFETCH(QString, revealed);
        QFETCH(QString, logged);
        QStringList seen;
        ZvCommonInterface::setRevealHandler([&seen](const QString &path) { seen << path; });
        // ignoreMessage both hides the message and expects it, so the test fails if the message is
        // not logged.
        if (!logged.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(logged));
        ZvCommonInterface::showFileInFolder(given.toUtf8().toStdString());
        QCOMPARE(seen, revealed.isEmpty() ? QStringList() : QStringList{revealed});
    }

    // cleanup has cleared the handler, so this checks the fallback, which only logs the path.
    void withoutBackEndARevealOnlyLogs()
    {
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("reveal.*a\\.gif"));
        ZvCommonInterface::showFileInFolder(touch("a.gif").toStdString());
    }

    // The presenter records every message. Exactly one message must appear, naming the current
    // version and the package manager, and it must not claim the app is current. Afterwards the
    // automatic-check flag is set and read back in both directions.
    void updateCheckNeverClaimsACheck()
    {
        QStringList shown;
        SUUpdater::setPresenter([&shown](const QString &text) { shown << text; });
        ZvCommonInterface::checkForUpdate();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].contains(ZvCommonInterface::getAppVersion()));
        QVERIFY(shown[0].contains("package manager"));
        QVERIFY(!shown[0].contains(QRegularExpression("up to date|latest|no update",
                                                      QRegularExpression::CaseInsensitiveOption)));
        ZvCommonInterface::setAutoCheckUpdate(true);
        QVERIFY(SUUpdater::sharedUpdater()->automaticallyChecksForUpdates());
        ZvCommonInterface::setAutoCheckUpdate(false);
        QVERIFY(!SUUpdater::sharedUpdater()->automaticallyChecksForUpdates());
    }

    // The check runs again in a child under strace, which lists every socket it opens.
    void updateCheckOpensNoNetworkSocket()
    {
        if (QStandardPaths::findExecutable("strace").isEmpty())
            QSKIP("strace is not installed");
        QProcess strace;
        // Leak checking does not work under a tracer.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LeakSanitizer cannot run while another tracer is attached, so leak checks are turned off
        // for the child.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        strace.setProcessEnvironment(environment);
        // -f follows child processes and threads, and trace=socket logs only socket calls. Passing
        // a test function name makes the child run just that test.
        strace.start("strace", {"-f", "-e", "trace=socket", QCoreApplication::applicationFilePath(),
                                "updateCheckNeverClaimsACheck"});
        QVERIFY(strace.waitForFinished(60000));
        const QString trace = QString::fromLocal8Bit(strace.readAllStandardError());
        // Sandboxes and containers often deny ptrace, which would otherwise show up as a false
        // failure.
        if (trace.contains("PTRACE_TRACEME") || trace.contains("Operation not permitted"))
            QSKIP("tracing is not permitted here");
        QCOMPARE(strace.exitCode(), 0);
        // "AF_INET" also matches "AF_INET6", so any IPv4 or IPv6 socket fails the test, while
        // local sockets are allowed. The trace is printed on failure.
        QVERIFY2(!trace.contains("AF_INET"), qPrintable(trace));
    }

    // The first probe name holds a real file and the second is a symlink to a path that does not
    // exist. The probe must neither overwrite the file nor create the file through the link.
    void writabilityProbeLeavesExistingFilesAlone()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("Calvetrin Glintora.txt");
        QFile::link(dir.filePath("target-not-created"), dir.filePath("Calvetrin Glintora1.txt"));
        QFile keep(first);
        keep.open(QIODevice::WriteOnly);
        keep.write("keep");
        keep.close();
        const QDateTime stamp = QFileInfo(first).lastModified();
        QVERIFY(ZvCommonInterface::isWritableDir(dir.path()));  // no trailing "/": probed inside
        QCOMPARE(QFileInfo(first).lastModified(), stamp);
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), QByteArray("keep"));
        QVERIFY(!QFileInfo::exists(dir.filePath("target-not-created")));
        // QDir::System includes the broken symlink, so a count of 2 means the probe left nothing
        // of its own behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(), 2);

        // Adds names 2 through 99, so 100 names are taken: the plain one, the link at 1 and 98
        // files. The probe must still succeed and then leave exactly those 100 entries.
        for (int n = 2; n < 100; ++n)
            QFile(dir.filePath(QString("Calvetrin Glintora%1.txt").arg(n))).open(QIODevice::WriteOnly);
        QVERIFY(ZvCommonInterface::isWritableDir(dir.path() + "/"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(), 100);
        QVERIFY(!ZvCommonInterface::isWritableDir(dir.filePath("missing/")));
    }

    void kernelReleaseIsParsed_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("version");
        // Up to three leading numbers are read, missing parts become 0 and any fourth part is
        // dropped. Input with no leading number fails and leaves 0.0.0.
        QTest::newRow("debian") << "6.1.0-18-amd64" << true << "6.1.0";
        QTest::newRow("four parts") << "5.15.133.1-microsoft-standard-WSL2" << true << "5.15.133";
        QTest::newRow("two parts") << "6.8" << true << "6.8.0";
        QTest::newRow("one part") << "4" << true << "4.0.0";
        QTest::newRow("empty") << "" << false << "0.0.0";
        QTest::newRow("no number") << "abc" << false << "0.0.0";
    }

    void kernelReleaseIsParsed()
    {
        QFETCH(QString, release);
        QFETCH(bool, ok);
        QFETCH(QString, version);
        KernelVersion parsed;
        QCOMPARE(KernelVersion::parse(release, parsed), ok);
        QCOMPARE(QString("%1.%2.%3").arg(parsed.major).arg(parsed.minor).arg(parsed.patch), version);
    }

    void systemVersionMatchesRunningKernel()
    {
        QProcess uname;
        uname.start("uname", {"-r"});
        QVERIFY(uname.waitForFinished());
        KernelVersion expected;
        // uname's output ends in a newline, which the parser must accept.
        QVERIFY(KernelVersion::parse(QString::fromLatin1(uname.readAll()), expected));
        const QString numbers = QString("%1.%2.%3").arg(expected.major).arg(expected.minor).arg(expected.patch);
        QCOMPARE(ZvCommonInterface::getSystemVersion(), numbers);
        QVERIFY(ZvCommonInterface::SystemVersionInfo().startsWith("Linux " + numbers));
    }

    void utf8BecomesOwnedUtf32_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QVector<uint>>("units");
        // é is the two bytes C3 A9 and becomes the single unit 0xE9, and the four-byte emoji
        // becomes one unit, 0x1F600. Each invalid row must give no value rather than replacement
        // characters.
        QTest::newRow("latin") << QByteArray("h\xC3\xA9llo") << true << QVector<uint>{'h', 0xE9, 'l', 'l', 'o'};
        QTest::newRow("emoji") << QByteArray("\xF0\x9F\x98\x80") << true << QVector<uint>{0x1F600};
        QTest::newRow("empty") << QByteArray("") << true << QVector<uint>{};
        QTest::newRow("truncated") << QByteArray("\xC3") << false << QVector<uint>{};
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false << QVector<uint>{};
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << QVector<uint>{};
        // This sequence decodes to U+110000, one past the largest code point U+10FFFF.
        QTest::newRow("above range") << QByteArray("\xF4\x90\x80\x80") << false << QVector<uint>{};
        QTest::newRow("stray byte") << QByteArray("\xFF") << false << QVector<uint>{};
    }

    void utf8BecomesOwnedUtf32()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(bool, valid);
        QFETCH(QVector<uint>, units);
        const auto text = ZvCommonInterface::ConvertCharToUtft32(utf8.constData());
        QCOMPARE(text.has_value(), valid);
        if (valid)
            QCOMPARE(QVector<uint>(text->begin(), text->end()), units);
        // A null pointer gives an empty optional rather than an empty string.
        QVERIFY(!ZvCommonInterface::ConvertCharToUtft32(nullptr));
        const auto a = ZvCommonInterface::ConvertCharToUtft32("A");
        // Reads the first 32-bit unit as raw bytes; on a little-endian machine 'A' is 41 followed
        // by three zero bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(a->c_str()), 4), QByteArray("A\0\0\0", 4));
    }

    void negativeSleepReturnsAtOnce()
    {
        // Taken as an unsigned count, -1 would sleep 71 minutes, far past the test's time limit.
        ZvCommonInterface::Sleep(-1);
        // Zero must also return at once.
        ZvCommonInterface::Sleep(0);
    }
};

GLINTORA_TEST_MAIN_CORE(TestCommonInterface)
#include "tst_zvcommoninterface.moc"
