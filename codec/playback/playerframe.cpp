/*
 * Turns a decoded AVFrame into the PlayerFrame view that frame callbacks receive, and lets C
 * callers read that view through accessors that take it as an opaque pointer. A null frame gives
 * -1, 0 or null, and the plane accessors also refuse indices outside 0 to 2.
 */
#include "playback/playerframe.h"

#include "playback/colourlookup.h"

PlayerFrame PlayerFrame::of(const AVFrame *frame)
{
    PlayerFrame view;
    // Every format other than BGRA is reported as MMC_PIX_YUV420P.
    view.format = frame->format == AV_PIX_FMT_BGRA ? MMC_PIX_BGRA : MMC_PIX_YUV420P;
    view.width = frame->width;
    view.height = frame->height;
    for (int i = 0; i < 3; ++i) {
        view.plane[i] = frame->data[i];
        view.stride[i] = frame->linesize[i];
    }
    // The view only borrows the lookup attached to the frame, so it stays valid just while the
    // frame does.
    if (const ColourLookup *lookup = ColourLookup::of(frame))
        view.lookup = &lookup->view();
    return view;
}

namespace {

const PlayerFrame *view(void *frame)
{
    return static_cast<const PlayerFrame *>(frame);
}

bool validPlane(void *frame, int plane)
{
    return frame && plane >= 0 && plane < 3;
}

} // namespace

extern "C" {

int MMC_FrameGetPixelFormat(void *frame)
{
    return frame ? view(frame)->format : -1;
}

int MMC_FrameGetWidth(void *frame)
{
    return frame ? view(frame)->width : 0;
}

int MMC_FrameGetHeight(void *frame)
{
    return frame ? view(frame)->height : 0;
}

const MMC_ColourLookup *MMC_FrameGetColourLookup(void *frame)
{
    return frame ? view(frame)->lookup : nullptr;
}

unsigned char *MMC_FrameGetPlane(void *frame, int plane)
{
    return validPlane(frame, plane) ? view(frame)->plane[plane] : nullptr;
}

int MMC_FrameGetStride(void *frame, int plane)
{
    return validPlane(frame, plane) ? view(frame)->stride[plane] : 0;
}

} // extern "C"
