#include "gif/colourstatistics.h"
#include "testhome.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using ColourAt = std::function<uint32_t(int, int)>;
Q_DECLARE_METATYPE(ColourAt)

namespace {

struct Frame
{
    AVFrame *frame = av_frame_alloc();
    Frame(int width, int height, const std::function<uint32_t(int, int)> &colourAt)
    {
        frame->format = AV_PIX_FMT_BGRA;
        frame->width = width;
        frame->height = height;
        av_frame_get_buffer(frame, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t *p = frame->data[0] + y * frame->linesize[0] + x * 4;
                const uint32_t c = colourAt(x, y);
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
                p[3] = 0xFF;
            }
    }
    ~Frame() { av_frame_free(&frame); }
};

// The palette's opaque colours as 0xRRGGBB, and how many entries are transparent.
QList<uint32_t> opaqueColours(const AVFrame *palette, int *transparent)
{
    QList<uint32_t> colours;
    *transparent = 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t *p = palette->data[0] + (i / 16) * palette->linesize[0] + (i % 16) * 4;
        if (p[3] == 0xFF)
            colours << (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        else
            ++*transparent;
    }
    return colours;
}

// The palette of one picture, as opaqueColours gives it; empty when it cannot be made.
QList<uint32_t> paletteOf(const Frame &picture, int *transparent)
{
    ColourStatistics statistics;
    AVFrame *palette = av_frame_alloc();
    const bool made = statistics.add(picture.frame) && statistics.makePalette(palette);
    const QList<uint32_t> colours = made ? opaqueColours(palette, transparent) : QList<uint32_t>();
    av_frame_free(&palette);
    return colours;
}

// The palette the statistics make, as opaqueColours gives it; empty when none is made.
QList<uint32_t> paletteMadeBy(ColourStatistics &statistics)
{
    AVFrame *palette = av_frame_alloc();
    int transparent = 0;
    const QList<uint32_t> colours = statistics.makePalette(palette) ? opaqueColours(palette, &transparent) : QList<uint32_t>();
    av_frame_free(&palette);
    return colours;
}

// Noise of one channel at a pixel, the same for every run: 2^bits levels around zero.
int noiseAt(int x, int y, int axis, int bits)
{
    const uint32_t hash = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(axis) * 83492791u) * 2654435761u;
    return int(hash >> (32 - bits)) - (1 << (bits - 1));
}

// The entry nearest a colour, and its squared distance.
std::pair<uint32_t, int> nearestOf(const QList<uint32_t> &entries, uint32_t colour)
{
    std::pair<uint32_t, int> nearest{0, INT_MAX};
    for (uint32_t e : entries) {
        const int dr = int(e >> 16) - int(colour >> 16);
        const int dg = int(e >> 8 & 0xFF) - int(colour >> 8 & 0xFF);
        const int db = int(e & 0xFF) - int(colour & 0xFF);
        const int squared = dr * dr + dg * dg + db * db;
        if (squared < nearest.second)
            nearest = {e, squared};
    }
    return nearest;
}

// The squared distance from a colour to the nearest of the entries.
int nearestDistance(const QList<uint32_t> &entries, uint32_t colour)
{
    return nearestOf(entries, colour).second;
}

// The squared difference in Y' from a colour to the nearest of the entries.
double nearestLightness(const QList<uint32_t> &entries, uint32_t colour)
{
    const uint32_t e = nearestOf(entries, colour).first;
    const double y = 0.299 * (int(e >> 16) - int(colour >> 16)) + 0.587 * (int(e >> 8 & 0xFF) - int(colour >> 8 & 0xFF))
                     + 0.114 * (int(e & 0xFF) - int(colour & 0xFF));
    return y * y;
}

} // namespace

