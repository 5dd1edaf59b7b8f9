#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse events the view tests send straight to a view, without the platform's pointer.
namespace ViewEvents {

inline QMouseEvent leftMouse(QEvent::Type type, QPoint pos)
{
    return QMouseEvent(type, pos, pos, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// A move with no button held over the viewport at pos.
inline void hover(QWidget *viewport, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

inline void leave(QWidget *view)
{
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(view, &leaveEvent);
}

} // namespace ViewEvents
