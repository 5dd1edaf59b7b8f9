/*
 * Implements the record table on top of a HoverTracker kept in the private struct. Mouse moves
 * pass the tracker the cell under the pointer. The tracker's timer calls OnToolTipTimer, which
 * shows a due tip at the recorded row and column, with text from the virtual showToolTipText. The
 * style delegate is stored twice: once for the double-click check, and once captured in the hover
 * callback. So setStyleDelegate must run again whenever the delegate changes. While focused,
 * painting adds a dotted frame around the whole current row.
 */
#include "qzvtableview.h"

#include "hovertracker.h"
#include "qzvbasestyledelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

struct QZVTableView::Private
{
    explicit Private(QAbstractItemView *view)
        : hover(view)
    {
    }
    HoverTracker hover;
    // Not owned; while it is null, double clicks are never filtered and no delegate receives hover
    // rows.
    QZVBaseStyleDelegate *delegate = nullptr;
};

QZVTableView::QZVTableView(QWidget *parent)
    : QTableView(parent),
      d(std::make_unique<Private>(this))
{
    InitView();
    // The tracker's timer drives the delayed tip; each timeout asks the tracker whether one is
    // due.
    connect(d->hover.timer(), SIGNAL(timeout()), this, SLOT(OnToolTipTimer()));
}

QZVTableView::~QZVTableView() = default;

void QZVTableView::InitView()
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setDragDropMode(DragDrop);
    verticalHeader()->setHidden(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setShowGrid(false);
    setSortingEnabled(true);
    setFrameStyle(0);
    verticalHeader()->setDefaultSectionSize(27);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab moves the focus on; Qt's cell-to-cell tabbing would move the current row first.
    setTabKeyNavigation(false);
}

void QZVTableView::setSourceModel(QBaseDetailsModel *model)
{
    d->hover.setSourceModel(model);
}

void QZVTableView::setSortModel(QZVBaseSortModel *model)
{
    d->hover.setSortModel(model);
}

void QZVTableView::setStyleDelegate(QZVBaseStyleDelegate *delegate)
{
    d->delegate = delegate;
    // The lambda captures the raw pointer, so hover rows reach this delegate until the next call;
    // null clears the callback so no old delegate is reached.
    if (delegate)
        d->hover.setDelegateHover([delegate](int row) { delegate->setHoverRow(row); });
    else
        d->hover.setDelegateHover(nullptr);
}

void QZVTableView::SetToolTip(bool enabled)
{
    d->hover.setToolTipEnabled(enabled);
}

void QZVTableView::SetToolTipShowTime(int milliseconds)
{
    d->hover.setToolTipDelay(milliseconds);
}

QString QZVTableView::showToolTipText(const QModelIndex &index)
{
    return d->hover.sourceText(index);
}

void QZVTableView::showToolTip(int row, int column)
{
    // The text comes through the virtual showToolTipText, so a subclass override supplies the tip
    // text.
    d->hover.showToolTip(row, column, [this](const QModelIndex &cell) { return showToolTipText(cell); });
}

void QZVTableView::OnToolTipTimer()
{
    // Nothing shows unless the tracker reports a tip due; the cell is the one recorded at the last
    // mouse move.
    if (d->hover.takeDueToolTip())
        showToolTip(d->hover.row(), d->hover.column());
}

void QZVTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    // Base handling first keeps drag and selection working; over empty space the tracker receives
    // an invalid index.
    d->hover.moveTo(indexAt(event->pos()));
}

void QZVTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click inside a control rectangle the delegate reports is swallowed, so the view's
    // own double-click handling does not run.
    if (d->delegate && d->delegate->mouseInCtrlRect())
        return;
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void QZVTableView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
        // QWidget's handler skips the item view's key navigation, so Tab leaves the table.
        QWidget::keyPressEvent(event);
        break;
    case Qt::Key_Return:
        // With whole-row selection any selected row counts; Return is accepted even with no
        // selection, so it never reaches the parent.
        if (selectionModel() && !selectionModel()->selectedRows(1).isEmpty())
            emit emitEnterSelect();
        event->accept();
        break;
    default:
        QAbstractItemView::keyPressEvent(event);
    }
}

void QZVTableView::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
}

void QZVTableView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Forgets the hovered cell on every leave, so no tip or hover row lingers.
    d->hover.leave(HoverTracker::ForgetCell::Always);
}

// The delegate draws no focus on a cell: the focused table marks its current row whole, so
// the keyboard's place shows even where no row is selected.
void QZVTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || !model())
        return;
    const int lastColumn = model()->columnCount(current.parent()) - 1;
    // The row frame is the union of the first and last columns' cells; e.g. cells at x 0–100 and
    // 300–400 give a frame 0–400.
    const QRect row = visualRect(current.siblingAtColumn(0)).united(visualRect(current.siblingAtColumn(lastColumn)));
    QPainter painter(viewport());
    painter.setPen(QPen(QColor(53, 53, 53), 1, Qt::DotLine));
    // Shrinking by one pixel keeps the 1 px pen inside the right and bottom edges.
    painter.drawRect(row.adjusted(0, 0, -1, -1));
}

void QZVTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    viewport()->update(); // the mark spans the whole row, not only the cells Qt repaints
    // Only valid indexes are reported, so clearing the current index emits nothing.
    if (current.isValid())
        emit emitCurrentChanged(current);
}