class TestColourStatistics : public QObject
{
    Q_OBJECT

private slots:
    void fewColoursAreKeptExactly()
    {
        const uint32_t colours[3] = {0xFF0000, 0x00FF80, 0x123456};
        Frame picture(30, 10, [&](int x, int) { return colours[x % 3]; });
        ColourStatistics statistics;
        QVERIFY(statistics.add(picture.frame));
        // A flat picture shown for about a minute: one colour of 2^32 pixels, counted in
        // halves, which must not wrap its count round to none.
        statistics.addPixels(0x0000FF, uint64_t(1) << 31);
        statistics.addPixels(0x0000FF, uint64_t(1) << 31);
        // A count that only its counter's top bit holds, beside a colour counted in the picture.
        statistics.addPixels(0x00FF81, uint64_t(1) << 15);
        // Counts that only a counter's top bit holds, or that wrap it round to none.
        statistics.addPixels(0x00FF82, 0x80);
        QVERIFY(statistics.add(Frame(16, 16, [](int, int) { return 0x000080u; }).frame));
        AVFrame *palette = av_frame_alloc();
        QVERIFY(statistics.makePalette(palette));
        int transparent = 0;
        QList<uint32_t> found = opaqueColours(palette, &transparent);
        std::sort(found.begin(), found.end());
        QCOMPARE(found, (QList<uint32_t>{0x000080, 0x0000FF, 0x00FF80, 0x00FF81, 0x00FF82, 0x123456, 0xFF0000}));
        QCOMPARE(transparent, 249);
        av_frame_free(&palette);
    }

