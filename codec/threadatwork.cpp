/*
 * Keeps a process-wide count of live ThreadAtWork objects; coresLeft subtracts it from the
 * hardware threads, so 8 cores with 3 alive leave 5, and 10 alive leave 0.
 */
#include "threadatwork.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

std::atomic<int> threadsAtWork{0};

} // namespace

ThreadAtWork::ThreadAtWork()
{
    threadsAtWork.fetch_add(1, std::memory_order_relaxed);
}

ThreadAtWork::~ThreadAtWork()
{
    threadsAtWork.fetch_sub(1, std::memory_order_relaxed);
}

int ThreadAtWork::coresLeft()
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(0, cores - threadsAtWork.load(std::memory_order_relaxed));
}
