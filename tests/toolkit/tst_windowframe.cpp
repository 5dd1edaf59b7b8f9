/*
 * Tests the frameless window bases and close animations: resize cursors in the edge bands, edge
 * resizing within size limits, dragging in the top band, maximise and restore, double clicks,
 * nine-slice background images and colour fills, title centring, dialog centring, layout passes, a
 * window-position query, and the collapse and fade animations. Most tests show a frameless window
 * at (100, 100), 300 x 200, through showFrameless, then feed global mouse events and check the
 * cursor shape or the geometry. The offscreen screen is taken as 800 x 600. CountingHost overrides
 * resetControlLocation so that tests can count how many layout passes a host runs.
 */
#include "qdialogcolseanimation.h"
#include "qzvdialog.h"
#include "qzvmainwindow.h"
#include "qzvwidget.h"
#include "skinfixtures.h"
#include "testhome.h"
#include "zvmacosinterface.h"

#include <QPointer>

using namespace SkinFixtures;

namespace {

// Counts the layout passes the window bases run.
template <typename Base>
class CountingHost : public Base
{
public:
    // Number of resetControlLocation calls made since construction.
    int layouts = 0;
    void resetControlLocation() override { ++layouts; }
};

// The frameless flag is set before geometry and show, so the window is first exposed without a
// system frame.
void showFrameless(QWidget &window, const QRect &geometry)
{
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(geometry);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

}

class TestWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initToolkitTestEnvironment(); }
    void hoverBandsSetCursor_data();
    void hoverBandsSetCursor();
    void childWidgetNeverResizes();
    void dragOnlyInTopBand_data();
    void dragOnlyInTopBand();
    void edgeDragStopsAtLimits();
    void hoverWithoutButtonNeverResizes();
    void maximiseAndRestore();
    void doubleClickNeedsBothDirections();
    void backgroundImageSizesHost();
    void backgroundPaintsNineSlices_data();
    void backgroundPaintsNineSlices();
    void colourFillWithoutImage();
    void unreadableBackgroundChangesNothing();
    void titleFollowsCurrentWidth();
    void centerDlgKeepsOnScreen();
    void hostsLayOutOnShowAndResize();
    void windowPosRoundTrip();
    void collapseClosesWindow();
    void fadeClosesWindow();
    void fadeSurvivesWindowDeletion();

private:
    QTemporaryDir m_dir;
};

// The left band covers x 106..110, from margin 6 to margin 6 + stretch width 4. The right band
// reaches x 390, 10 inside the right edge at 400. The top band holds y 108 and the bottom band
// holds y 290. A corner point lies in two bands at once: the top-left and bottom-right corners
// give the forward diagonal, and the other two corners give the back diagonal.
void TestWindowFrame::hoverBandsSetCursor_data()
{
    QTest::addColumn<QPoint>("global");
    QTest::addColumn<int>("shape");
    // Window at (100, 100), 300 x 200, margins 6, stretch width 4: bands 6..10 inside.
    QTest::newRow("outer margin") << QPoint(105, 200) << int(Qt::ArrowCursor);
    QTest::newRow("left band start") << QPoint(106, 200) << int(Qt::SplitHCursor);
    QTest::newRow("left band end") << QPoint(110, 200) << int(Qt::SplitHCursor);
    QTest::newRow("inside") << QPoint(111, 200) << int(Qt::ArrowCursor);
    QTest::newRow("right band") << QPoint(390, 200) << int(Qt::SplitHCursor);
    QTest::newRow("top band") << QPoint(250, 108) << int(Qt::SplitVCursor);
    QTest::newRow("bottom band") << QPoint(250, 290) << int(Qt::SplitVCursor);
    QTest::newRow("top-left") << QPoint(107, 107) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-right") << QPoint(392, 292) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << QPoint(392, 107) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << QPoint(107, 292) << int(Qt::SizeBDiagCursor);
}

void TestWindowFrame::hoverBandsSetCursor()
{
    QFETCH(QPoint, global);
    QFETCH(int, shape);
    QZVMainWindow window;
    window.setTransparentW(6);
    showFrameless(window, QRect(100, 100, 300, 200));
    sendGlobalMouse(window, QEvent::MouseMove, global, Qt::NoButton, Qt::NoButton);
    QCOMPARE(int(window.cursor().shape()), shape);
}

