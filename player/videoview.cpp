/*
 * Admits each frame on the caller's thread and copies it. A functor holding the copy is then
 * queued to the view's widget, where the matching handler runs and the counters advance.
 */
#include "videoview.h"

#include <QMetaObject>
#include <QWidget>

using namespace VideoFrameCore;

bool VideoView::showImage(unsigned char *data, unsigned width, unsigned height, unsigned stride)
{
    // A refused frame is counted as dropped, and nothing is queued for it.
    if (!AdmitFrame(m_pending, !data, "showImage too slow...")) {
        ++m_dropped;
        return false;
    }
    Queue(CopyPackedFrame(data, int(width), int(height), int(stride)));
    return true;
}

bool VideoView::showYUVImage(unsigned char **planes, int width, int height, int *strides,
                             const MMC_ColourLookup *colours)
{
    if (!AdmitFrame(m_pending, !planes, "showYUVImage too slow...")) {
        ++m_dropped;
        return false;
    }
    // Planar copies use the lookup's bytes per sample, or one when there is no lookup.
    PlanarFrame frame = CopyPlanarFrame(planes, width, height, strides, colours ? colours->sampleBytes : 1);
    if (colours && planes)
        frame.colours = m_colours = KeepColourTable(*colours, m_colours);
    Queue(frame);
    return true;
}

template <class Frame> void VideoView::Queue(const Frame &frame)
{
    ++m_admitted;
    // The functor owns its copy; Qt drops both when the view goes first.
    QMetaObject::invokeMethod(
        widget(),
        [this, frame] {
            // The handler is chosen at compile time from the frame type.
            if constexpr (std::is_same_v<Frame, PackedFrame>)
                OnPackedFrame(frame);
            else
                OnPlanarFrame(frame);
            ++m_uploaded;
            // m_pending drops only here, once the frame has been handed on and a repaint
            // requested.
            --m_pending;
            widget()->update();
        },
        Qt::QueuedConnection);
}

VideoViewCounters VideoView::counters() const
{
    return {m_admitted, m_dropped, m_uploaded, m_painted};
}
