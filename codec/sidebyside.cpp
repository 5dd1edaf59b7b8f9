#include "sidebyside.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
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
        for (const std::unique_ptr<Helper> &helper : m_helpers) {
            {
                std::lock_guard<std::mutex> lock(helper->mutex);
                helper->stopping = true;
            }
            helper->woken.notify_one();
            helper->thread.join();
        }
    }

    // count: two parts or more.
    void run(int count, const std::function<void(int part)> &work)
    {
        const auto call = std::make_shared<Call>(work, count);
        // One helper a part, and only for cores no worker holds: woken beyond them, helpers
        // waited for a core while the caller ran their parts, or ran them late, holding it.
        const int wanted = std::min(count - 1, ThreadAtWork::coresLeft());
        std::vector<Helper *> woken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (!m_open.empty() && m_open.front()->taken.load() >= m_open.front()->count)
                m_open.pop_front();
            m_open.push_back(call);
            while (int(m_idle.size()) < wanted && m_helpers.size() < kMostThreads) {
                m_helpers.push_back(std::make_unique<Helper>());
                Helper *helper = m_helpers.back().get();
                helper->thread = std::thread([this, helper] { help(*helper); });
                m_idle.push_back(helper);
            }
            for (int i = 0; i < wanted && !m_idle.empty(); ++i) {
                woken.push_back(m_idle.back());
                m_idle.pop_back();
            }
        }
        // Each helper is handed the call under a lock of its own: woken together on one
        // lock, they queued for it, and the scheduler with them, on every short call.
        for (Helper *helper : woken) {
            {
                std::lock_guard<std::mutex> lock(helper->mutex);
                helper->call = call;
            }
            helper->woken.notify_one();
        }
        // The caller works too, on the parts no helper took yet, so a call ends however
        // busy the helpers are.
        runParts(*call, 0);
        std::unique_lock<std::mutex> lock(call->mutex);
        call->done.wait(lock, [&] { return call->allDone; });
    }

private:
    static constexpr size_t kMostThreads = 64;

    // Shared by the caller and the helpers handed it, so one that comes late finds no part
    // left instead of a call gone.
    struct Call
    {
        Call(const std::function<void(int part)> &work, int count) : work(work), count(count) {}

        const std::function<void(int part)> &work;
        const int count;
        std::atomic<int> taken{1}; // part 0 is the caller's
        std::atomic<int> finished{0};
        std::mutex mutex;
        std::condition_variable done;
        bool allDone = false;
    };

    struct Helper
    {
        std::mutex mutex;
        std::condition_variable woken;
        std::shared_ptr<Call> call; // handed over to be helped
        bool stopping = false;
        std::thread thread;
    };

    // Runs `part`, then takes the next part left, before the one run counts as finished: the
    // call's work stays valid while any thread still holds a part of it.
    static void runParts(Call &call, int part)
    {
        const int count = call.count;
        while (part < count) {
            call.work(part);
            const int next = call.taken.fetch_add(1);
            if (call.finished.fetch_add(1) + 1 == count) {
                std::lock_guard<std::mutex> lock(call.mutex);
                call.allDone = true;
                call.done.notify_one();
            }
            part = next;
        }
    }

    void help(Helper &helper)
    {
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock<std::mutex> lock(helper.mutex);
                helper.woken.wait(lock, [&] { return helper.stopping || helper.call; });
                if (helper.stopping)
                    return;
                call = std::move(helper.call);
            }
            // Once done, it helps calls still open before it sleeps again.
            while (call) {
                {
                    const ThreadAtWork atWork;
                    runParts(*call, call->taken.fetch_add(1));
                }
                call.reset();
                std::lock_guard<std::mutex> lock(m_mutex);
                while (!call && !m_open.empty()) {
                    if (m_open.front()->taken.load() < m_open.front()->count)
                        call = m_open.front();
                    else
                        m_open.pop_front();
                }
                if (!call)
                    m_idle.push_back(&helper);
            }
        }
    }

    std::mutex m_mutex;
    std::deque<std::shared_ptr<Call>> m_open; // calls that may have parts no one took yet
    std::vector<std::unique_ptr<Helper>> m_helpers;
    std::vector<Helper *> m_idle;
};

} // namespace

void runSideBySide(int count, const std::function<void(int part)> &work)
{
    if (count == 1)
        work(0);
    else if (count > 1)
        Helpers::shared().run(count, work);
}
