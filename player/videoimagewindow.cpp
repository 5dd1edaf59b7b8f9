/*
 * Shows decoded frames in a child view centred on a black, frameless dialog, and turns mouse
 * actions on the window into signals. Frame calls pass straight through to the child.
 * setVideoScale and setVideoSize only choose the child's size. PlaceChild centres the child using
 * the window's current size, so the child is placed for the size the window has at the time of the
 * call. A press stores the global cursor position, and the release compares against it to tell a
 * click from a drag.
 */
#include "videoimagewindow.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

VideoImageWindow::VideoImageWindow(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    // Updates of the child stay on: in Qt the flag would spread to the view, which
    // would then never paint. The container paints nothing of its own instead.
    setPalette(QPalette(QColor(0, 0, 0, 255)));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Tracking is on for both widgets, so move events arrive with no button held and the control
    // strip can follow the pointer.
    setMouseTracking(true);
    m_ImageWidget->setMouseTracking(true);
}

VideoImageWindow::~VideoImageWindow() = default;

void VideoImageWindow::SetOpenGl(bool useOpenGl)
{
    m_ImageWidget->SetOpenGl(useOpenGl);
}

bool VideoImageWindow::showImage(unsigned char *data, unsigned width, unsigned height, unsigned stride)
{
    return m_ImageWidget->showImage(data, width, height, stride);
}

bool VideoImageWindow::showYUVImage(unsigned char **planes, int width, int height, int *strides,
                                    const MMC_ColourLookup *colours)
{
    return m_ImageWidget->showYUVImage(planes, width, height, strides, colours);
}

void VideoImageWindow::reshape()
{
    m_ImageWidget->reshape();
}

void VideoImageWindow::setVideoScale(int x, int y)
{
    if (x <= 0 || y <= 0)
        return;
    const int w = width();
    const int h = height();
    const float pictureRatio = float(double(x) / y);
    const float windowRatio = float(double(w) / h);
    // Fits the picture by its wider side. A window of 800 x 600 with aspect 16:9 gives 1.78 >
    // 1.33, so the child is 800 x 450 at y 75. The qint64 product keeps y * w from overflowing
    // int.
    if (pictureRatio > windowRatio)
        PlaceChild(w, int(double(qint64(y) * w) / x));
    else if (windowRatio >= pictureRatio)
        PlaceChild(int(double(qint64(x) * h) / y), h);
    else // unordered: a 0 x 0 window
        PlaceChild(x, y);
}

void VideoImageWindow::setVideoSize(int width, int height)
{
    PlaceChild(qMin(width, this->width()), qMin(height, this->height()));
}

void VideoImageWindow::PlaceChild(int width, int height)
{
    // A child larger than the window gets negative offsets and is cut evenly on both sides.
    m_ImageWidget->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

WId VideoImageWindow::getWId()
{
    return m_ImageWidget->winId();
}

QRect VideoImageWindow::getVideoRect() const
{
    return m_ImageWidget->geometry();
}

void VideoImageWindow::ShowImageBorder(bool)
{
}

void VideoImageWindow::SetImgBorderRect(QRect)
{
    update();
}

void VideoImageWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 255));
}

void VideoImageWindow::enterEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
}

void VideoImageWindow::leaveEvent(QEvent *)
{
    emit emitMouseLeave();
}

void VideoImageWindow::mousePressEvent(QMouseEvent *event)
{
    emit emitMouseDown(event);
    m_pressPos = QCursor::pos();
}

void VideoImageWindow::mouseReleaseEvent(QMouseEvent *event)
{
    emit emitMouseUp(event);
    // Released where it was pressed: a click, not a drag.
    if (QCursor::pos() == m_pressPos)
        emit emitPlayOrPause();
}

void VideoImageWindow::mouseMoveEvent(QMouseEvent *event)
{
    emit emitMouseMove(event);
    // True while the pointer is in the bottom 50 pixels of the window.
    emit emitShowBtn(qRound(event->localPos().y()) > height() - 50);
}

void VideoImageWindow::mouseDoubleClickEvent(QMouseEvent *)
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
    // Emitted on every double click, after either change.
    emit emitFullScreen();
}
