#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <deque>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// Runs one step of a pipeline on several threads while results leave in the order the
// frames came in. Each worker keeps its own state (a filter graph, an encoder), so a
// step whose frames do not depend on each other scales with the cores. Results are
// delivered one at a time, on the thread that submits, or on any. A step that throws
// fails its frame.
class OrderedWorkers
{
public:
    struct Item
    {
        AVFrame *frame = nullptr;   // in: the frame; out: a replacement frame, or untouched
        AVFrame *previous = nullptr; // in: the frame submitted before it, for workers that ask
        AVRational timeBase{1, 1};
        std::vector<uint8_t> bytes; // out: encoded data, when the step encodes
    };
    using Work = std::function<bool(int worker, Item &item)>;
    using Deliver = std::function<bool(Item &item)>;
    // Who delivers: the thread that submits, as it submits and finishes; or whichever
    // thread finds the next result done, a worker too, so results go on leaving while the
    // submitting thread waits on something else.
    enum class Delivery { OnSubmitter, OnAnyThread };

    // withPrevious: each item also holds the frame submitted before it (none for the
    // first), for a step whose work depends on it. inFlight: how many frames may be
    // submitted and not yet delivered (0: two more than the threads).
    OrderedWorkers(int threads, Work work, Deliver deliver, bool withPrevious = false,
                   Delivery delivery = Delivery::OnSubmitter, int inFlight = 0);
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers &) = delete;
    OrderedWorkers &operator=(const OrderedWorkers &) = delete;

    // One per core, at most `most`.
    static int defaultThreads(unsigned most);

    // Copies the frame's reference; may block while too many frames are in flight.
    bool submit(const AVFrame *frame, AVRational timeBase);
    // Waits for every frame and delivers the rest.
    bool finish();
    // Frames still waiting are dropped unworked, nothing more is delivered and finish()
    // fails; steps under way end first. The destructor stops.
    void stop();

private:
    void workerLoop(int worker);
    bool deliverReady(std::unique_lock<std::mutex> &lock);
    // Whether every frame before the index-th is delivered, the next one waits for a
    // thread to deliver it, or a frame failed.
    bool deliveredBefore(uint64_t index) const;
    static void release(Item &item);

    Work m_work;
    Deliver m_deliver;
    std::mutex m_mutex;
    // Frames queued, for the workers; frames done or delivered, for a thread waiting to
    // submit or finish. One condition for both woke every idle worker at each frame done.
    std::condition_variable m_queued;
    std::condition_variable m_changed;
    std::deque<std::pair<uint64_t, Item>> m_waiting;
    std::map<uint64_t, Item> m_done;
    std::vector<std::thread> m_threads;
    uint64_t m_nextSubmit = 0;
    uint64_t m_nextDeliver = 0;
    const size_t m_limit;
    const bool m_withPrevious;
    const Delivery m_delivery;
    AVFrame *m_lastSubmitted = nullptr; // for the next item; only the submitting thread uses it
    // Also read outside the lock, to skip work once a frame has failed.
    std::atomic<bool> m_failed{false};
    bool m_stopping = false;
    bool m_delivering = false; // a thread is delivering; the others leave it what they finish
};
