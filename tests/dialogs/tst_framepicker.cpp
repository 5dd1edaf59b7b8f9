/*
 * Drives the frame picker (QEditDlg) against the real converter. Each test builds a movie whose
 * frames each have a known solid colour, hands it to a ZvVideoConvertItem and opens the dialog on
 * it. It then checks the frames extracted into the app data folder, the ticks stored back on the
 * item, the keyboard and viewer paths, and what failures or early closes leave behind. m_item and
 * m_clip are made once in initTestCase and shared by several tests, and QtTest runs them in
 * declaration order. firstOpeningExtractsEveryFrame therefore sees the first extraction, and later
 * tests reset ticks themselves. openAndSettle waits out the extraction ring before any check.
 */
#include "mmc.h"
#include "modalwatchdog.h"
#include "qeditdlg.h"
#include "qianyutil.h"
#include "qimagechunk.h"
#include "qimageviewerbtn.h"
#include "qimageviewerdlg.h"
#include "qzvmessagedlg.h"
#include "qzvbasesortmodel.h"
#include "skinfixtures.h"
#include "testhome.h"
#include "testmedia.h"
#include "zvvideoconvertitem.h"

#include <QDir>
#include <QTimer>
#include <QSignalSpy>

namespace {

// Frame k of every generated movie is a solid colour of its own.
QColor frameColor(int k)
{
    // Kept in step with the geq expression in movie, where N counts frames from 0, so frame k is
    // N+1: k = 2 gives (134, 6, 58), since 2*131 = 262 and 262 mod 256 is 6.
    return QColor((k * 67) % 256, (k * 131) % 256, (k * 29) % 256);
}

QString movie(const QString &folder, const QString &name, QSize size, int frames)
{
    // r=frames with d=1 yields exactly that many frames in one second, and the rgb24 format before
    // geq lets each channel be set from the frame number N.
    const QString colours = QStringLiteral("color=s=%1x%2:r=%3:d=1,format=rgb24,geq=r='mod((N+1)*67,256)':g='mod((N+1)*131,256)':b='mod((N+1)*29,256)'")
                                .arg(size.width()).arg(size.height()).arg(frames);
    // Lossless x264 (-qp 0) in 4:4:4 keeps the solid colours within the tolerance passed to
    // SkinFixtures::near later. An empty return means encoding failed, and TestMedia::lastError
    // holds the reason.
    return TestMedia::encodedClip(folder, name, colours,
                                  {"-c:v", "libx264", "-pix_fmt", "yuv444p", "-qp", "0", "-f", "mp4"});
}

QString frameFolder(const QString &name)
{
    // Each extraction writes into its own subfolder here, named after the movie plus a three-digit
    // number, as the tests below spell out.
    return QIAnyUtil::getAppDataPath() + QStringLiteral("/TemporaryData/") + name;
}

QByteArray readThroughLibrary(const QString &path, int key)
{
    // Opens the frame file through MMC with the item's id as key. The bytes it returns can then be
    // compared with the raw file, and the handle is closed before returning.
    const MMC_Handle image = MMC_ImageOpen(path.toUtf8().constData(), 0);
    MMC_ImageSetKey(image, key);
    QByteArray bytes(int(MMC_ImageGetEncodedSize(image)), Qt::Uninitialized);
    MMC_ImageReadEncoded(image, bytes.data(), uint64_t(bytes.size()));
    MMC_ImageClose(image);
    return bytes;
}

QImageChunk *frameAt(ZvVideoConvertItem &item, int i)
{
    // frames stores IBaseChunk pointers, and the static_cast takes the picker's entries to be
    // QImageChunk objects.
    return static_cast<QImageChunk *>(item.frames->at(size_t(i)));
}

QList<int> ticks(ZvVideoConvertItem &item)
{
    QList<int> result;
    // In these tests GetCheck is 2 for a ticked frame and 0 for an unticked one, the same values
    // as Qt::Checked and Qt::Unchecked.
    for (IBaseChunk *frame : *item.frames)
        result << frame->GetCheck();
    return result;
}

} // namespace

