/*
 * Tests QZVTableView as a shown window over a QZVBaseSortModel on a four-record TitleTableModel,
 * with a style delegate and a one-button control. The tests cover hover rows reaching the models
 * and the delegate, tool-tip requests, Return and Tab keys, focus marking, double-clicks and
 * current-index signals. Hover and leave events are sent straight to the viewport and the view.
 * init rebuilds the view, delegate, button and control for each test. cleanup destroys the view
 * first and pops every override cursor, so no test inherits another's cursor stack.
 */
#include "qdelegatecontrol.h"
#include "qzvbasesortmodel.h"
#include "qzvbasestyledelegate.h"
#include "qzvstylebutton.h"
#include "qzvtableview.h"
#include "recordfixture.h"
#include "skinfixture.h"
#include "testhome.h"
#include "viewevents.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>

namespace {

// Counts the tool-tip texts the view asks for.
class CountingTableView : public QZVTableView
{
public:
    // Counts each request before deferring to the base, so the tests can see how often the view
    // asks for tip text.
    QString showToolTipText(const QModelIndex &index) override
    {
        ++requests;
        return QZVTableView::showToolTipText(index);
    }
    int requests = 0;
};

} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private:
    SkinFixture m_skin;
    RecordSet m_set;
    TitleTableModel m_model;
    QZVBaseSortModel m_sort;
    // Held by unique_ptr so cleanup can destroy them in a chosen order: the view before the
    // delegate and control it paints with.
    std::unique_ptr<CountingTableView> m_view;
    std::unique_ptr<QZVBaseStyleDelegate> m_delegate;
    std::unique_ptr<QZVStyleButton> m_button;
    std::unique_ptr<QDelegateControl> m_control;

    // Uses sort-model indexes because the view's model is the sort model; the point is in viewport
    // coordinates, as hover expects.
    QPoint cellCentre(int row, int column) const
    {
        return m_view->visualRect(m_sort.index(row, column)).center();
    }

    void moveTo(QPoint pos) { ViewEvents::hover(m_view->viewport(), pos); }
    void leave() { ViewEvents::leave(m_view.get()); }

