// The list from the keyboard: the current row, its mark, and the keys that move it.
#include "qmaindlg.h"

#include "qscrollareaframeselection.h"
#include "videoconvertbar.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

bool QMainDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != scrollArea)
        return QWidget::eventFilter(watched, event);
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
        showMenuOnCurrentRow();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool QMainDlg::onListKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        showMenuOnCurrentRow();
        return true;
    }
    const int last = m_showBarList.size() - 1;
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
    if (modifiers != Qt::ShiftModifier || !m_shiftBar)
        m_shiftBar = bar;
    selectRows(m_allBarList.indexOf(m_shiftBar), m_allBarList.indexOf(bar));
    setCurrentRow(bar);
    scrollArea->ensureWidgetVisible(bar, 0, 0);
    return true;
}

void QMainDlg::setCurrentRow(VideoConvertBar *bar)
{
    if (m_pressBar && m_pressBar != bar)
        m_pressBar->setCurrent(false, false);
    m_pressBar = bar;
    markCurrentRow();
}

// Marked only while the list has the keyboard, as a desktop list marks its current item.
void QMainDlg::markCurrentRow()
{
    if (m_pressBar)
        m_pressBar->setCurrent(true, scrollArea->hasFocus());
}

void QMainDlg::showMenuOnCurrentRow()
{
    if (!m_pressBar || !m_showBarList.contains(m_pressBar)) {
        showPaneMenu(scrollArea->mapToGlobal(QPoint(0, 0)));
        return;
    }
    scrollArea->ensureWidgetVisible(m_pressBar, 0, 0);
    showRowMenu(m_pressBar->mapToGlobal(QPoint(m_pressBar->width() / 3, m_pressBar->height() / 2)));
}
