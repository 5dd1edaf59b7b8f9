#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gif/hugepagearray.h"

extern "C" {
#include <libavutil/frame.h>
}

// Counts every pixel colour of some frames, from several threads at once, and cuts the colour
// space into the palette a GIF needs: box after box is cut in two where that takes the
// most squared error away, each entry the mean of its box, then moved to the mean of the
// colours nearest it. Holds no frame and no lock.
class ColourStatistics
{
public:
    ColourStatistics();
    ~ColourStatistics();
    ColourStatistics(const ColourStatistics &) = delete;
    ColourStatistics &operator=(const ColourStatistics &) = delete;

    // How well the last palette cut served its colours, for the next group to weigh its
    // current palette against without a cut of its own.
    struct CutFit
    {
        double error = 0; // squared levels per colour drawn
        double spread = 0; // squared levels per pixel around the colours' mean
    };

    // bgra: a BGRA frame, the picture-th counted. Large pictures are counted a row in
    // every few, from a row that moves on with picture. Safe to call from several threads.
    bool add(const AVFrame *bgra, uint64_t picture = 0);
    // pixels more of one colour (0xRRGGBB), as add() counts a run of them; before makePalette.
    void addPixels(uint32_t colour, uint64_t pixels);
    // A 16x16 BGRA picture: up to 255 colours, then the transparent slot; or a reference to
    // `current`, when there is one and it serves the colours counted about as well. The
    // counts start again from zero. lastCut: what the last cut made, updated by a new cut.
    bool makePalette(AVFrame *palette, const AVFrame *current = nullptr, CutFit *lastCut = nullptr);
    // The counters, which makePalette leaves at zero, given up for another table: nothing
    // more is counted.
    std::unique_ptr<ColourBytes> releaseCounters();

private:
    static constexpr uint32_t kNoColour = 0xFFFFFFFF;
    struct Tally
    {
        uint32_t colour = kNoColour;
        uint32_t count = 0;
    };
    struct Carried
    {
        uint32_t colour;
        uint64_t pixels;
    };
    struct TallyBatch
    {
        std::array<Tally, 64> tallies;
        size_t size = 0;
        std::vector<Carried> carried; // what passed the counters, carried over at the end
    };
    void addLater(TallyBatch &batch, const Tally &tally);
    void addBatch(TallyBatch &batch);
    // Adds pixels to the colour's counter; returns those that passed it, for m_carried.
    uint64_t addBelowCarry(uint32_t colour, uint64_t pixels);

    // One per 24-bit colour, the largest block a GIF job holds: 8 bits each, and what
    // passes them is carried in m_carried. Every page of them is new to the process: at
    // 16 bits the job peaked 14 - 22 MB higher for the same time.
    std::unique_ptr<ColourBytes> m_counts;
    std::unique_ptr<std::atomic<uint8_t>[]> m_touched; // per block of counters, whether any counted
    std::mutex m_carriedMutex;
    std::unordered_map<uint32_t, uint64_t> m_carried;
};
