#include "sidebyside.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "threadatwork.h"

namespace {

// Threads kept for the parts, made as calls first need them. A GIF settles each frame in
// parts: a thread made and let go for every part cost more than a tenth of the job's CPU
// in the system, mapping and clearing stacks.
class Helpers
{
public:
    static Helpers &shared()
    {
        static Helpers helpers;
        return helpers;
    }

    ~Helpers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // count: two parts or more.
    void run(int count, const std::function<void(int part)> &work)
    {
        Call call(work, count);
        // One helper a part: woken all at once, the idle ones mostly went back to sleep, and
        // the GIF's thousands of short calls a clip kept the scheduler busy with them. And
        // only for cores no worker holds: woken beyond them, helpers waited for a core while
        // the caller ran their parts, or ran them late, holding the caller.
        const int helpers = std::min(count - 1, ThreadAtWork::coresLeft());
        std::unique_lock<std::mutex> lock(m_mutex);
        m_open.push_back(&call);
        while (m_idle < helpers && int(m_threads.size()) < kMostThreads) {
            m_threads.emplace_back([this] { help(); });
            ++m_idle;
        }
        for (int part = 0; part < helpers; ++part)
            m_changed.notify_one();
        // The caller works too, on the parts no helper took yet, so a call ends however
        // busy the helpers are.
        for (int part = 0; part < count; part = take(call))
            runPart(lock, call, part);
        call.done.wait(lock, [&] { return call.finished == count; });
    }

private:
    static constexpr int kMostThreads = 64;

    struct Call
    {
        Call(const std::function<void(int part)> &work, int count) : work(&work), count(count) {}

        const std::function<void(int part)> *work;
        int count;
        int taken = 1; // part 0 is the caller's
        int finished = 0;
        std::condition_variable done;
    };

    // The next part of the call for whoever asks, or its count once all are taken.
    int take(Call &call)
    {
        if (call.taken == call.count)
            return call.count;
        const int part = call.taken++;
        if (call.taken == call.count)
            for (auto open = m_open.begin(); open != m_open.end(); ++open)
                if (*open == &call) {
                    m_open.erase(open);
                    break;
                }
        return part;
    }

    static void runPart(std::unique_lock<std::mutex> &lock, Call &call, int part)
    {
        lock.unlock();
        (*call.work)(part);
        lock.lock();
        if (++call.finished == call.count)
            call.done.notify_one();
    }

    void help()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stopping || !m_open.empty(); });
            if (m_stopping)
                return;
            --m_idle;
            Call &call = *m_open.front();
            {
                const ThreadAtWork atWork;
                runPart(lock, call, take(call));
            }
            ++m_idle;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Call *> m_open; // calls with parts no one took yet
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stopping = false;
};

} // namespace

void runSideBySide(int count, const std::function<void(int part)> &work)
{
    if (count == 1)
        work(0);
    else if (count > 1)
        Helpers::shared().run(count, work);
}
