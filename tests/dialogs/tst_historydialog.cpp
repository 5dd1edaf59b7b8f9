/*
 * Tests the conversion history dialog QConvertedDlg against the real history store. Entries are
 * saved through QVideoSettingXml, each with an identity taken from its output on disk. The
 * dialog's layout, table and grid views, search, menus and deletion paths are then checked against
 * the store and against lstat snapshots of the home tree. init clears the history file, the Temp
 * folder and the output root before each test. cleanup fails the test on any recorded Qt warning
 * matching its pattern. Deletions go through answered, and QOutputDeleter::setRemover swaps in
 * removers that fail or stall.
 */
#include "convertedinfo.h"
#include "modalwatchdog.h"
#include "qcheckheaderview.h"
#include "qconverteddlg.h"
#include "qconverteroperate.h"
#include "qhistoryfile.h"
#include "qianyutil.h"
#include "qoutputdeleter.h"
#include "qoutputidentity.h"
#include "qvideosettingxml.h"
#include "qzvbasesortmodel.h"
#include "qzvmenu.h"
#include "qzvmessagedlg.h"
#include "testhome.h"
#include "testmedia.h"
#include "zvcommoninterface.h"
#include "zvhistorythumbnail.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <functional>

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Qt's complaints about layouts, headers, scroll bars, models and connections fail the test.
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Debug and info messages are skipped, and the pattern is matched without case; every message
    // is still forwarded to the previous handler.
    if (type != QtDebugMsg && type != QtInfoMsg
        && text.contains(QRegularExpression("layout|header|scroll|connect|model", QRegularExpression::CaseInsensitiveOption)))
        g_warnings << text;
    g_previousHandler(type, context, text);
}

void save(const QString &path, const QString &title, const QString &format = "GIF", const QString &created = "")
{
    convertedInfo info;
    info.convertedPath = path;
    info.title = title;
    info.format = format;
    info.createTime = created;
    // As a finished job records it; an entry naming the history file sees it as saved so far.
    QHistoryFile::instance().flush();
    // The identity is taken after the flush, from the file as it now is; rewriting the file later
    // makes it differ.
    info.identity = QOutputIdentity::of(path);
    QVideoSettingXml::SaveConvertedInfo(&info);
}

QStringList storedPaths()
{
    QStringList paths;
    QList<convertedInfo *> entries;
    // The entries come back on the heap for the caller to delete; sorting makes comparisons ignore
    // the store's order.
    QVideoSettingXml::analysisConvertedInfo(&entries);
    for (convertedInfo *entry : qAsConst(entries)) {
        paths << entry->convertedPath;
        delete entry;
    }
    paths.sort();
    return paths;
}

QString file(const QString &path, const QByteArray &bytes = "bytes")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // Returns the path only when the open and the full write both succeed, otherwise an empty
    // string that callers test with isEmpty.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? path : QString();
}

// The tree below root as lstat sees it (kind, size, link target), without the history file,
// which is checked through the store. The store saves it on a thread of its own through a
// temporary file beside it ("History.xml.XXXXXX"), which a snapshot may catch.
QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.fileName().startsWith("History.xml"))
            tree.insert(info.filePath(), QString("%1 %2 %3").arg(info.isDir()).arg(info.size()).arg(info.symLinkTarget()));
    }
    return tree;
}

QStringList changed(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList paths = before.keys() + after.keys();
    paths.removeDuplicates();
    // Values are never empty and a missing key reads as empty, so paths present on only one side
    // are always kept.
    paths.erase(std::remove_if(paths.begin(), paths.end(), [&](const QString &path) { return before.value(path) == after.value(path); }), paths.end());
    paths.sort();
    return paths;
}

// The cursor placed, a right press, then the context-menu request the platform sends.
void rightClick(QAbstractItemView *view, QPoint at)
{
    const QPoint global = view->viewport()->mapToGlobal(at);
    // The cursor is moved first so anything reading its position sees the press point.
    QCursor::setPos(global);
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
    QApplication::sendEvent(view->viewport(), &event);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
}

