/*
 * Tests the conversion list pane through its real widgets: imports by call and by drop, the rows'
 * mouse, keyboard and menu handling, renaming, deletion and where the add-file dialog opens. Each
 * import runs with a ModalWatchdog armed first, because the pane's loading dialog and any refusal
 * message are modal and would otherwise block the test. The pane's rows and the process-wide
 * convert manager queue are shared state, so most cases end by checking that both list the same
 * items in the same order. Source movies are generated once per run, and each case copies them
 * into a folder of its own.
 */
#include "filemanagerreveal.h"
#include "folderlauncher.h"
#include "listfixture.h"
#include "md5.h"
#include "qianyutil.h"
#include "qeditdlg.h"
#include "qimagechunk.h"
#include "qmaindlg.h"
#include "qplaydlg.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "qzvmenu.h"
#include "retractlabel.h"
#include "testhome.h"
#include "urlrecorder.h"
#include "videoconvertbar.h"
#include "zvcommoninterface.h"
#include "zvvideoconvertitem.h"
#include "zvvideoconvertmanager.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestConvertList : public QObject
{
    Q_OBJECT

private:
    // Folder holding the three generated movies; cases copy from it so that truncating or renaming
    // a case's file never touches the sources later cases use.
    QString m_media;
    QString m_live;  // 1 s Live Photo
    QString m_long;  // 12 s Live Photo
    QString m_plain; // 1 s movie without the identifier
    // Counter behind freshFolder: the first call makes case1, the second case2, so no two cases in
    // a run share a folder.
    int m_folders = 0;

    QString freshFolder()
    {
        // Pre-increment, so numbering starts at 1; mkpath also succeeds when the folder already
        // exists.
        const QString folder = QDir::tempPath() + QStringLiteral("/case%1").arg(++m_folders);
        QDir().mkpath(folder);
        return folder;
    }

    // Returns the target path whether or not QFile::copy succeeded; QFile::copy does not overwrite
    // an existing file.
    static QString copyAs(const QString &source, const QString &folder, const QString &name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile::copy(source, path);
        return path;
    }

    // Returns the refusal message the import ended with, empty when it refused nothing.
    static QString import(QMainDlg &pane, const QStringList &paths)
    {
        // Filled by the watchdog's handler only when a refusal message appears; otherwise it stays
        // empty, which callers read as nothing refused.
        QString refusals;
        // Armed before addImportFile, since the loading dialog's modal loop would block the call
        // until something closes it.
        ModalWatchdog dog;
        ListFixture::expectImport(dog, refusals);
        pane.addImportFile(paths);
        // QVERIFY2 returns void on failure, which a QString-returning function cannot do, so the
        // check runs inside a lambda.
        [&] { QVERIFY2(dog.failures().isEmpty(), qPrintable(dog.report())); }(); // a quick import may end unseen
        return refusals;
    }

    // Same as import, but the files arrive as a drop on the pane and any refusal text is
    // discarded.
    static void drop(QMainDlg &pane, const QList<QUrl> &urls)
    {
        QString refusals;
        ModalWatchdog dog;
        ListFixture::expectImport(dog, refusals);
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // QWidget::event is protected while QObject::event is public, so the cast allows the call
        // and virtual dispatch still reaches the pane's own handler.
        static_cast<QObject &>(pane).event(&event); // no drag in progress: skip the application's drop routing
        QVERIFY2(dog.failures().isEmpty(), qPrintable(dog.report()));
    }

    // Checks the invariant every list command must keep: row i shows queue item i, the counts
    // match, and each item lives on the GUI thread rather than on the import thread that made it.
    static void verifyRowsMatchQueue(const QMainDlg &pane)
    {
        ZvVideoConvertManager *queue = ZvVideoConvertManager::getConvertManagerObject();
        QCOMPARE(queue->GetItemCount(), pane.rows().size());
        for (int i = 0; i < pane.rows().size(); ++i) {
            QCOMPARE(pane.rows().at(i)->videoItem(), queue->GetItem(i));
            // An item created in the import thread and never moved would fail this check even
            // though it shows up in the right row.
            QCOMPARE(queue->GetItem(i)->thread(), qApp->thread());
        }
    }

    // Names in row order, used to compare lists of rows.
    static QStringList rowNames(const QMainDlg &pane)
    {
        QStringList names;
        for (VideoConvertBar *bar : pane.rows())
            names << bar->getVideoName();
        return names;
    }

private slots:
    // Generates three movies: a 1 s and a 12 s Live Photo, and a 1 s movie without the identifier.
    // An empty returned path means generation failed, and lastError gives the reason.
    void initTestCase()
    {
        m_media = QDir::tempPath() + QStringLiteral("/media");
        QDir().mkpath(m_media);
        m_live = ListFixture::movie(m_media, QStringLiteral("live.mov"));
        m_long = ListFixture::movie(m_media, QStringLiteral("long.mov"), 12.0);
        m_plain = ListFixture::movie(m_media, QStringLiteral("plain.mov"), 1.0, false);
        QVERIFY2(!m_live.isEmpty() && !m_long.isEmpty() && !m_plain.isEmpty(), qPrintable(TestMedia::lastError()));
    }

    // Resets the pane class's static state so that nothing one case leaves there carries into the
    // next.
    void init() { QMainDlg::resetStaticsForTests(); }

    // Rules shown by the rows: a 1 s Live Photo is accepted on its own, a 12 s one only beside a
    // still named with upper-case .JPG, and a movie without the identifier never. Broken, empty,
    // random or folder candidates are refused as unreadable.
    void importAcceptance_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("still");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<bool>("added");
        // Why a refused movie was refused, as the message after the import says.
        QTest::addColumn<QString>("refusal");
        // The refusal message lists each reason with its count and then the files, indented;
        // checks match only its end.
        const QString notLive = QStringLiteral("Not a Live Photo (1):\n    clip.mov");
        const QString unreadable = QStringLiteral("Cannot be read (1):\n    clip.mov");
        QTest::newRow("long with .JPG") << "long" << "clip.mov" << "clip.JPG" << false << true << "";
        QTest::newRow("long alone") << "long" << "clip.mov" << "" << false << false << notLive;
        QTest::newRow("long with lower-case .jpg") << "long" << "clip.mov" << "clip.jpg" << false << false << notLive;
        QTest::newRow("short alone") << "live" << "clip.MOV" << "" << false << true << "";
        QTest::newRow("no identifier") << "plain" << "clip.mov" << "" << false << false << notLive;
        QTest::newRow("truncated") << "live" << "clip.mov" << "" << true << false << unreadable;
        QTest::newRow("empty") << "empty" << "clip.mov" << "" << false << false << unreadable;
        QTest::newRow("random bytes") << "random" << "clip.mov" << "" << false << false << unreadable;
        QTest::newRow("a folder") << "folder" << "clip.mov" << "" << false << false << unreadable;
    }

    void importAcceptance()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(QString, still);
        QFETCH(bool, truncate);
        QFETCH(bool, added);
        QFETCH(QString, refusal);
        const QString folder = freshFolder();
        // "empty" and "random" also start from a copy of m_live, which the write below then
        // overwrites; "folder" copies nothing.
        const QString from = source == "long" ? m_long : source == "plain" ? m_plain : m_live;
        const QString path = source == "folder" ? folder + QLatin1Char('/') + name : copyAs(from, folder, name);
        if (source == "folder")
            QDir().mkpath(path);
        if (source == "empty" || source == "random") {
            // Opening WriteOnly truncates the copy, so "empty" leaves zero bytes and "random"
            // exactly 4096.
            QFile made(path);
            QVERIFY(made.open(QIODevice::WriteOnly));
            for (int i = 0; source == "random" && i < 4096; ++i)
                made.putChar(char(i * 7919 % 251)); // no container's signature
        }
        if (!still.isEmpty())
            QFile(folder + QLatin1Char('/') + still).open(QIODevice::WriteOnly);
        if (truncate)
            QFile(path).resize(QFileInfo(path).size() / 3);
        QMainDlg pane;
        // The pane is expected to emit seedIsAddItem once when a row appears and not at all on
        // refusal.
        QSignalSpy shown(&pane, &QMainDlg::seedIsAddItem);
        const QString refused = import(pane, {path});
        // endsWith, because the message may carry text before the reason list.
        QVERIFY2(refusal.isEmpty() ? refused.isEmpty() : refused.endsWith(refusal), qPrintable(refused));
        // QTRY, since rows can arrive through posted events after the loading dialog has closed.
        QTRY_COMPARE(pane.rows().size(), added ? 1 : 0);
        QCOMPARE(shown.count(), added ? 1 : 0);
        verifyRowsMatchQueue(pane);
    }

    // Rows keep the input order; the suffix filter is a substring test of "*.mov *.mp4".
    void dropSearchesFoldersInOrder()
    {
        // a.mo is taken because ".mo" occurs within "*.mov *.mp4"; b.mpg is not. c.mp4 two levels
        // down shows that the walk recurses.
        const QString folder = freshFolder();
        QDir().mkpath(folder + "/sub/deeper");
        copyAs(m_live, folder, "a.mo");
        copyAs(m_live, folder, "b.mpg");
        copyAs(m_live, folder + "/sub/deeper", "c.mp4");
        const QString outside = freshFolder();
        copyAs(m_live, outside, "linked.mov");
        // Neither the folder link nor the file link adds a row: the expected names leave out
        // linked.mov and file-link.mov.
        QFile::link(outside, folder + "/link");
        QFile::link(outside + "/linked.mov", folder + "/file-link.mov");
        QMainDlg pane;
        pane.show();
        drop(pane, {QUrl::fromLocalFile(folder)});
        QTRY_COMPARE(pane.rows().size(), 2);
        QStringList names = rowNames(pane);
        // Sorted so the check does not depend on the order in which the folder is listed.
        names.sort();
        QCOMPARE(names, QStringList({"a.mo", "c.mp4"}));
        verifyRowsMatchQueue(pane);

        // Puts the pane in its converting state; a drop made now must add nothing and open no
        // dialog.
        pane.startConverterChange(true);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder)});
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject &>(pane).event(&event); // no drag in progress: skip the application's drop routing // a modal here would hang: nothing may start
        QCOMPARE(pane.rows().size(), 2);
    }

    // Count and bar follow the candidate's place among all candidates, rejected included.
    void progressCountsEveryCandidate()
    {
        // Ten candidates, of which only m4.mov is a Live Photo, so exactly one row appears.
        const QString folder = freshFolder();
        QList<QUrl> urls;
        for (int i = 1; i <= 10; ++i)
            urls << QUrl::fromLocalFile(copyAs(i == 4 ? m_live : m_plain, folder, QStringLiteral("m%1.mov").arg(i)));
        QMainDlg pane;
        pane.show();
        QSignalSpy counts(&pane, &QMainDlg::importCountChanged);
        QSignalSpy bars(&pane, &QMainDlg::importBarChanged);
        drop(pane, urls);
        QTRY_COMPARE(pane.rows().size(), 1);
        // A single count update, "4/10": the count reports the accepted file's place among all
        // ten, rejected ones included.
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.first().first().toString(), QStringLiteral("4/10"));
        const float base = bars.first().first().toFloat();
        QVERIFY(base == 20.0f || base == 21.0f);
        // Worked example: with a base of 20 the last bar value is 20 + 80 × 4 / 10 = 52, the
        // fourth tenth of the room left after the base.
        QCOMPARE(bars.last().first().toFloat(), base + (100 - base) * 4 / 10);
    }

    // Cancel keeps the rows made; the next import starts clean; the pane can die mid-import.
    void cancelAndTeardown()
    {
        const QString folder = freshFolder();
        QStringList paths;
        // Six copies, so a cancel that waits for the first row still leaves later files
        // unimported.
        for (int i = 0; i < 6; ++i)
            paths << copyAs(m_live, folder, QStringLiteral("c%1.mov").arg(i));
        auto owned = std::make_unique<QMainDlg>();
        QMainDlg &pane = *owned;
        {
            ModalWatchdog dog; // gone before the next import, which it would refuse
            // Waits until at least one row exists before pressing Cancel, so the cancel lands
            // mid-import and some rows are kept.
            dog.expect("QLoadingDlg", QString(), [&pane](QWidget *modal) {
                QTRY_VERIFY(!pane.rows().isEmpty());
                ModalWatchdog::clickButton("m_btnCancel")(modal);
            });
            pane.addImportFile(paths);
            GLINTORA_VERIFY_WATCHDOG(dog);
        }
        QTRY_VERIFY(!pane.IsThreadRunning());
        // Delivers rows the walk posted just before it stopped, so kept counts them and the
        // re-import below starts from a stable count.
        QCoreApplication::sendPostedEvents(); // what the cancelled walk sent before it ended
        const int kept = pane.rows().size();
        // Between 1 and 5: at least the row waited for, but not all six.
        QVERIFY(kept >= 1 && kept < 6);
        import(pane, {paths.first()});
        // The same path imported again adds a row rather than being merged, so the count becomes
        // kept + 1.
        QTRY_COMPARE(pane.rows().size(), kept + 1);
        verifyRowsMatchQueue(pane);
        owned.reset(); // the queue is process-wide: one pane at a time

        auto doomed = std::make_unique<QMainDlg>();
        // Declared before doomed, so it outlives the pane; Escape closes the loading dialog if it
        // shows.
        ModalWatchdog dying;
        dying.expect("QLoadingDlg", QString(), ModalWatchdog::pressKey(Qt::Key_Escape));
        doomed->addImportFile(paths);
        doomed.reset(); // must stop and join the thread first
        // Lets events queued by the stopped walk be delivered after the pane is gone.
        QTest::qWait(100);
    }

    // A walk stuck in a file that does not answer (a pipe nobody writes) is dismissed; the
    // next import opens at once and starts when the stuck walk has let go.
    void dismissedImportNeverBlocks()
    {
        const QString folder = freshFolder();
        const QString stuck = folder + QStringLiteral("/stuck.mov");
        // A FIFO: opening it for reading blocks until a writer appears, which holds the import
        // thread inside this file.
        QVERIFY(mkfifo(QFile::encodeName(stuck).constData(), 0600) == 0);
        const QString later = copyAs(m_live, folder, QStringLiteral("later.mov"));
        QMainDlg pane;
        ModalWatchdog dog;
        // The first loading dialog is dismissed with Escape while the walk is stuck; the second
        // expectation covers the import of later.mov.
        dog.expect("QLoadingDlg", QString(), ModalWatchdog::pressKey(Qt::Key_Escape));
        dog.expect("QLoadingDlg", QString(), [&stuck, &pane](QWidget *modal) {
            // Lets the stuck walk go on; one stopped before the pipe never opens it.
            QTRY_VERIFY([&] {
                // With O_NONBLOCK, opening a FIFO for writing fails while no reader has it open,
                // so success means the stuck walk is waiting in its open; closing the writer right
                // away lets it go on.
                const int writer = ::open(QFile::encodeName(stuck).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
                // A walk stopped before it reached the FIFO never opens it, so a finished thread
                // also ends the wait.
                return writer >= 0 || !pane.IsThreadRunning();
            }());
            // QPointer, because the dialog may be deleted once the import ends rather than just
            // hidden.
            const QPointer<QWidget> waiting(modal);
            QTRY_VERIFY(!waiting || !waiting->isVisible());
        });
        // skipped.mov follows the FIFO in the dismissed import, so it must never become a row.
        pane.addImportFile({stuck, copyAs(m_live, folder, QStringLiteral("skipped.mov"))});
        pane.addImportFile({later});
        GLINTORA_VERIFY_WATCHDOG(dog);
        QTRY_COMPARE(rowNames(pane), QStringList({"later.mov"}));
        verifyRowsMatchQueue(pane);
    }

    void rowMouseAndRename()
    {
        const QString path = copyAs(m_live, freshFolder(), "clip.MOV");
        QMainDlg pane;
        pane.resize(600, 400);
        // The same path twice gives two rows, one per import entry.
        pane.show();
        import(pane, {path, path});
        QTRY_COMPARE(pane.rows().size(), 2);
        VideoConvertBar *bar = pane.rows().first();
        QCOMPARE(bar->height(), 72);
        QSignalSpy menu(bar, &VideoConvertBar::emitshowTreeMenu);
        // Ctrl+click toggles: the first selects the row, the second clears it.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(bar->getMouseState(), ConvertMouseSelected);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(bar->getMouseState(), ConvertMouseNone);
        // A right press selects the row, emits the menu request once and shows the pane's menu.
        QTest::mousePress(bar, Qt::RightButton);
        QCOMPARE(bar->getMouseState(), ConvertMouseSelected);
        QCOMPARE(menu.count(), 1);
        QTRY_VERIFY(pane.contextMenu()->isVisible());
        pane.contextMenu()->hide();
        bar->setEnabled(false);
        QSignalSpy presses(bar, &VideoConvertBar::emitMousePress);
        // A disabled row emits no press signal.
        QTest::mousePress(bar, Qt::LeftButton);
        QCOMPARE(presses.count(), 0);
        bar->repaint(); // a disabled row paints unselected
        QCOMPARE(bar->getMouseState(), ConvertMouseNone);

        // The import caches a still at Temp/<MD5 hex of the path>.JPG under the app data folder;
        // the test checks it exists.
        const QString cache = QIAnyUtil::getAppDataPath() + "/Temp/"
                              + QString::fromStdString(MD5(path.toUtf8().toStdString()).hexdigest()) + ".JPG";
        QVERIFY(QFileInfo::exists(cache));
        ZvVideoConvertItem *item = bar->videoItem();
        // Set by hand so each rename starts from a known name whose extension can be kept.
        item->fileName = "clip.MOV";
        // Typing "holiday" gives "holiday.MOV", keeping the extension; blank text leaves the name
        // unchanged; typing the current base again changes nothing.
        for (const auto &[typed, expected] : {std::pair<QString, QString>{"holiday", "holiday.MOV"},
                                              {"   ", "holiday.MOV"}, {"holiday", "holiday.MOV"}}) {
            auto *label = bar->findChild<RetractLabel *>();
            QVERIFY(label);
            label->setText(typed);
            bar->ChangeName();
            bar->ChangeName(); // a second commit changes nothing
            QCOMPARE(item->fileName, expected);
        }
    }

    // A wide window shows a long name whole, the default width a name that fits before the
    // first column; the row's glyph buttons take a click a little off.
    void rowNameWidthAndButtonTargets()
    {
        const QString folder = freshFolder();
        QMainDlg pane;
        pane.resize(886, 400);
        pane.show();
        import(pane, {copyAs(m_live, folder, "a_rather_long_live_photo_name.MOV"),
                      copyAs(m_live, folder, "h264-landscape.MOV")});
        QTRY_COMPARE(pane.rows().size(), 2);
        VideoConvertBar *bar = pane.rows().first();
        auto *label = bar->findChild<RetractLabel *>();
        // At 886 px the long name shows whole, without its extension.
        QTRY_COMPARE(label->text(), QString("a_rather_long_live_photo_name"));
        QVERIFY(label->width() > 80);
        // At 520 px a shorter name still fits before the first column and is shown whole.
        pane.resize(520, 400);
        QTRY_COMPARE(pane.rows().last()->findChild<RetractLabel *>()->text(), QString("h264-landscape"));
        QEvent enter(QEvent::Enter);
        // Sends a synthetic Enter, as a pointer entering the row would.
        QCoreApplication::sendEvent(bar, &enter);
        // Only the click is of interest here, not the player the list would open.
        QObject::disconnect(bar, &VideoConvertBar::emitPlay, nullptr, nullptr);
        QSignalSpy plays(bar, &VideoConvertBar::emitPlay);
        for (QZVBaseButton *button : bar->findChildren<QZVBaseButton *>()) {
            if (button->toolTip() != QLatin1String("Play"))
                continue;
            QVERIFY(button->width() >= 24 && button->height() >= 24);
            // Clicks 10 px down and right of centre: on a 24 × 24 button that is (22, 22), still
            // inside it.
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center() + QPoint(10, 10));
        }
        // Exactly one play: a row without a Play button would leave the count at 0.
        QCOMPARE(plays.count(), 1);
    }

    // A name is measured as drawn: whole when it fits, glyphs of a fallback font too,
    // else cut to the longest start that fits with "...".
    void rowNameFitsItsRoom_data()
    {
        QTest::addColumn<QString>("name");
        // Characters the label's font may lack are drawn from a fallback font, and the label must
        // measure them as drawn.
        QTest::newRow("fallback glyphs") << QString::fromUtf8("IMG_夏の海辺");
        QTest::newRow("60 Latin characters")
            << QString("IMG_0002_summer_holiday_at_the_sea_with_all_of_the_friends_x");
    }

    void rowNameFitsItsRoom()
    {
        QFETCH(QString, name);
        QMainDlg pane;
        pane.resize(520, 400);
        pane.show();
        import(pane, {copyAs(m_live, freshFolder(), "clip.MOV")});
        QTRY_COMPARE(pane.rows().size(), 1);
        auto *label = pane.rows().first()->findChild<RetractLabel *>();
        label->setText(name);
        const QString shown = label->text();
        const QFontMetrics metrics(label->font());
        const bool whole = metrics.horizontalAdvance(name) <= label->width();
        // One character more than shown keeps: if shown is "IMG_00..." (9 chars), longer is the
        // first 7 characters plus "...", which must not fit.
        const QString longer = name.left(shown.size() - 2) + "...";
        QVERIFY2(whole ? shown == name
                       : shown.endsWith("...") && metrics.horizontalAdvance(shown) <= label->width()
                             && metrics.horizontalAdvance(longer) > label->width(),
                 qPrintable(shown));
    }

    // Shift selects from the anchor, which stays; every command keeps row i on item i.
    void selectionAndCommands()
    {
        const QString folder = freshFolder();
        QStringList paths;
        for (int i = 0; i < 6; ++i)
            paths << copyAs(m_live, folder, QStringLiteral("s%1.mov").arg(i));
        QMainDlg pane;
        pane.resize(600, 600);
        pane.show();
        import(pane, paths);
        QTRY_COMPARE(pane.rows().size(), 6);
        const auto rows = pane.rows();
        auto selected = [&pane] {
            QList<int> on;
            for (int i = 0; i < pane.rows().size(); ++i)
                if (pane.rows().at(i)->getMouseState() == ConvertMouseSelected)
                    on << i;
            return on;
        };
        // Shift+click with no anchor set selects from row 0.
        QTest::mouseClick(rows.at(2), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(), QList<int>({0, 1, 2}));
        // A plain click sets the anchor at row 2; later Shift+clicks select from it in either
        // direction.
        QTest::mouseClick(rows.at(2), Qt::LeftButton);
        QTest::mouseClick(rows.at(5), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(), QList<int>({2, 3, 4, 5}));
        QTest::mouseClick(rows.at(1), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(), QList<int>({1, 2}));
        // Ctrl+Shift+A is not select-all, so the selection is unchanged.
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(selected(), QList<int>({1, 2}));

        QStringList revealed;
        // Reveal requests are captured rather than sent to the desktop, then restored to the
        // default.
        ZvCommonInterface::setRevealHandler([&revealed](const QString &p) { revealed << p; });
        emit rows.at(3)->emitFile();
        ZvCommonInterface::setRevealHandler({});
        QCOMPARE(revealed, QStringList({rows.at(3)->getVideoPath()}));

        ModalWatchdog dog;
        // A frame already extracted: the picker opens without an extraction of its own.
        rows.at(4)->videoItem()->frames->push_back(new QImageChunk);
        dog.expect("QEditDlg", QString(), ModalWatchdog::inspectThen([&rows](QWidget *m) {
            QCOMPARE(static_cast<QEditDlg *>(m)->getItemInfo(), rows.at(4)->videoItem());
        }, ModalWatchdog::pressKey(Qt::Key_Escape)));
        // Next from the last row wraps to row 0; two steps back go 0 → 5 → 4.
        dog.expect("QPlayDlg", QString(), [&rows](QWidget *m) {
            auto *player = static_cast<QPlayDlg *>(m);
            QCOMPARE(player->playFile(), rows.at(5)->getVideoPath());
            emit player->emitNextFile();
            QCOMPARE(player->playFile(), rows.at(0)->getVideoPath());
            emit player->emitPreFile();
            emit player->emitPreFile();
            QCOMPARE(player->playFile(), rows.at(4)->getVideoPath());
            player->reject();
        });
        emit rows.at(4)->emitEdit();
        emit rows.at(5)->emitPlay();
        GLINTORA_VERIFY_WATCHDOG(dog);

        rows.at(3)->hide(); // hidden rows are not deleted by &Delete
        pane.SearchTextChanged(QString());
        // Called by name through the meta-object; the two selected rows go, leaving 4.
        QMetaObject::invokeMethod(&pane, "OnACtionDelete");
        QCOMPARE(pane.rows().size(), 4);
        verifyRowsMatchQueue(pane);
        pane.repaint(); // a deleted row painted before its deferred deletion
        // Deleting a row's file makes it invalid, and the clear command removes only that row.
        QFile::remove(pane.rows().at(1)->getVideoPath());
        pane.OnACtionClearInvalidFile();
        QCOMPARE(pane.rows().size(), 3);
        verifyRowsMatchQueue(pane);
        QSignalSpy emptied(&pane, &QMainDlg::seedIsAddItem);
        // seedIsAddItem is also emitted once when the list becomes empty.
        pane.OnACtionDeleteAll();
        QCOMPARE(pane.rows().size(), 0);
        QCOMPARE(ZvVideoConvertManager::getConvertManagerObject()->GetItemCount(), 0);
        QCOMPARE(emptied.count(), 1);
    }

    // Whatever was clicked or selected before, the row menu acts on the row it opened on.
    void rowMenuActsOnTheRowUnderTheCursor_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Open File") << "Open File";
        QTest::newRow("Rename") << "Rename";
    }

    void rowMenuActsOnTheRowUnderTheCursor()
    {
        QFETCH(QString, command);
        const QString folder = freshFolder();
        QMainDlg pane;
        pane.resize(600, 400);
        pane.show();
        import(pane, {copyAs(m_live, folder, "m0.mov"), copyAs(m_live, folder, "m1.mov")});
        QTRY_COMPARE(pane.rows().size(), 2);
        const auto rows = pane.rows();
        // A click on row 0 and select-all come first, so a menu acting on the selection or on the
        // last-clicked row would target the wrong row.
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        pane.SelectAllItem();
        QStringList revealed;
        ZvCommonInterface::setRevealHandler([&revealed](const QString &p) { revealed << p; });
        // No expectations: any modal that opens fails the check.
        ModalWatchdog dog; // Rename must open no dialog
        QTest::mousePress(rows.at(1), Qt::RightButton);
        QTRY_VERIFY(pane.contextMenu()->isVisible());
        QVERIFY(ListFixture::chooseFromMenu(pane.contextMenu(), command));
        ZvCommonInterface::setRevealHandler({});
        GLINTORA_VERIFY_WATCHDOG(dog);
        auto editing = [](VideoConvertBar *row) {
            auto *editor = row->findChild<QLineEdit *>();
            return editor && editor->isVisible();
        };
        if (command == "Open File") {
            QCOMPARE(revealed, QStringList({rows.at(1)->getVideoPath()}));
        } else {
            // Rename edits in place, only on the row the menu was opened on.
            QVERIFY(editing(rows.at(1)));
            QVERIFY(!editing(rows.at(0)));
        }
    }

    // No file manager service and nothing that opens a folder, as on a minimal desktop:
    // Open File must not stay silent.
    void openFileSaysWhenNoFileManagerAnswers()
    {
        QMainDlg pane;
        pane.show();
        import(pane, {copyAs(m_live, freshFolder(), "m0.mov")});
        QTRY_COMPARE(pane.rows().size(), 1);
        // The reveal handler installed here is the one reset after the click; the test's session
        // bus reaches no file manager.
        FileManagerReveal::Install(QDBusConnection::sessionBus(), FolderLauncher::open); // the test's bus is cut off
        UrlRecorder refusing;
        // The "file" handler names a slot that does not exist, so opening a folder URL fails, with
        // the warning expected just below.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &refusing, "noSuchSlot");
        QString said;
        ModalWatchdog dog;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&said](QWidget *modal) {
            said = static_cast<QZVMessageDlg *>(modal)->message();
        }, ModalWatchdog::reject()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchSlot"));
        QTest::mousePress(pane.rows().first(), Qt::RightButton);
        QTRY_VERIFY(pane.contextMenu()->isVisible());
        QVERIFY(ListFixture::chooseFromMenu(pane.contextMenu(), "Open File"));
        ZvCommonInterface::setRevealHandler({});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        GLINTORA_VERIFY_WATCHDOG(dog);
        // The user is told when no file manager could open the folder.
        QVERIFY2(said.startsWith("No file manager could open the folder"), qPrintable(said));
    }

    // The keys work wherever the focus is in the list's window: Ctrl+A selects every row,
    // Delete removes the selected ones, as the menu's "&Delete" does.
    void selectAllAndDeleteKeys()
    {
        const QString folder = freshFolder();
        QWidget window;
        // The keys go to the window, not the pane, so the window must be able to take focus.
        window.setFocusPolicy(Qt::StrongFocus);
        // Owned and deleted by window.
        auto *pane = new QMainDlg(&window);
        pane->resize(600, 400);
        window.resize(600, 400);
        window.show();
        import(*pane, {copyAs(m_live, folder, "k0.mov"), copyAs(m_live, folder, "k1.mov"),
                       copyAs(m_live, folder, "k2.mov")});
        QTRY_COMPARE(pane->rows().size(), 3);
        window.activateWindow(); // back from the import's dialog
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setFocus();
        VideoConvertBar *second = pane->rows().at(1);
        // The cursor is moved onto the row, because a press starts a drag selection from where the
        // pointer is.
        QCursor::setPos(second->mapToGlobal(second->rect().center())); // a press starts a drag selection there
        QTest::mouseClick(second, Qt::LeftButton);
        // Only k1 was selected, so only it is removed.
        QTest::keyClick(&window, Qt::Key_Delete);
        QCOMPARE(rowNames(*pane), QStringList({"k0.mov", "k2.mov"}));
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        for (VideoConvertBar *row : pane->rows())
            QCOMPARE(row->getMouseState(), ConvertMouseSelected);
        QTest::keyClick(&window, Qt::Key_Delete);
        QVERIFY(pane->rows().isEmpty());
        verifyRowsMatchQueue(*pane);
    }

    // Keys in the focused list move a current row, which Tab enters wherever the pointer
    // rests; Delete and the menu keys act on what the keys chose.
    void listFromTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("selected"); // one mark per row left: x selected
        QTest::addColumn<int>("current");
        QTest::newRow("Down") << QStringList{"Down"} << "x---" << 0;
        QTest::newRow("Shift+Down") << QStringList{"Down", "Down", "Shift+Down", "Shift+Down"} << "-xxx" << 3;
        QTest::newRow("End, Up") << QStringList{"End", "Up"} << "--x-" << 2;
        QTest::newRow("Shift+Home") << QStringList{"End", "Shift+Home"} << "xxxx" << 0;
        QTest::newRow("Delete") << QStringList{"Down", "Shift+Down", "Delete"} << "--" << 0;
        QTest::newRow("menu key") << QStringList{"Down", "Down", "Menu"} << "-x--" << 1;
        QTest::newRow("Shift+F10") << QStringList{"End", "Shift+F10"} << "---x" << 3;
    }

    void listFromTheKeyboard()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, current);
        const QString folder = freshFolder();
        QWidget window;
        auto *pane = new QMainDlg(&window);
        pane->resize(600, 400);
        window.show();
        import(*pane, {copyAs(m_live, folder, "r0.mov"), copyAs(m_live, folder, "r1.mov"),
                       copyAs(m_live, folder, "r2.mov"), copyAs(m_live, folder, "r3.mov")});
        QTRY_COMPARE(pane->rows().size(), 4);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The pointer is moved outside the window so that it cannot choose the current row.
        QCursor::setPos(window.geometry().bottomRight() + QPoint(50, 50));
        QWidget *list = pane->listView();
        list->setFocus(Qt::TabFocusReason);
        for (const QString &key : keys) {
            // Built on each pass but sent only for "Menu", as a keyboard context-menu event at the
            // list's corner.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
            if (key == "Menu") // as the platform turns the menu key into
                QCoreApplication::sendEvent(list, &menuKey);
            else
                QTest::keySequence(list, QKeySequence(key));
        }
        QString marks;
        for (VideoConvertBar *bar : pane->rows())
            marks += bar->getMouseState() == ConvertMouseSelected ? 'x' : '-';
        QTEST(marks, "selected");
        VideoConvertBar *row = pane->rows().at(current);
        // After Delete removes rows 0 and 1, the current row at 0 is r2.mov.
        QCOMPARE(row->getVideoName(), keys.contains("Delete") ? "r2.mov" : QString("r%1.mov").arg(current));
        if (pane->contextMenu()->isVisible()) {
            // The menu opens at the current row: its position lies inside that row.
            QVERIFY(row->rect().contains(row->mapFromGlobal(pane->contextMenu()->pos())));
            QVERIFY(ListFixture::chooseFromMenu(pane->contextMenu(), "Rename"));
            QVERIFY(row->findChild<QLineEdit *>()->isVisible());
        } else {
            QVERIFY(!keys.last().contains("Menu") && !keys.last().contains("F10"));
            // Without a menu, Tab moves focus to the current row's first tab stop.
            QTest::keyClick(list, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), row->tabStops().first());
        }
    }

    // The add-file dialog opens where the user last took files from, else in Pictures, else
    // at home; never in the process's working folder.
    void addFileDialogFolder_data()
    {
        // "." stands for no folder stored; "/gone/away" stands for a folder that no longer exists.
        QTest::addColumn<QString>("stored"); // the last folder used; "." when none
        QTest::addColumn<bool>("pictures");  // whether the Pictures folder exists
        QTest::addColumn<QString>("expected");
        QTest::newRow("last used") << "last" << true << "last";
        QTest::newRow("never used") << "." << true << "pictures";
        QTest::newRow("last used is gone") << "/gone/away" << true << "pictures";
        QTest::newRow("no Pictures folder") << "." << false << "home";
    }

    void addFileDialogFolder()
    {
        QFETCH(QString, stored);
        QFETCH(bool, pictures);
        QFETCH(QString, expected);
        const QString last = freshFolder();
        const QString picturesFolder = QDir::homePath() + "/Pictures";
        // The Pictures folder is created or removed to match the case before the dialog opens.
        if (pictures)
            QVERIFY(QDir().mkpath(picturesFolder));
        else
            QVERIFY(QDir(picturesFolder).removeRecursively());
        // Maps case keys to real paths; value(stored, stored) returns unmapped values such as "."
        // as they are.
        const QMap<QString, QString> folders{{"last", last}, {"pictures", picturesFolder}, {"home", QDir::homePath()}};
        // Read with a default first so that the setting exists before it is written.
        QVideoSettingXml::GetItemValue("Open_path", "Open_path_value", ".");
        QVideoSettingXml::SetItemValue("Open_path", "Open_path_value", folders.value(stored, stored));
        QString opened;
        ModalWatchdog dog;
        dog.expect("QFileDialog", QString(), ModalWatchdog::inspectThen([&opened](QWidget *modal) {
            // Canonical paths on both sides, so a symlinked temp or home folder still compares
            // equal.
            opened = static_cast<QFileDialog *>(modal)->directory().canonicalPath();
        }, ModalWatchdog::reject()));
        QMainDlg pane;
        // Opens the add-file dialog; the watchdog records its folder and rejects it, so nothing is
        // imported.
        pane.OnACtionImport();
        GLINTORA_VERIFY_WATCHDOG(dog);
        QCOMPARE(opened, QDir(folders.value(expected)).canonicalPath());
    }
};

GLINTORA_TEST_MAIN(TestConvertList)
#include "tst_convertlist.moc"
