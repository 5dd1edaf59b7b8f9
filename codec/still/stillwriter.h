#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Hands finished stills, in order, to a write function on a thread of its own, so the
// thread that feeds the decoder never waits on the disk. After a write fails, nothing
// more is written.
class StillWriter
{
public:
    using Write = std::function<bool(std::vector<uint8_t> &image)>;

    explicit StillWriter(Write write);
    ~StillWriter();
    StillWriter(const StillWriter &) = delete;
    StillWriter &operator=(const StillWriter &) = delete;

    // Queues a still; waits while the queue is full. False once a write has failed.
    bool push(std::vector<uint8_t> &&image);
    // Waits until every queued still is written; whether all were.
    bool finish();
    // Drops the stills not yet written; one being written ends first.
    void stop();

private:
    void writeLoop();

    const Write m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<uint8_t>> m_queue;
    bool m_writing = false;
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_thread;
};
