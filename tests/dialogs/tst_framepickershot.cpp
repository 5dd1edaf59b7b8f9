/*
 * Saves two screenshots of the frame picker, built over a generated Display P3 live-photo clip.
 * The first shows the picker with three frames unticked, the mouse over one frame and the keyboard
 * mark on another. The second shows the frame viewer opened on the hovered frame. The picker is
 * shown, waited on until extraction ends, and put into that state by clicks, keys and a synthetic
 * mouse move. The viewer is captured inside a watchdog handler that runs in its modal loop and
 * then rejects it.
 */
#include "modalwatchdog.h"
#include "qeditdlg.h"
#include "qzvbasesortmodel.h"
#include "screenshotfolder.h"
#include "skinfixtures.h"
#include "testhome.h"
#include "testmedia.h"
#include "zvvideoconvertitem.h"

// Saves a picture of the frame picker as the X11 platform draws it, over a phone's Display
// P3 movie: three frames unticked, the mouse over a fourth and the keyboard's mark on a
// fifth. Run by scripts/screenshot.
class TestFramePickerShot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ScreenshotFolder::prepareScreen()); }
    void shot();
};

void TestFramePickerShot::shot()
{
    QTemporaryDir media;
    TestMedia::LivePhoto spec;
    // 12 fps for one second gives 12 frames, enough for rows 2, 5, 6 and 9.
    spec.fps = 12;
    spec.seconds = 1.0;
    spec.audio = false;
    spec.displayP3 = true;
    const QString clip = TestMedia::livePhoto(media.path(), QStringLiteral("IMG_0001.MOV"), spec);
    QVERIFY2(!clip.isEmpty(), qPrintable(TestMedia::lastError()));
    ZvVideoConvertItem item;
    QVERIFY(item.setVideoPath(clip, 0));
    QEditDlg dialog;
    dialog.setItemInfo(&item);
    dialog.show();
    // Both the ring gone and at least one frame are required, since the picture must show frames.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.progressDialog() && !item.frames->empty(), 60000);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int row : {2, 5, 9})
        dialog.clickItemCheckState(dialog.sortModel()->index(row, 0), 0);
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.m_chkSelectAll->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog.m_chkSelectAll, Qt::Key_Backtab);
    // After Backtab puts the grid's mark on row 0, Down then Right moves it one line plus one cell
    // on.
    QTest::keyClick(dialog.m_listView, Qt::Key_Down);
    QTest::keyClick(dialog.m_listView, Qt::Key_Right);
    const QRect cell = dialog.m_listView->visualRect(dialog.sortModel()->index(6, 0));
    // Hovers row 6, which differs from the unticked rows and from the mark.
    SkinFixtures::sendMouse(*dialog.m_listView->viewport(), QEvent::MouseMove, cell.topLeft() + QPoint(20, 20),
                            Qt::NoButton, Qt::NoButton);
    QTest::qWait(200); // the screen shows what was painted, not what is pending
    QVERIFY(ScreenshotFolder::saveFromScreen(&dialog, QStringLiteral("framepicker.png")));

    ModalWatchdog dog;
    dog.expect(QStringLiteral("QImageViewerDlg"), QString(),
               ModalWatchdog::inspectThen(
                   [](QWidget *viewer) {
                       QVERIFY(QTest::qWaitForWindowExposed(viewer));
                       QTest::qWait(200);
                       QVERIFY(ScreenshotFolder::saveFromScreen(viewer, QStringLiteral("frameviewer.png")));
                   },
                   ModalWatchdog::reject()));
    dialog.OpenImage(dialog.sortModel()->index(6, 0));
    GLINTORA_VERIFY_WATCHDOG(dog);
}

GLINTORA_TEST_MAIN(TestFramePickerShot)
#include "tst_framepickershot.moc"
