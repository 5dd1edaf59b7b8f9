/*
 * The frame viewer dialog reads a frame through the MMC calls under a key, hands it to a
 * QZVImageViewer and puts a QImageViewerBtn bar under it. The bar's zoom and screen signals drive
 * the viewer and the window state, while next, previous and the box are passed on as this dialog's
 * own signals. In full screen the viewer fills the window and a 100 ms timer shows the bar only
 * while the cursor is in the bottom 50 pixels.
 */
#include "qimageviewerdlg.h"

#include "mmc.h"
#include "qianyutil.h"
#include "imagezoom.h"
#include "qimagechunk.h"
#include "qimageviewerbtn.h"
#include "qinitctrlstyle.h"
#include "qzvbasebutton.h"

#include <QCursor>
#include <QTimer>

namespace {

// A frame file claiming more than this is not believed.
constexpr uint64_t kMaxFrameBytes = 64ull * 1024 * 1024;

// The decoded frame, or a null image when it cannot be read; the handle is always closed.
QImage readFrame(const std::string &path, int key)
{
    QImage image;
    const MMC_Handle handle = MMC_ImageOpen(path.c_str(), 0);
    if (!handle)
        return image;
    MMC_ImageSetKey(handle, key);
    const uint64_t size = MMC_ImageGetEncodedSize(handle);
    // The size check keeps empty and oversized claims out and keeps the size within the int that
    // QByteArray takes; a read returning zero or less leaves the image null.
    if (size > 0 && size <= kMaxFrameBytes) {
        QByteArray bytes(int(size), Qt::Uninitialized);
        if (MMC_ImageReadEncoded(handle, bytes.data(), size) > 0)
            image.loadFromData(bytes);
    }
    MMC_ImageClose(handle);
    return image;
}

} // namespace

QImageViewerDlg::QImageViewerDlg(QWidget *parent)
    : QZVDialogEx(parent)
{
    setupUi(this);
    setWindowTitle(tr("Frame Viewer"));
    QInitCtrlStyle::InitBg1(this);
    setDlgTitle(tr("Frame Viewer"));
    setStretchPolicy(StretchBoth);
    setTransparentW(6, 6, 6, 6);
    setStretchWidth(3);
    initControls();
    resize(924, 700);
    m_imageViewer->resize(width() - 16, height() - 88);
    placeNormal(); // the resize event only comes with the first show
}

QImageViewerDlg::~QImageViewerDlg()
{
    delete m_bar;
    delete m_showTimer;
}

void QImageViewerDlg::initControls()
{
    const QString resources = QIAnyUtil::getResourcePath();
    addCloseBtn(resources + QStringLiteral("/image/btn_close.png"), true);
    addMinBtn(resources + QStringLiteral("/image/btn_min.png"), true);
    addMaxBtn(resources + QStringLiteral("/image/btn_max.png"), true);
    connect(m_btnTitleClose, &QPushButton::clicked, this, &QWidget::close);
    m_showTimer = new QTimer(this);
    connect(m_showTimer, &QTimer::timeout, this, &QImageViewerDlg::showTimer);
    m_bar = new QImageViewerBtn(this);
    connect(m_bar, &QImageViewerBtn::emitBlowdown, this, &QImageViewerDlg::onBlowdown);
    connect(m_bar, &QImageViewerBtn::emitBlowup, this, &QImageViewerDlg::onBlowup);
    connect(m_bar, &QImageViewerBtn::emitFullScreen, this, &QImageViewerDlg::onFullScreen);
    connect(m_bar, &QImageViewerBtn::emitNormalScreen, this, &QImageViewerDlg::onNormalScreen);
    connect(m_bar, &QImageViewerBtn::emitNext, this, &QImageViewerDlg::emitNext);
    connect(m_bar, &QImageViewerBtn::emitPrevious, this, &QImageViewerDlg::emitPrevious);
    connect(m_bar, &QImageViewerBtn::emitSelected, this, &QImageViewerDlg::emitSelected);
}

void QImageViewerDlg::setImageChunkAndKey(QImageChunk *chunk, int key)
{
    // m_key is stored before setImageChunk, which reads it; a null chunk clears the box and leaves
    // the shown picture as it is.
    m_chunk = chunk;
    m_key = key;
    m_bar->setSelected(chunk && chunk->GetCheck() != 0);
    setImageChunk(chunk);
}

