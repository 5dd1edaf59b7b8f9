/*
 * Tests QVideoSettingXml over its item/key/value file VideoDefaultSetting.xml and over the other
 * store files, with init calling clearAppData before each test. A first read of any key creates
 * the file with its default. A write made before that read is dropped, as is a write to an item no
 * read has created. Reads return the attribute of the first element with the exact item name, or
 * the default when the key is missing or empty. Unparsable files, a data folder that takes no
 * files, a full disk and a document that would not reparse all leave the previous bytes in place.
 * Such troubles reach a notice installed by NoticeGuard, once per file or folder.
 */
#include "filesizelimit.h"
#include "qstorefile.h"
#include "qvideosettingxml.h"
#include "storetest.h"
#include "testhome.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

using namespace StoreTest;

// The item/key/value settings file and the capture settings kept in it.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private:
    QString settingsFile() const { return dataFile("VideoDefaultSetting.xml"); }

    QDomElement firstItem(const QDomDocument &document, const QString &item) const
    {
        // firstChildElement matches the tag exactly and case-sensitively, and only the first such
        // element is returned.
        return document.documentElement().firstChildElement(item);
    }

    // A notice that keeps each telling as "path: reason".
    static QStoreFile::TroubleNotice tellInto(QStringList &told)
    {
        // Captures told by reference, so the list must outlive the guard that holds the notice.
        return [&told](QStoreFile::Trouble, const QString &path, const QString &reason) { told << path + ": " + reason; };
    }

    // Saves the value into the named file of the store, through the store's own call for it.
    static void saveInto(const QString &name, const QString &value)
    {
        // Each branch makes one write through the store's own call for that file. The value only
        // sets how much is written, e.g. 100000 characters, or width = 100000 for the still
        // presets.
        if (name == "VideoDefaultSetting.xml") {
            // The read comes first because a write before any read is dropped.
            QVideoSettingXml::GetItemValue("Open_path", "Open_path_value", value);
            QVideoSettingXml::SetItemValue("Open_path", "Open_path_value", value);
        } else if (name == "PhotoConverterSetting.xml") {
            PhotoConverterInfo info;
            info.width = value.size();
            QVideoSettingXml::SetDefaultPtConvertInfo("JPG", &info);
        } else if (name == "VideoDefaultFormatSetting.xml") {
            QualitySet preset;
            preset.vFrameRate = value;
            QVideoSettingXml::SetDefaultFormat("mp4", &preset);
        } else if (name == "ConvertedMd5.xml") {
            QVideoSettingXml::SaveConvertedPathMd5(value);
        } else if (name == "History.xml") {
            convertedInfo info;
            info.convertedPath = "/out/" + value + ".gif";
            QVideoSettingXml::SaveConvertedInfo(&info);
        }
    }