// The frame picker with the real converter: extraction, names, ticks, viewer, failures.
class TestFramePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstOpeningExtractsEveryFrame();
    void namesAndThumbnails_data();
    void namesAndThumbnails();
    void ticksKeptOrPutBack_data();
    void ticksKeptOrPutBack();
    void keyboardTicksAndCloses_data();
    void keyboardTicksAndCloses();
    void selectAllIsNeverPartial();
    void viewerNavigationAndBox();
    void movieGoneBeforeFirstOpening();
    void closedDuringExtraction_data();
    void closedDuringExtraction();
    void ringStaysUntilExtractionEnds();
    void framesThatCannotBeWritten();

private:
    // Shows the picker for item and waits until its extraction, if any, has ended.
    void openAndSettle(QEditDlg &dialog, ZvVideoConvertItem &item);
    // 300 frames: an extraction that lasts long enough to act on its ring.
    QString longClip();

    // Holds every generated movie for the whole run; QTemporaryDir removes it when the test object
    // goes.
    QTemporaryDir m_media;
    QString m_clip;
    // Filled on first use by longClip, so the 300-frame encode happens at most once.
    QString m_longClip;
    // Shared across tests, so the frames from the first opening persist into every later opening
    // of m_clip.
    ZvVideoConvertItem m_item;
};

void TestFramePicker::initTestCase()
{
    SkinFixtures::initToolkitTestEnvironment();
    // 12 frames at 160x120; the name makes the first extraction's folder IMG_0001_000.
    m_clip = movie(m_media.path(), QStringLiteral("IMG_0001.MOV"), {160, 120}, 12);
    QVERIFY2(!m_clip.isEmpty(), qPrintable(TestMedia::lastError()));
    QVERIFY(m_item.setVideoPath(m_clip, 0));
}

void TestFramePicker::openAndSettle(QEditDlg &dialog, ZvVideoConvertItem &item)
{
    dialog.setItemInfo(&item);
    dialog.show();
    // The ring runs its own modal loop from a queued call; it ends with the extraction.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.progressDialog(), 60000);
    // Delivers events posted while the ring was closing before the caller looks at the dialog.
    QCoreApplication::processEvents();
}

void TestFramePicker::firstOpeningExtractsEveryFrame()
{
    {
        // Scoped so the dialog is gone before the item's frames and files are checked; the item
        // outlives it.
        QEditDlg dialog;
        openAndSettle(dialog, m_item);
        QVERIFY(dialog.m_chkSelectAll->isEnabled());
        QCOMPARE(dialog.m_chkSelectAll->checkState(), Qt::Checked);
        QCOMPARE(dialog.sortModel()->rowCount(), 12);
    }
    // The first extraction of IMG_0001 uses _000, and 24 files are one frame JPG plus one _Cover
    // JPG for each of the 12 frames.
    const QString folder = frameFolder(QStringLiteral("IMG_0001_000"));
    QCOMPARE(int(m_item.frames->size()), 12);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 24);
    for (int k = 1; k <= 12; ++k) {
        QImageChunk *frame = frameAt(m_item, k - 1);
        // Frame k is named with k padded to three digits, so k = 7 gives IMG_0001_007.
        const QString name = QStringLiteral("%1/IMG_0001_%2").arg(folder, QString::number(k).rightJustified(3, '0'));
        QCOMPARE(frame->GetID(), k);
        QCOMPARE(frame->GetCheck(), 2);
        QCOMPARE(QString::fromStdString(frame->GetImagePath()), name + ".JPG");
        QCOMPARE(QString::fromStdString(frame->GetImage()), name + "_Cover.JPG");
        QFile file(name + ".JPG");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file read through MMC with the item id as key must equal the raw file, decode at
        // 160x120, and show frame k's colour at the centre pixel.
        const QByteArray bytes = readThroughLibrary(file.fileName(), m_item.id);
        QCOMPARE(bytes, file.readAll());
        const QImage picture = QImage::fromData(bytes);
        QCOMPARE(picture.size(), QSize(160, 120));
        QVERIFY2(SkinFixtures::near(picture.pixelColor(80, 60), frameColor(k), 8), qPrintable(QString::number(k)));
        QCOMPARE(QImage(name + "_Cover.JPG").size(), QSize(160, 120));
    }
    // A second opening extracts nothing.
    QEditDlg again;
    openAndSettle(again, m_item);
    QCOMPARE(int(m_item.frames->size()), 12);
    // A second extraction would have used _001, so that folder's absence shows nothing was
    // extracted again.
    QVERIFY(!QFileInfo::exists(frameFolder(QStringLiteral("IMG_0001_001"))));
}

