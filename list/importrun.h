#pragma once

#include "importrefusals.h"

#include <QSet>
#include <QStringList>

#include <atomic>
#include <mutex>

class ZvVideoConvertItem;

// One import: its candidates, its search, its progress base and its stop request, and the
// tests a candidate passes on the file-adding thread.
struct ImportRun
{
    enum class Candidate { Accepted, NotLivePhoto, Unreadable };
    // Where the search leaves the loading dialog's bar, in percent.
    static constexpr int kSearchBase = 20;

    // The file dialog's filter and the suffix test both read it.
    static const QString &supportedPatterns();
    static bool IsSupportFile(const QString &path);
    static bool IsSupportSuffix(const QString &suffix);
    static Candidate CheckMovie(const QString &path);
    // A new queue item for the movie at path, handed to the GUI thread; null when the movie
    // cannot be read.
    static ZvVideoConvertItem *CreateConvertItemInfo(const QString *path, int kind);

    // The search of the dropped paths: every supported file, folders walked through.
    void search();

    QStringList dropPaths;
    QStringList addPaths;
    bool searching = false;
    std::atomic<int> base{0};
    std::atomic<bool> stop{false};
    // Written by the walk, read on the GUI thread once its end has arrived.
    ImportRefusals refusals;

    // Items sent to the GUI thread and not yet taken: a pane torn down before they
    // arrive would otherwise lose them.
    void send(ZvVideoConvertItem *item);
    void take(ZvVideoConvertItem *item);
    ~ImportRun();

private:
    void addSubFolderImages(const QString &folder);

    std::mutex inFlightLock;
    QSet<ZvVideoConvertItem *> inFlight;
};