private slots:
    void initTestCase()
    {
        // The third title is empty, so row 2 is the cell whose tool tip has no text.
        for (const char *title : {"one", "two", "", "four"})
            m_set.add(title);
        m_model.setHeaderList({"name", "actions"});
        m_model.setDatas(&m_set.pointers);
        m_sort.setSourceModel(&m_model);
    }

    void init()
    {
        m_view = std::make_unique<CountingTableView>();
        m_delegate = std::make_unique<QZVBaseStyleDelegate>();
        m_button = std::make_unique<QZVStyleButton>();
        m_button->setButtonImage(m_skin.strip("button.png", QSize(160, 40), StripColours), QString(), false);
        m_control = std::make_unique<QDelegateControl>(1);
        m_control->setHoverShow(false);
        m_control->addButton(m_button.get());
        m_delegate->addButtonWidget(m_control.get());
        m_view->setModel(&m_sort);
        m_view->setItemDelegate(m_delegate.get());
        m_view->resize(300, 200);
        // The second column gets the remaining width of the 300-pixel view, and holds the button.
        m_view->horizontalHeader()->resizeSection(0, 150);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Both models live across tests, so a hover row stored by an earlier test is cleared here.
        m_sort.setHoverRow(-1);
        m_model.setHoverRow(-1);
    }

    void cleanup()
    {
        m_view.reset();
        m_control.reset();
        m_button.reset();
        m_delegate.reset();
        // Pops until the stack is empty, since a test may push cursors that the view removes only
        // once.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void setUpForWholeRows()
    {
        // These settings hold straight after construction, with nothing set by the test.
        QCOMPARE(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(!m_view->showGrid());
        QVERIFY(m_view->verticalHeader()->isHidden());
        QCOMPARE(m_view->verticalHeader()->defaultSectionSize(), 27);
        QCOMPARE(m_view->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void hoverReachesModelsAndDelegate()
    {
        // Only the sort model and the delegate are given to the view here, so the source model
        // keeps -1 until setSourceModel is called.
        m_view->setSortModel(&m_sort);
        m_view->setStyleDelegate(m_delegate.get());
        moveTo(cellCentre(1, 0));
        QCOMPARE(m_sort.hoverRow(), 1);
        QCOMPARE(m_model.hoverRow(), -1);
        QCOMPARE(m_delegate->hoverRow(), 1);

        m_view->setSourceModel(&m_model);
        moveTo(cellCentre(3, 1));
        QCOMPARE(m_model.hoverRow(), 3);

        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        // Leaving clears the row in all three and pops one of the two pushed cursors, which leaves
        // the wait cursor on top.
        leave();
        QCOMPARE(m_sort.hoverRow(), -1);
        QCOMPARE(m_model.hoverRow(), -1);
        QCOMPARE(m_delegate->hoverRow(), -1);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }

    // Without a model pointer the row is never stored, so the delegate hears every move.
    void withoutModelPointersOnlyTheDelegateHears()
    {
        m_view->setStyleDelegate(m_delegate.get());
        moveTo(cellCentre(2, 0));
        QCOMPARE(m_delegate->hoverRow(), 2);
        QCOMPARE(m_sort.hoverRow(), -1);
        // The delegate's row is forced to 7 while the pointer stays over row 2; the next move
        // within row 2 puts 2 back, because the view does not skip a repeated row.
        m_delegate->setHoverRow(7);
        moveTo(cellCentre(2, 0) + QPoint(1, 0));
        QCOMPARE(m_delegate->hoverRow(), 2);
    }

    void toolTipShowsOncePerCell()
    {
        m_view->setSortModel(&m_sort);
        // With a show time of 200 ms, the first request is waited for up to 2 s.
        m_view->SetToolTipShowTime(200);
        m_view->SetToolTip(true);
        moveTo(cellCentre(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->requests, 1, 2000);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString("one"));
        // A 2-pixel move within the same cell, given 400 ms, asks for no new text and leaves the
        // tip showing.
        moveTo(cellCentre(0, 0) + QPoint(2, 0));
        QTest::qWait(400);
        QCOMPARE(m_view->requests, 1);
        QVERIFY(QToolTip::isVisible());

        moveTo(cellCentre(1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->requests, 2, 2000);
        QTRY_COMPARE(QToolTip::text(), QString("two"));
    }

    void emptyTextOrSwitchedOffShowsNothing()
    {
        m_view->setSortModel(&m_sort);
        m_view->SetToolTipShowTime(100);
        m_view->SetToolTip(true);
        QToolTip::hideText();
        // Row 2's title is empty: the text is still requested, but no tip appears.
        moveTo(cellCentre(2, 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->requests, 1, 2000);
        QVERIFY(!QToolTip::isVisible());

        // Once switched off, neither hovering nor a direct showToolTip call asks for text, so the
        // count stays at 1.
        m_view->SetToolTip(false);
        moveTo(cellCentre(3, 0));
        QTest::qWait(400);
        QCOMPARE(m_view->requests, 1);
        m_view->showToolTip(3, 0);
        QCOMPARE(m_view->requests, 1);
    }

    void returnNeedsASelection()
    {
        QSignalSpy entered(m_view.get(), &QZVTableView::emitEnterSelect);
        m_view->setCurrentIndex(m_sort.index(1, 0));
        // The current index stays on row 1 with nothing selected, so Return emits nothing and does
        // not move the current row.
        m_view->clearSelection();
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(entered.count(), 0);
        QCOMPARE(m_view->currentIndex().row(), 1);
        m_view->selectRow(2);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(entered.count(), 1);
    }

    void tabLeavesTheCurrentCell()
    {
        QWidget window;
        // A plain QZVTableView in its own window with a line edit below it, so Tab has another
        // widget to move focus to.
        auto *view = new QZVTableView(&window);
        auto *next = new QLineEdit(&window);
        next->move(0, 220);
        view->setModel(&m_sort);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->setFocus();
        view->setCurrentIndex(m_sort.index(0, 0));
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(view->currentIndex(), m_sort.index(0, 0));
        QVERIFY(!view->hasFocus());
    }

    // The delegate draws no cell focus: the focused table marks its current row whole,
    // selected or not.
    void focusedTableMarksTheCurrentRow()
    {
        // NoUpdate makes row 2 current without selecting it.
        m_view->selectionModel()->setCurrentIndex(m_sort.index(2, 0), QItemSelectionModel::NoUpdate);
        const QRect row = m_view->visualRect(m_sort.index(2, 0)).united(m_view->visualRect(m_sort.index(2, 1)));
        // Counts pixels of colour (53, 53, 53) along the top edge of row 2's two cells.
        auto inked = [&] {
            const QImage shot = m_view->viewport()->grab().toImage();
            int count = 0;
            for (int x = row.left(); x <= row.right(); ++x)
                count += shot.pixelColor(x, row.top()) == QColor(53, 53, 53) ? 1 : 0;
            return count;
        };
        // The window must be active, or setFocus would not give the view focus.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->clearFocus();
        QCOMPARE(inked(), 0);
        m_view->setFocus();
        // With focus, more than a quarter of the row's top edge carries the colour; without focus,
        // none of it does.
        QVERIFY(inked() > row.width() / 4);
    }

    void doubleClickOnAButtonIsDropped()
    {
        m_view->setStyleDelegate(m_delegate.get());
        QSignalSpy doubleClicks(m_view.get(), &QAbstractItemView::doubleClicked);
        const QPoint button = m_view->visualRect(m_sort.index(0, 1)).center();
        // Hovering first lets the delegate know the pointer row before the press and double-click.
        moveTo(button);
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, button);
        // A double-click on the button cell does not reach the view's doubleClicked signal, while
        // the same pair on the plain cell of column 0 does.
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, button);
        QCOMPARE(doubleClicks.count(), 0);
        const QPoint plain = cellCentre(0, 0);
        moveTo(plain);
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, plain);
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, plain);
        QCOMPARE(doubleClicks.count(), 1);
    }

    void currentChangeIsReported()
    {
        QSignalSpy current(m_view.get(), &QZVTableView::emitCurrentChanged);
        // A single setCurrentIndex emits once, and the signal's first argument has row 3.
        m_view->setCurrentIndex(m_sort.index(3, 0));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toModelIndex().row(), 3);
    }
};

GLINTORA_TEST_MAIN(TestTableView)
#include "tst_tableview.moc"
