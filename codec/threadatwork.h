#pragma once

// Counts a thread of a job's worker pools as busy with a step while it lives: side-by-side
// calls wake kept helpers only for the cores such threads leave.
class ThreadAtWork
{
public:
    ThreadAtWork();
    ~ThreadAtWork();
    ThreadAtWork(const ThreadAtWork &) = delete;
    ThreadAtWork &operator=(const ThreadAtWork &) = delete;

    // Cores that no thread counted holds; 0 when they all are.
    static int coresLeft();
};
