#include "pass/picturebands.h"

#include <algorithm>

#include "pass/framechains.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// How a picture is cut: bands of rows, and rows converted beyond each side of a band and
// dropped. Both are multiples of every chroma subsampling, so strips start on whole chroma
// samples.
struct Cut
{
    int rows;
    int margin;
    int window() const { return rows + 2 * margin; }
};

// Tall enough that each band's graph step and margins cost little, small enough to stay in
// cache: 128 rows made colour-managed movies' stills and GIFs 6-7 % quicker than 64 and cost
// other movies nothing. The scaler's margins hold its chroma filter and a deeper source's
// dither pattern across rows, as in the whole picture.
constexpr Cut kScalerCut{128, 8};
// The colour steps take each pixel alone after a bilinear chroma filter, and our own rows'
// chroma filter reaches 3 rows beyond a band: margins of 4 rows keep both whole. Bands of
// up to 256 rows, all of nearly one height: margins of 8 on bands of 128 and a last band
// converted in a whole window had cost an eighth more colour work than the picture needs.
constexpr Cut kColourCut{256, 4};

Cut colourCut(int length)
{
    const int bands = (length + kColourCut.rows - 1) / kColourCut.rows;
    const int rows = (length + bands - 1) / bands;
    return {(rows + kColourCut.margin - 1) / kColourCut.margin * kColourCut.margin, kColourCut.margin};
}

bool cutsIntoBands(const AVPixFmtDescriptor *format)
{
    // A palette plane or hardware surface is no set of rows to cut.
    return format && !(format->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL));
}

// Turned this way, the first rows of the picture come from the end of the source.
bool startsAtEnd(int rotation)
{
    return rotation == 180 || rotation == 270;
}

} // namespace

PictureBands::PictureBands(AVPixelFormat format)
    : m_format(format), m_view(av_frame_alloc()), m_written(av_frame_alloc())
{}

bool PictureBands::swapsSides(int rotation)
{
    return rotation == 90 || rotation == 270;
}

PictureBands::~PictureBands() = default;

bool PictureBands::fits(AVPixelFormat format, const AVFrame *picture, int rotation)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    const int length = swapsSides(rotation) ? picture->width : picture->height;
    return descriptor && (descriptor->log2_chroma_h == 0 || length % (1 << descriptor->log2_chroma_h) == 0);
}

uint8_t *PictureBands::planeRow(const AVFrame *picture, int plane, int row)
{
    const bool chroma = plane == 1 || plane == 2;
    const int shift = chroma ? av_pix_fmt_desc_get(AVPixelFormat(picture->format))->log2_chroma_h : 0;
    return picture->data[plane] + static_cast<ptrdiff_t>(row >> shift) * picture->linesize[plane];
}

bool PictureBands::read(const AVFrame *picture, AVRational timeBase, int rotation, const Reader &reader,
                        AVFrame *into)
{
    if (picture->format == m_format && rotation == 0 && m_colours.empty())
        return reader(picture);
    if (!m_view || !m_written || !cutsIntoBands(av_pix_fmt_desc_get(AVPixelFormat(picture->format)))
        || !fits(m_format, picture, rotation))
        return false;
    // Strips are cut from the source's first row or column on, so each starts on a whole
    // chroma sample; the turn decides in which order they make the picture's bands.
    const int length = swapsSides(rotation) ? picture->width : picture->height;
    const Cut cut = m_colours.empty() ? kScalerCut : colourCut(length);
    const int strips = (length + cut.rows - 1) / cut.rows;
    const bool scales = scalesInto(into);
    for (int band = 0, at = 0; band < strips; ++band) {
        const int strip = startsAtEnd(rotation) ? strips - 1 - band : band;
        const int first = strip * cut.rows;
        const int end = std::min(length, first + cut.rows);
        // Windows of one size where the picture allows, so that one converter serves
        // nearly every band; each starts on a whole dither pattern.
        const int from = std::clamp(first - cut.margin, 0, std::max(0, length - cut.window())) / cut.margin * cut.margin;
        const int to = std::min(length, std::max(from + cut.window(), end + cut.margin));
        const int skipped = startsAtEnd(rotation) ? to - end : first - from;
        const bool read = scales ? scaleStrip(picture, timeBase, rotation, from, to - from, skipped, at, into)
                                       && readInPlace(end - first, at, into, reader)
                                 : convertStrip(picture, timeBase, rotation, from, to - from)
                                       && readBand(skipped, end - first, at, into, reader);
        if (!read)
            return false;
        at += end - first;
    }
    return true;
}

bool PictureBands::scalesInto(const AVFrame *into) const
{
    return into && m_colours.empty() && into->format == m_format && av_pix_fmt_count_planes(m_format) == 1;
}

bool PictureBands::convertStrip(const AVFrame *picture, AVRational timeBase, int rotation, int first, int size)
{
    if (!cutStrip(picture, rotation, first, size))
        return false;
    AVFrame *strip = m_view.get();
    FrameFilter *converter = converterFor(FrameFilter::paramsOf(strip, timeBase), rotation, false);
    return converter && converter->transform(strip);
}