void QImageViewerDlg::setImageChunk(QImageChunk *chunk)
{
    if (!chunk)
        return;
    const QImage image = readFrame(chunk->GetImagePath(), m_key);
    if (!image.isNull())
        m_imageViewer->setImage(image);
}

bool QImageViewerDlg::setImage(const QString &path)
{
    return m_imageViewer->setImage(path);
}

bool QImageViewerDlg::setImage(const QImage &image)
{
    return m_imageViewer->setImage(image);
}

void QImageViewerDlg::resetControlLocation()
{
    if (m_fullScreen)
        placeFullScreen();
    else
        placeNormal();
}

void QImageViewerDlg::placeNormal()
{
    // Example for 924x700: the viewer spans 908x612 from (8,30) and ends at y 642, where the
    // 50-pixel bar starts, leaving an 8-pixel bottom margin. The bar is checked because it is null
    // until initControls runs.
    m_imageViewer->setGeometry(8, 30, width() - 16, height() - 88);
    if (m_bar)
        m_bar->setGeometry(8, height() - 58, width() - 16, 50);
}

void QImageViewerDlg::placeFullScreen()
{
    m_imageViewer->setGeometry(0, 0, width(), height());
    // The bar keeps its own size, centred horizontally in the bottom 50 pixels that showTimer
    // watches.
    if (m_bar)
        m_bar->move((width() - m_bar->width()) / 2, height() - 50);
}

void QImageViewerDlg::onBlowup()
{
    m_imageViewer->zoomIN(1.25);
}

void QImageViewerDlg::onBlowdown()
{
    m_imageViewer->zoomOut(0.8);
}

void QImageViewerDlg::onFullScreen()
{
    m_fullScreen = true;
    // The bar is hidden at once, then shown or hidden every 100 ms by showTimer.
    setTransparentW(0);
    showFullScreen();
    m_showTimer->start(100);
    m_bar->hide();
}

void QImageViewerDlg::onNormalScreen()
{
    m_fullScreen = false;
    setTransparentW(6, 6, 6, 6);
    showNormal();
    // Stopping the timer keeps it from hiding the bar again in the normal window.
    m_showTimer->stop();
    m_bar->show();
}

void QImageViewerDlg::onSelected(bool selected)
{
    emit emitSelected(selected);
}

// The cursor is mapped into the dialog, so the band holds wherever the screen lies.
void QImageViewerDlg::showTimer()
{
    const int y = mapFromGlobal(QCursor::pos()).y();
    // For a 1080-pixel-tall window the bar shows for y from 1031 to 1079.
    m_bar->setVisible(ImageZoom::inBottomBand(y, height()));
}

void QImageViewerDlg::showEvent(QShowEvent *event)
{
    // The controls are placed by the resizes; the base's placing on show is not wanted.
    QDialog::showEvent(event);
    fitIntoScreen();
}

void QImageViewerDlg::changeEvent(QEvent *event)
{
    QZVDialogEx::changeEvent(event);
    // Change events, such as the one from the title set in the constructor, arrive before
    // initControls has created the bar.
    if (!m_imageViewer || !m_bar)
        return;
    const bool full = isFullScreen();
    if (full)
        placeFullScreen();
    else
        m_imageViewer->setGeometry(8, 30, width() - 16, height() - 88);
    setTitleButtonsVisible(!full);
}

void QImageViewerDlg::setTitleButtonsVisible(bool visible)
{
    for (QZVBaseButton *button : {m_btnTitleClose, m_btnTitleMin, m_btnTitleMax})
        if (button)
            button->setVisible(visible);
}

void QImageViewerDlg::mouseDoubleClickEvent(QMouseEvent *event)
{
    QZVDialogEx::mouseDoubleClickEvent(event);
    // A double click toggles the mode; the bar's buttons are synced here because onFullScreen and
    // onNormalScreen leave them alone.
    const bool enter = !m_fullScreen;
    if (enter)
        onFullScreen();
    else
        onNormalScreen();
    m_bar->setFullscreen(enter);
}
