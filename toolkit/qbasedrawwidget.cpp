/*
 * Paints and manages a frameless host widget. It draws a background, either stretched from a 2x
 * image in nine parts or filled with a colour, then a logo and a title. It also turns mouse events
 * into moving, edge resizing and maximise toggling. All state lives in QBaseDrawWidgetPrivate, and
 * every event handler and setter acts on d->host; each handler returns early when there is no
 * host. A press records the pointer's offset and starts a drag. While no drag is active, moves
 * only choose the resize edge and cursor from the pointer's position. While dragging, moves either
 * resize by that edge or move the host when the press fell within the top band. On Wayland, a
 * press hands the move or resize to the compositor instead.
 */
#include "qbasedrawwidget.h"

#include "qbaseimagedraw.h"
#include "qzvfocusmark.h"
#include "qzvopaqueframe.h"
#include "skinimage.h"
#include "zvmacosinterface.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

class QBaseDrawWidgetPrivate
{
public:
    // Owned here: replaced by changeBackgroundImage and deleted in the destructor. Kept at device
    // pixel ratio 2, so its logical size is half its pixel size.
    QImage *backgroundImage = nullptr;
    QImage *logoImage = nullptr;
    // Filled over the whole host only while there is no background image.
    QColor backgroundColor = QColor(100, 100, 100, 100);
    // Only a press whose offset from the top is below this starts a drag-move.
    int moveTopHeight = 40;
    bool dragging = false;
    // Global press position minus the host's top-left, so a move keeps the same point under the
    // pointer.
    QPoint pressOffset;
    QRect normalGeometry;
    // Set by hovering in setCursorAndState and read by moveEdges and startCompositorDrag;
    // CursorNone means the pointer is on no edge.
    QBaseDrawWidget::CursorAndState cursorState = QBaseDrawWidget::CursorNone;
    // Bit flags tested against StretchHorizontal and StretchVertical.
    int stretchPolicy = QBaseDrawWidget::StretchBoth;
    QBaseDrawWidget::dlgType type = QBaseDrawWidget::MainWindowType;
    // Width in pixels of each edge's grab band.
    int stretchWidth = 4;
    bool maximised = false;
    // Distance from the pointer to the host's outer edge, taken while hovering, so the dragged
    // edge keeps that gap instead of jumping to the pointer.
    int grabDx = 0;
    int grabDy = 0;
    QWidget *host = nullptr;
    // Transparent margin widths: the grab bands start inside them, and maximising pushes them off
    // the screen.
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    // Corner sizes of the nine-part background, in logical pixels.
    rectSize topLeft;
    rectSize topRight;
    rectSize bottomLeft;
    rectSize bottomRight;
    // A zero width or height is filled from the logo's logical size when painting.
    QRect logoRect = QRect(0, 0, 0, 0);
    QString title;
    // A zero width or height means the host's width or 20 pixels, applied when painting only.
    QRect titleRect = QRect(0, 0, 0, 0);
    Qt::Alignment alignment = Qt::AlignLeft;
    QZVOpaqueFrame *opaqueFrame = nullptr;
};

namespace {

// An empty rectangle without a primary screen. moveEdges then accepts no edge move, since no width
// is below 0 - 4.
QRect screenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect availableGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Maps a resize state to the edges startSystemResize expects; CursorNone gives no edges.
Qt::Edges edgesOf(QBaseDrawWidget::CursorAndState state)
{
    switch (state) {
    case QBaseDrawWidget::CursorLeft:
        return Qt::LeftEdge;
    case QBaseDrawWidget::CursorTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case QBaseDrawWidget::CursorTop:
        return Qt::TopEdge;
    case QBaseDrawWidget::CursorTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case QBaseDrawWidget::CursorRight:
        return Qt::RightEdge;
    case QBaseDrawWidget::CursorBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case QBaseDrawWidget::CursorBottom:
        return Qt::BottomEdge;
    case QBaseDrawWidget::CursorBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    default:
        return Qt::Edges();
    }
}

}

