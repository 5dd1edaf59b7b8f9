/*
 * Keeps the list's selection, current row and Shift anchor over the pane's rows, read through
 * references to the pane's two lists. Mouse presses arrive through press, shiftPress and
 * ctrlPress, and keys arrive through an event filter on the scroll area. Both paths end in
 * setMouseState on rows and setCurrent. Ranges are indices into the full list, while keys step
 * through the shown list. Call forget before a row leaves the lists, so that no pointer to it
 * remains here.
 */
#include "rowselection.h"

#include "videoconvertbar.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollArea>

// The lists are held by reference, so rows added or hidden later are seen without notice; the
// pane's lists must outlive this object.
RowSelection::RowSelection(const QList<VideoConvertBar *> &rows, const QList<VideoConvertBar *> &shown,
                           QScrollArea *list, QObject *parent)
    : QObject(parent)
    , m_allBarList(rows)
    , m_showBarList(shown)
    , m_list(list)
{
    m_list->installEventFilter(this);
}

void RowSelection::setCurrent(VideoConvertBar *bar)
{
    // Only a change of row clears the old row's mark and buttons, so pressing the current row
    // again keeps them.
    if (m_pressBar && m_pressBar != bar)
        m_pressBar->setCurrent(false, false);
    m_pressBar = bar;
    markCurrentRow();
}

// Marked only while the list has the keyboard, as a desktop list marks its current item.
void RowSelection::markCurrentRow()
{
    if (m_pressBar)
        m_pressBar->setCurrent(true, m_list->hasFocus());
}

// The row selects itself; every other row is not selected.
void RowSelection::press(VideoConvertBar *bar)
{
    for (VideoConvertBar *other : m_allBarList) {
        if (other != bar)
            other->setMouseState(ConvertMouseNone);
    }
    setCurrent(bar);
    // A plain press also moves the Shift anchor, so the next Shift press ranges from this row.
    m_shiftBar = bar;
}

void RowSelection::shiftPress(VideoConvertBar *bar)
{
    setCurrent(bar);
    // With no anchor, the range starts at the first row. For example, with the anchor at index 2,
    // a Shift press on index 5 selects rows 2 to 5 and clears every other row.
    selectRows(m_shiftBar ? m_allBarList.indexOf(m_shiftBar) : 0, m_allBarList.indexOf(bar));
}

void RowSelection::ctrlPress(VideoConvertBar *bar)
{
    setCurrent(bar);
    // The anchor moves to the Ctrl-pressed row, and other rows keep their state because the row
    // toggled itself.
    m_shiftBar = m_pressBar;
}

// Rows from to to, in either order, are selected; every other row is not.
void RowSelection::selectRows(int from, int to)
{
    const int lo = qMin(from, to);
    const int hi = qMax(from, to);
    for (int j = 0; j < m_allBarList.size(); ++j)
        m_allBarList.at(j)->setMouseState(j >= lo && j <= hi ? ConvertMouseSelected : ConvertMouseNone);
}

void RowSelection::selectAll()
{
    for (VideoConvertBar *bar : m_allBarList)
        bar->setMouseState(ConvertMouseSelected);
}

void RowSelection::selectSpan(QPoint start, QPoint end)
{
    const int lo = qMin(start.y(), end.y());
    const int hi = qMax(start.y(), end.y());
    for (VideoConvertBar *bar : m_allBarList) {
        const int top = bar->y();
        const int bottom = bar->y() + bar->height();
        // A row is met when its top or bottom edge lies strictly inside the span, or when it holds
        // the start point. For example, with a span from y 50 to 200 and rows 72 high at 0, 72,
        // 144 and 216, the first three rows are selected and the fourth is not.
        const bool met = (lo < top && top < hi) || (lo < bottom && bottom < hi)
                         || (top <= start.y() && start.y() <= bottom);
        bar->setMouseState(met ? ConvertMouseSelected : ConvertMouseNone);
    }
}

void RowSelection::forget(VideoConvertBar *bar)
{
    if (bar == m_pressBar) {
        const int at = m_showBarList.indexOf(bar);
        // QList::value returns its default when the index is out of range, so the next shown row
        // takes over, or the previous one for the last row. A lone row leaves no current row.
        setCurrent(m_showBarList.value(at + 1, m_showBarList.value(at - 1)));
        if (m_shiftBar == bar)
            m_shiftBar = m_pressBar;
    }
    // This loop also clears the anchor when the leaving row was only the anchor.
    for (VideoConvertBar **ref : {&m_pressBar, &m_shiftBar}) {
        if (*ref == bar)
            *ref = nullptr;
    }
}

bool RowSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        markCurrentRow();
        break;
    case QEvent::KeyPress:
        return onListKey(static_cast<QKeyEvent *>(event));
    case QEvent::ContextMenu:
        // The menu key; a click's menu comes from the row under the pointer.
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            break;
        requestMenu();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool RowSelection::onListKey(const QKeyEvent *event)
{
    // Keypad arrows carry KeypadModifier; masking it lets them act like the main arrow keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        requestMenu();
        return true;
    }
    const int last = m_showBarList.size() - 1;
    // With an empty list, or with Ctrl or Alt held, the filter returns false and the scroll area
    // handles the key itself.
    if (last < 0 || (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier))
        return false;
    // Without a current row, Up and Down both start at the top.
    int at = m_showBarList.indexOf(m_pressBar);
    switch (event->key()) {
    case Qt::Key_Up:
        at = qMax(at - 1, 0);
        break;
    case Qt::Key_Down:
        at = qMin(at + 1, last);
        break;
    case Qt::Key_Home:
        at = 0;
        break;
    case Qt::Key_End:
        at = last;
        break;
    default:
        return false;
    }
    VideoConvertBar *bar = m_showBarList.at(at);
    // Without Shift, the anchor follows the new row, so only that row stays selected. With Shift,
    // the selection runs from the anchor to the new row.
    if (modifiers != Qt::ShiftModifier || !m_shiftBar)
        m_shiftBar = bar;
    selectRows(m_allBarList.indexOf(m_shiftBar), m_allBarList.indexOf(bar));
    setCurrent(bar);
    m_list->ensureWidgetVisible(bar, 0, 0);
    return true;
}

void RowSelection::requestMenu()
{
    // A current row hidden by the search counts as none, and the list's menu opens at the list's
    // top-left corner.
    if (!m_pressBar || !m_showBarList.contains(m_pressBar)) {
        emit menuRequested(nullptr, m_list->mapToGlobal(QPoint(0, 0)));
        return;
    }
    // The row is scrolled into view first, so the point mapped below, a third of the way across
    // and halfway down, lies on screen.
    m_list->ensureWidgetVisible(m_pressBar, 0, 0);
    emit menuRequested(m_pressBar, m_pressBar->mapToGlobal(QPoint(m_pressBar->width() / 3, m_pressBar->height() / 2)));
}
