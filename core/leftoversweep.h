#pragma once

#include <QStringList>

#include <thread>

// Removes, on a thread of its own, the working files and folders that runs which ended
// without their clean-up (a kill, a crash) left where outputs go: the output folder and
// the folders the history's latest outputs live in. Destroying it waits for the sweep.
class LeftoverSweep
{
public:
    explicit LeftoverSweep(const QStringList &folders);
    ~LeftoverSweep();
    LeftoverSweep(const LeftoverSweep &) = delete;
    LeftoverSweep &operator=(const LeftoverSweep &) = delete;

    // The output folder as configured now, then the folders of the history's latest
    // outputs, newest first, each once.
    static QStringList knownFolders();

private:
    std::thread m_thread;
};