QBaseDrawWidget::QBaseDrawWidget(QWidget *host, dlgType type)
    : d(new QBaseDrawWidgetPrivate)
{
    // Child widgets never get resize bands.
    d->type = type;
    d->host = host;
    if (type == ChildWidgetType)
        d->stretchPolicy = StretchNone;
    // Hovering must reach mouseMoveEvent to switch the resize cursors.
    QZVFocusMark::install();
    if (host) {
        host->setMouseTracking(true);
        // The frame paints through drawBackground at its own size. It is owned here and deleted in
        // the destructor; without a host, no frame is made and mouse tracking stays off.
        d->opaqueFrame = new QZVOpaqueFrame(host, [this](QPainter &painter, const QSize &size) {
            drawBackground(painter, size.width(), size.height());
        });
    }
}

QBaseDrawWidget::~QBaseDrawWidget()
{
    // Before the host's own destructor, which may still deliver events to the frame.
    delete d->opaqueFrame;
    // Both images may be null, which delete accepts.
    delete d->backgroundImage;
    delete d->logoImage;
    delete d;
}

void QBaseDrawWidget::resetControlLocation()
{
}

void QBaseDrawWidget::repaintHost()
{
    if (d->host)
        d->host->repaint();
}

// Called by every setter that changes the background's shape or colour, so the frame and the host
// always repaint together.
void QBaseDrawWidget::refreshShape()
{
    if (d->opaqueFrame)
        d->opaqueFrame->refresh();
    repaintHost();
}

// Paints onto the host, not this object. The underlay goes first and the title last, so each later
// layer draws over the earlier ones.
void QBaseDrawWidget::paintEvent(QPaintEvent *)
{
    if (!d->host)
        return;
    QPainter painter(d->host);
    if (d->opaqueFrame)
        d->opaqueFrame->paintUnderlay(painter);
    drawBackground(painter, d->host->rect().width(), d->host->rect().height());
    DrawLogo(painter);
    DrawText(painter);
    painter.end();
}

// Nine parts: the four corners are copied unscaled, and the four edges and the centre are
// stretched between them. For example, a 300 x 200 pixel image gives iw 150 and ih 100. With
// corners of 50 x 33 in a 400 x 300 host, the top edge is drawn 300 wide from a source 50 wide,
// and the left edge is drawn 234 high from a source 34 high.
void QBaseDrawWidget::drawBackground(QPainter &painter, int W, int H)
{
    if (!d->backgroundImage) {
        painter.fillRect(QRect(0, 0, W, H), d->backgroundColor);
        return;
    }
    QImage &image = *d->backgroundImage;
    const int iw = image.width() / 2;
    const int ih = image.height() / 2;
    const rectSize tl = d->topLeft;
    const rectSize tr = d->topRight;
    const rectSize bl = d->bottomLeft;
    const rectSize br = d->bottomRight;
    QBaseImageDraw::drawImage(painter, QRect(0, 0, tl.width, tl.height),
                              QRect(0, 0, tl.width, tl.height), image);
    QBaseImageDraw::drawImage(painter, QRect(W - tr.width, 0, tr.width, tr.height),
                              QRect(iw - tr.width, 0, tr.width, tr.height), image);
    // Skipped when the two corners already fill the width, so no piece gets a negative width.
    if (W - tl.width - tr.width > 0)
        QBaseImageDraw::drawImage(painter, QRect(tl.width, 0, W - tl.width - tr.width, tr.height),
                                  QRect(tl.width, 0, iw - tl.width - tr.width, tr.height), image);
    QBaseImageDraw::drawImage(painter, QRect(0, H - bl.height, bl.width, bl.height),
                              QRect(0, ih - bl.height, bl.width, bl.height), image);
    QBaseImageDraw::drawImage(painter, QRect(W - br.width, H - br.height, br.width, br.height),
                              QRect(iw - br.width, ih - br.height, br.width, br.height), image);
    if (W - bl.width - br.width > 0)
        QBaseImageDraw::drawImage(
            painter, QRect(bl.width, H - br.height, W - bl.width - br.width, br.height),
            QRect(bl.width, ih - br.height, iw - bl.width - br.width, br.height), image);
    // The left strip is drawn only when the corners leave height between them.
    const int leftHeight = H - tl.height - bl.height;
    if (leftHeight > 0)
        QBaseImageDraw::drawImage(painter, QRect(0, tl.height, tl.width, leftHeight),
                                  QRect(0, tl.height, tl.width, ih - tl.height - bl.height),
                                  image);
    const int rightHeight = H - tr.height - br.height;
    if (rightHeight != 0)
        QBaseImageDraw::drawImage(painter, QRect(W - tr.width, tr.height, tr.width, rightHeight),
                                  QRect(iw - tr.width, tr.height, tr.width,
                                        ih - tr.height - br.height),
                                  image);
    // The centre spans the same source area as the edges' inner parts.
    const int sourceHeight = ih - tl.height - bl.height;
    if (leftHeight != 0 && sourceHeight != 0)
        QBaseImageDraw::drawImage(painter,
                                  QRect(tl.width, tl.height, W - tl.width - tr.width, leftHeight),
                                  QRect(tl.width, tl.height, iw - tl.width - tr.width, sourceHeight),
                                  image);
}

