/*
 * A dialog that draws its own frame through QBaseDrawWidget in its DialogType mode. Each Qt event
 * handler runs the widget's base handling first and then hands the same event to the frame. On
 * show, the window is first fitted to its screen and then its controls are laid out. Each resize
 * lays the controls out again.
 */
#include "qzvdialog.h"

QZVDialog::QZVDialog(QWidget *parent)
    : QDialog(parent)
    , QBaseDrawWidget(this, QBaseDrawWidget::DialogType)
{
}

QZVDialog::~QZVDialog() = default;

// The mouse handlers skip the window class's own handling on purpose: the frame owns
// dragging and double clicks.
void QZVDialog::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    QBaseDrawWidget::mousePressEvent(event);
}

void QZVDialog::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    QBaseDrawWidget::mouseReleaseEvent(event);
}

void QZVDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    QBaseDrawWidget::mouseDoubleClickEvent(event);
}

void QZVDialog::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    QBaseDrawWidget::mouseMoveEvent(event);
}

void QZVDialog::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QBaseDrawWidget::paintEvent(event);
}

void QZVDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Controls are laid out against the size the dialog has just taken.
    resetControlLocation();
}

void QZVDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fitting can shrink the window, so it runs before the layout pass. This way the controls are
    // placed against the final size, not against one that is about to change.
    fitIntoScreen();
    resetControlLocation();
}