bool PictureBands::scaleStrip(const AVFrame *picture, AVRational timeBase, int rotation, int first, int size,
                              int skipped, int at, AVFrame *into)
{
    if (!cutStrip(picture, rotation, first, size))
        return false;
    AVFrame *strip = m_view.get();
    if (rotation != 0) {
        FrameFilter *turner = converterFor(FrameFilter::paramsOf(strip, timeBase), rotation, true);
        if (!turner || !turner->transform(strip))
            return false;
    }
    const int top = at - skipped;
    if (strip->width != into->width || top < 0 || top + strip->height > into->height)
        return false;
    // The window's first rows are the band before's, already made and read: they stay as
    // they are. The rows after the band are made again by the next window.
    uint8_t *window = planeRow(into, 0, top);
    const size_t keptBytes = size_t(skipped) * size_t(into->linesize[0]);
    m_kept.assign(window, window + keptBytes);
    uint8_t *rows[4] = {window};
    const int linesizes[4] = {into->linesize[0]};
    const bool scaled = m_scaler.convert(strip, m_format, rows, linesizes);
    std::copy(m_kept.begin(), m_kept.end(), window);
    av_frame_unref(strip);
    return scaled;
}

bool PictureBands::readInPlace(int rows, int at, AVFrame *into, const Reader &reader)
{
    AVFrame *band = m_written.get();
    av_frame_unref(band);
    return takeBand(band, into->width, rows, at, into) && reader(band);
}

bool PictureBands::cutStrip(const AVFrame *picture, int rotation, int first, int size)
{
    // The strip is a view into the picture's own planes.
    AVFrame *strip = m_view.get();
    av_frame_unref(strip);
    if (av_frame_ref(strip, picture) < 0)
        return false;
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    int steps[4] = {};
    av_image_fill_max_pixsteps(steps, nullptr, format);
    // Turned a quarter, the picture's rows are the source's columns.
    const bool columns = swapsSides(rotation);
    for (int plane = 0; plane < 4 && strip->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        if (columns)
            strip->data[plane] += static_cast<ptrdiff_t>(chroma ? first >> format->log2_chroma_w : first) * steps[plane];
        else
            strip->data[plane] += static_cast<ptrdiff_t>(chroma ? first >> format->log2_chroma_h : first) * strip->linesize[plane];
    }
    (columns ? strip->width : strip->height) = size;
    return true;
}

bool PictureBands::readBand(int skipped, int rows, int at, AVFrame *into, const Reader &reader)
{
    AVFrame *strip = m_view.get();
    const AVFrame *band =
        strip->format == m_format ? withoutMargins(strip, skipped, rows) : written(strip, skipped, rows, at, into);
    const bool read = band && reader(band);
    av_frame_unref(strip);
    return read;
}

const AVFrame *PictureBands::withoutMargins(AVFrame *strip, int skipped, int rows)
{
    // The band is a view into the converted strip. The margins are whole chroma rows where
    // the picture fits the format.
    for (int plane = 0; plane < 4 && strip->data[plane]; ++plane)
        strip->data[plane] = planeRow(strip, plane, skipped);
    strip->height = rows;
    return strip;
}

const AVFrame *PictureBands::written(const AVFrame *strip, int skipped, int rows, int at, AVFrame *into)
{
    AVFrame *band = m_written.get();
    av_frame_unref(band);
    // Our own rows read the margins too.
    if (av_frame_copy_props(band, strip) < 0 || !takeBand(band, strip->width, rows, at, into))
        return nullptr;
    return m_writer.write(strip, skipped, band) ? band : nullptr;
}

bool PictureBands::takeBand(AVFrame *band, int width, int rows, int at, AVFrame *into)
{
    if (!into) {
        // Every band's buffer is as large as the tallest band's, so that the pool reuses it.
        if (!m_pool.takePicture(band, m_format, width, kColourCut.rows))
            return false;
        band->height = rows;
        return true;
    }
    // Written where the picture has the band, it needs no copy.
    if (into->format != m_format || into->width != width || at + rows > into->height)
        return false;
    for (int plane = 0; plane < 4 && into->data[plane]; ++plane) {
        band->data[plane] = planeRow(into, plane, at);
        band->linesize[plane] = into->linesize[plane];
    }
    band->format = m_format;
    band->width = width;
    band->height = rows;
    return true;
}

AVPixelFormat PictureBands::convertedFormat() const
{
    return !m_colours.empty() && PlanarRgbRows::writes(m_format) ? AV_PIX_FMT_GBRP : m_format;
}

FrameFilter *PictureBands::converterFor(const VideoParams &input, int rotation, bool turnOnly)
{
    for (const std::unique_ptr<Converter> &converter : m_converters)
        if (converter->input.width == input.width && converter->input.height == input.height
            && converter->input.format == input.format && converter->rotation == rotation
            && converter->turnOnly == turnOnly)
            return &converter->filter;
    // A picture gives windows of two sizes at most.
    if (m_converters.size() >= 4)
        m_converters.clear();
    auto converter = std::make_unique<Converter>();
    converter->input = input;
    converter->rotation = rotation;
    converter->turnOnly = turnOnly;
    // Converted as a whole picture would be.
    const bool built = turnOnly ? converter->filter.build(input, FrameFilter::rotationChain(rotation), input.format)
                                : converter->filter.build(
                                      input, FrameFilter::convertingAfter(FrameChains::upright(m_colours, rotation)),
                                      convertedFormat());
    if (!built)
        return nullptr;
    m_converters.push_back(std::move(converter));
    return &m_converters.back()->filter;
}