void TestFramePicker::namesAndThumbnails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("thumbnail");
    // Same name as m_clip, whose _000 folder already exists, so both names take _001. Thumbnails
    // keep the aspect within 200: 400x300 gives 400*200/300 = 266 (truncated) by 200.
    QTest::newRow("same name") << "IMG_0001.MOV" << QSize(400, 300) << "IMG_0001_001" << "IMG_0001_001" << QSize(266, 200);
    // The expected folder keeps only the text before the first dot, while the file keeps a.b;
    // 640x360 scaled to height 200 gives 355.
    QTest::newRow("two dots") << "a.b.MOV" << QSize(640, 360) << "a_000" << "a.b_001" << QSize(355, 200);
    // A %1 in the name survives into both names unchanged. A portrait 360x640 is bounded by width
    // instead: 200 by 640*200/360 = 355.
    QTest::newRow("percent") << "clip%1.MOV" << QSize(360, 640) << "clip%1_000" << "clip%1_001" << QSize(200, 355);
}

void TestFramePicker::namesAndThumbnails()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QSize, thumbnail);
    QTemporaryDir dir;
    ZvVideoConvertItem item;
    QVERIFY(item.setVideoPath(movie(dir.path(), name, size, 1), 0));
    QEditDlg dialog;
    openAndSettle(dialog, item);
    QCOMPARE(int(item.frames->size()), 1);
    const QString path = frameFolder(folder) + "/" + file;
    QCOMPARE(QString::fromStdString(frameAt(item, 0)->GetImagePath()), path + ".JPG");
    QVERIFY(QFileInfo::exists(path + ".JPG"));
    QCOMPARE(QImage(path + "_Cover.JPG").size(), thumbnail);
}

void TestFramePicker::ticksKeptOrPutBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("restored");
    // An empty how means Escape is pressed instead of clicking a named button; every way but OK
    // puts the opening ticks back.
    QTest::newRow("Cancel") << "m_btnCancel" << true;
    QTest::newRow("title close") << "m_btnTitleClose" << true;
    QTest::newRow("Escape") << "" << true;
    QTest::newRow("OK") << "m_btnOK" << false;
}

void TestFramePicker::ticksKeptOrPutBack()
{
    QFETCH(QString, how);
    QFETCH(bool, restored);
    // Ticks are reset because the shared item carries whatever an earlier test left.
    for (IBaseChunk *frame : *m_item.frames)
        frame->SetCheck(2);
    QEditDlg dialog;
    openAndSettle(dialog, m_item);
    // With any row unticked, Select All shows Unchecked rather than a partial state.
    for (int row : {3, 4, 5})
        dialog.clickItemCheckState(dialog.sortModel()->index(row, 0), 0);
    QCOMPARE(dialog.m_chkSelectAll->checkState(), Qt::Unchecked);
    if (how.isEmpty())
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.findChild<QAbstractButton *>(how)->click();
    QVERIFY(!dialog.isVisible());
    QList<int> expected;
    for (int row = 0; row < 12; ++row)
        expected << (restored || row < 3 || row > 5 ? 2 : 0);
    QCOMPARE(ticks(m_item), expected);
    // prepareDatas turns ticks into selectedFrames: 12 after a restore, 9 after OK.
    m_item.prepareDatas();
    QCOMPARE(int(m_item.selectedFrames.size()), restored ? 12 : 9);
}

void TestFramePicker::keyboardTicksAndCloses_data()
{
    QTest::addColumn<QString>("closedFrom"); // the control that has the focus for the closing key
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("restored");
    QTest::newRow("Return in the grid") << "m_listView" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter in the grid") << "m_listView" << int(Qt::Key_Enter) << false;
    QTest::newRow("Escape in the grid") << "m_listView" << int(Qt::Key_Escape) << true;
    QTest::newRow("Return on Selected All") << "m_chkSelectAll" << int(Qt::Key_Return) << false;
}

