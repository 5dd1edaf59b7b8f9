/*
 * A main window that draws its own frame through QBaseDrawWidget in its MainWindowType mode. Every
 * event handler calls QWidget's handling, then forwards the event to the frame. On show, the
 * window is fitted to its screen before its controls are laid out. Each resize lays the controls
 * out again.
 */
#include "qzvmainwindow.h"

QZVMainWindow::QZVMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , QBaseDrawWidget(this, QBaseDrawWidget::MainWindowType)
{
}

QZVMainWindow::~QZVMainWindow() = default;

// The mouse handlers skip the window class's own handling on purpose: the frame owns
// dragging and double clicks.
void QZVMainWindow::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    QBaseDrawWidget::mousePressEvent(event);
}

void QZVMainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    QBaseDrawWidget::mouseReleaseEvent(event);
}

void QZVMainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    QBaseDrawWidget::mouseDoubleClickEvent(event);
}

void QZVMainWindow::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    QBaseDrawWidget::mouseMoveEvent(event);
}

void QZVMainWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QBaseDrawWidget::paintEvent(event);
}

void QZVMainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is redone for the new size after the base class has processed the resize.
    resetControlLocation();
}

void QZVMainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fitting can shrink the window, so the layout pass must come after it.
    fitIntoScreen();
    resetControlLocation();
}
