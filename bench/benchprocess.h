#pragma once

#include <functional>
#include <string>
#include <sys/time.h>
#include <vector>

// One measured run in a child process of its own, so peak memory belongs to that run alone.
struct RunFigures
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // user and system, every thread of the run
    long peakKb = 0;
};

// User or system time as the system accounts it, in seconds.
inline double secondsOf(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) * 1e-6;
}

RunFigures runInChild(const std::function<bool()> &work);
RunFigures runCommand(const std::vector<std::string> &arguments, std::string *output = nullptr);
