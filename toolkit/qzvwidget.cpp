/*
 * A plain child widget that draws itself through QBaseDrawWidget in its ChildWidgetType mode. Each
 * event handler runs QWidget's handling first, then forwards the event to the frame. On show, the
 * widget is fitted to its screen before its controls are laid out. Each resize lays the controls
 * out again.
 */
#include "qzvwidget.h"

QZVWidget::QZVWidget(QWidget *parent)
    : QWidget(parent)
    , QBaseDrawWidget(this, QBaseDrawWidget::ChildWidgetType)
{
}

QZVWidget::~QZVWidget() = default;

// The mouse handlers skip the window class's own handling on purpose: the frame owns
// dragging and double clicks.
void QZVWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    QBaseDrawWidget::mousePressEvent(event);
}

void QZVWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    QBaseDrawWidget::mouseReleaseEvent(event);
}

void QZVWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    QBaseDrawWidget::mouseDoubleClickEvent(event);
}

void QZVWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    QBaseDrawWidget::mouseMoveEvent(event);
}

void QZVWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QBaseDrawWidget::paintEvent(event);
}

void QZVWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Controls are re-placed against the size just applied.
    resetControlLocation();
}

void QZVWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fitting comes first so the layout sees the final size.
    fitIntoScreen();
    resetControlLocation();
}
