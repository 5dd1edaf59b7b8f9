#pragma once

#include <functional>

// Runs work(0) .. work(count - 1) side by side, on threads kept for it and the caller's,
// and returns when all have returned. For a short step that would keep the rest of a job
// waiting if it ran on one core. Parts must not wait for each other: when the kept
// threads are busy, the caller runs the parts left itself.
void runSideBySide(int count, const std::function<void(int part)> &work);
