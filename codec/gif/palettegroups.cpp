#include "gif/palettegroups.h"

#include <algorithm>

#include "gif/colourstatistics.h"

namespace {

// A Live Photo's frames at 10 fps, three seconds and a little more, fit in one group at
// 480 px (cut in two, as count() says): a palette from all of a clip made the bench's noisy
// and phone-like movies up to 4 % smaller, at a higher SSIM, than palettes of a second
// each; in groups of 30, the last three frames of a 3.3 s clip counted in 16 MB of
// counters of their own. Longer movies get palettes that follow them. At full size, a
// group is as long as memory allows.
constexpr int kMostGroupFrames = 36;

size_t bytesOf(const AVFrame *frame)
{
    return size_t(std::max(1, frame->linesize[0])) * size_t(std::max(1, frame->height));
}

} // namespace

PaletteGroups::PaletteGroups(size_t limitBytes, uint64_t expectedFrames)
    : m_limit(limitBytes), m_expectedFrames(expectedFrames)
{
}

PaletteGroups::~PaletteGroups() = default;

ColourStatistics &PaletteGroups::statisticsOf(uint64_t group)
{
    std::unique_ptr<ColourStatistics> &statistics = m_counting[group];
    if (!statistics && !m_spare.empty()) {
        statistics = std::move(m_spare.back());
        m_spare.pop_back();
    }
    if (!statistics)
        statistics = std::make_unique<ColourStatistics>();
    return *statistics;
}

bool PaletteGroups::count(uint64_t index, const AVFrame *bgra)
{
    ColourStatistics *statistics = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_groupFrames.load()) {
            // Every picture of a clip has the first one's size. Pictures admitted fill the
            // limit, so that as much of the next group as fits decodes while the group taken
            // maps: at full size half a group of five left a picture of room unused, and the
            // decoder waited. Groups of their most frames let no more than half a group more
            // wait: small pictures would otherwise fill the limit on a long movie only.
            const int fit = int(std::clamp<size_t>(m_limit / bytesOf(bgra), 2, 1000));
            const int frames = std::clamp(fit * 2 / 3, 1, kMostGroupFrames);
            m_mostWaiting.store(frames < kMostGroupFrames ? fit : frames * 3 / 2);
            // A clip that fits in one group waited for its last picture before any was
            // mapped: its palette, then the mapping and settling of every frame one after
            // the other, came after the decode, a tenth of a 480 px Live Photo's time. Cut
            // in two, the first two thirds map while the rest decode, and the last third
            // mostly keeps their palette; it counts beside them, its counters' pages
            // cleared while the decode goes on. The bench's 480 px GIFs of phone-like, P3
            // and recorded movies came 6-9 % sooner for about the same CPU and 16-25 MB
            // more, their sizes within 1.5 % and SSIM within 0.0002.
            const bool cut = m_expectedFrames > 1 && m_expectedFrames <= uint64_t(frames);
            m_groupFrames.store(cut ? int((2 * m_expectedFrames + 2) / 3) : frames);
            m_groupsCounting = cut ? 2 : 1;
        }
        // Counters take 16 MB a group: a picture of a later group waits for the palette
        // of the one filling.
        const uint64_t group = index / uint64_t(m_groupFrames.load());
        m_changed.wait(lock, [&] { return m_abandoned || group < m_madeGroups + m_groupsCounting; });
        if (m_abandoned)
            return false;
        statistics = &statisticsOf(group);
    }
    return statistics->add(bgra, index);
}

bool PaletteGroups::add(uint64_t index, AVFrame *bgra, AVRational timeBase)
{
    const int frames = m_groupFrames.load();
    if (!frames)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_abandoned)
            return false;
        FramePtr picture(av_frame_alloc());
        if (!picture)
            return false;
        av_frame_move_ref(picture.get(), bgra);
        m_filling.pictures.push_back({std::move(picture), timeBase});
    }
    return (index + 1) % uint64_t(frames) != 0 || handOver(true);
}

// Makes the palette of the group filled so far and hands it over. Only the thread that
// adds pictures fills the group, so the palette is made outside the lock.
bool PaletteGroups::handOver(bool ok)
{
    std::unique_ptr<ColourStatistics> statistics;
    Group group;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        group = std::move(m_filling);
        m_filling = Group{};
        const auto counted = m_counting.find(m_fillingGroup++);
        if (counted != m_counting.end()) {
            statistics = std::move(counted->second);
            m_counting.erase(counted);
        }
    }
    if (!ok || group.pictures.empty())
        return ok;
    group.palette.reset(av_frame_alloc());
    const bool made =
        statistics && group.palette && statistics->makePalette(group.palette.get(), m_current.get(), &m_lastCut);
    const bool kept = made && m_current && group.palette->data[0] == m_current->data[0];
    if (made)
        m_current.reset(av_frame_clone(group.palette.get()));
    // A new palette's mapper keeps its answers in the counters, zero again: in a table of
    // its own, new to the process, the first pictures mapped waited for its pages to be
    // cleared. A later group counts in a table made while the groups before it map.
    if (made && !kept)
        group.zeros = statistics->releaseCounters();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counters come back at zero, for a later group: sixteen million of them made anew for
    // each group kept the system busy clearing their memory.
    if (made && kept)
        m_spare.push_back(std::move(statistics));
    ++m_madeGroups;
    if (!made || !m_current) {
        m_abandoned = true;
        m_changed.notify_all();
        return false;
    }
    m_ready.push_back(std::move(group));
    m_changed.notify_all();
    return !m_abandoned;
}

bool PaletteGroups::admit()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Until the first picture is counted, the converting workers' own bound holds.
    m_changed.wait(lock,
                   [&] { return m_abandoned || !m_mostWaiting.load() || m_waiting < m_mostWaiting.load(); });
    ++m_waiting;
    return !m_abandoned;
}

bool PaletteGroups::close(bool ok)
{
    const bool handed = handOver(ok);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The last palette is made: the counters' 16 MB go while the last groups map.
    m_spare.clear();
    m_closed = true;
    m_abandoned = m_abandoned || !ok;
    m_changed.notify_all();
    return handed;
}

bool PaletteGroups::next(Group &group)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_abandoned || m_closed || !m_ready.empty(); });
    if (m_abandoned || m_ready.empty())
        return false;
    group = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

PaletteGroups::Picture PaletteGroups::take(Group &group)
{
    Picture picture = std::move(group.pictures.front());
    group.pictures.pop_front();
    return picture;
}

void PaletteGroups::settled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_waiting;
    m_changed.notify_all();
}

void PaletteGroups::abandon()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abandoned = true;
    m_changed.notify_all();
}

bool PaletteGroups::completed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed && !m_abandoned;
}