// Reached with Tab like every other control: the arrows move the marked frame, Space ticks it.
void TestFramePicker::keyboardTicksAndCloses()
{
    QFETCH(QString, closedFrom);
    QFETCH(int, key);
    QFETCH(bool, restored);
    for (IBaseChunk *frame : *m_item.frames)
        frame->SetCheck(2);
    QEditDlg dialog;
    openAndSettle(dialog, m_item);
    // Keys only reach the focus widget of an active window, so the dialog is activated and waited
    // on first.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QListView *grid = dialog.m_listView;
    dialog.m_chkSelectAll->setFocus(Qt::TabFocusReason);
    // Backtab from Select All lands on the grid, whose current index starts at frame 0.
    QTest::keyClick(dialog.m_chkSelectAll, Qt::Key_Backtab);
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex().row(), 0);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    // Right then Down moves from row 0 to row 1 plus one line. Cells per line is the viewport
    // width divided by the cell width, so 500 over 120 gives 4 and row 5.
    const int perLine = grid->viewport()->width() / grid->gridSize().width();
    const int row = 1 + perLine;
    QCOMPARE(grid->currentIndex().row(), row);
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(frameAt(m_item, row)->GetCheck(), 0);
    QCOMPARE(dialog.m_chkSelectAll->checkState(), Qt::Unchecked);
    // The marked frame's edge wears the focus ring's accent; the frame left behind does not.
    const QImage shown = grid->viewport()->grab().toImage();
    // The accent is compared exactly, at each cell's left edge and mid height.
    const QColor accent(245, 200, 0);
    const QRect marked = grid->visualRect(grid->currentIndex());
    const QRect left = grid->visualRect(dialog.sortModel()->index(0, 0));
    QCOMPARE(shown.pixelColor(marked.left(), marked.center().y()), accent);
    QVERIFY(shown.pixelColor(left.left(), left.center().y()) != accent);
    // For the row that closes from Select All, Tab moves there from the grid; the focus check then
    // confirms where the closing key lands.
    if (closedFrom != grid->objectName())
        QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), closedFrom);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(!dialog.isVisible());
    // Return and Enter accept and keep the untick, while Escape rejects and restores the tick.
    QCOMPARE(dialog.result(), int(restored ? QDialog::Rejected : QDialog::Accepted));
    QCOMPARE(frameAt(m_item, row)->GetCheck(), restored ? 2 : 0);
}

void TestFramePicker::selectAllIsNeverPartial()
{
    QEditDlg dialog;
    openAndSettle(dialog, m_item);
    QCheckBox *all = dialog.m_chkSelectAll;
    // Unticking all 12 rows one by one ends at Unchecked and ticking them all back gives Checked;
    // a single unticked row then shows Unchecked again.
    for (int row = 0; row < 12; ++row)
        dialog.clickItemCheckState(dialog.sortModel()->index(row, 0), 0);
    QCOMPARE(all->checkState(), Qt::Unchecked);
    for (int row = 0; row < 12; ++row)
        dialog.clickItemCheckState(dialog.sortModel()->index(row, 0), 2);
    QCOMPARE(all->checkState(), Qt::Checked);
    dialog.clickItemCheckState(dialog.sortModel()->index(7, 0), 0);
    QCOMPARE(all->checkState(), Qt::Unchecked);
    // Clicking Select All from Unchecked ticks every frame, not just the unticked one.
    all->click();
    QCOMPARE(all->checkState(), Qt::Checked);
    QCOMPARE(ticks(m_item), QList<int>() << 2 << 2 << 2 << 2 << 2 << 2 << 2 << 2 << 2 << 2 << 2 << 2);
    // Accepting leaves all 12 frames ticked on the shared item.
    dialog.onOk();
}

