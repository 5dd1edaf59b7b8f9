/*
 * Checks that ZvCommonInterface::InitInfoToFile adds its required keys to an XML property list
 * while keeping every other key, value, text and position, and that it leaves files it cannot
 * safely rewrite exactly as they were. Each case writes a fixture into a temporary directory and
 * runs the call on it. It then checks the result two ways: through Python's plistlib, and as raw
 * text with whitespace stripped.
 */
#include "filesizelimit.h"
#include "testhome.h"
#include "zvcommoninterface.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// The installed list (beside the test binaries) is absent, so InitInfoToFile always acts.
class TestInfoPlist : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes the bytes to a file of that name in the temporary directory, replacing any earlier
    // content, and returns its path. The QFile closes when it goes out of scope, so the bytes are
    // on disk before the code under test reads them.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    // Wraps the given key/value entries in the XML declaration and a top-level dict, so each
    // fixture only spells out its keys.
    static QByteArray plist(const QByteArray &entries)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries
               + "</dict>\n</plist>\n";
    }

private slots:
    void missingKeysAreAddedAndOthersKept()
    {
        // The fixture holds one of each value kind (array, negative integer, real with a trailing
        // zero, data, boolean, string, date). CFBundleVersion is present with a different value
        // and CFBundleName with its own value, so both replacing and keeping are exercised.
        const QString path = write("Info.plist",
                                   plist("<key>list</key><array><string>x</string><integer>7</integer></array>"
                                         "<key>n</key><integer>-3</integer><key>r</key><real>2.50</real>"
                                         "<key>d</key><data>AAEC</data><key>off</key><false/>"
                                         "<key>CFBundleVersion</key><string>0.9</string>"
                                         "<key>when</key><date>2020-01-02T03:04:05Z</date>"
                                         "<key>CFBundleName</key><string>Old</string>"));
        QVERIFY(ZvCommonInterface::isNeedInitInfoFile());
        ZvCommonInterface::InitInfoToFile(path.toStdString());

        // The system's own reader checks what any other reader would see.
        QProcess python;
        // JSON cannot hold bytes, so the data value is base64-encoded again, and default=str
        // prints the date as "2020-01-02 03:04:05". sort_keys makes the output comparable as a
        // single string.
        python.start("/usr/bin/python3",
                     {"-c", "import plistlib,sys,json,base64; d=plistlib.load(open(sys.argv[1],'rb'));"
                            "d['d']=base64.b64encode(d['d']).decode(); print(json.dumps(d, sort_keys=True, default=str))",
                      path});
        QVERIFY(python.waitForFinished());
        QCOMPARE(python.exitCode(), 0);
        // CFBundleName stays "Old" while CFBundleVersion changes from 0.9 to 1.0.0.0. This shows
        // that some keys are overwritten and others only filled in when absent. The real 2.50
        // reads back as 2.5.
        const QByteArray expected =
            R"({"CFBundleDisplayName": "Calvetrin Glintora", "CFBundleIdentifier": "com.Calvetrin.CalvetrinGlintora", )"
            R"("CFBundleName": "Old", "CFBundleShortVersionString": "1.0.0", "CFBundleVersion": "1.0.0.0", )"
            R"("NSAppTransportSecurity": {"NSAllowsArbitraryLoads": true}, "SUEnableSystemProfiling": true, )"
            R"("SUFeedURL": "https://www.calvetrin.com/api/product/version?pid=%1&ver=%2", )"
            R"("SUPublicDSAKeyFile": "DSAKeyFile.pem", "d": "AAEC", "list": ["x", 7], "n": -3, "off": false, "r": 2.5, )"
            R"("when": "2020-01-02 03:04:05"})";
        QCOMPARE(python.readAllStandardOutput().trimmed(), expected);

        // The user's keys keep their order and exact text; a replaced key keeps its place.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // All whitespace is removed so that indentation or line breaks chosen by the writer do not
        // affect the match.
        const QString text = QString::fromUtf8(written.readAll()).remove(QRegularExpression("\\s"));
        // The exact text "2.50" survives, CFBundleVersion is rewritten where it stood, and the
        // first added key comes directly after the last user key.
        QVERIFY(text.contains("<key>r</key><real>2.50</real><key>d</key><data>AAEC</data><key>off</key><false/>"
                              "<key>CFBundleVersion</key><string>1.0.0.0</string>"
                              "<key>when</key><date>2020-01-02T03:04:05Z</date>"
                              "<key>CFBundleName</key><string>Old</string>"
                              "<key>CFBundleShortVersionString</key>"));
    }

    void listsThatCannotBeRewrittenStayByteIdentical_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("comment") << plist("<!-- mine --><key>a</key><string>b</string>") << false;
        QTest::newRow("binary") << QByteArray("bplist00\xd1\x01\x02QaQb\x08\x0b\x0d", 19) << false;
        // The header line is 39 bytes and the plist opening tag 21, so the first 60 bytes end just
        // before the dict.
        QTest::newRow("truncated") << plist("<key>a</key><string>b</string>").left(60) << false;
        QTest::newRow("not a dictionary") << QByteArray("<plist version=\"1.0\"><array/></plist>") << false;
        // The disk-full row sets a file size limit of 0 so that any write fails, while the content
        // itself is a valid list.
        QTest::newRow("disk full") << plist("<key>a</key><string>b</string>") << true;
    }

    void listsThatCannotBeRewrittenStayByteIdentical()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, diskFull);
        const QString path = write("kept.plist", bytes);
        // The modification time is kept as well as the bytes, so even a rewrite with identical
        // content would be caught.
        const QDateTime stamp = QFileInfo(path).lastModified();
        {
            // The limit lives only inside this block, so the checks below read the file without
            // it.
            const FileSizeLimit full(diskFull ? 0 : RLIM_INFINITY);
            ZvCommonInterface::InitInfoToFile(path.toStdString());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
    }

    void missingListIsNotCreated()
    {
        // A path that does not exist must not be created, and the app version stays the value the
        // writer would use for CFBundleShortVersionString.
        ZvCommonInterface::InitInfoToFile(m_dir.filePath("none.plist").toStdString());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("none.plist")));
        QCOMPARE(ZvCommonInterface::getAppVersion(), QString("1.0.0"));
    }
};

GLINTORA_TEST_MAIN_CORE(TestInfoPlist)
#include "tst_infoplist.moc"