void QBaseDrawWidget::DrawLogo(QPainter &painter)
{
    if (!d->logoImage)
        return;
    // The filled-in size stays in logoRect, so later paints reuse it. The whole image is drawn
    // scaled into the rectangle.
    if (d->logoRect.width() == 0)
        d->logoRect.setWidth(d->logoImage->width() / 2);
    if (d->logoRect.height() == 0)
        d->logoRect.setHeight(d->logoImage->height() / 2);
    painter.drawImage(QRectF(d->logoRect), *d->logoImage,
                      QRectF(0, 0, d->logoImage->width(), d->logoImage->height()));
}

void QBaseDrawWidget::DrawText(QPainter &painter)
{
    if (!d->host || d->title.isEmpty())
        return;
    // The painter's font is restored afterwards, for anything painted after the title.
    const QFont kept = painter.font();
    painter.setFont(d->host->font());
    painter.setPen(d->host->palette().color(QPalette::WindowText));
    // Defaults apply at paint time only, so a resized window keeps its title centred.
    QRect rect = d->titleRect;
    if (rect.width() == 0)
        rect.setWidth(d->host->width());
    if (rect.height() == 0)
        rect.setHeight(20);
    const QFontMetrics metrics(d->host->font());
    // The title is cut with an ellipsis to fit the rectangle's width.
    painter.drawText(rect, d->alignment, metrics.elidedText(d->title, Qt::ElideRight, rect.width()));
    painter.setFont(kept);
}

void QBaseDrawWidget::mousePressEvent(QMouseEvent *event)
{
    if (!d->host)
        return;
    QPoint topLeft = d->host->pos();
    if (d->type != ChildWidgetType) {
        // For top-level windows, the y of the top-left is recomputed as the screen height minus
        // the window origin's y minus the host's height.
        const QPoint origin = ZvMacosInterface::getWindowPos(d->host);
        topLeft.setY(screenGeometry().height() - origin.y() - d->host->height());
    }
    // The offset is recorded for any button, but only the left button starts a drag.
    d->pressOffset = event->globalPos() - topLeft;
    if (event->button() != Qt::LeftButton)
        return;
    d->dragging = true;
    startCompositorDrag();
}

// A native Wayland compositor ignores moves of top-level windows: it moves and resizes
// them itself once asked.
void QBaseDrawWidget::startCompositorDrag()
{
    // Reached only from mousePressEvent after the host check. Child widgets, hosts without a
    // native window and other platforms keep the moves done in mouseMoveEvent.
    QWindow *window = d->host->windowHandle();
    if (d->type == ChildWidgetType || !window || QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    // A resize edge takes precedence over a move. Neither starts while the host is maximised.
    if (d->cursorState != CursorNone && !d->maximised)
        window->startSystemResize(edgesOf(d->cursorState));
    else if (d->pressOffset.y() < d->moveTopHeight && !d->maximised)
        window->startSystemMove();
}

void QBaseDrawWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->host)
        return;
    // Hovering without a drag only updates the cursor, and only when the policy shares a bit with
    // StretchBoth. Dragging is false in this branch, so the move check below does nothing.
    if (!d->dragging && !d->maximised && (d->stretchPolicy & StretchBoth)) {
        setCursorAndState(event);
    } else if (d->dragging && d->cursorState != CursorNone) {
        // Only a held button resizes; a stale state must not make the window follow a hover.
        setFrameGeomtry(event);
        return;
    }
    // A drag that began in the top band moves the host so the press point stays under the pointer.
    if (d->dragging && d->pressOffset.y() < d->moveTopHeight && !d->maximised)
        d->host->move(event->globalPos() - d->pressOffset);
}

