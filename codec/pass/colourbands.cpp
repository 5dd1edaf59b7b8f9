#include "pass/colourbands.h"

#include "pass/framechains.h"

extern "C" {
#include <libavutil/imgutils.h>
}

bool ColourBands::convert(const FrameChains &chains, AVPixelFormat format, OrderedWorkers::Item &item)
{
    m_bands.setColours(chains.colours());
    if (!gather(item.frame, item.timeBase, chains.rotation()))
        return false;
    if (!m_rest) {
        // One thread, as FramePass::convertPicture's: workers already run side by side.
        m_rest = std::make_unique<FrameFilter>(1);
        if (!m_rest->build(FrameFilter::paramsOf(m_upright.get(), item.timeBase), chains.afterColoursChain(), format))
            return false;
    }
    // The rest of the chain takes a reference of its own and lets it go with its result,
    // so the upright picture's buffer is free for the next picture.
    av_frame_unref(item.frame);
    if (av_frame_ref(item.frame, m_upright.get()) < 0 || !m_rest->transform(item.frame))
        return false;
    item.timeBase = m_rest->outputTimeBase();
    return true;
}

bool ColourBands::gather(const AVFrame *picture, AVRational timeBase, int rotation)
{
    const bool quarterTurn = PictureBands::swapsSides(rotation);
    const int width = quarterTurn ? picture->height : picture->width;
    const int height = quarterTurn ? picture->width : picture->height;
    if (!makeUpright(width, height))
        return false;
    AVFrame *upright = m_upright.get();
    int rows = 0;
    const bool read = m_bands.read(picture, timeBase, rotation, [&](const AVFrame *band) {
        if (band->format != upright->format || band->width != width || band->height > height - rows)
            return false;
        // The colour steps' tags, aspect and time, as a whole picture would carry them.
        if (rows == 0 && av_frame_copy_props(upright, band) < 0)
            return false;
        for (int plane = 0; plane < 3; ++plane)
            av_image_copy_plane(upright->data[plane] + static_cast<ptrdiff_t>(rows) * upright->linesize[plane],
                                upright->linesize[plane], band->data[plane], band->linesize[plane], width,
                                band->height);
        rows += band->height;
        return true;
    });
    return read && rows == height;
}

bool ColourBands::makeUpright(int width, int height)
{
    if (m_upright && m_upright->width == width && m_upright->height == height)
        return av_frame_make_writable(m_upright.get()) >= 0;
    m_upright.reset(av_frame_alloc());
    if (!m_upright)
        return false;
    m_upright->format = AV_PIX_FMT_GBRP;
    m_upright->width = width;
    m_upright->height = height;
    return av_frame_get_buffer(m_upright.get(), 0) >= 0;
}
