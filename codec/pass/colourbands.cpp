#include "pass/colourbands.h"

#include "pass/framechains.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

bool ColourBands::convert(const FrameChains &chains, AVPixelFormat format, OrderedWorkers::Item &item)
{
    // Without a resize the bands come in the output format, where they can make the picture.
    const bool direct = !chains.resizes() && PictureBands::fits(format, item.frame, chains.rotation());
    if (!gather(chains, direct ? format : AV_PIX_FMT_GBRP, item.frame, item.timeBase))
        return false;
    av_frame_unref(item.frame);
    av_frame_move_ref(item.frame, m_picture.get());
    if (direct)
        return true;
    // Packed RGB is planar RGB reordered, and the scaler resizes planar RGB into planar
    // alike but in two thirds of the time: our own rows then pack the small picture.
    const bool packs = PlanarRgbRows::packs(format);
    if (!m_rest) {
        // One thread, as FramePass::convertPicture's: workers already run side by side.
        m_rest = std::make_unique<FrameFilter>(1);
        if (!m_rest->build(FrameFilter::paramsOf(item.frame, item.timeBase), chains.afterColoursChain(),
                           packs ? AV_PIX_FMT_GBRP : format))
            return false;
    }
    if (!m_rest->transform(item.frame) || (packs && !pack(format, item.frame)))
        return false;
    item.timeBase = m_rest->outputTimeBase();
    return true;
}

bool ColourBands::pack(AVPixelFormat format, AVFrame *frame)
{
    FramePtr packed(av_frame_alloc());
    if (!packed || !m_packed.takePicture(packed.get(), format, frame->width, frame->height)
        || av_frame_copy_props(packed.get(), frame) < 0 || !m_packer.write(frame, 0, packed.get()))
        return false;
    av_frame_unref(frame);
    av_frame_move_ref(frame, packed.get());
    return true;
}

bool ColourBands::gather(const FrameChains &chains, AVPixelFormat format, const AVFrame *picture,
                         AVRational timeBase)
{
    const int rotation = chains.rotation();
    const bool quarterTurn = PictureBands::swapsSides(rotation);
    const int width = quarterTurn ? picture->height : picture->width;
    const int height = quarterTurn ? picture->width : picture->height;
    if (!m_bands || m_bands->format() != format) {
        m_bands = std::make_unique<PictureBands>(format);
        m_bands->setColours(chains.colours());
    }
    if (!takePicture(format, width, height))
        return false;
    AVFrame *whole = m_picture.get();
    const int chromaShift = av_pix_fmt_desc_get(format)->log2_chroma_h;
    int rows = 0;
    const bool read = m_bands->read(picture, timeBase, rotation, [&](const AVFrame *band) {
        if (band->format != format || band->width != width || band->height > height - rows)
            return false;
        // The colour steps' tags, aspect and time, as a whole picture would carry them.
        if (rows == 0 && av_frame_copy_props(whole, band) < 0)
            return false;
        for (int plane = 0; plane < 4 && band->data[plane]; ++plane) {
            uint8_t *at = PictureBands::planeRow(whole, plane, rows);
            const int shift = plane == 1 || plane == 2 ? chromaShift : 0;
            if (band->data[plane] != at) // not written in place
                av_image_copy_plane(at, whole->linesize[plane], band->data[plane], band->linesize[plane],
                                    av_image_get_linesize(format, width, plane), AV_CEIL_RSHIFT(band->height, shift));
        }
        rows += band->height;
        return true;
    }, whole);
    return read && rows == height;
}

bool ColourBands::takePicture(AVPixelFormat format, int width, int height)
{
    m_picture.reset(av_frame_alloc());
    return m_picture && m_pool.takePicture(m_picture.get(), format, width, height);
}