void QBaseDrawWidget::mouseReleaseEvent(QMouseEvent *)
{
    // Only the drag flag is cleared; the resize state stays until the next hover move.
    d->dragging = false;
}

void QBaseDrawWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    // Only a policy of exactly StretchBoth toggles maximising on a double-click.
    if (d->host && d->stretchPolicy == StretchBoth)
        OnBtnMax();
}

void QBaseDrawWidget::setCursorAndState(QMouseEvent *event)
{
    if (!d->host)
        return;
    const QRect g = d->host->geometry();
    const int gx = event->globalPos().x();
    const int gy = event->globalPos().y();
    const int S = d->stretchWidth;
    const bool horizontal = d->stretchPolicy & StretchHorizontal;
    const bool vertical = d->stretchPolicy & StretchVertical;
    // Each band is S pixels wide and starts inside the transparent margin. For example, with left
    // 100, margin 10 and S 4, x from 110 to 114 is on the left edge.
    const bool inLeft = horizontal && gx >= g.left() + d->left && gx <= g.left() + d->left + S;
    const bool inRight = horizontal && gx >= g.right() - d->right - S && gx <= g.right() - d->right;
    const bool inTop = vertical && gy >= g.top() + d->top && gy <= g.top() + d->top + S;
    const bool inBottom = vertical && gy >= g.bottom() - d->bottom - S && gy <= g.bottom() - d->bottom;
    // Unlike inBottom, this has no upper limit, so the corner checks count any height from the
    // bottom band's start downward.
    const bool inLower = vertical && gy >= g.bottom() - d->bottom - S;

    CursorAndState state = CursorNone;
    // Left is checked before right and corners before plain edges, so the first match wins. Grab
    // distances not set here keep their earlier values.
    if (inLeft && inTop) {
        state = CursorTopLeft;
        d->grabDx = gx - g.left();
        d->grabDy = gy - g.top();
    } else if (inLeft && inLower) {
        state = CursorBottomLeft;
        d->grabDx = gx - g.left();
        d->grabDy = g.bottom() - gy;
    } else if (inLeft) {
        state = CursorLeft;
        d->grabDx = gx - g.left();
    } else if (inRight && inTop) {
        state = CursorTopRight;
        d->grabDx = g.right() - gx;
        d->grabDy = gy - g.top();
    } else if (inRight && inLower) {
        state = CursorBottomRight;
        d->grabDx = g.right() - gx;
        d->grabDy = g.bottom() - gy;
    } else if (inRight) {
        state = CursorRight;
        d->grabDx = g.right() - gx;
    } else if (inTop) {
        state = CursorTop;
        d->grabDy = gy - g.top();
    } else if (inBottom) {
        state = CursorBottom;
        d->grabDy = g.bottom() - gy;
    }
    setCursorType(state);
}

void QBaseDrawWidget::setCursorType(CursorAndState state)
{
    if (!d->host)
        return;
    // The state is stored before the cursor changes, so moveEdges and startCompositorDrag read the
    // same edge the cursor shows.
    d->cursorState = state;
    switch (state) {
    case CursorLeft:
    case CursorRight:
        d->host->setCursor(Qt::SplitHCursor);
        break;
    case CursorTop:
    case CursorBottom:
        d->host->setCursor(Qt::SplitVCursor);
        break;
    case CursorTopLeft:
    case CursorBottomRight:
        d->host->setCursor(Qt::SizeFDiagCursor);
        break;
    case CursorTopRight:
    case CursorBottomLeft:
        d->host->setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        d->host->setCursor(Qt::ArrowCursor);
        break;
    }
}

