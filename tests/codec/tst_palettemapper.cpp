#include "gif/palettemapper.h"
#include "testhome.h"

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

AVFrame *bgraFrame(int width, int height)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    return frame;
}

uint8_t *pixelAt(const AVFrame *frame, int x, int y)
{
    return frame->data[0] + y * frame->linesize[0] + x * 4;
}

// Sierra-2-4A of a quarter of each error onto the nearest opaque entry (the first
// on a tie), written plainly.
std::vector<uint8_t> plainDiffusion(const AVFrame *picture, const AVFrame *palette)
{
    const int width = picture->width;
    std::vector<int> rows(size_t(width) * picture->height * 3);
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rows[(size_t(y) * width + x) * 3 + c] = pixelAt(picture, x, y)[c];
    const auto spread = [&](int x, int y, const int *error, int quarters) {
        if (x < 0 || x >= width || y >= picture->height)
            return;
        int *pixel = &rows[(size_t(y) * width + x) * 3];
        for (int c = 0; c < 3; ++c)
            pixel[c] = std::clamp(pixel[c] + error[c] * quarters / 4, 0, 255);
    };
    std::vector<uint8_t> indices;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < width; ++x) {
            const int *pixel = &rows[(size_t(y) * width + x) * 3];
            int best = 0;
            int bestDistance = INT_MAX;
            for (int i = 0; i < 256; ++i) {
                const uint8_t *entry = pixelAt(palette, i % 16, i / 16);
                int distance = 0;
                for (int c = 0; c < 3; ++c)
                    distance += (entry[c] - pixel[c]) * (entry[c] - pixel[c]);
                if (entry[3] == 0xFF && distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            indices.push_back(uint8_t(best));
            const uint8_t *chosen = pixelAt(palette, best % 16, best / 16);
            const int error[3] = {(pixel[0] - chosen[0]) / 4, (pixel[1] - chosen[1]) / 4, (pixel[2] - chosen[2]) / 4};
            spread(x + 1, y, error, 2);
            spread(x - 1, y + 1, error, 1);
            spread(x, y + 1, error, 1);
        }
    return indices;
}

// Maps a whole picture in one band.
std::vector<uint8_t> mapped(const PaletteMapper &mapper, const AVFrame *picture)
{
    AVFrame *pal8 = av_frame_alloc();
    PaletteMapper::Picture mapping;
    std::vector<uint8_t> indices;
    if (mapper.start(mapping, picture->width, picture->height, picture, pal8) && mapper.addRows(mapping, picture)
        && mapper.finish(mapping))
        for (int y = 0; y < picture->height; ++y)
            indices.insert(indices.end(), pal8->data[0] + y * pal8->linesize[0],
                           pal8->data[0] + y * pal8->linesize[0] + picture->width);
    av_frame_free(&pal8);
    return indices;
}

// Maps a picture whose noise is judged against the one before it.
std::vector<uint8_t> mappedAfter(const PaletteMapper &mapper, const AVFrame *picture, const AVFrame *before)
{
    AVFrame *pal8 = av_frame_alloc();
    PaletteMapper::Picture mapping;
    std::vector<uint8_t> indices;
    if (mapper.start(mapping, picture->width, picture->height, picture, pal8)) {
        mapper.judgeNoise(mapping, picture, before);
        if (mapper.addRows(mapping, picture) && mapper.finish(mapping))
            for (int y = 0; y < picture->height; ++y)
                indices.insert(indices.end(), pal8->data[0] + y * pal8->linesize[0],
                               pal8->data[0] + y * pal8->linesize[0] + picture->width);
    }
    av_frame_free(&pal8);
    return indices;
}

// A grey picture with noise of up to `noise` levels from `random`, rising `slope` halves of a
// level a pixel from left to right, and a dark square at squareX (none where negative).
AVFrame *noisyGrey(std::mt19937 &random, int noise, int squareX, int slope)
{
    AVFrame *picture = bgraFrame(64, 64);
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const bool inSquare = squareX >= 0 && x >= squareX && x < squareX + 16 && y >= 24 && y < 40;
            const int level =
                (inSquare ? 60 : 128 + (x - 32) * slope / 2) + int(random() % unsigned(2 * noise + 1)) - noise;
            uint8_t *p = pixelAt(picture, x, y);
            p[0] = p[1] = p[2] = uint8_t(level);
            p[3] = 0xFF;
        }
    return picture;
}

} // namespace