// A plain widget base shows no resize cursor even one pixel inside its edge, and a double click
// does not maximise it.
void TestWindowFrame::childWidgetNeverResizes()
{
    QZVWidget widget;
    showFrameless(widget, QRect(100, 100, 300, 200));
    sendGlobalMouse(widget, QEvent::MouseMove, QPoint(101, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(widget.cursor().shape(), Qt::ArrowCursor);
    sendGlobalMouse(widget, QEvent::MouseButtonDblClick, QPoint(200, 200), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!widget.isMaxSize());
}

// A press at 39 below the top is inside the dialog's drag band, and a press at 45 is not. Moving
// by (30, 20) takes the origin to (130, 120).
void TestWindowFrame::dragOnlyInTopBand_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    QTest::newRow("inside band") << 39 << true;
    QTest::newRow("below band") << 45 << false;
}

void TestWindowFrame::dragOnlyInTopBand()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    QZVDialog dialog;
    showFrameless(dialog, QRect(100, 100, 300, 200));
    const QPoint press(200, 100 + pressY);
    sendGlobalMouse(dialog, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendGlobalMouse(dialog, QEvent::MouseMove, press + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    sendGlobalMouse(dialog, QEvent::MouseButtonRelease, press + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(dialog.pos(), moves ? QPoint(130, 120) : QPoint(100, 100));
}

// The minimum width of 200 applies to the left edge, and the screen bounds apply to the right and
// bottom edges.
void TestWindowFrame::edgeDragStopsAtLimits()
{
    QZVMainWindow window;
    window.setMinimumSize(200, 100);
    showFrameless(window, QRect(100, 100, 300, 200));
    // Grabs the edge at grab, drags it past its limit and then back inside; returns the
    // edge's place at both points.
    const auto drag = [&window](QPoint grab, QPoint beyond, QPoint inside, int (QRect::*edge)() const) {
        sendGlobalMouse(window, QEvent::MouseMove, grab, Qt::NoButton, Qt::NoButton);
        sendGlobalMouse(window, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        sendGlobalMouse(window, QEvent::MouseMove, beyond, Qt::NoButton, Qt::LeftButton);
        const int stopped = (window.geometry().*edge)();
        sendGlobalMouse(window, QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton);
        const int followed = (window.geometry().*edge)();
        sendGlobalMouse(window, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
        return qMakePair(stopped, followed);
    };

    // Left edge: stops before the width would reach the minimum.
    QCOMPARE(drag(QPoint(101, 200), QPoint(260, 200), QPoint(150, 200), &QRect::left), qMakePair(100, 149));
    QCOMPARE(window.geometry().right(), 399);
    // Right edge: the width stays below the screen width less 4 (800 offscreen).
    QCOMPARE(drag(QPoint(398, 200), QPoint(960, 200), QPoint(700, 200), &QRect::right), qMakePair(399, 701));
    // Bottom edge: the height stays below the available height (600 offscreen).
    QCOMPARE(drag(QPoint(400, 298), QPoint(400, 720), QPoint(400, 500), &QRect::bottom), qMakePair(299, 501));
}

// A hover move alone must never move an edge, even while an edge is still selected from an earlier
// hover.
void TestWindowFrame::hoverWithoutButtonNeverResizes()
{
    QZVMainWindow window;
    showFrameless(window, QRect(100, 100, 300, 200));
    sendGlobalMouse(window, QEvent::MouseMove, QPoint(101, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window.cursor().shape(), Qt::SplitHCursor);
    // The edge state stays while resizing is switched off; a hover must not resize.
    window.setStretchPolicy(QBaseDrawWidget::StretchNone);
    sendGlobalMouse(window, QEvent::MouseMove, QPoint(60, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window.geometry(), QRect(100, 100, 300, 200));
}

// With a transparent margin of 6, the maximised window reaches 6 past each side of the 800 x 600
// screen, which gives (-6, -6, 812, 612). Restoring brings back the geometry from before.
void TestWindowFrame::maximiseAndRestore()
{
    QZVMainWindow window;
    window.setTransparentW(6);
    showFrameless(window, QRect(100, 100, 300, 200));
    window.OnBtnMax();
    QVERIFY(window.isMaxSize());
    QCOMPARE(window.geometry(), QRect(-6, -6, 812, 612));
    // While maximised the top band does not move the window.
    sendGlobalMouse(window, QEvent::MouseButtonPress, QPoint(300, 10), Qt::LeftButton, Qt::LeftButton);
    sendGlobalMouse(window, QEvent::MouseMove, QPoint(350, 60), Qt::NoButton, Qt::LeftButton);
    sendGlobalMouse(window, QEvent::MouseButtonRelease, QPoint(350, 60), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(window.geometry(), QRect(-6, -6, 812, 612));
    window.OnBtnMax();
    QVERIFY(!window.isMaxSize());
    QCOMPARE(window.geometry(), QRect(100, 100, 300, 200));
}

// A double click in the top band maximises only when the stretch policy allows both directions.
void TestWindowFrame::doubleClickNeedsBothDirections()
{
    QZVMainWindow window;
    showFrameless(window, QRect(100, 100, 300, 200));
    window.setStretchPolicy(QBaseDrawWidget::StretchHorizontal);
    sendMouse(window, QEvent::MouseButtonDblClick, QPoint(50, 10), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!window.isMaxSize());
    window.setStretchPolicy(QBaseDrawWidget::StretchBoth);
    sendMouse(window, QEvent::MouseButtonDblClick, QPoint(50, 10), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(window.isMaxSize());
}

// The dialog takes on the image's logical size of 300 x 150. With false it gets no minimum size
// and no edge cursor. With true the main window gets the image size as its minimum.
void TestWindowFrame::backgroundImageSizesHost()
{
    QZVDialog dialog;
    const QString path = save(m_dir, "bg600.png", nineRegions(nineColors(), QSize(200, 100)));
    QVERIFY(dialog.setBackgroundImage(path, false));
    QCOMPARE(dialog.size(), QSize(300, 150));
    QCOMPARE(dialog.minimumSize(), QSize(0, 0));
    // Not resizable: hovering an edge changes nothing.
    showFrameless(dialog, QRect(100, 100, 300, 150));
    sendGlobalMouse(dialog, QEvent::MouseMove, QPoint(101, 150), Qt::NoButton, Qt::NoButton);
    QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);

    QZVMainWindow window;
    QVERIFY(window.setBackgroundImage(path, true));
    QCOMPARE(window.minimumSize(), QSize(300, 150));
}

// The corners are 100 x 50 logical, so in a 500 x 250 host the slice borders lie at x 100 and 400
// and at y 50 and 200. Each sample point falls in the middle of one slice.
void TestWindowFrame::backgroundPaintsNineSlices_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("region");
    // Corners (100, 50) of a 600 x 300 pixel image, host enlarged to 500 x 250.
    QTest::newRow("top-left") << QPoint(50, 25) << 0;
    QTest::newRow("top edge") << QPoint(250, 25) << 1;
    QTest::newRow("top-right") << QPoint(450, 25) << 2;
    QTest::newRow("left edge") << QPoint(50, 125) << 3;
    QTest::newRow("centre") << QPoint(250, 125) << 4;
    QTest::newRow("right edge") << QPoint(450, 125) << 5;
    QTest::newRow("bottom-left") << QPoint(50, 225) << 6;
    QTest::newRow("bottom edge") << QPoint(250, 225) << 7;
    QTest::newRow("bottom-right") << QPoint(450, 225) << 8;
}

void TestWindowFrame::backgroundPaintsNineSlices()
{
    QFETCH(QPoint, point);
    QFETCH(int, region);
    QZVDialog dialog;
    // This overload takes the image itself, not a path.
    QVERIFY(dialog.setBackgroundImage(nineRegions(nineColors(), QSize(200, 100)), false));
    dialog.resize(500, 250);
    QVERIFY(near(render(dialog).pixelColor(point), nineColors().at(region)));
}

// The default fill is translucent grey. The wider tolerance for the yellow at alpha 20 allows for
// rounding at such a low alpha.
void TestWindowFrame::colourFillWithoutImage()
{
    QZVWidget widget;
    widget.resize(40, 30);
    QVERIFY(near(render(widget).pixelColor(20, 15), QColor(100, 100, 100, 100), 3));
    widget.setBackgrounColor(QColor(255, 255, 0, 20));
    QVERIFY(near(render(widget).pixelColor(20, 15), QColor(255, 255, 0, 20), 13));
}

// A corrupt file and a missing file both return false. Size, minimum size and the default fill all
// stay as they were.
void TestWindowFrame::unreadableBackgroundChangesNothing()
{
    QZVDialog dialog;
    dialog.resize(120, 90);
    QVERIFY(!dialog.setBackgroundImage(corruptFile(m_dir, "broken.png"), true));
    QVERIFY(!dialog.setBackgroundImage(m_dir.filePath("missing.png"), true));
    QCOMPARE(dialog.size(), QSize(120, 90));
    QCOMPARE(dialog.minimumSize(), QSize(0, 0));
    QVERIFY(near(render(dialog).pixelColor(60, 45), QColor(100, 100, 100, 100), 3));
}

// A transparent background leaves only the title's pixels for inkBounds to find. The title must
// lie in the top 20 rows, centred first on x 100 and then on x 200 after the resize.
void TestWindowFrame::titleFollowsCurrentWidth()
{
    QZVDialog dialog;
    dialog.setBackgrounColor(Qt::transparent);
    dialog.resize(200, 80);
    dialog.setDlgTitle(QStringLiteral("Title"));
    dialog.setAlignment(Qt::AlignCenter);
    QRect ink = inkBounds(render(dialog));
    QVERIFY(ink.top() >= 0 && ink.bottom() < 20);
    QVERIFY(qAbs(ink.center().x() - 100) <= 3);
    dialog.resize(400, 80);
    ink = inkBounds(render(dialog));
    QVERIFY2(qAbs(ink.center().x() - 200) <= 3, "title centred on the new width");
}

// The window's centre is (50, 250). The 20 x 20 widget is centred exactly, at (50, 250) minus 10
// on each axis. The 300 x 100 dialog keeps the centred y of 200, but its centred x would be -100,
// and the test expects 50 instead.
void TestWindowFrame::centerDlgKeepsOnScreen()
{
    QZVMainWindow window;
    showFrameless(window, QRect(0, 100, 100, 300));
    QDialog dialog;
    dialog.resize(300, 100);
    window.CenterDlg(dialog);
    QCOMPARE(dialog.pos(), QPoint(50, 200));
    QWidget other;
    other.resize(20, 20);
    window.CenterDlg(&other);
    QCOMPARE(other.pos(), QPoint(40, 240));
}

// The first show must lay out at least once, and a second show must lay out again. A resize must
// trigger exactly one more pass.
void TestWindowFrame::hostsLayOutOnShowAndResize()
{
    CountingHost<QZVDialog> dialog;
    dialog.show();
    QCOMPARE(dialog.layouts >= 1, true);
    const int afterShow = dialog.layouts;
    dialog.hide();
    dialog.show();
    QVERIFY(dialog.layouts > afterShow);
    const int afterSecondShow = dialog.layouts;
    dialog.resize(dialog.width() + 10, dialog.height());
    QCOMPARE(dialog.layouts, afterSecondShow + 1);
}

// A null widget, and a child of a window not yet shown, both give (0, 0). Once the window is
// shown, y is measured up from the bottom of the 600 high screen: 600 - (120 + 200) = 280.
void TestWindowFrame::windowPosRoundTrip()
{
    QZVMainWindow window;
    QWidget *child = new QWidget(&window);
    QCOMPARE(ZvMacosInterface::getWindowPos(nullptr), QPoint(0, 0));
    QCOMPARE(ZvMacosInterface::getWindowPos(child), QPoint(0, 0));
    showFrameless(window, QRect(100, 120, 300, 200));
    const QPoint origin = ZvMacosInterface::getWindowPos(child);
    QCOMPARE(origin, QPoint(100, 600 - 320));
    QCOMPARE(600 - origin.y() - window.height(), 120);
    QVERIFY2(!child->testAttribute(Qt::WA_NativeWindow), "the query must not make children native");
}

// The window collapses to zero height about its vertical centre, 100 + 300 / 2 = 250, despite its
// minimum height of 150, and then hides. QTRY_VERIFY keeps the event loop running until the
// animation finishes.
void TestWindowFrame::collapseClosesWindow()
{
    QWidget window;
    window.setMinimumSize(100, 150);
    showFrameless(window, QRect(40, 100, 200, 300));
    QDialogColseAnimation::startCloseGeometryAnimation(window);
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(window.geometry(), QRect(40, 250, 200, 0));
}

// The window is still visible straight after the start, and it hides once its opacity reaches 0.
void TestWindowFrame::fadeClosesWindow()
{
    QWidget window;
    showFrameless(window, QRect(40, 100, 200, 300));
    QDialogColseAnimation::ColseTransparentAnimation(window);
    QVERIFY(window.isVisible());
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(window.windowOpacity(), 0.0);
}

void TestWindowFrame::fadeSurvivesWindowDeletion()
{
    // The QPointer turns null on delete. The wait lets the animation keep ticking after its target
    // is gone, and the test passes if nothing crashes in that time.
    QPointer<QWidget> window = new QWidget;
    showFrameless(*window, QRect(40, 100, 200, 300));
    QDialogColseAnimation::ColseTransparentAnimation(*window);
    delete window;
    // The animation notices its target is gone and ends itself.
    QTest::qWait(500);
    QVERIFY(window.isNull());
}

GLINTORA_TEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