// Each edge moves to the pointer minus, or plus, its grab distance, but only if the new width
// stays above the minimum width and below the screen width minus 4, and the new height stays above
// the minimum height and below the available height; otherwise that edge stays. For example, with
// right at 600, minimum width 200 and a new left of 448, the width would be 152, so the left edge
// stays.
void QBaseDrawWidget::moveEdges(QRect &g, const QPoint &global)
{
    const int SW = screenGeometry().width();
    const int AH = availableGeometry().height();
    const int minW = d->host->minimumWidth();
    const int minH = d->host->minimumHeight();
    const auto moveLeft = [&] {
        const int nl = global.x() - d->grabDx;
        if (g.right() - nl > minW && g.right() - nl < SW - 4)
            g.setLeft(nl);
    };
    const auto moveRight = [&] {
        const int nr = global.x() + d->grabDx;
        if (nr - g.left() > minW && nr - g.left() < SW - 4)
            g.setRight(nr);
    };
    const auto moveTop = [&] {
        const int nt = global.y() - d->grabDy;
        if (g.bottom() - nt > minH && g.bottom() - nt < AH)
            g.setTop(nt);
    };
    const auto moveBottom = [&] {
        const int nb = global.y() + d->grabDy;
        if (nb - g.top() > minH && nb - g.top() < AH)
            g.setBottom(nb);
    };
    switch (d->cursorState) {
    case CursorLeft:
        moveLeft();
        break;
    case CursorTopLeft:
        moveLeft();
        moveTop();
        break;
    case CursorTop:
        moveTop();
        break;
    case CursorTopRight:
        moveRight();
        moveTop();
        break;
    case CursorRight:
        moveRight();
        break;
    case CursorBottomRight:
        moveRight();
        moveBottom();
        break;
    case CursorBottom:
        moveBottom();
        break;
    case CursorBottomLeft:
        moveLeft();
        moveBottom();
        break;
    default:
        break;
    }
}

void QBaseDrawWidget::setFrameGeomtry(QMouseEvent *event)
{
    if (!d->host)
        return;
    QRect g = d->host->geometry();
    moveEdges(g, event->globalPos());
    // The host is repainted after its geometry changes, since its background depends on its size.
    d->host->setGeometry(g);
    d->host->update();
}

void QBaseDrawWidget::OnBtnMax()
{
    if (!d->host)
        return;
    if (!d->maximised) {
        // Kept so a second toggle restores the exact earlier geometry.
        d->normalGeometry = d->host->geometry();
        // The transparent margins lie outside the screen.
        d->host->setGeometry(-d->left, -d->top, screenGeometry().width() + d->left + d->right,
                             availableGeometry().height() + d->top + d->bottom);
    } else {
        d->host->setGeometry(d->normalGeometry);
    }
    d->maximised = !d->maximised;
    // Cleared so the next move does not resize with the edge that was grabbed before the toggle.
    d->cursorState = CursorNone;
    setCursorType(CursorNone);
}

void QBaseDrawWidget::setDrawWidget(QWidget *host)
{
    // Unlike the constructor, this turns on no mouse tracking and makes no frame for the new host.
    d->host = host;
}

QWidget *QBaseDrawWidget::DrawWiget() const
{
    return d->host;
}

void QBaseDrawWidget::setMoveTopHeight(int height)
{
    d->moveTopHeight = height;
}

void QBaseDrawWidget::setStretchWidth(int width)
{
    d->stretchWidth = width;
}

int QBaseDrawWidget::stretchWidth() const
{
    return d->stretchWidth;
}

void QBaseDrawWidget::setStretchPolicy(enumStretchPolicy policy)
{
    d->stretchPolicy = policy;
}

void QBaseDrawWidget::setStretchPolicy(int policy)
{
    d->stretchPolicy = policy;
}

bool QBaseDrawWidget::isMaxSize() const
{
    return d->maximised;
}

void QBaseDrawWidget::setTransparentW(int width)
{
    // Applies the same width to all four margins.
    setTransparentW(width, width, width, width);
}

void QBaseDrawWidget::setTransparentW(int left, int top, int right, int bottom)
{
    d->left = left;
    d->top = top;
    d->right = right;
    d->bottom = bottom;
}

bool QBaseDrawWidget::setBackgroundImage(const QString &path, bool resizable)
{
    if (!d->host)
        return false;
    // Returns false when there is no host or the file loads as a null image.
    return setBackgroundImage(SkinImage::load(path), resizable);
}

bool QBaseDrawWidget::setBackgroundImage(const QImage &image, bool resizable)
{
    if (!d->host || image.isNull())
        return false;
    changeBackgroundImage(image);
    const QSize logical(d->backgroundImage->width() / 2, d->backgroundImage->height() / 2);
    // The host takes the image's logical size, and that size is also its minimum when resizable.
    // For example, a 600 x 450 pixel image gives a 300 x 225 host with corners of 100 x 75, a
    // third of each logical side.
    d->host->resize(logical);
    if (resizable)
        d->host->setMinimumSize(logical);
    d->stretchPolicy = resizable ? StretchBoth : StretchNone;
    const rectSize corner{(d->backgroundImage->width() / 3) / 2, (d->backgroundImage->height() / 3) / 2};
    setGridViewInfo(corner, corner, corner, corner);
    return true;
}

