/*
 * Tests QZVBaseStyleDelegate without a view. Mouse and key events go straight into editorEvent
 * against a TitleTableModel over three records, and painting goes into a blank canvas the size of
 * one cell. init builds a fresh delegate for every test, with check images for column 0 and a
 * two-button QDelegateControl for the cells of column 1, and cleanup deletes them. The record set
 * and model are built once, so a test that changes a record must leave it in a state that init
 * puts back.
 */
#include "qdelegatecontrol.h"
#include "qzvbasestyledelegate.h"
#include "qzvstylebutton.h"
#include "recordfixture.h"
#include "skinfixture.h"
#include "testhome.h"
#include "viewevents.h"

#include <QMouseEvent>

namespace {

// Every option and canvas uses this rectangle, so all pixel and click coordinates in the tests lie
// within 200 x 30.
const QRect Cell(0, 0, 200, 30);

// Each call builds a fresh option with only State_Enabled unless told otherwise, so no test's
// state reaches another's.
QStyleOptionViewItem cellOption(QStyle::State state = QStyle::State_Enabled)
{
    QStyleOptionViewItem option;
    option.rect = Cell;
    option.state = state;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    return option;
}

} // namespace

class TestStyleDelegate : public QObject
{
    Q_OBJECT

private:
    SkinFixture m_skin;
    // Declared before m_model so it is destroyed after it: the model keeps a pointer to this set's
    // pointer list.
    RecordSet m_set;
    TitleTableModel m_model;
    QZVBaseStyleDelegate *m_delegate = nullptr;
    QZVStyleButton *m_open = nullptr;
    QZVStyleButton *m_remove = nullptr;
    QDelegateControl *m_control = nullptr;

    QModelIndex cell(int row, int column) { return m_model.index(row, column); }

    // Returns editorEvent's result, which the tests read as whether the delegate took the event;
    // the option is always an enabled-only cell.
    bool send(QEvent::Type type, QPoint pos, const QModelIndex &index)
    {
        QMouseEvent event = ViewEvents::leftMouse(type, pos);
        return m_delegate->editorEvent(&event, &m_model, cellOption(), index);
    }

    // The canvas is exactly one cell, so pixel (x, y) here is pixel (x, y) of the painted cell.
    QImage paint(const QModelIndex &index, QStyle::State state)
    {
        QImage canvas = blankCanvas(Cell.size());
        QPainter painter(&canvas);
        m_delegate->paint(&painter, cellOption(state), index);
        return canvas;
    }

private slots:
    void initTestCase()
    {
        // Record i is created with value i, and the press and paint tests read it as the check
        // state: row 0 is unchecked, row 1 partial, row 2 checked.
        for (int i = 0; i < 3; ++i)
            m_set.add(QString("row %1").arg(i), i);
        m_model.setHeaderList({"name", "actions"});
        m_model.setDatas(&m_set.pointers);
    }

    void init()
    {
        // Settings changed by one test, such as a disabled checkbox or hover showing, are gone by
        // the next because the delegate and controls are rebuilt here.
        m_delegate = new QZVBaseStyleDelegate;
        m_delegate->setCheckInColumn(0);
        // The three 20 x 20 images are solid red, green and blue, so a painted pixel shows which
        // of the three states was drawn.
        m_delegate->setCheckboxImage(m_skin.solid("off.png", QSize(20, 20), Qt::red),
                                     m_skin.solid("some.png", QSize(20, 20), Qt::green),
                                     m_skin.solid("on.png", QSize(20, 20), Qt::blue));
        m_open = new QZVStyleButton;
        m_remove = new QZVStyleButton;
        // Both buttons share one strip, so the paint tests tell button states apart by strip
        // colour, not by button.
        m_open->setButtonImage(m_skin.strip("open.png", QSize(160, 40), StripColours), QString(), false);
        m_remove->setButtonImage(m_skin.strip("open.png", QSize(160, 40), StripColours), QString(), false);
        // Built with 1, the column whose cells the button tests click.
        m_control = new QDelegateControl(1);
        m_control->setDrawSpacing(10);
        m_control->setHoverShow(false);
        m_control->addButton(m_open);
        m_control->addButton(m_remove);
        QVERIFY(m_delegate->addButtonWidget(m_control));
        // A null control is refused, while a real one is accepted.
        QVERIFY(!m_delegate->addButtonWidget(nullptr));
        // Column 1 is switched back on for every record, because the disabled-column tests turn it
        // off in the shared set.
        for (IBaseChunk *record : m_set.pointers)
            record->setColumnEnable(1, true);
    }

