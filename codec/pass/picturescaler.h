#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

// Converts a picture to another format at its own size, as the filter graph's scale step
// does (the same scaler set up the same way, so the same bytes), but into rows the caller
// gives: the graph can only hand its result over in a buffer of its own.
class PictureScaler
{
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler &) = delete;
    PictureScaler &operator=(const PictureScaler &) = delete;

    // rows: the converted picture's planes, linesize apart.
    bool convert(const AVFrame *picture, AVPixelFormat format, uint8_t *const rows[4], const int linesize[4]);

private:
    bool fitTo(const AVFrame *picture, AVPixelFormat format);
    // Reads the picture's colours with the matrix it names.
    bool readMatrix(AVColorSpace space);

    SwsContext *m_context = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_input = AV_PIX_FMT_NONE;
    AVPixelFormat m_output = AV_PIX_FMT_NONE;
    AVColorRange m_range = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace m_matrix = AVCOL_SPC_UNSPECIFIED;
};
