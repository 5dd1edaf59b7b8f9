/*
 * Chooses the widget that draws video, hosts it and passes frames to it under a mutex. A probe
 * made once on an offscreen surface decides whether an OpenGL context can be made and whether it
 * can draw colour lookups. SetOpenGl builds the OpenGL or the raster view, swaps it in under
 * m_viewMutex and deletes the old one afterwards. showImage and showYUVImage take the same mutex
 * for the whole call, so a frame reaches the old view or the new one but never one already
 * deleted.
 */
#include "qvideoshowwidget.h"

#include "nsopenglvideoview.h"
#include "nsvideoview.h"
#include "playerlog.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QVBoxLayout>

#include <atomic>

namespace {

std::atomic<bool> g_forceRaster{false};

struct OpenGlProbe
{
    bool made = false;
    bool lookups = false;
};

// The context must be current on the surface before canDrawColourLookups compiles its shader;
// surface and context are both destroyed on return.
OpenGlProbe ProbeOpenGl()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    OpenGlProbe probe;
    probe.made = surface.isValid() && context.create() && context.makeCurrent(&surface);
    probe.lookups = probe.made && NSOpenGLVideoView::canDrawColourLookups(context);
    return probe;
}

const OpenGlProbe &Probe()
{
    // A function-local static, so the probe and its log line happen once, on the first call from
    // any thread.
    static const OpenGlProbe probe = [] {
        const OpenGlProbe made = ProbeOpenGl();
        if (!made.made)
            qCInfo(lcPlayer) << "no OpenGL context can be made: video is drawn on the CPU";
        else if (!made.lookups)
            qCInfo(lcPlayer) << "no colour lookups in OpenGL: wide colours are converted on the CPU";
        return made;
    }();
    return probe;
}

} // namespace

QVideoShowWidget::QVideoShowWidget(QWidget *parent)
    : QWidget(parent)
{
    // The view covers everything; no native window, which would break the composition
    // of the GL view and of whatever is drawn over it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_MouseTracking);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QVideoShowWidget::~QVideoShowWidget()
{
    // The view goes with the children; no frame may reach it from here on.
    std::lock_guard<std::mutex> lock(m_viewMutex);
    m_view = nullptr;
}

void QVideoShowWidget::setForceRaster(bool on)
{
    g_forceRaster = on;
}

bool QVideoShowWidget::isOpenGlAvailable()
{
    return Probe().made;
}

bool QVideoShowWidget::drawsColourLookups()
{
    return !g_forceRaster && Probe().lookups;
}

void QVideoShowWidget::SetOpenGl(bool useOpenGl)
{
    m_useOpenGl = useOpenGl;
    VideoView *view = nullptr;
    // The forced-raster switch and a failed probe both fall back to the raster view.
    if (useOpenGl && !g_forceRaster && isOpenGlAvailable())
        view = new NSOpenGLVideoView(this);
    else
        view = new NSVideoView(this);
    layout()->addWidget(view->widget());
    view->widget()->setMouseTracking(true);

    VideoView *old = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_viewMutex);
        // The new view is already laid out before the swap, so a frame arriving right after it
        // finds a complete widget.
        old = std::exchange(m_view, view);
    }
    // Out of reach of the display thread now; its queued frames go with it.
    if (old)
        delete old->widget();
    view->widget()->show();
}

void QVideoShowWidget::reshape()
{
    std::lock_guard<std::mutex> lock(m_viewMutex);
    // Forwarded whenever OpenGL was asked for, also when SetOpenGl made the raster view instead.
    if (m_view && m_useOpenGl)
        m_view->reshape();
}

bool QVideoShowWidget::showImage(unsigned char *data, unsigned width, unsigned height, unsigned stride)
{
    std::lock_guard<std::mutex> lock(m_viewMutex);
    return m_view && m_view->showImage(data, width, height, stride);
}

bool QVideoShowWidget::showYUVImage(unsigned char **planes, int width, int height, int *strides,
                                    const MMC_ColourLookup *colours)
{
    std::lock_guard<std::mutex> lock(m_viewMutex);
    return m_view && m_view->showYUVImage(planes, width, height, strides, colours);
}

VideoView *QVideoShowWidget::view() const
{
    std::lock_guard<std::mutex> lock(m_viewMutex);
    return m_view;
}