class TestPaletteMapper : public QObject
{
    Q_OBJECT

private slots:
    // Flat runs take the mapper's quick path, noise and gradients its search: every
    // index must be the one plain diffusion picks, whatever the bands the rows come in.
    void mapsAsPlainDiffusionDoes()
    {
        std::mt19937 random(7);
        AVFrame *palette = bgraFrame(16, 16);
        for (int i = 0; i < 256; ++i) {
            uint8_t *entry = pixelAt(palette, i % 16, i / 16);
            for (int c = 0; c < 3; ++c)
                entry[c] = uint8_t(random());
            entry[3] = i < 255 ? 0xFF : 0;
        }
        AVFrame *picture = bgraFrame(97, 23);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                uint8_t *p = pixelAt(picture, x, y);
                const uint8_t *exact = pixelAt(palette, 3, 0);
                for (int c = 0; c < 3; ++c)
                    p[c] = x < 20   ? exact[c]
                           : x < 35 ? uint8_t(200 - c * 60)
                           : x < 55 ? uint8_t(c == 2 ? x * 4 + y : 90)
                           : x < 75 ? uint8_t(x * 3 + y + c)
                                    : uint8_t(random());
                p[3] = 0xFF;
            }
        PaletteMapper mapper;
        QVERIFY(mapper.setPalette(palette));
        // Rows are mapped a few at a time: heights that leave the last few short and full.
        for (int height : {23, 20, 2}) {
            AVFrame top = *picture;
            top.height = height;
            const std::vector<uint8_t> expected = plainDiffusion(&top, palette);
            for (int band : {1, 5, 23}) {
                AVFrame *pal8 = av_frame_alloc();
                PaletteMapper::Picture mapping;
                QVERIFY(mapper.start(mapping, top.width, height, &top, pal8));
                // The transparent slot, which no opaque pixel maps to: shows a row left unmapped.
                std::fill_n(pal8->data[0], size_t(pal8->linesize[0]) * height, uint8_t(0xFF));
                for (int y = 0; y < height; y += band) {
                    AVFrame rows = top;
                    rows.height = std::min(band, height - y);
                    rows.data[0] = top.data[0] + y * top.linesize[0];
                    QVERIFY(mapper.addRows(mapping, &rows));
                }
                QVERIFY(mapper.finish(mapping));
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < top.width; ++x)
                        QCOMPARE(pal8->data[0][y * pal8->linesize[0] + x], expected[size_t(y) * top.width + x]);
                av_frame_free(&pal8);
            }
        }
        av_frame_free(&picture);
        av_frame_free(&palette);
    }

    // Noise that changes from the frame before over a flat area maps in runs of one entry,
    // where it was a new entry nearly every pixel; a still texture of the same noise, and
    // changing noise over a small part of the picture, map as they always did; nothing is
    // smoothed across an edge, and an edge through squares keeps no noise along it.
    void flatChangingNoiseMapsInRuns_data()
    {
        QTest::addColumn<int>("changingColumns"); // from the left, where the noise differs from before
        QTest::addColumn<int>("squareX");         // where a dark square is, -1 for none
        QTest::addColumn<int>("squareBefore");    // where it was before
        QTest::addColumn<bool>("stillIsClean"); // the rest: clean grey, else the same noise as before
        QTest::addColumn<bool>("stillSquare"); // one square at (32, 32) keeps its noise
        QTest::addColumn<int>("slope");           // halves of a level a pixel, left to right
        QTest::addColumn<bool>("inRuns");
        QTest::newRow("noise changing over a flat grey") << 64 << -1 << -1 << false << false << 0 << true;
        QTest::newRow("still texture of the same noise") << 0 << -1 << -1 << false << false << 0 << false;
        QTest::newRow("changing noise over a tenth of it") << 6 << -1 << -1 << false << false << 0 << false;
        QTest::newRow("changing noise over a tenth of a clean grey") << 6 << -1 << -1 << true << false << 0 << false;
        QTest::newRow("changing noise over a fifth of a clean grey") << 13 << -1 << -1 << true << false << 0 << true;
        QTest::newRow("a dark square moving over changing noise") << 64 << 24 << 8 << false << false << 0 << true;
        QTest::newRow("a dark square moving over changing noise, edges through squares")
            << 64 << 26 << 10 << false << false << 0 << true;
        QTest::newRow("changing noise around a square of still noise") << 64 << -1 << -1 << false << true << 0 << true;
        QTest::newRow("changing noise over a ramp") << 64 << -1 << -1 << false << false << 1 << false;
    }
    void flatChangingNoiseMapsInRuns()
    {
        QFETCH(int, changingColumns);
        QFETCH(int, squareX);
        QFETCH(int, squareBefore);
        QFETCH(bool, stillIsClean);
        QFETCH(bool, stillSquare);
        QFETCH(int, slope);
        QFETCH(bool, inRuns);
        AVFrame *palette = bgraFrame(16, 16);
        for (int i = 0; i < 256; ++i) {
            uint8_t *entry = pixelAt(palette, i % 16, i / 16);
            entry[0] = entry[1] = entry[2] = uint8_t(i);
            entry[3] = i < 255 ? 0xFF : 0;
        }
        constexpr int noise = 4;
        std::mt19937 random(11);
        AVFrame *picture = noisyGrey(random, noise, squareX, slope);
        AVFrame *before = noisyGrey(random, noise, squareBefore, slope);
        for (int y = 0; y < picture->height; ++y)
            for (int x = changingColumns; x < picture->width; ++x) {
                if (stillIsClean)
                    std::fill_n(pixelAt(picture, x, y), 3, uint8_t(128));
                std::copy_n(pixelAt(picture, x, y), 4, pixelAt(before, x, y));
            }
        if (stillSquare)
            for (int y = 32; y < 36; ++y)
                std::copy_n(pixelAt(picture, 32, y), 16, pixelAt(before, 32, y));
        PaletteMapper mapper;
        QVERIFY(mapper.setPalette(palette));
        const std::vector<uint8_t> indices = mappedAfter(mapper, picture, before);
        QCOMPARE(indices.size(), size_t(64 * 64));
        int runs = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t index = indices[size_t(y) * 64 + x];
                runs += x == 0 || index != indices[size_t(y) * 64 + x - 1];
                const bool inSquare = squareX >= 0 && x >= squareX && x < squareX + 16 && y >= 24 && y < 40;
                QVERIFY2(std::abs(index - (inSquare ? 60 : 128 + (x - 32) * slope / 2)) <= 2 * noise,
                         qPrintable(QString::number(x)));
            }
        if (inRuns)
            QVERIFY2(runs < 64 * 64 / 8, qPrintable(QString::number(runs)));
        else if (!slope)
            QVERIFY(indices == mapped(mapper, picture));
        // Away from the dark square, each row in runs repeats the one above, for the LZW.
        for (int y = 1; y < 64 && inRuns; ++y)
            if (y < 20 || y > 44)
                QVERIFY2(std::equal(&indices[size_t(y) * 64], &indices[size_t(y) * 64 + 64], &indices[size_t(y - 1) * 64]),
                         qPrintable(QString::number(y)));
        // The square of still noise, or the one the square's left edge runs through, takes
        // the entries of the noisy squares around it.
        const auto entriesIn = [&](int left, int top) {
            std::vector<uint8_t> square;
            for (int y = top; y < top + 4; ++y)
                square.insert(square.end(), &indices[size_t(y) * 64 + left], &indices[size_t(y) * 64 + left + 4]);
            std::sort(square.begin(), square.end());
            return std::unique(square.begin(), square.end()) - square.begin();
        };
        if (stillSquare)
            QVERIFY(entriesIn(32, 32) <= 2);
        if (squareX >= 0 && squareX % 4)
            QVERIFY(entriesIn(squareX / 4 * 4, 28) <= 3);
        // A ramp keeps its noise as a dither: smooth, the palette's steps showed as bands.
        if (slope)
            QVERIFY2(entriesIn(32, 32) >= 6, qPrintable(QString::number(entriesIn(32, 32))));
        av_frame_free(&before);
        av_frame_free(&picture);
        av_frame_free(&palette);
    }

    // A white surface a few levels off white, among pale entries of other hues, stays
    // white: spread error once built up into specks of pale cyan and blue on it.
    void flatBrightAreaGetsNoSpecks_data()
    {
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("cool white") << 244 << 250 << 250;
        QTest::newRow("bluish white") << 247 << 247 << 250;
        QTest::newRow("warm white") << 250 << 250 << 246;
    }
    void flatBrightAreaGetsNoSpecks()
    {
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        AVFrame *palette = bgraFrame(16, 16);
        const int pale[][3] = {{255, 255, 255}, {238, 236, 230}, {226, 248, 252}, {236, 238, 255}}; // red, green, blue
        for (int i = 0; i < 256; ++i) {
            uint8_t *entry = pixelAt(palette, i % 16, i / 16);
            for (int c = 0; c < 3; ++c)
                entry[c] = uint8_t(i < 4 ? pale[i][2 - c] : i / 3 + c * 10); // the others dark
            entry[3] = i < 255 ? 0xFF : 0;
        }
        AVFrame *picture = bgraFrame(64, 16);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                uint8_t *p = pixelAt(picture, x, y);
                p[0] = uint8_t(blue);
                p[1] = uint8_t(green);
                p[2] = uint8_t(red);
                p[3] = 0xFF;
            }
        PaletteMapper mapper;
        QVERIFY(mapper.setPalette(palette));
        const std::vector<uint8_t> indices = mapped(mapper, picture);
        QCOMPARE(indices.size(), size_t(64 * 16));
        QCOMPARE(size_t(std::count(indices.begin(), indices.end(), 0)), indices.size());
        av_frame_free(&picture);
        av_frame_free(&palette);
    }
};

GLINTORA_TEST_MAIN_CORE(TestPaletteMapper)
#include "tst_palettemapper.moc"
