/*
 * Moves stills from producers to a single writer thread through a queue of at most four, guarded
 * by one mutex and one condition variable that every change wakes. push blocks on a full queue,
 * and finish waits until the queue is empty and no write is in progress. After stop or a failed
 * write, both return false.
 */
#include "still/stillwriter.h"

namespace {

// A few stills absorb the disk's pauses; PNG stills run to megabytes each.
constexpr size_t kQueueDepth = 4;

} // namespace

StillWriter::StillWriter(Write write) : m_write(std::move(write)), m_thread(&StillWriter::writeLoop, this)
{
}

StillWriter::~StillWriter()
{
    stop();
    // stop comes first, so the loop leaves its wait and the join can return.
    m_thread.join();
}

bool StillWriter::push(std::vector<uint8_t> &&image)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failed || m_stopping || m_queue.size() < kQueueDepth; });
    if (m_failed || m_stopping)
        return false;
    m_queue.push_back(std::move(image));
    m_changed.notify_all();
    return true;
}

bool StillWriter::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failed || m_stopping || (m_queue.empty() && !m_writing); });
    return !m_failed && !m_stopping;
}

void StillWriter::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_changed.notify_all();
}

void StillWriter::writeLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        std::vector<uint8_t> image = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        // The lock is dropped during the write so push can queue more meanwhile; m_writing keeps
        // finish waiting until the write returns.
        lock.unlock();
        bool written = false;
        try {
            written = m_write(image);
        } catch (...) {
            // An allocation that fails fails the still, not the program.
        }
        lock.lock();
        m_writing = false;
        m_failed = m_failed || !written;
        if (m_failed)
            m_queue.clear();
        m_changed.notify_all();
    }
}
