#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gif/hugepagearray.h"
#include "picturepool.h"

extern "C" {
#include <libavutil/frame.h>
}

// Maps BGRA frames onto a fixed 256-colour palette with Sierra-2-4A error diffusion of
// a quarter of each error.
// The colour cube is cut into cells, each listing the few palette entries that can be
// nearest to a colour inside it, so the exact nearest colour costs a handful of
// comparisons on noisy footage as on flat colour. Each answer is kept per colour, as a
// clip asks for the same colours millions of times. One mapper serves many threads.
// Squares that hold only noise changing from the frame before, over a flat colour, map as
// their smooth colour in runs of one entry, where they are much of the picture.
class PaletteMapper
{
    // Rows are mapped this many side by side (see mapRows), and held with the one below them.
    static constexpr int kRowsAtOnce = 8;
    static constexpr int kRowsHeld = kRowsAtOnce + 1;

public:
    static constexpr int kSquare = 4; // pixels a side of the squares whose noise is judged
    PaletteMapper() = default;
    // Maps into pictures from `pictures`, which the mappers of one clip share: a mapper for
    // each palette with pictures of its own held 17 MB more at full size, once a palette
    // changed.
    explicit PaletteMapper(std::shared_ptr<PicturePool> pictures) : m_pictures(std::move(pictures)) {}
    // palette: the 16x16 BGRA picture that palettegen makes; zeros: a table to keep the
    // answers in, else one is made.
    bool setPalette(const AVFrame *palette, std::unique_ptr<ColourBytes> zeros = nullptr);
    // A pixel's blue, green and red, then a lane that stays zero; wide enough for a colour
    // with its spread error added, before it is clamped again.
    using Lanes = int16_t __attribute__((vector_size(8)));
    // The colours of the noisy squares beside one square.
    struct NoisyColours
    {
        std::array<Lanes, 4> colours;
        int count = 0;
    };
    // One picture on its way through the mapper, its BGRA rows coming from the top; the
    // diffusion spreads each row's error into the next. `rows` holds working copies of
    // the last rows in, by row number modulo their count, each with a spare lane either side.
    struct Picture
    {
        AVFrame *pal8 = nullptr;
        int rowsIn = 0;
        bool restsOften = true; // whether the rows mapped last were mostly on their entries' colours
        std::array<std::vector<Lanes>, kRowsHeld> rows;
        // Per square of kSquare pixels a side, row by row: the colour its pixels are
        // smoothed toward, lane 3 set where the square holds only changing noise (see
        // judgeNoise); empty where no frame before was given.
        std::vector<Lanes> squares;
        int squaresWide = 0;
        std::vector<Lanes> judged; // room for judging, kept from picture to picture
        std::vector<int> above; // the entry each pixel of the row before kept (see smoothNoise), else -1
        std::vector<uint8_t> taken; // per square, whether its pixels were smoothed
        // Per square of the row of them being smoothed: for noisy ones, the colours they blend
        // with (see smoothNoise); for the others, those of the noisy squares beside them.
        std::vector<std::array<Lanes, 5>> nearColours;
        std::vector<NoisyColours> noisyBeside;
    };
    // Allocates pal8 at this size, with the time and properties of `source`.
    bool start(Picture &picture, int width, int height, const AVFrame *source, AVFrame *pal8) const;
    // Between start and the first rows: finds the squares of `bgra` that hold a flat colour
    // under noise that changes from `before` (the frame before it, or the one after the first
    // of a clip), which map as their smoothed colour.
    void judgeNoise(Picture &picture, const AVFrame *bgra, const AVFrame *before) const;
    bool addRows(Picture &picture, const AVFrame *bgra) const;
    bool finish(Picture &picture) const;

private:
    static constexpr int kBits = 6;
    static constexpr int kSide = 1 << kBits;

    // The candidates of the cells with one red index, in green then blue order.
    struct Slice
    {
        std::vector<uint8_t> candidates;
        std::vector<uint32_t> ends;
    };

    // Palette entries with their colours doubled, a channel an array, so that the distances
    // to many are taken side by side.
    struct Doubled
    {
        std::vector<uint8_t> entries;
        std::vector<int> reds, greens, blues;

        void clear();
        void add(uint8_t entry, uint32_t colour);
    };

    void indexSlice(int r, Slice &slice) const;
    void appendWithinReach(const std::array<int, 3> &centre, const Doubled &from, double widen, std::vector<int> &away,
                           std::vector<uint8_t> &out) const;
    int nearest(std::atomic<uint8_t> &answer, Lanes pixel) const;
    int search(int r, int g, int b) const;
    bool takePicture(int width, int height, AVFrame *pal8) const;
    static Lanes *rowOf(Picture &picture, int y);
    static void smoothSquares(const std::vector<Lanes> &from, std::vector<Lanes> &into, int wide);
    static void markSlopes(std::vector<Lanes> &squares, const std::vector<Lanes> &judged, int wide);
    // filled: room for the squares filled, which then swaps with `squares`.
    static void fillHoles(std::vector<Lanes> &squares, std::vector<Lanes> &filled, int wide);
    static size_t judgeSquares(const AVFrame *bgra, const AVFrame *before, std::vector<Lanes> &judged, int wide,
                               int from, int to, bool sampledBands);
    // Rows smoothed write the entries of their smoothed pixels in their place in pal8.
    // below: the next row's BGRA pixels, or this row's at the last.
    void smoothNoise(Picture &picture, const uint8_t *bgra, const uint8_t *below, uint8_t *entries, int y) const;
    // Whether the square's pixels took entries.
    bool snapToNoisy(const NoisyColours &noisy, const uint8_t *bgra, uint8_t *entries, int *above) const;
    struct RowsSmoothed;
    // bgra's rows from picture row `first`; smoothed: how many are done, for takeRows to wait on
    // (none where no squares are). Only smoothRows touches `above` and `taken`, only takeRows rowsIn.
    void smoothRows(Picture &picture, const AVFrame *bgra, int first, RowsSmoothed &smoothed) const;
    void takeRows(Picture &picture, const AVFrame *bgra, RowsSmoothed *smoothed) const;
    void takeSmoothed(const Picture &picture, Lanes *row, const uint8_t *entries, int y) const;
    struct Walk;
    // answers: the table of them, passed in: read through the mapper, its address was read
    // again after every byte written.
    static void aim(Walk &walk, Lanes pixel, std::atomic<uint8_t> *answers);
    template <bool mayRest>
    void step(Walk &walk, int x, std::atomic<uint8_t> *answers) const;
    void mapRows(Picture &picture, int first, int count) const;

    std::array<uint32_t, 256> m_palette{};
    std::array<Lanes, 256> m_paletteLanes{};
    Doubled m_usable;
    std::vector<Slice> m_slices;
    // One more than the nearest entry of each 24-bit colour once found, else zero, as the
    // table starts: the last entry is the transparent slot in our palettes, and an opaque
    // one there is only searched each time. Threads filling it in race only to write the
    // same value.
    std::unique_ptr<ColourBytes> m_answers;
    std::shared_ptr<PicturePool> m_pictures = std::make_shared<PicturePool>();
};
