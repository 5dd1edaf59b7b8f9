#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pass/framefilter.h"
#include "pass/picturescaler.h"
#include "pass/planarrgbrows.h"
#include "picturepool.h"

// Hands a picture to a reader turned upright and converted to a format, a band of rows at
// a time from the top, so that neither a turned copy nor a full-size converted copy of a
// large picture has to exist: a worker holding both a turned copy and BGRA needs four times
// the memory of the decoded picture, and a colour step's linear-light copy eight. An
// upright picture already in the format is handed over whole.
class PictureBands
{
public:
    using Reader = std::function<bool(const AVFrame *band)>;

    explicit PictureBands(AVPixelFormat format = AV_PIX_FMT_BGRA);
    ~PictureBands();
    PictureBands(const PictureBands &) = delete;
    PictureBands &operator=(const PictureBands &) = delete;

    // Whether the turn makes the picture's width of the source's height.
    static bool swapsSides(int rotation);
    // Whether bands in the format can make the picture: a format whose chroma has half the
    // rows needs bands of whole chroma rows, so an even number of rows turned upright.
    static bool fits(AVPixelFormat format, const AVFrame *picture, int rotation);
    AVPixelFormat format() const { return m_format; }
    // Where the plane holds the picture's row: a chroma plane's row of its subsampling.
    static uint8_t *planeRow(const AVFrame *picture, int plane, int row);
    // Filter steps that convert each band's colours after the turn, as ColourChain gives
    // them; none by default. Set before the first read.
    void setColours(const std::string &chain) { m_colours = chain; }
    // rotation: 0, 90, 180 or 270 degrees clockwise, as FrameFilter::rotationChain takes it.
    // into, when given, is the upright picture in the format: bands our own rows or the
    // scaler write are written there, and the reader is handed views of it.
    bool read(const AVFrame *picture, AVRational timeBase, int rotation, const Reader &reader,
              AVFrame *into = nullptr);

private:
    // Whether the scaler can write the bands straight into the picture: one plane of the
    // format, no colour steps.
    bool scalesInto(const AVFrame *into) const;
    // Views the source rows (or, turned a quarter, columns) first .. first + size.
    bool cutStrip(const AVFrame *picture, int rotation, int first, int size);
    // Turns and converts those rows.
    bool convertStrip(const AVFrame *picture, AVRational timeBase, int rotation, int first, int size);
    // Turns them and converts them into into, their band's first row at at, skipped rows
    // of margin above it.
    bool scaleStrip(const AVFrame *picture, AVRational timeBase, int rotation, int first, int size, int skipped,
                    int at, AVFrame *into);
    bool readInPlace(int rows, int at, AVFrame *into, const Reader &reader);
    // at: the band's first row in the upright picture, or in into where given.
    bool readBand(int skipped, int rows, int at, AVFrame *into, const Reader &reader);
    // turnOnly: the turn alone, the format kept.
    FrameFilter *converterFor(const VideoParams &input, int rotation, bool turnOnly);
    // The format the converters give: the colour steps' planar RGB where our own rows
    // make the format from it.
    AVPixelFormat convertedFormat() const;
    // The strip's band of rows from skipped on: a view of the strip where the converter gave
    // the format, else the band written in it by our own rows.
    const AVFrame *withoutMargins(AVFrame *strip, int skipped, int rows);
    const AVFrame *written(const AVFrame *strip, int skipped, int rows, int at, AVFrame *into);
    // The band's buffer: rows of into from at on, else a picture of the pool.
    bool takeBand(AVFrame *band, int width, int rows, int at, AVFrame *into);

    struct Converter
    {
        FrameFilter filter{1}; // bands are read by workers already side by side
        VideoParams input;
        int rotation = 0;
        bool turnOnly = false;
    };
    std::vector<std::unique_ptr<Converter>> m_converters;
    const AVPixelFormat m_format;
    std::string m_colours;
    FramePtr m_view;
    FramePtr m_written;
    PlanarRgbRows m_writer;
    PicturePool m_pool;
    PictureScaler m_scaler;
    std::vector<uint8_t> m_kept; // rows of the band before under a window's margin
};
