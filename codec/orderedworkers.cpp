/*
 * Runs a work step on a pool of threads and delivers the results in the order the frames were
 * submitted. submit clones each frame (and keeps a clone for the next item when withPrevious is
 * set), numbers it and queues it. Workers pop items, run m_work outside the lock and file each
 * result in m_done by its number. deliverReady hands on m_done entries only while their number is
 * m_nextDeliver. At most m_limit frames may be submitted and not yet delivered, and submit blocks
 * beyond that. Any failure sets m_failed, which skips later work and delivery and makes submit and
 * finish fail.
 */
#include "orderedworkers.h"

#include <algorithm>

#include "threadatwork.h"

namespace {

// A step that throws (an allocation that fails) fails its frame, not the program.
template <typename Step>
bool succeeds(const Step &step) noexcept
{
    try {
        return step();
    } catch (...) {
        return false;
    }
}

} // namespace

// For example, 4 threads with inFlight 0 give a limit of 6; a thread count of 0 or less still
// starts one worker.
OrderedWorkers::OrderedWorkers(int threads, Work work, Deliver deliver, bool withPrevious, Delivery delivery,
                               int inFlight)
    : m_work(std::move(work)), m_deliver(std::move(deliver)),
      m_limit(static_cast<size_t>(inFlight > 0 ? inFlight : std::max(1, threads) + 2)),
      m_withPrevious(withPrevious), m_delivery(delivery)
{
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back(&OrderedWorkers::workerLoop, this, i);
}

OrderedWorkers::~OrderedWorkers()
{
    stop();
    for (std::thread &thread : m_threads)
        thread.join();
    for (auto &waiting : m_waiting)
        release(waiting.second);
    for (auto &done : m_done)
        release(done.second);
    av_frame_free(&m_lastSubmitted);
}

int OrderedWorkers::defaultThreads(unsigned most)
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which becomes 1; with 16 cores and most 8 the result is
    // 8.
    return static_cast<int>(std::clamp(cores, 1u, std::max(1u, most)));
}

void OrderedWorkers::release(Item &item)
{
    av_frame_free(&item.frame);
    av_frame_free(&item.previous);
}

void OrderedWorkers::workerLoop(int worker)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        auto job = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        // After a failure the job is skipped but still filed as done, so delivery numbers keep no
        // gap and waiting threads move on.
        const bool ok = !m_failed && succeeds([&] {
            const ThreadAtWork atWork;
            return m_work(worker, job.second);
        });
        lock.lock();
        if (!ok)
            m_failed = true;
        m_done.emplace(job.first, std::move(job.second));
        m_changed.notify_all();
        if (m_delivery == Delivery::OnAnyThread)
            deliverReady(lock);
    }
}

bool OrderedWorkers::deliverReady(std::unique_lock<std::mutex> &lock)
{
    // One thread delivers at a time; the others leave it what they finish.
    if (m_delivering)
        return !m_failed;
    m_delivering = true;
    // Only consecutive numbers leave; a number still being worked stops the loop until its worker
    // files it.
    for (auto next = m_done.find(m_nextDeliver); next != m_done.end(); next = m_done.find(m_nextDeliver)) {
        Item item = std::move(next->second);
        m_done.erase(next);
        lock.unlock();
        const bool ok = !m_failed && succeeds([&] {
            const ThreadAtWork atWork;
            return m_deliver(item);
        });
        release(item);
        lock.lock();
        ++m_nextDeliver;
        if (!ok)
            m_failed = true;
        if (m_delivery == Delivery::OnAnyThread) // for a submitting thread waiting on it
            m_changed.notify_all();
    }
    m_delivering = false;
    return !m_failed;
}

bool OrderedWorkers::deliveredBefore(uint64_t index) const
{
    return m_failed || m_nextDeliver >= index || (!m_delivering && m_done.count(m_nextDeliver));
}

bool OrderedWorkers::submit(const AVFrame *frame, AVRational timeBase)
{
    Item item;
    item.frame = av_frame_clone(frame);
    item.previous = m_lastSubmitted;
    item.timeBase = timeBase;
    // item.previous takes over the last clone, so each clone is freed by exactly one item's
    // release.
    m_lastSubmitted = m_withPrevious ? av_frame_clone(frame) : nullptr;
    if (!item.frame || (m_withPrevious && !m_lastSubmitted)) {
        release(item);
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Example: with limit 6, m_nextDeliver 0 and m_nextSubmit 6, the submitter waits for
    // deliveredBefore(1), delivering whatever is ready each time it wakes.
    while (deliverReady(lock) && m_nextSubmit - m_nextDeliver >= m_limit)
        m_changed.wait(lock, [&] { return deliveredBefore(m_nextSubmit - m_limit + 1); });
    if (m_failed) {
        release(item);
        return false;
    }
    m_waiting.emplace_back(m_nextSubmit++, std::move(item));
    m_queued.notify_one();
    return true;
}

void OrderedWorkers::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_failed = true;
    }
    m_queued.notify_all();
    m_changed.notify_all();
}

bool OrderedWorkers::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // It waits for every submitted number, delivering on this thread as results arrive.
    while (deliverReady(lock) && m_nextDeliver < m_nextSubmit)
        m_changed.wait(lock, [&] { return deliveredBefore(m_nextSubmit); });
    return !m_failed;
}