void TestFramePicker::viewerNavigationAndBox()
{
    QEditDlg dialog;
    openAndSettle(dialog, m_item);
    // Row 0 is unticked so the viewer's box can be seen starting clear on it.
    dialog.clickItemCheckState(dialog.sortModel()->index(0, 0), 0);
    auto currentRow = [&dialog] { return dialog.m_listView->currentIndex().row(); };
    ModalWatchdog dog;
    // Runs inside the viewer's modal loop, opened on row 11. Next wraps to 0 and Previous wraps
    // back to 11. The box writes straight to the frame's tick, and Next alone emits no
    // emitSelected.
    dog.expect("QImageViewerDlg", QString(), [&](QWidget *modal) {
        auto *viewer = static_cast<QImageViewerDlg *>(modal);
        QCOMPARE(currentRow(), 11);
        QSignalSpy selected(viewer, &QImageViewerDlg::emitSelected);
        emit viewer->emitNext();
        QCOMPARE(currentRow(), 0);
        QVERIFY(!viewer->buttonBar()->m_cbxSelected->isChecked());
        QCOMPARE(selected.count(), 0);
        viewer->buttonBar()->m_cbxSelected->click();
        QCOMPARE(frameAt(m_item, 0)->GetCheck(), 2);
        emit viewer->emitPrevious();
        QCOMPARE(currentRow(), 11);
        emit viewer->emitPrevious();
        QCOMPARE(currentRow(), 10);
        viewer->buttonBar()->m_cbxSelected->click();
        QCOMPARE(frameAt(m_item, 10)->GetCheck(), 0);
        viewer->close();
    });
    const QModelIndex last = dialog.sortModel()->index(11, 0);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.m_listView->scrollTo(last);
    // Off the cell's centre, where its open button sits.
    const QPoint spot = dialog.m_listView->visualRect(last).topLeft() + QPoint(12, 12);
    QCOMPARE(dialog.m_listView->indexAt(spot), last);
    // The single click selects the cell and the double click opens the viewer, whose modal loop
    // starts the watchdog's handler.
    QTest::mouseClick(dialog.m_listView->viewport(), Qt::LeftButton, {}, spot);
    QTest::mouseDClick(dialog.m_listView->viewport(), Qt::LeftButton, {}, spot);
    GLINTORA_VERIFY_WATCHDOG(dog);
    // Once the viewer has closed, openViewer reports none.
    QVERIFY(!dialog.openViewer());
    dialog.onClose();
}

void TestFramePicker::movieGoneBeforeFirstOpening()
{
    QTemporaryDir dir;
    const QString path = movie(dir.path(), QStringLiteral("gone.MOV"), {160, 120}, 2);
    ZvVideoConvertItem item;
    QVERIFY(item.setVideoPath(path, 0));
    // With the movie moved away before any opening, extraction finds no frame.
    QVERIFY(QFile::rename(path, path + ".away"));
    {
        // An empty picker says why it is empty.
        QString said;
        ModalWatchdog dog;
        // The message text is captured, then the box is rejected.
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&said](QWidget *modal) {
            said = static_cast<QZVMessageDlg *>(modal)->message();
        }, ModalWatchdog::reject()));
        QEditDlg dialog;
        openAndSettle(dialog, item);
        QTRY_COMPARE(said, QStringLiteral("This movie cannot be read: no frame could be taken from it."));
        GLINTORA_VERIFY_WATCHDOG(dog);
        QVERIFY(item.frames->empty());
        QVERIFY(!dialog.m_chkSelectAll->isEnabled());
    }
    // Back in place, the next opening extracts both frames, into gone_001 rather than gone_000.
    QVERIFY(QFile::rename(path + ".away", path));
    QEditDlg dialog;
    openAndSettle(dialog, item);
    QCOMPARE(int(item.frames->size()), 2);
    QCOMPARE(QString::fromStdString(frameAt(item, 0)->GetImagePath()),
             frameFolder(QStringLiteral("gone_001/gone_001.JPG")));
}

void TestFramePicker::closedDuringExtraction_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Cancel") << "m_btnCancel";
    QTest::newRow("OK") << "m_btnOK";
    // An empty button means the dialog is destroyed with no button pressed.
    QTest::newRow("destroyed") << "";
}