private slots:
    void init() { clearAppData(); }

    void firstReadCreatesTheFileWithTheDefault()
    {
        QCOMPARE(QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y"), QString("Y"));
        const QDomDocument document = parsed(settingsFile());
        QCOMPARE(document.documentElement().tagName(), QString("ROOTITEM"));
        // Only the item that was read is created, with nothing else beside it.
        QCOMPARE(document.documentElement().childNodes().count(), 1);
        QCOMPARE(firstItem(document, "CLOSE_ITEM").attribute("bIsCloseDlg"), QString("Y"));
    }

    void writeBeforeAnyReadIsLost()
    {
        QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "N");
        // The write did not create the file, and the read below still sees the default.
        QVERIFY(!QFileInfo::exists(settingsFile()));
        QCOMPARE(QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y"), QString("Y"));

        QVideoSettingXml::SetItemValue("UPDATES_ITEM", "bIsAutoUpdate", "Y");
        // The file now exists, yet a write to an item no read has created is dropped as well.
        QVERIFY(firstItem(parsed(settingsFile()), "UPDATES_ITEM").isNull());
    }

    void valuesRoundTripAfterTheFirstRead()
    {
        QCOMPARE(QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "0"), QString("0"));
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "2");
        QCOMPARE(QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "0"), QString("2"));

        // A key the element lacks reads as the default and is not added by the read.
        QCOMPARE(QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "other", "d"), QString("d"));
        QVERIFY(!firstItem(parsed(settingsFile()), "SHOWDOWN_ITEM").hasAttribute("other"));
        // Unlike the read, a write adds a missing key to an element that already exists.
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "other", "v");
        QCOMPARE(QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "other", "d"), QString("v"));

        // A stored empty value reads as the default.
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "other", "");
        QCOMPARE(QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "other", "d"), QString("d"));
    }

    void onlyTheFirstExactlyNamedElementCounts()
    {
        // The comment and the lower-case element are there to show that a rewrite keeps what it
        // does not own.
        writeBytes(settingsFile(), "<ROOTITEM>\n"
                                   "    <!-- a note -->\n"
                                   "    <close_item bIsCloseDlg=\"lower\"/>\n"
                                   "    <CLOSE_ITEM bIsCloseDlg=\"first\"/>\n"
                                   "    <CLOSE_ITEM bIsCloseDlg=\"second\"/>\n"
                                   "</ROOTITEM>\n");
        QCOMPARE(QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y"), QString("first"));
        QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "changed");
        const QDomDocument document = parsed(settingsFile());
        const QDomElement first = firstItem(document, "CLOSE_ITEM");
        QCOMPARE(first.attribute("bIsCloseDlg"), QString("changed"));
        QCOMPARE(first.nextSiblingElement("CLOSE_ITEM").attribute("bIsCloseDlg"), QString("second"));
        QCOMPARE(firstItem(document, "close_item").attribute("bIsCloseDlg"), QString("lower"));
        // The comment is still the root's first child, so the rewrite kept the other nodes in
        // their order.
        QCOMPARE(document.documentElement().firstChild().nodeType(), QDomNode::CommentNode);
    }

    void unparsableFileIsNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not closed") << QByteArray("<ROOTITEM><CLOSE_ITEM bIsCloseDlg=\"N\">");
        QTest::newRow("plain text") << QByteArray("settings");
        QTest::newRow("blank line") << QByteArray("\n");
    }

    void unparsableFileIsNeverTouched()
    {
        QFETCH(QByteArray, content);
        writeBytes(settingsFile(), content);
        QCOMPARE(QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y"), QString("Y"));
        QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "N");
        // The capture getter falls back to JPEG without writing anything.
        QCOMPARE(QVideoSettingXml::getCaptureImgSuffix(), QString("JPEG"));
        // The file's bytes are unchanged after every read and write.
        QCOMPARE(readBytes(settingsFile()), content);
    }

    // The user learns once per file, with its name, that its changes are not saved.
    void unparsableFilesAreToldOnce()
    {
        QStringList told;
        const NoticeGuard guard([&told](QStoreFile::Trouble, const QString &path, const QString &) { told << path; });
        const QString history = dataFile("History.xml");
        writeBytes(settingsFile(), "<ROOTITEM>");
        writeBytes(history, "<ROOTITEM><Path_item>");
        // Two rounds of the same calls; the second must not tell again.
        for (int i = 0; i < 2; ++i) {
            QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y");
            QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "N");
            convertedInfo info;
            info.convertedPath = "/out/a.gif";
            QVideoSettingXml::SaveConvertedInfo(&info);
        }
        // Flushed so the history's pending write, and any notice it raises, happens before told is
        // checked.
        QHistoryFile::instance().flush();
        // One entry per broken file, settings before history, with nothing repeated.
        QCOMPARE(told, QStringList({settingsFile(), history}));
    }

    // A data folder that takes no files loses nothing of the run, and the user learns once
    // why, with the folder's name: a plain file holds its name, or the first folder of its
    // chain cannot be made (a read-only home).
    void unwritableFolderIsToldOnceAndTheRunKeepsItsChanges_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file") << "file" << "it is not a folder";
        // Takes no folder, whoever asks (root too): what the system says of one made in it.
        const int refusal = ::mkdir("/sys/glintora-probe", 0777) == 0 ? 0 : errno;
        QTest::newRow("read-only folder above") << "/sys" << qt_error_string(refusal);
    }

    void unwritableFolderIsToldOnceAndTheRunKeepsItsChanges()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, reason);
        QStringList told;
        const NoticeGuard guard(tellInto(told));
        // Saved so it can be restored once the run is checked.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        if (blocker == "/sys")
            qputenv("XDG_DATA_HOME", "/sys/glintora-probe/share");
        const QString folder = QIAnyUtil::getAppDataPath();
        QDir(folder).removeRecursively();
        // A plain file holds the folder's name, so the folder cannot exist there.
        if (blocker == "file")
            writeBytes(folder, "not a folder");
        QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y");
        QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "N");
        convertedInfo info;
        info.convertedPath = "/out/a.gif";
        QVideoSettingXml::SaveConvertedInfo(&info);
        // Values written in this run stay readable for its rest, even though nothing reached disk.
        QCOMPARE(QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y"), QString("N"));
        QVERIFY(QVideoSettingXml::GetConvertedInfo("/out/a.gif"));
        QHistoryFile::instance().flush();
        qputenv("XDG_DATA_HOME", dataHome);
        // Removes the blocking file, so later tests get a real folder again.
        QFile::remove(folder);
        // Three writes, yet one notice in all, carrying the folder path and the reason.
        QCOMPARE(told, QStringList{folder + ": " + reason});
    }

    void zeroByteFileIsTreatedAsMissing()
    {
        writeBytes(settingsFile(), QByteArray());
        QCOMPARE(QFileInfo(settingsFile()).size(), 0);
        // An empty file counts as missing, so this write is dropped like any write before a read.
        QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "N");
        QCOMPARE(QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y"), QString("Y"));
        // The read wrote the default into the file in place of the empty content.
        QCOMPARE(firstItem(parsed(settingsFile()), "CLOSE_ITEM").attribute("bIsCloseDlg"), QString("Y"));
    }

    void writtenFileLayout()
    {
        // Non-ASCII letters check that the value is stored as UTF-8 and read back whole.
        const QString folder = QString::fromUtf8("/home/José/文書/Converted/");
        QVideoSettingXml::GetItemValue("OutPut_path", "path_value", folder);
        const QByteArray bytes = readBytes(settingsFile());
        QVERIFY2(bytes.startsWith("<ROOTITEM>"), bytes.constData());
        // No XML declaration is written, and items are indented by four spaces on their own lines.
        QVERIFY(!bytes.contains("<?xml"));
        QVERIFY(bytes.contains("\n    <OutPut_path "));
        QVERIFY(bytes.contains(folder.toUtf8()));
        QCOMPARE(QVideoSettingXml::GetItemValue("OutPut_path", "path_value", "x"), folder);
    }

    void forbiddenCharactersNeverBreakTheFile()
    {
        QVideoSettingXml::GetItemValue("Open_path", "Open_path_value", ".");
        // U+0001 and a lone U+D800 cannot appear in an XML document, while a tab can. Both bad
        // ones come back as U+FFFD, and the tab is kept.
        const QString folder = QString("/media/a") + QChar(0x1) + QChar(0xD800) + "b\tc";
        QVideoSettingXml::SetItemValue("Open_path", "Open_path_value", folder);
        QDomDocument document;
        QVERIFY(document.setContent(readBytes(settingsFile())));
        const QString expected = QString("/media/a") + QChar(0xFFFD) + QChar(0xFFFD) + "b\tc";
        QCOMPARE(QVideoSettingXml::GetItemValue("Open_path", "Open_path_value", "."), expected);
    }

    void documentThatWouldNotParseIsNotSaved()
    {
        // A first write that fails leaves no file behind, not even an empty one.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("would not parse"));
        // '<' cannot be in an element name, so the document would not reparse and is not written.
        QVideoSettingXml::GetItemValue("bad name<", "key", "v");
        QVERIFY(!QFileInfo::exists(settingsFile()));

        QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y");
        const QByteArray before = readBytes(settingsFile());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("would not parse"));
        QVideoSettingXml::GetItemValue("bad name<", "key", "v");
        // Once the file exists, a refused write leaves its bytes exactly as they were.
        QCOMPARE(readBytes(settingsFile()), before);
    }

    // Every file of the store, written once and then saved again onto a full disk.
    void fullDiskKeepsEveryFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("valueSize");
        QTest::newRow("settings") << "VideoDefaultSetting.xml" << 10;
        QTest::newRow("settings, larger than a buffer") << "VideoDefaultSetting.xml" << 100000;
        QTest::newRow("still presets") << "PhotoConverterSetting.xml" << 10;
        QTest::newRow("movie presets") << "VideoDefaultFormatSetting.xml" << 10;
        QTest::newRow("output digests") << "ConvertedMd5.xml" << 10;
        QTest::newRow("history") << "History.xml" << 10;
    }

    void fullDiskKeepsEveryFile()
    {
        QFETCH(QString, name);
        QFETCH(int, valueSize);
        QStringList told;
        const NoticeGuard guard(tellInto(told));
        saveInto(name, "first");
        const QByteArray before = readBytes(dataFile(name));
        QVERIFY(!before.isEmpty());
        {
            // Nothing may be written at all, as on a full disk.
            const FileSizeLimit full(0);
            // A large value and then a small one are both attempted, so a truncated file from
            // either write would show.
            for (const QString &value : {QString(valueSize, 'x'), QString("third")}) {
                QTest::ignoreMessage(QtWarningMsg, kWriteWarning);
                saveInto(name, value);
                QHistoryFile::instance().flush();
            }
        }
        QCOMPARE(readBytes(dataFile(name)), before);
        // Hidden is included so that any dot-named leftover would show; the file of the store must
        // be the folder's only file.
        QCOMPARE(QDir(QIAnyUtil::getAppDataPath()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // One notice for the whole folder, its reason the text of EFBIG, the error a write past
        // the file size limit gets.
        QCOMPARE(told, QStringList{QIAnyUtil::getAppDataPath() + ": " + qt_error_string(EFBIG)});
    }

    void unwritableFolderKeepsThePreviousFile()
    {
        if (permissionsAreBypassed())
            QSKIP("permissions do not hold for root");
        QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y");
        const QByteArray before = readBytes(settingsFile());
        const QString folder = QIAnyUtil::getAppDataPath();
        // The settings file itself stays writable, so its unchanged bytes show that the store does
        // not overwrite it in place.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QTest::ignoreMessage(QtWarningMsg, kWriteWarning);
        QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "N");
        // Restored before the comparison, so a failing check still leaves the folder writable.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readBytes(settingsFile()), before);
    }

    void captureGettersFillOneElement()
    {
        QCOMPARE(QVideoSettingXml::getCaptureImgSuffix(), QString("JPEG"));
        const QString defaultFolder = QIAnyUtil::getDocumentPath() + "/Screenshots/";
        // The default folder is the documents path plus "Screenshots/", and the getter makes it.
        QCOMPARE(QVideoSettingXml::getCaptrueImaSavePath(), defaultFolder);
        QVERIFY(QFileInfo(defaultFolder).isDir());
        const QDomDocument document = parsed(settingsFile());
        // Both capture getters fill one Screenshots element, so the root holds only that one.
        QCOMPARE(document.documentElement().childNodes().count(), 1);
        const QDomElement item = firstItem(document, "Screenshots");
        QCOMPARE(item.attribute("IMG_SUFFIX"), QString("JPEG"));
        QCOMPARE(item.attribute("IMG_Folder"), defaultFolder);
    }

    void captureSettersNeedAFirstRead()
    {
        QVideoSettingXml::setCaptrueImaPath("/tmp/shots");
        QVideoSettingXml::setCaptureImgSuffix("PNG");
        // Capture setters, like SetItemValue, are dropped before any read.
        QVERIFY(!QFileInfo::exists(settingsFile()));

        QVideoSettingXml::getCaptureImgSuffix();
        QVideoSettingXml::setCaptureImgSuffix("PNG");
        QCOMPARE(QVideoSettingXml::getCaptureImgSuffix(), QString("PNG"));
    }

    void storedCaptureFolderIsReturnedUnchecked()
    {
        QVideoSettingXml::getCaptrueImaSavePath();
        QDir(QIAnyUtil::getDocumentPath() + "/Screenshots/").removeRecursively();
        const QString gone = QDir::homePath() + "/no/such/folder/";
        QVideoSettingXml::setCaptrueImaPath(gone);
        // A stored folder is returned as it is, even though it does not exist, and the getter does
        // not make it.
        QCOMPARE(QVideoSettingXml::getCaptrueImaSavePath(), gone);
        QVERIFY(!QFileInfo::exists(gone));
        // The default folder is made whatever is stored.
        QVERIFY(QFileInfo(QIAnyUtil::getDocumentPath() + "/Screenshots/").isDir());
    }

    void emptyCaptureValueIsRefilled()
    {
        writeBytes(settingsFile(), "<ROOTITEM><Screenshots IMG_SUFFIX=\"\"/></ROOTITEM>");
        // An empty stored suffix reads as JPEG, and the read writes JPEG back into the file.
        QCOMPARE(QVideoSettingXml::getCaptureImgSuffix(), QString("JPEG"));
        QCOMPARE(firstItem(parsed(settingsFile()), "Screenshots").attribute("IMG_SUFFIX"), QString("JPEG"));
    }
};

GLINTORA_TEST_MAIN_CORE(TestSettingsFile)
#include "tst_settingsfile.moc"
