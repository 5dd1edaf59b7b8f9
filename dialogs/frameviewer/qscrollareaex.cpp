/*
 * Watches its own events: a release ends the drag state, and left-button moves go through
 * ImageZoom::dragMove, whose returned scroll step is subtracted from both bars.
 */
#include "qscrollareaex.h"

#include <QMouseEvent>
#include <QScrollBar>

QScrollAreaEx::QScrollAreaEx(QWidget *parent)
    : QScrollArea(parent)
{
    installEventFilter(this);
}

bool QScrollAreaEx::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        m_drag.pressed = false;
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() & Qt::LeftButton) {
            QPoint scroll;
            const bool consumed = ImageZoom::dragMove(m_drag, move->screenPos().toPoint(), &scroll);
            // Unconsumed moves have a zero step, so setting the bars then changes nothing.
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - scroll.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() - scroll.y());
            return consumed;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
