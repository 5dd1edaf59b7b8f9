#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gif/colourstatistics.h"
#include "source/framesource.h"

// A clip's converted pictures in groups of consecutive frames, each group with a palette
// counted from its own pictures while the next ones decode. Pictures wait only until their
// group's palette is made and they are taken to be mapped, so the clip decodes once and
// what waits is bounded by bytes, however long the movie is.
class PaletteGroups
{
public:
    struct Picture
    {
        FramePtr frame;
        AVRational timeBase;
    };
    struct Group
    {
        FramePtr palette; // a 16x16 BGRA picture, as ColourStatistics makes it
        std::deque<Picture> pictures;
        // Where the palette is new, its counters, zero again: room for its mapper's answers.
        std::unique_ptr<ColourBytes> zeros;
    };

    // limitBytes: how many bytes of pictures may wait at once; a group holds two thirds of
    // that, within its most frames, and pictures of the next fill the rest beside it, or
    // half a group where groups hold their most frames. expectedFrames: how many the clip
    // should have, 0 when unknown; a clip that fits in one group is cut in two.
    PaletteGroups(size_t limitBytes, uint64_t expectedFrames = 0);
    ~PaletteGroups();
    PaletteGroups(const PaletteGroups &) = delete;
    PaletteGroups &operator=(const PaletteGroups &) = delete;

    // Pictures in a group, once the first picture set it; 0 before.
    int groupFrames() const { return m_groupFrames.load(); }
    // Counts the colours of the index-th picture of the clip (from 0) into its group's.
    // Safe to call from several threads; each picture once, before add().
    bool count(uint64_t index, const AVFrame *bgra);
    // A picture is on its way, from before it is converted until it is settled: waits while
    // too many are. False once the clip is abandoned.
    bool admit();
    // The index-th picture, in order: its reference is taken. A group's last picture makes
    // its palette, to be taken next. False once the clip is abandoned.
    bool add(uint64_t index, AVFrame *bgra, AVRational timeBase);
    // The pictures are all in (ok) or the pass failed: next() ends after the last group.
    bool close(bool ok);
    // Waits for the next group, its pictures taken one by one with take(); false at the end.
    bool next(Group &group);
    // Takes a picture of the group next() gave.
    static Picture take(Group &group);
    // A picture taken is settled and let go: a waiting admit() may go on. Safe to call from
    // any thread.
    void settled();
    // Whoever takes the groups gave up: add() fails from now on.
    void abandon();
    // Closed with every picture in, and no group given up: once next() ended, each group
    // was taken.
    bool completed();

private:
    bool handOver(bool ok);
    ColourStatistics &statisticsOf(uint64_t group);

    const size_t m_limit;
    const uint64_t m_expectedFrames;
    uint64_t m_groupsCounting = 1; // groups whose pictures may be counted at once
    std::atomic<int> m_groupFrames{0};
    std::atomic<int> m_mostWaiting{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<uint64_t, std::unique_ptr<ColourStatistics>> m_counting;
    std::vector<std::unique_ptr<ColourStatistics>> m_spare;
    Group m_filling;
    uint64_t m_fillingGroup = 0;
    uint64_t m_madeGroups = 0; // groups whose palettes are made, their counters free
    FramePtr m_current; // the last group's palette, which the next keeps where it serves
    ColourStatistics::CutFit m_lastCut;
    std::deque<Group> m_ready;
    int m_waiting = 0; // pictures admitted and not yet settled
    bool m_closed = false;
    bool m_abandoned = false;
};
