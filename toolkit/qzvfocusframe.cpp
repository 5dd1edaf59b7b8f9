/*
 * Draws a focus ring around a target widget, as a sibling on the target's parent. The constructor
 * makes the frame ignore the mouse and focus, watches the target through an event filter, and
 * schedules the frame's own deletion when the target is destroyed. Each move, resize, show or hide
 * of the target re-runs place(), which recomputes the frame's geometry, mask, visibility and
 * stacking. The static paintRing draws the same look for callers that mark a cell inside a
 * control.
 */
#include "qzvfocusframe.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

class QZVFocusFramePrivate
{
public:
    // QPointer turns null once the target is destroyed, so the destructor can test it before
    // removing the filter.
    QPointer<QWidget> target;
};

namespace {

// The accent fills the band; the ink colour is the band's innermost line.
const QColor kAccent(245, 200, 0);
const QColor kInk(53, 53, 53);

}

// The target must be non-null and have a parent widget: the frame is created on that parent, and
// place() reads the parent's rect.
QZVFocusFrame::QZVFocusFrame(QWidget *target)
    : QWidget(target->parentWidget())
    , d(new QZVFocusFramePrivate)
{
    d->target = target;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    // deleteLater defers the frame's deletion until control returns to the event loop.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    // The first placement matches the target as it stands now; later placements come from the
    // event filter.
    place();
}

QZVFocusFrame::~QZVFocusFrame()
{
    if (d->target)
        d->target->removeEventFilter(this);
    delete d;
}

QWidget *QZVFocusFrame::target() const
{
    return d->target;
}

void QZVFocusFrame::place()
{
    // The parent would cut off a ring outside its edges.
    const QRect around = d->target->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth);
    // For example, a 100x20 target at (0,10) gives around = (-3,7) 106x26. Clipping to the parent
    // turns this into (0,7) 103x26, so along the left edge the ring falls inside the control.
    setGeometry(around.intersected(parentWidget()->rect()));
    // Only the ring: the control itself stays visible and clickable through the frame.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth))));
    // A hidden target hides its ring as well.
    setVisible(d->target->isVisible());
    // The frame is raised on every placement, so siblings stacked later still do not cover the
    // ring.
    raise();
}

bool QZVFocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        case QEvent::ParentChange:
            // The frame lives on the old parent, so once the target moves elsewhere the frame
            // removes itself.
            deleteLater();
            break;
        default:
            break;
        }
    }
    // The filter only observes: the target still receives every event.
    return false;
}

void QZVFocusFrame::paintRing(QPainter &painter, const QRect &outer)
{
    // save and restore keep the caller's clip and pen intact. IntersectClip narrows the caller's
    // clip and does not replace it.
    painter.save();
    painter.setClipRegion(QRegion(outer).subtracted(QRegion(outer.adjusted(kWidth, kWidth, -kWidth, -kWidth))),
                          Qt::IntersectClip);
    painter.fillRect(outer, kAccent);
    // With kWidth 3, this rectangle sits 2 pixels inside outer. After the clip to the band, the
    // outer 2 pixels stay accent and the innermost pixel turns ink.
    painter.fillRect(outer.adjusted(kWidth - 1, kWidth - 1, 1 - kWidth, 1 - kWidth), kInk);
    painter.restore();
}

void QZVFocusFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRing(painter, rect());
}