// Runs a deletion with the question answered by that button; with a message wanted, the
// one message box that must follow is recorded and closed.
void answered(const QString &button, const std::function<void()> &run, QString *message = nullptr)
{
    ModalWatchdog dog;
    // The question box is expected first, then, if a message was asked for, one report box whose
    // text is copied before OK is clicked.
    dog.expect("AskMessageDlg", "AskMessageDlg", ModalWatchdog::clickButton(button));
    if (message) {
        dog.expect("QZVMessageDlg", "", ModalWatchdog::inspectThen([message](QWidget *box) {
            *message = static_cast<QZVMessageDlg *>(box)->message();
        }, ModalWatchdog::clickButton("m_btnOk")));
    }
    run();
    GLINTORA_VERIFY_WATCHDOG(dog);
}

} // namespace

class TestHistoryDialog : public QObject
{
    Q_OBJECT

private:
    QString m_root;
    QStringList m_revealed;
    PhotoConverterInfo m_output;

    static int rows(QConvertedDlg &dialog) { return dialog.sortModel()->rowCount(); }

    // Matches the exact text, ampersand included; null when no action has it.
    static QAction *action(QConvertedDlg &dialog, const QString &text)
    {
        const QList<QAction *> actions = dialog.menu()->actions();
        auto found = std::find_if(actions.begin(), actions.end(), [&text](QAction *a) { return a->text() == text; });
        return found == actions.end() ? nullptr : *found;
    }

    static QPoint centre(QAbstractItemView *view, int row) { return view->visualRect(view->model()->index(row, 0)).center(); }

    // Three files, a series folder, and an entry whose output is gone.
    QStringList fiveEntries()
    {
        const QString gif = m_root + "clipA.gif";
        TestMedia::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=640x360:d=0.2", gif});
        QDir().mkpath(m_root + "shot");
        QImage(400, 300, QImage::Format_RGB32).save(m_root + "shot/shot_001.png");
        // Paths 0 to 4: a real GIF, a WEBP of plain bytes, another small file, a series folder
        // holding one PNG, and a path never created.
        const QStringList paths{gif, file(m_root + "clipB.webp"), file(m_root + "other.gif"), m_root + "shot/", m_root + "gone.gif"};
        // Formats, titles and dates are set so the searches below match two rows each: GIF, ^clip
        // and 2021\.03.
        save(paths[0], "clipA", "GIF", "2021.03.01 10:00:00");
        save(paths[1], "clipB", "WEBP", "2020.01.01 10:00:00");
        save(paths[2], "other", "GIF", "2021.03.05 10:00:00");
        save(paths[3], "shot", "PNG", "2019.05.05 10:00:00");
        save(paths[4], "gone");
        return paths;
    }

private slots:
    void initTestCase()
    {
        g_previousHandler = qInstallMessageHandler(recordWarnings);
        // Find File requests are recorded here instead of opening a file browser.
        ZvCommonInterface::setRevealHandler([this](const QString &path) { m_revealed << path; });
        QConverterOperate::g_converterInfo = &m_output;
        m_output.format = "jpeg"; // the thumbnails follow the entries, not the current format
        m_root = QIAnyUtil::getDocumentPath() + "/Converted/";
        QConverterOperate::setConverterPath(m_root);
    }

    void init()
    {
        QHistoryFile::instance().flush();
        // Flushed first so no save is pending when the history file is removed.
        QFile::remove(QIAnyUtil::getAppDataPath() + "/History.xml");
        QDir(QIAnyUtil::getAppDataPath() + "/Temp").removeRecursively();
        QVERIFY(QDir(m_root).removeRecursively() && QDir().mkpath(m_root));
    }

    void cleanup()
    {
        // An empty function puts back the default remover for the next test.
        QOutputDeleter::setRemover({});
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
        g_warnings.clear();
        m_revealed.clear();
    }