void TestFramePicker::closedDuringExtraction()
{
    QFETCH(QString, button);
    ZvVideoConvertItem item;
    QVERIFY(item.setVideoPath(longClip(), 0));
    int kept = 0;
    {
        // Held in a unique_ptr so reset() destroys it while extraction may still run, in every
        // row.
        auto dialog = std::make_unique<QEditDlg>();
        ModalWatchdog dog;
        // The ring refuses to be dismissed; only a teardown ends its run early like this.
        dog.expect("QProgressDlg", QString(), ModalWatchdog::doneWith(QDialog::Rejected));
        dialog->setItemInfo(&item);
        dialog->show();
        // Waits until the watchdog has finished with the ring, then until at least three frames
        // exist.
        QTRY_COMPARE_WITH_TIMEOUT(dog.pendingSteps(), 0, 60000);
        GLINTORA_VERIFY_WATCHDOG(dog);
        QTRY_VERIFY_WITH_TIMEOUT(item.frames->size() >= 3, 60000);
        // Scrolling and hovering while frames still arrive exercise the grid as rows are added.
        dialog->m_listView->scrollToBottom();
        QTest::mouseMove(dialog->m_listView->viewport(), QPoint(20, 20));
        if (!button.isEmpty())
            dialog->findChild<QAbstractButton *>(button)->click();
        dialog.reset();
        // The frames kept must be numbered 1 to kept in order, each with its file on disk.
        kept = int(item.frames->size());
    }
    QVERIFY(kept >= 3);
    for (int i = 0; i < kept; ++i) {
        QCOMPARE(frameAt(item, i)->GetID(), i + 1);
        QVERIFY(QFileInfo::exists(QString::fromStdString(frameAt(item, i)->GetImagePath())));
    }
    QEditDlg later;
    openAndSettle(later, item);
    // A later opening adds nothing to the partial set: the count and the model rows both stay at
    // kept.
    QCOMPARE(int(item.frames->size()), kept);
    QCOMPARE(later.sortModel()->rowCount(), kept);
}

QString TestFramePicker::longClip()
{
    if (m_longClip.isEmpty())
        m_longClip = movie(m_media.path(), QStringLiteral("long.MOV"), {640, 480}, 300);
    return m_longClip;
}

// Escape and the window manager's close leave the extraction ring up: the item gets
// every frame, never a part that later openings would take for the whole.
void TestFramePicker::ringStaysUntilExtractionEnds()
{
    ZvVideoConvertItem item;
    QVERIFY(item.setVideoPath(longClip(), 0));
    QEditDlg dialog;
    ModalWatchdog dog;
    bool stayed = false;
    // Escape and close() are both tried on the ring; it must still be visible after them.
    dog.expect("QProgressDlg", QString(), [&stayed](QWidget *ring) {
        QTest::keyClick(ring, Qt::Key_Escape);
        ring->close();
        stayed = ring->isVisible();
    });
    dog.expectSelfClosing("QProgressDlg");
    openAndSettle(dialog, item);
    GLINTORA_VERIFY_WATCHDOG(dog);
    QVERIFY(stayed);
    // The ring stayed, so all 300 frames arrive.
    QCOMPARE(int(item.frames->size()), 300);
}

// A frame file name longer than a file system allows: every frame write fails, the job
// fails, and the user is told once.
void TestFramePicker::framesThatCannotBeWritten()
{
    QTemporaryDir dir;
    // With x. plus 248 letters, a frame name such as x.nnn…_001.JPG runs to 258 characters.
    const QString name = QStringLiteral("x.") + QString(248, QLatin1Char('n')) + QStringLiteral(".MOV");
    ZvVideoConvertItem item;
    QVERIFY(item.setVideoPath(movie(dir.path(), name, {160, 120}, 3), 0));
    QStringList messages;
    QTimer answer;
    // Every 10 ms, whatever QZVMessageDlg is the active modal widget is recorded and rejected. No
    // count or order of boxes is assumed, and contains is checked later.
    connect(&answer, &QTimer::timeout, [&messages] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QZVMessageDlg *>(modal)) {
            messages << box->message();
            box->reject();
        }
    });
    answer.start(10);
    {
        QEditDlg dialog;
        openAndSettle(dialog, item);
        QTRY_VERIFY(!messages.isEmpty());
        QVERIFY(messages.contains(QStringLiteral("Not every frame of this movie could be extracted.")));
        QVERIFY(item.frames->empty());
        QVERIFY(!dialog.m_chkSelectAll->isEnabled());
    }
    QEditDlg again;
    // A second opening extracts again, into x_001.
    openAndSettle(again, item);
    QVERIFY(QFileInfo::exists(frameFolder(QStringLiteral("x_001"))));
}

GLINTORA_TEST_MAIN(TestFramePicker)
#include "tst_framepicker.moc"