void QBaseDrawWidget::changeBackgroundImage(const QImage &image)
{
    delete d->backgroundImage;
    // The previous image is freed first, and the copy is marked 2x, so every size read from it is
    // halved.
    d->backgroundImage = new QImage(image);
    d->backgroundImage->setDevicePixelRatio(2.0);
    refreshShape();
}

void QBaseDrawWidget::setGridViewInfo(rectSize topLeft, rectSize topRight, rectSize bottomLeft,
                                      rectSize bottomRight)
{
    d->topLeft = topLeft;
    d->topRight = topRight;
    d->bottomLeft = bottomLeft;
    d->bottomRight = bottomRight;
    refreshShape();
}

void QBaseDrawWidget::setBackgrounColor(const QColor &color)
{
    d->backgroundColor = color;
    refreshShape();
}

void QBaseDrawWidget::setLogoImage(const QString &path)
{
    setLogoImage(SkinImage::load(path));
}

void QBaseDrawWidget::setLogoImage(const QImage &image)
{
    delete d->logoImage;
    d->logoImage = new QImage(image);
    d->logoImage->setDevicePixelRatio(2.0);
    // The logo rectangle takes the new image's logical size but keeps its position.
    d->logoRect.setWidth(image.width() / 2);
    d->logoRect.setHeight(image.height() / 2);
    repaintHost();
}

void QBaseDrawWidget::setLogoRect(const QRect &rect)
{
    // Neither rectangle setter repaints; the change shows at the next paint.
    d->logoRect = rect;
}

void QBaseDrawWidget::setTitleRect(const QRect &rect)
{
    d->titleRect = rect;
}

Qt::Alignment QBaseDrawWidget::alignment() const
{
    return d->alignment;
}

void QBaseDrawWidget::setAlignment(Qt::Alignment alignment)
{
    d->alignment = alignment;
    repaintHost();
}

void QBaseDrawWidget::setDlgTitle(const QString &title)
{
    d->title = title;
    repaintHost();
}

void QBaseDrawWidget::CenterDlg(QDialog &dialog)
{
    CenterDlg(static_cast<QWidget *>(&dialog));
}

// Centres over the host in global coordinates, and any coordinate below 1 becomes 50. For example,
// a 600-wide dialog over a 400-wide host at x 0 gives x -100, which becomes 50.
void QBaseDrawWidget::CenterDlg(QWidget *dialog)
{
    if (!d->host || !dialog)
        return;
    const QPoint origin = d->host->mapToGlobal(QPoint(0, 0));
    int x = origin.x() + (d->host->width() - dialog->width()) / 2;
    int y = origin.y() + (d->host->height() - dialog->height()) / 2;
    if (x < 1)
        x = 50;
    if (y < 1)
        y = 50;
    dialog->move(x, y);
}

// A high-density screen at 200 % leaves a laptop's 1080 rows 500 logical ones: the limits
// give way to the free area (the host lays its content out by its height), and a window
// opened larger than that, or partly off it, comes inside.
void QBaseDrawWidget::fitIntoScreen()
{
    QWidget *host = d->host;
    // Hosts that are not windows, hosts maximised here or by their window state, and hosts without
    // a screen are left alone.
    if (!host || !host->isWindow() || d->maximised || !host->screen()
        || (host->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)))
        return;
    const QRect area = host->screen()->availableGeometry();
    // The minimum is lowered first, because resize cannot go below it.
    host->setMinimumSize(host->minimumSize().boundedTo(area.size()));
    host->resize(host->size().boundedTo(area.size()));
    // After the resize the window fits the area, so the bounds are ordered. For example, an
    // 800-wide window at x 1500 in an area from 0 to 1919 moves to x 1120.
    const QPoint inside(qBound(area.left(), host->x(), area.right() + 1 - host->width()),
                        qBound(area.top(), host->y(), area.bottom() + 1 - host->height()));
    if (inside != host->pos())
        host->move(inside);
}