    void loadingLayoutViewsAndMenus()
    {
        const QStringList paths = fiveEntries();
        const QString old = file(ZVHistoryThumbnail::pathFor(paths[2]), "old thumbnail");
        const QDateTime stamp = QFileInfo(old).lastModified();
        QConvertedDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(548, 600));
        QCOMPARE(QList<QRect>({dialog.m_tableView->geometry(), dialog.m_listView->geometry(), dialog.m_btnDeleteAll->geometry()}),
                 QList<QRect>({{8, 30, 532, 512}, {22, 30, 518, 512}, {445, 555, 80, 24}}));
        QVERIFY(dialog.m_tableView->isVisible() && dialog.m_listView->isHidden());
        QVERIFY(dialog.m_btnTable->x() == 23 && dialog.m_btnIconList->x() == dialog.m_btnTable->geometry().right());
        QCOMPARE(dialog.m_editSearch->geometry(), QRect(dialog.m_btnIconList->geometry().right() + 15, 554, 125, 25));
        QCheckHeaderView *header = dialog.header();
        QVERIFY(header->height() == 23 && !header->getCheckVisable() && header->stretchLastSection());
        QCOMPARE(QList<int>({header->sectionSize(0), header->sectionSize(1), header->sectionSize(2), header->sectionSize(3)}),
                 QList<int>({140, 95, 70, 140}));

        // Five entries give four rows, since the entry whose output is gone is not listed.
        QCOMPARE(rows(dialog), 4);
        const QModelIndex first = dialog.sortModel()->mapToSource(dialog.sortModel()->index(0, 0));
        QCOMPARE(first.data().toString(), QString("clipA"));
        // In table mode the model offers no picture or background; after switching to the grid,
        // the thumbnail path is the decoration.
        QVERIFY(!first.data(Qt::DecorationRole).isValid() && !first.data(Qt::BackgroundRole).isValid());
        QVERIFY(first.data(Qt::SizeHintRole) == QSize(98, 113) && first.data(Qt::FontRole).value<QFont>().pixelSize() == 12);
        dialog.m_btnIconList->click();
        QCOMPARE(first.data(Qt::DecorationRole).toString(), ZVHistoryThumbnail::pathFor(paths[0]));
        QCOMPARE(dialog.m_tableView->currentIndex().row(), 0);
        QCOMPARE(storedPaths().size(), 5); // the gone entry stays in the file
        // Thumbnails are 200 wide: the 640x360 GIF gives 200x112 and the 400x300 still gives
        // 200x150.
        QCOMPARE(QImage(ZVHistoryThumbnail::pathFor(paths[0])).size(), QSize(200, 112));
        QCOMPARE(QImage(ZVHistoryThumbnail::pathFor(paths[3])).size(), QSize(200, 150));
        QVERIFY(!QFile::exists(ZVHistoryThumbnail::pathFor(paths[1]))); // no picture in it
        // An existing thumbnail keeps its bytes and its modification time.
        QFile kept(old);
        QVERIFY(kept.open(QIODevice::ReadOnly) && kept.readAll() == "old thumbnail");
        QCOMPARE(QFileInfo(old).lastModified(), stamp);

        // Menus follow the press; a switch keeps the selection, the sort and the filter.
        dialog.m_btnTable->click();
        QZVTableView *table = dialog.m_tableView;
        rightClick(table, centre(table, 1));
        // The menu opens at the press point; the table's menu has two actions.
        QCOMPARE(dialog.menu()->pos(), table->viewport()->mapToGlobal(centre(table, 1)));
        QCOMPARE(dialog.menu()->actions().size(), 2); // no "Find File" in the table
        QVERIFY(action(dialog, "&Delete")->isEnabled());
        // Below the last row, Delete is disabled while Delete All stays enabled.
        rightClick(table, QPoint(50, table->viewport()->height() - 5));
        QVERIFY(!action(dialog, "&Delete")->isEnabled() && action(dialog, "Delete All")->isEnabled());

