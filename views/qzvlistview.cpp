/*
 * An icon-mode list view that leaves hover tracking and delayed tooltips to a HoverTracker. It
 * draws the focus ring on its current cell only when the keyboard got there. The tracker's timer
 * drives OnToolTipTimer, mouse moves report the cell under the pointer, and leaving the view tells
 * the tracker to forget it. Key, mouse and focus events flip keyboardMark, and paintEvent draws
 * the ring over the current cell after the normal paint. Enter, Backspace and current-item changes
 * become signals.
 */
#include "qzvlistview.h"

#include "hovertracker.h"
#include "qbaseiconlistdelegate.h"
#include "qzvfocusframe.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

struct QZVListView::Private
{
    explicit Private(QAbstractItemView *view)
        : hover(view)
    {
    }
    HoverTracker hover;
    QBaseIconListDelegate *delegate = nullptr;
    // As with the controls' ring: the keyboard's place is marked, the mouse's is not.
    bool keyboardMark = false;
};

QZVListView::QZVListView(QWidget *parent)
    : QListView(parent),
      d(std::make_unique<Private>(this))
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setViewMode(QListView::IconMode);
    setFrameStyle(0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The tracker's timer firing is the route by which a tooltip gets shown.
    connect(d->hover.timer(), SIGNAL(timeout()), this, SLOT(OnToolTipTimer()));
}

QZVListView::~QZVListView() = default;

void QZVListView::setSourceModel(QBaseDetailsModel *model)
{
    d->hover.setSourceModel(model);
}

void QZVListView::setSortModel(QZVBaseSortModel *model)
{
    d->hover.setSortModel(model);
}

void QZVListView::setStyleDelegate(QBaseIconListDelegate *delegate)
{
    d->delegate = delegate;
    // The tracker passes each hovered row to the delegate, so hover-only buttons follow the mouse.
    // Passing null detaches the delegate.
    if (delegate)
        d->hover.setDelegateHover([delegate](int row) { delegate->setHoverRow(row); });
    else
        d->hover.setDelegateHover(nullptr);
}

void QZVListView::SetToolTip(bool enabled)
{
    d->hover.setToolTipEnabled(enabled);
}

void QZVListView::SetToolTipShowTime(int milliseconds)
{
    d->hover.setToolTipDelay(milliseconds);
}

void QZVListView::setVerticalScrollBar(QScrollBar *bar)
{
    QAbstractScrollArea::setVerticalScrollBar(bar);
    // The view's scroll slots are hooked to the new bar; UniqueConnection keeps a repeated call
    // with the same bar from connecting them twice.
    connect(bar, SIGNAL(actionTriggered(int)), this, SLOT(verticalScrollbarAction(int)), Qt::UniqueConnection);
    connect(bar, SIGNAL(valueChanged(int)), this, SLOT(verticalScrollbarValueChanged(int)), Qt::UniqueConnection);
}

void QZVListView::updateRow(int row)
{
    d->hover.updateRow(row);
}

void QZVListView::showToolTip(int row, int column)
{
    d->hover.showToolTip(row, column, [this](const QModelIndex &cell) { return showToolTipText(cell); });
}

QString QZVListView::showToolTipText(const QModelIndex &index)
{
    return d->hover.sourceText(index);
}

void QZVListView::OnToolTipTimer()
{
    // A tooltip is shown only when the tracker reports one is due, for the row and column it last
    // recorded.
    if (d->hover.takeDueToolTip())
        showToolTip(d->hover.row(), d->hover.column());
}

void QZVListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on a delegate's button or checkbox does not reach the view's own double-click
    // handling.
    if (d->delegate && d->delegate->mouseInCtrlRect())
        return;
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void QZVListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // The base handles the move first, then the tracker gets the cell under the pointer, which is
    // invalid over empty space.
    d->hover.moveTo(indexAt(event->pos()));
}

void QZVListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
        // Tab skips the item view's handling, which would move the current item.
        QWidget::keyPressEvent(event);
        break;
    case Qt::Key_Return:
        // Enter emits only when some row has column 1 selected. It is accepted either way, so it
        // goes no further.
        if (selectionModel() && !selectionModel()->selectedRows(1).isEmpty())
            emit emitEnterSelect();
        event->accept();
        break;
    case Qt::Key_Backspace:
        emit emitKeyBackspace();
        event->accept();
        break;
    default:
        // Any other key may navigate, so the mark goes on before the view moves the current item.
        markCurrentCell(true);
        QAbstractItemView::keyPressEvent(event);
    }
}

void QZVListView::mousePressEvent(QMouseEvent *event)
{
    // A mouse press removes the ring; the mouse's place is not marked.
    markCurrentCell(false);
    QListView::mousePressEvent(event);
}

void QZVListView::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Tab, Backtab and shortcut focus show the ring, mouse focus hides it, and any other reason
    // leaves it as it was.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        markCurrentCell(true);
    else if (reason == Qt::MouseFocusReason)
        markCurrentCell(false);
    QListView::focusInEvent(event);
}

void QZVListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    const QModelIndex current = currentIndex();
    // The ring needs three things: the keyboard mark, focus, and a valid current item.
    if (!d->keyboardMark || !hasFocus() || !current.isValid())
        return;
    QPainter painter(viewport());
    // The ring is drawn inside the cell's visual rect, on the viewport where the items are
    // painted.
    QZVFocusFrame::paintRing(painter, visualRect(current));
}

void QZVListView::markCurrentCell(bool marked)
{
    // An unchanged mark repaints nothing; a change repaints only the current cell.
    if (d->keyboardMark == marked)
        return;
    d->keyboardMark = marked;
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

void QZVListView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    d->hover.leave(HoverTracker::ForgetCell::WithModel);
}

void QZVListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // The current item goes invalid when, for example, the model empties, and no signal is sent
    // then.
    if (current.isValid())
        emit emitCurrentChanged(current);
}
