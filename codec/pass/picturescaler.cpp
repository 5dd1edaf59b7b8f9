#include "pass/picturescaler.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// The matrix the scale step reads the picture's colours with: the one it names, or the
// one of standard definition where it names none the scaler knows.
const int *matrixOf(AVColorSpace space)
{
    const bool known = space >= AVCOL_SPC_BT709 && space <= AVCOL_SPC_BT2020_CL && space != AVCOL_SPC_YCGCO;
    return sws_getCoefficients(known ? space : AVCOL_SPC_BT470BG);
}

} // namespace

PictureScaler::~PictureScaler()
{
    sws_freeContext(m_context);
}

bool PictureScaler::fitTo(const AVFrame *picture, AVPixelFormat format)
{
    if (m_context && picture->width == m_width && picture->height == m_height && picture->format == m_input
        && format == m_output && picture->color_range == m_range && picture->colorspace == m_matrix)
        return true;
    sws_freeContext(m_context);
    m_context = sws_alloc_context();
    if (!m_context)
        return false;
    av_opt_set_int(m_context, "srcw", picture->width, 0);
    av_opt_set_int(m_context, "srch", picture->height, 0);
    av_opt_set_int(m_context, "src_format", picture->format, 0);
    av_opt_set_int(m_context, "dstw", picture->width, 0);
    av_opt_set_int(m_context, "dsth", picture->height, 0);
    av_opt_set_int(m_context, "dst_format", format, 0);
    // The scale step's chroma position for 4:2:0, between two rows, is the scaler's own.
    if (picture->color_range != AVCOL_RANGE_UNSPECIFIED)
        av_opt_set_int(m_context, "src_range", picture->color_range == AVCOL_RANGE_JPEG, 0);
    if (sws_init_context(m_context, nullptr, nullptr) < 0 || !readMatrix(picture->colorspace)) {
        sws_freeContext(m_context);
        m_context = nullptr;
        return false;
    }
    m_width = picture->width;
    m_height = picture->height;
    m_input = picture->format;
    m_output = format;
    m_range = picture->color_range;
    m_matrix = picture->colorspace;
    return true;
}

bool PictureScaler::readMatrix(AVColorSpace space)
{
    int *inverse = nullptr;
    int *table = nullptr;
    int sourceFull = 0;
    int full = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(m_context, &inverse, &sourceFull, &table, &full, &brightness, &contrast,
                                 &saturation)
        < 0)
        return false;
    // The scale step sets the matrix so, the rest as set up, and goes on where the scaler
    // says it keeps tables of its own.
    const int *matrix = matrixOf(space);
    sws_setColorspaceDetails(m_context, matrix, sourceFull, matrix, full, brightness, contrast, saturation);
    return true;
}

bool PictureScaler::convert(const AVFrame *picture, AVPixelFormat format, uint8_t *const rows[4], const int linesize[4])
{
    return fitTo(picture, format)
           && sws_scale(m_context, picture->data, picture->linesize, 0, picture->height, rows, linesize)
                  == picture->height;
}