        table->selectRow(1);
        dialog.m_btnIconList->click();
        QVERIFY(dialog.m_listView->isVisible() && table->isHidden());
        QVERIFY(dialog.m_btnIconList->isChecked() && !dialog.m_btnIconList->isEnabled());
        QVERIFY(!dialog.m_btnTable->isChecked() && dialog.m_btnTable->isEnabled());
        // The grid keeps the row selected in the table.
        QCOMPARE(dialog.m_listView->selectionModel()->selectedRows().value(0).row(), 1);
        rightClick(dialog.m_listView, centre(dialog.m_listView, 2));
        QVERIFY(action(dialog, "&Delete")->isEnabled() && action(dialog, "Find File")->isEnabled());
        action(dialog, "Find File")->trigger();
        rightClick(dialog.m_listView, QPoint(400, 400));
        QVERIFY(!action(dialog, "&Delete")->isEnabled() && !action(dialog, "Find File")->isEnabled());
        dialog.menu()->hide();
        dialog.OpenFile(dialog.sortModel()->index(3, 4));
        // Find File on grid row 2 and OpenFile on row 3 reveal other.gif and then the shot folder.
        QCOMPARE(m_revealed, QStringList({paths[2], paths[3]}));

        // The search matches without case, so "gif" finds the same two rows as "GIF", and it
        // covers format and date as well as title.
        for (const auto &search : QList<QPair<QString, int>>{{"GIF", 2}, {"gif", 2}, {"^clip", 2}, {"2021\\.03", 2}, {"", 4}}) {
            dialog.m_editSearch->setText(search.first);
            QCOMPARE(rows(dialog), search.second);
        }
        // The filter survives the switch back to the table, with clipB second.
        dialog.m_editSearch->setText("^clip");
        dialog.m_btnTable->click();
        QCOMPARE(rows(dialog), 2);
        QCOMPARE(dialog.sortModel()->index(1, 0).data().toString(), QString("clipB"));
    }

    void deletionFollowsTheAnswer()
    {
        const QStringList paths = fiveEntries();
        QConvertedDlg dialog;
        // The model tester checks each row change the deletions make.
        QAbstractItemModelTester tester(dialog.sortModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString home = QDir::homePath();
        QMap<QString, QString> before = snapshot(home);
        // Cancel leaves every lstat entry under home and every row as they were.
        answered("m_btnCancel", [&] { dialog.DeleteItemFile(dialog.sortModel()->index(0, 4)); });
        QCOMPARE(snapshot(home), before);
        QCOMPARE(rows(dialog), 4);

        // "Move files" from the grid's row button takes only the entry's own thumbnail, and
        // the press on the freed record is forgotten.
        dialog.OnBtnThumbnail();
        QWidget *grid = dialog.m_listView->viewport();
        const QPoint at = centre(dialog.m_listView, 0);
        QCursor::setPos(grid->mapToGlobal(at));
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        answered("m_btnMove", [&] { dialog.deleteItem(dialog.sortModel()->index(0, 0)); });
        // Only clipA's thumbnail changed; its output file stays on disk.
        QCOMPARE(changed(before, snapshot(home)), QStringList{ZVHistoryThumbnail::pathFor(paths[0])});
        QVERIFY(rows(dialog) == 3 && !storedPaths().contains(paths[0]));
        // The same request at the now empty spot disables both actions, and Find File reveals
        // nothing.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->mapToGlobal(at));
        QApplication::sendEvent(grid, &event); // at the same place, now empty
        QVERIFY(!action(dialog, "&Delete")->isEnabled() && !action(dialog, "Find File")->isEnabled());
        action(dialog, "Find File")->trigger();
        dialog.menu()->hide();
        QVERIFY(m_revealed.isEmpty());

        // "&Delete" from the table's menu on the rows selected in the grid; one file will not go.
        dialog.m_listView->selectAll();
        dialog.OnBtnList();
        // Refuses clipB.webp and removes everything else: files with QFile::remove, folders with
        // rmdir.
        QOutputDeleter::setRemover([stuck = paths[1]](const QString &path, bool folder) {
            return path != stuck && (folder ? QDir().rmdir(path) : QFile::remove(path));
        });
        before = snapshot(home);
        rightClick(dialog.m_tableView, centre(dialog.m_tableView, 0));
        // What will go: other.gif plus the one still in the shot folder.
        const qint64 freed = QFileInfo(paths[2]).size() + QFileInfo(m_root + "shot/shot_001.png").size();
        QString message;
        answered("m_btnDelete", [&] { action(dialog, "&Delete")->trigger(); }, &message);
        // What went is named with its size, then what stayed.
        const QStringList said = message.split("\n\n");
        QStringList deleted = said.value(0).split('\n');
        QCOMPARE(deleted.takeFirst(), QString("2 outputs were deleted (%1):").arg(QIAnyUtil::size2String(freed)));
        deleted.sort();
        QCOMPARE(deleted, QStringList({paths[2], paths[3]}));
        QCOMPARE(said.value(1), "These outputs could not be deleted and stay in the history:\n" + paths[1]);
        // Changed are the shot thumbnail, other.gif, the shot folder and its still; clipB stays,
        // and gone.gif never had a file.
        const QStringList gone{ZVHistoryThumbnail::pathFor(paths[3]), paths[2], m_root + "shot", m_root + "shot/shot_001.png"};
        QCOMPARE(changed(before, snapshot(home)), gone);
        QVERIFY(QFileInfo(m_root).isDir()); // the output root stays
        // The refused clipB and the gone entry stay stored, but only clipB has a row.
        QCOMPARE(storedPaths(), QStringList({paths[1], paths[4]}));
        QCOMPARE(rows(dialog), 1);

        // "Delete All" also reaches the rows the search hides, and drops the gone entry.
        QOutputDeleter::setRemover({});
        // With a filter hiding every row, Delete All still removes clipB and drops the gone entry.
        dialog.m_editSearch->setText("no such row");
        answered("m_btnDelete", [&] { dialog.m_btnDeleteAll->click(); });
        QVERIFY(!QFile::exists(paths[1]) && storedPaths().isEmpty());
        QVERIFY(QDir(QIAnyUtil::getAppDataPath() + "/Temp").isEmpty());

        // Empty: the no-file picture shows, "Delete All" asks nothing, a switch shows no view.
        const QImage picture(QIAnyUtil::getResourcePath() + "/image/Converted/bg_noFile.png");
        const QPoint inside(picture.width() / 4, picture.height() / 4);
        // The picture is drawn at half size, centred in the 548x600 dialog. For a 200-wide picture
        // it sits at x = (548-100)/2 = 224, and a screen offset matches the source pixel at twice
        // that offset.
        const QPoint origin((548 - picture.width() / 2) / 2, (600 - picture.height() / 2) / 2);
        QCOMPARE(dialog.grab().toImage().pixelColor(origin + inside), picture.pixelColor(inside * 2));
        // This watchdog expects no box at all: on an empty list Delete All asks nothing.
        ModalWatchdog dog;
        dialog.onDeleteAll();
        dialog.OnBtnThumbnail();
        QVERIFY(dialog.m_tableView->isHidden() && dialog.m_listView->isHidden());
        GLINTORA_VERIFY_WATCHDOG(dog);
    }

    // Two copies of one long name stay apart when cut, in the table and in the grid.
    void copiesOfALongNameLookApart()
    {
        const QString name = "holiday_at_the_beach_with_the_whole_family_at_sunset_";
        for (const char *copy : {"(1)", "(2)"}) {
            QVERIFY(!file(m_root + name + copy + ".gif").isEmpty());
            save(m_root + name + copy + ".gif", name + copy);
        }
        QConvertedDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(dialog.m_tableView),
                                        static_cast<QAbstractItemView *>(dialog.m_listView)}) {
            if (view == dialog.m_listView)
                dialog.m_btnIconList->click();
            view->clearSelection();
            const QImage shown = view->viewport()->grab().toImage();
            // Each cell is cut from one grab with the selection cleared, so equal images would
            // mean the two cut names look alike.
            const auto cell = [&](int row) { return shown.copy(view->visualRect(view->model()->index(row, 0))); };
            QVERIFY(cell(0) != cell(1));
        }
    }

    // At start only the pictures no entry names go, and only files of the folder's naming.
    void unnamedThumbnailsGo()
    {
        const QString kept = m_root + "kept.gif";
        QVERIFY(!file(kept).isEmpty());
        save(kept, "kept");
        const QString folder = QFileInfo(ZVHistoryThumbnail::pathFor(kept)).path() + "/";
        // The kept entry's picture, a text file and another JPG must all stay; only the picture
        // for deleted.gif, which no entry names, must go.
        const QStringList stay{file(ZVHistoryThumbnail::pathFor(kept)), file(folder + "notes.txt"),
                               file(folder + "0123456789abcdef0123456789ABCDEF.JPG")};
        const QString gone = file(ZVHistoryThumbnail::pathFor(m_root + "deleted.gif"));
        // Flushed so removeUnnamed sees the kept entry in the saved history.
        QHistoryFile::instance().flush();
        ZVHistoryThumbnail::removeUnnamed();
        for (const QString &path : stay)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY(!QFile::exists(gone));
    }

    // What a hand-edited history may name: only the recorded outputs' own files may go,
    // and every refused entry stays and is named.
    void guardKeepsWhatIsNotAnOutput()
    {
        const QString home = QDir::homePath();
        const QString data = QIAnyUtil::getAppDataPath();
        const QString series = m_root + "mixed(2)";
        // The series folder holds two stills, the user's own files, a nested still and a link to a
        // file outside it; only the two stills may go.
        const QStringList stills{file(series + "/mixed(2)_002.jpg"), file(series + "/mixed_001.png")};
        for (const char *own : {"/notes.txt", "/.hidden", "/sub/mixed_003.png"})
            file(series + own);
        QVERIFY(QFile::link(file(home + "/outside.png"), series + "/mixed_004.png"));
        file(home + "/full/full_001.png");
        QVERIFY(QFile::link(home + "/full", m_root + "link"));
        file(m_root + "folder.gif/inside.txt");
        // relative.gif is created in home and saved as a relative path.
        QDir::setCurrent(home); // where the relative entry's file lies
        // Entries naming roots, the app data folder and the history file, a path through "..", a
        // link into home, non-output files and a relative path.
        QStringList guarded{"/", home, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), m_root,
                                  QDir::cleanPath(m_root), QFileInfo(QDir::cleanPath(m_root)).path(), data,
                                  data + "/History.xml", file(m_root + "../Converted/dots.gif"), m_root + "link",
                                  series + "/", file(m_root + "notes.txt"), m_root + "folder.gif", file("relative.gif")};
        for (const QString &path : guarded)
            save(path, "guarded");
        QConvertedDlg dialog;
        QCOMPARE(rows(dialog), guarded.size());
        QMap<QString, QString> before = snapshot(home);
        const QString refused = "These are not outputs this program may delete, so they were not deleted and stay in "
                                "the history:";
        const QHash<QString, QString> reasons{
            {series + "/", "The converted stills were deleted. These folders stay, as they also hold other files:"},
            {m_root + "folder.gif", "These outputs could not be deleted and stay in the history:"}};
        QStringList named;
        // Rows go from the last so the row still to be deleted keeps its index.
        for (int row = guarded.size() - 1; row >= 0; --row) { // the series' row goes with its stills
            QString message;
            answered("m_btnDelete", [&] { dialog.DeleteItemFile(dialog.sortModel()->index(row, 4)); }, &message);
            // Everything after the first line is the single path; the message must be that path's
            // heading, or the generic refusal, followed by the path.
            const QString path = message.section('\n', 1);
            QCOMPARE(message, reasons.value(path, refused) + '\n' + path);
            named << path;
        }
        QCOMPARE(QSet<QString>(named.begin(), named.end()), QSet<QString>(guarded.begin(), guarded.end()));
        QCOMPARE(changed(before, snapshot(home)), stills);
        guarded.removeOne(series + "/");
        before = snapshot(home);
        QString message;
        answered("m_btnDelete", [&] { dialog.ActDeleteAll(); }, &message);
        QCOMPARE(snapshot(home), before);
        QCOMPARE(message.section('\n', 11, 11), QString("...")); // ten named at most
        QCOMPARE(rows(dialog), guarded.size());
        QStringList kept = guarded;
        kept.sort();
        QCOMPARE(storedPaths(), kept);
    }

    // Telling an output by its identity reads all of it, seconds on slow media: the
    // window's events run meanwhile.
    void deletionLeavesTheWindowRunning()
    {
        const QString path = file(m_root + "slow.gif");
        save(path, "slow");
        QConvertedDlg dialog;
        std::atomic<bool> reached{false};
        bool windowRan = false;
        // Posts a call to the dialog, then waits up to five seconds for it to run. It can only run
        // while the dialog's thread handles events, so the remover must run off that thread.
        QOutputDeleter::setRemover([&](const QString &removed, bool folder) {
            QMetaObject::invokeMethod(&dialog, [&reached] { reached = true; }, Qt::QueuedConnection);
            const QDeadlineTimer deadline(5000);
            while (!reached && !deadline.hasExpired())
                QThread::msleep(1);
            windowRan = reached;
            return folder ? QDir().rmdir(removed) : QFile::remove(removed);
        });
        answered("m_btnDelete", [&] { dialog.DeleteItemFile(dialog.sortModel()->index(0, 4)); });
        QVERIFY(windowRan);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(rows(dialog), 0);
    }

    // What the deletion did decides the row: an output kept on the disk stays listed, and
    // the message says what was done and why. Which outputs may go is the store's test.
    void deletionNeedsTheRecordedOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("usersFile");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("heading");
        const QString changed = "These files changed since they were converted, so they were not deleted and stay "
                                "in the history:";
        const QString moved = "These files were not deleted, only removed from the list: the history has no record "
                              "of what was written there.";
        const QString stills = "The converted stills were deleted. These folders stay, as they also hold other files:";
        // Written as recorded, the output goes. With no recorded identity the entry is only
        // unlisted, and rewritten since, it stays listed. A series folder holding the user's file
        // loses only its stills.
        QTest::newRow("as written") << "clip.gif" << "current" << "" << false << true << false << QString();
        QTest::newRow("no record of it") << "family.gif" << "" << "" << false << false << false << moved;
        QTest::newRow("rewritten since") << "clip.gif" << "current" << "rewritten" << false << false << true << changed;
        QTest::newRow("stills beside the user's file") << "shot/" << "current" << "" << true << true << false << stills;
    }

    void deletionNeedsTheRecordedOutput()
    {
        QFETCH(QString, output);
        QFETCH(QString, record);
        QFETCH(QString, change);
        QFETCH(bool, usersFile);
        QFETCH(bool, deleted);
        QFETCH(bool, listed);
        QFETCH(QString, heading);
        const QString path = m_root + output;
        // 6000 bytes of output; a series entry writes its still inside the folder.
        const QString written = file(output.endsWith('/') ? path + "shot_001.png" : path, QByteArray(6000, 'a'));
        const QString users = usersFile ? file(path + "notes.txt") : QString();
        convertedInfo info;
        info.convertedPath = path;
        info.title = "entry";
        // With no record, the entry is saved without an identity.
        if (record == "current")
            info.identity = QOutputIdentity::of(path);
        QVideoSettingXml::SaveConvertedInfo(&info);
        // Rewriting after the identity was taken changes the file's size and bytes.
        if (change == "rewritten")
            file(written, "other bytes, longer");
        QConvertedDlg dialog;
        QString message;
        answered("m_btnDelete", [&] { dialog.DeleteItemFile(dialog.sortModel()->index(0, 4)); },
                 heading.isEmpty() ? nullptr : &message);
        QCOMPARE(QFileInfo::exists(written), !deleted);
        QVERIFY(users.isEmpty() || QFileInfo::exists(users));
        QCOMPARE(storedPaths().contains(path), listed);
        QCOMPARE(rows(dialog), listed ? 1 : 0);
        QCOMPARE(message, heading.isEmpty() ? QString() : heading + '\n' + path);
    }
};

GLINTORA_TEST_MAIN(TestHistoryDialog)
#include "tst_historydialog.moc"