    // A smooth gradient of 64k colours: 255 entries, the last slot transparent, and
    // every pixel close to some entry.
    void manyColoursShareTheEntriesEvenly()
    {
        Frame picture(256, 256, [](int x, int y) { return uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) / 2); });
        int transparent = 0;
        const QList<uint32_t> entries = paletteOf(picture, &transparent);
        QCOMPARE(entries.size(), 255);
        QCOMPARE(transparent, 1);
        int worst = 0;
        for (int y = 0; y < 256; y += 5)
            for (int x = 0; x < 256; x += 5)
                worst = std::max(worst, nearestDistance(entries, uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) / 2)));
        QVERIFY2(worst <= 16 * 16 * 3, qPrintable(QString::number(worst)));
    }

    // Each pixel mapped to its nearest entry, without dithering, keeps the picture within
    // a PSNR, over the three channels or in lightness (Y') alone. A sky from dark to light
    // blue with small bright patches of mixed colours: a cut at the median of the widest
    // channel fell short (34.7 dB). Bars of camera noise: the cut's entries alone, each
    // its box's mean, fell short (38.23 dB). Noisy greys in lightness: the cut's entries
    // fell short (44.00 dB), and so did entries moved without weighing lightness (44.20).
    void palettesFitTheirColours_data()
    {
        QTest::addColumn<ColourAt>("colourAt");
        QTest::addColumn<bool>("lightness");
        QTest::addColumn<double>("leastPsnr");
        QTest::newRow("few bright colours among many") << ColourAt([](int x, int y) {
            if ((x / 16 + y / 16) % 23 == 0)
                return uint32_t((x * 7) & 0xFF) << 16 | uint32_t(255 - ((y * 5) & 0xFF)) << 8 | uint32_t((x * y) & 0xFF);
            return uint32_t(x / 2) << 16 | uint32_t(60 + y / 4) << 8 | uint32_t(128 + y / 2);
        }) << false << 35.5;
        QTest::newRow("noisy bars") << ColourAt([](int x, int y) {
            static const uint32_t bars[8] = {0xC01010, 0x10C010, 0xC0C010, 0x1010C0, 0xC010C0, 0x10C0C0, 0x808080, 0x404040};
            uint32_t colour = 0;
            for (int axis = 0; axis < 3; ++axis)
                colour = colour << 8 | uint32_t(int(bars[x / 32] >> (16 - 8 * axis) & 0xFF) + noiseAt(x, y, axis, 5));
            return colour;
        }) << false << 38.35;
        QTest::newRow("noisy greys, in lightness") << ColourAt([](int x, int y) {
            uint32_t colour = 0;
            for (int axis = 0; axis < 3; ++axis)
                colour = colour << 8 | uint32_t(std::clamp(x + noiseAt(x, y, axis, 4), 0, 255));
            return colour;
        }) << true << 44.3;
    }
    void palettesFitTheirColours()
    {
        QFETCH(ColourAt, colourAt);
        QFETCH(bool, lightness);
        QFETCH(double, leastPsnr);
        int transparent = 0;
        const QList<uint32_t> entries = paletteOf(Frame(256, 256, colourAt), &transparent);
        QVERIFY(!entries.isEmpty());
        double squares = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                squares += lightness ? nearestLightness(entries, colourAt(x, y)) : nearestDistance(entries, colourAt(x, y));
        const double psnr = 10 * std::log10(255.0 * 255.0 * 256 * 256 * (lightness ? 1 : 3) / squares);
        QVERIFY2(psnr >= leastPsnr, qPrintable(QString::number(psnr)));
    }

    // A group whose colours spread far less than the last cut's gets a palette of its own,
    // though the palette before serves it about as well as it served the last group.
    void aNarrowerGroupIsNotLeftWithTheWiderPalette()
    {
        const auto surface = [](int x, int y) { return uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) / 2); };
        ColourStatistics statistics;
        ColourStatistics::CutFit lastCut;
        AVFrame *wide = av_frame_alloc();
        AVFrame *narrow = av_frame_alloc();
        QVERIFY(statistics.add(Frame(256, 256, surface).frame) && statistics.makePalette(wide, nullptr, &lastCut));
        const auto patch = [&](int x, int y) { return surface(100 + x % 8, 100 + y % 8); };
        QVERIFY(statistics.add(Frame(8, 8, patch).frame) && statistics.makePalette(narrow, wide, &lastCut));
        int transparent = 0;
        QCOMPARE(opaqueColours(narrow, &transparent).size(), 64);
        av_frame_free(&wide);
        av_frame_free(&narrow);
    }

    // A bar in a colour far from every entry comes into view over a picture the palette
    // before still serves about as well overall: the group gets a palette that holds it.
    void aColourComingIntoViewGetsAnEntry()
    {
        const auto surface = [](int x, int y) { return uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) / 2); };
        const uint32_t bar = 0xFF00FF;
        const auto withBar = [&](int x, int y) { return y == 0 && x < 200 ? bar : surface(x, y); };
        ColourStatistics statistics;
        ColourStatistics::CutFit lastCut;
        AVFrame *before = av_frame_alloc();
        AVFrame *after = av_frame_alloc();
        QVERIFY(statistics.add(Frame(256, 256, surface).frame) && statistics.makePalette(before, nullptr, &lastCut));
        QVERIFY(statistics.add(Frame(256, 256, withBar).frame) && statistics.makePalette(after, before, &lastCut));
        int transparent = 0;
        const int apart = nearestDistance(opaqueColours(after, &transparent), bar);
        QVERIFY2(apart <= 4 * 4, qPrintable(QString::number(std::sqrt(apart))));
        av_frame_free(&before);
        av_frame_free(&after);
    }

    // Counts that pass or wrap their counters, added in one go or in parts, give the same
    // palette, whatever the counters hold of them.
    void countsCarriedPastTheirCountersGiveTheSamePalette()
    {
        const auto pixelsOf = [](uint32_t x, uint32_t y) { return uint64_t(x * 37 + y * 11) % 700 + 1; };
        ColourStatistics whole;
        ColourStatistics inParts;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const uint32_t colour = x << 18 | y << 10 | (x + y) << 1;
                const uint64_t pixels = pixelsOf(x, y);
                whole.addPixels(colour, pixels);
                inParts.addPixels(colour, pixels / 2);
                inParts.addPixels(colour, pixels - pixels / 2);
            }
        const QList<uint32_t> made = paletteMadeBy(whole);
        QVERIFY(!made.isEmpty());
        QCOMPARE(paletteMadeBy(inParts), made);
    }

    void countingFromSeveralThreadsGivesTheSamePalette()
    {
        std::vector<std::unique_ptr<Frame>> frames;
        for (int i = 0; i < 8; ++i)
            frames.push_back(std::make_unique<Frame>(64, 64, [i](int x, int y) {
                return uint32_t(x * 4 + i) << 16 | uint32_t(y * 4) << 8 | uint32_t((x * y + i) & 0xFF);
            }));
        ColourStatistics alone;
        ColourStatistics together;
        for (const auto &f : frames)
            QVERIFY(alone.add(f->frame));
        std::vector<std::thread> threads;
        for (const auto &f : frames)
            threads.emplace_back([&together, &f] { together.add(f->frame); });
        for (std::thread &t : threads)
            t.join();
        const QList<uint32_t> made = paletteMadeBy(alone);
        QVERIFY(!made.isEmpty());
        QCOMPARE(paletteMadeBy(together), made);
    }
};

GLINTORA_TEST_MAIN_CORE(TestColourStatistics)
#include "tst_colourstatistics.moc"