    void cleanup()
    {
        delete m_delegate;
        delete m_control;
        delete m_open;
        delete m_remove;
    }

    // The 20 x 20 images are kept at a device pixel ratio of 2, so the logical box is 10 x 10.
    // When the images are replaced by two empty paths and one path that loads nothing, the
    // unchecked image becomes null and the box width falls to 0.
    void checkImagesSizeTheBox()
    {
        QCOMPARE(m_delegate->checkboxWidth(), 10);
        QCOMPARE(m_delegate->checkboxHeight(), 10);
        QCOMPARE(m_delegate->checkedImage()->devicePixelRatio(), 2.0);
        m_delegate->setCheckboxImage(QString(), QString(), m_skin.path("none.png"));
        QCOMPARE(m_delegate->unCheckedImage(), nullptr);
        QCOMPARE(m_delegate->checkboxWidth(), 0);
    }

    void pressOnTheCheckboxRequestsTheOtherState_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("requested");
        // A press asks for checked (2) from unchecked or partial, and for unchecked (0) only from
        // checked.
        QTest::newRow("unchecked") << 0 << 2;
        QTest::newRow("partial") << 1 << 2;
        QTest::newRow("checked") << 2 << 0;
    }

    void pressOnTheCheckboxRequestsTheOtherState()
    {
        QFETCH(int, row);
        QFETCH(int, requested);
        QSignalSpy requests(m_delegate, &QZVBaseStyleDelegate::emitCheckStateChange);
        // The box is 10 x 10 at (5, 10); the margin widens the hit area to x = 3.
        m_delegate->setCheckboxOffest(2);
        QVERIFY(send(QEvent::MouseButtonPress, QPoint(3, 15), cell(row, 0)));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toModelIndex(), cell(row, 0));
        QCOMPARE(requests.at(0).at(1).toInt(), requested);
        // The delegate only emits the request; the record keeps its check value equal to its row.
        QCOMPARE(m_set.pointers[size_t(row)]->GetCheck(), row);
        // After the press, a release far outside the box at x = 150 is still taken.
        QVERIFY(send(QEvent::MouseButtonRelease, QPoint(150, 15), cell(row, 0)));
        // x = 40 lies outside the widened area, so this press is not taken and emits no second
        // request.
        QVERIFY(!send(QEvent::MouseButtonPress, QPoint(40, 15), cell(row, 0)));
        QCOMPARE(requests.count(), 1);
    }

    // A view never writes a record: Qt's own toggling of checkable cells stays off.
    void checkableCellIsNotToggledByKeys()
    {
        m_delegate->setCheckboxEnable(false);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QVERIFY(!m_delegate->editorEvent(&space, &m_model, cellOption(), cell(0, 0)));
        // x = 10 falls inside the box, which spans 5 to 15, so the false result comes from the
        // disabled checkbox, not from a miss.
        QMouseEvent release = ViewEvents::leftMouse(QEvent::MouseButtonRelease, QPoint(10, 15));
        QVERIFY(!m_delegate->editorEvent(&release, &m_model, cellOption(), cell(0, 0)));
        QCOMPARE(m_set.pointers[0]->GetCheck(), 0);
    }

    void buttonsReportClicks()
    {
        // Buttons of 20 x 20 with spacing 10, centred in 200: x = 75 and 105.
        QSignalSpy opened(m_open, &QZVStyleButton::emitClickIndex);
        QSignalSpy removed(m_remove, &QZVStyleButton::emitClickIndex);
        QSignalSpy delegateClicks(m_delegate, &QZVBaseStyleDelegate::clickWidgt);
        // x = 85 falls on the open button (75 to 95). The press puts it in state 2, and the
        // release leaves it in state 1.
        QVERIFY(send(QEvent::MouseButtonPress, QPoint(85, 15), cell(0, 1)));
        QCOMPARE(m_open->getBtnState(), 2);
        QVERIFY(m_delegate->mouseInCtrlRect());
        QVERIFY(send(QEvent::MouseButtonRelease, QPoint(85, 15), cell(0, 1)));
        QCOMPARE(m_open->getBtnState(), 1);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toModelIndex(), cell(0, 1));
        QCOMPARE(removed.count(), 0);
        // The delegate's own click signal fires once, alongside the button's signal, which carries
        // the cell's index.
        QCOMPARE(delegateClicks.count(), 1);

        // x = 100 lies in the 10-pixel gap between the buttons (95 to 105), so the move leaves the
        // controls and the open button returns to state 0.
        QVERIFY(!send(QEvent::MouseMove, QPoint(100, 15), cell(0, 1)));
        QVERIFY(!m_delegate->mouseInCtrlRect());
        QCOMPARE(m_open->getBtnState(), 0);
    }

    void disabledColumnClicksOnlyTheDelegate()
    {
        // With the record's column 1 off, the release still reaches the delegate's signal, but the
        // button emits nothing.
        m_set.pointers[0]->setColumnEnable(1, false);
        QSignalSpy opened(m_open, &QZVStyleButton::emitClickIndex);
        QSignalSpy delegateClicks(m_delegate, &QZVBaseStyleDelegate::clickWidgt);
        QVERIFY(send(QEvent::MouseButtonRelease, QPoint(85, 15), cell(0, 1)));
        QCOMPARE(opened.count(), 0);
        QCOMPARE(delegateClicks.count(), 1);
    }

    void hiddenButtonKeepsItsSlot()
    {
        m_open->setShow(false);
        QSignalSpy delegateClicks(m_delegate, &QZVBaseStyleDelegate::clickWidgt);
        // The hidden button's area at x = 85 takes no release. x = 115 still hits the remove
        // button at 105 to 125, so the remaining button keeps its place instead of re-centring.
        QVERIFY(!send(QEvent::MouseButtonRelease, QPoint(85, 15), cell(0, 1)));
        QVERIFY(send(QEvent::MouseButtonRelease, QPoint(115, 15), cell(0, 1)));
        QCOMPARE(delegateClicks.count(), 1);
        m_open->setShow(true);
    }

    void nonMouseEventsHitNothing()
    {
        // A key event in the button column is not taken and does not mark the pointer as inside
        // the controls.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(!m_delegate->editorEvent(&key, &m_model, cellOption(), cell(0, 1)));
        QVERIFY(!m_delegate->mouseInCtrlRect());
    }

    void paintsSelectionLineAndCheckImage_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("checkColour");
        QTest::newRow("unchecked") << 0 << QColor(Qt::red);
        QTest::newRow("partial") << 1 << QColor(Qt::green);
        QTest::newRow("checked") << 2 << QColor(Qt::blue);
    }

    void paintsSelectionLineAndCheckImage()
    {
        QFETCH(int, row);
        QFETCH(QColor, checkColour);
        const QColor selected(10, 120, 30), line(1, 2, 3);
        m_delegate->setSelectedBackgroundColor(selected);
        m_delegate->setBottomLineColor(line);
        const QImage image = paint(cell(row, 0), QStyle::State_Enabled | QStyle::State_Selected);
        // (10, 15) lies inside the check box (x 5 to 15, y 10 to 20), so it shows the state's
        // image colour.
        QCOMPARE(image.pixelColor(10, 15), checkColour);
        // (190, 3) is right of the box and above the bottom edge, where the selection fill shows.
        // (100, 29) is the cell's last pixel row, which carries the bottom line.
        QCOMPARE(image.pixelColor(190, 3), selected);
        QCOMPARE(image.pixelColor(100, 29), line);
    }

    void unselectedCheckCellTakesTheRowBackground()
    {
        const QColor even(40, 50, 60);
        // Both row colours are set the same, so row 0 gets this colour whichever of the two it
        // uses.
        m_model.setItemBgColor(even, even);
        const QImage image = paint(cell(0, 0), QStyle::State_Enabled);
        QCOMPARE(image.pixelColor(190, 3), even);
    }

    void buttonsDrawnOnlyWhereAllowed()
    {
        const QImage shown = paint(cell(0, 1), QStyle::State_Enabled);
        // At (85, 15) an enabled open button shows the strip's first colour; once the record
        // disables the column, it shows the fourth.
        QCOMPARE(shown.pixelColor(85, 15), StripColours[0]);
        m_set.pointers[0]->setColumnEnable(1, false);
        QCOMPARE(paint(cell(0, 1), QStyle::State_Enabled).pixelColor(85, 15), StripColours[3]);
        m_control->setHoverShow(true);
        // With hover showing on and only row 1 hovered, the row-0 button is no longer drawn in its
        // disabled colour.
        m_delegate->setHoverRow(1);
        QVERIFY(paint(cell(0, 1), QStyle::State_Enabled).pixelColor(85, 15) != StripColours[3]);
    }

    void leavingRestoresOneOverrideCursor()
    {
        // Two override cursors are pushed so the test can see how many one setHoverRow(-1) takes
        // off: one per call, first leaving the wait cursor and then none.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_delegate->setHoverRow(-1);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        m_delegate->setHoverRow(-1);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

GLINTORA_TEST_MAIN(TestStyleDelegate)
#include "tst_styledelegate.moc"
