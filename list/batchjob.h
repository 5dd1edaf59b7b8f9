#pragma once

#include <QString>

// A row's place in a batch; 3 is not used.
enum ConvertBarState { BarIdle = 0, BarConverting = 1, BarWaiting = 2, BarDone = 4, BarFailed = 5 };

// What a batch needs of one of its rows: the row's job is started, stopped and failed
// here, and it says how far it has come and why it failed. The row reports its finish
// to the batch.
class BatchJob
{
public:
    virtual ~BatchJob() = default;

    // Outputs the row adds to the batch's total.
    virtual int getConvertCount() const = 0;
    virtual void WaitConverVideo() = 0;
    virtual int getConvertState() const = 0;
    virtual void StartToConvertVideo(bool merge, bool fresh) = 0;
    virtual void StopConverVideo() = 0;
    virtual void FailConverVideo() = 0;
    virtual QString getVideoName() const = 0;
    virtual QString failureReason() const = 0;
    // What a job that did not end well left goes.
    virtual void removeOwnOutput() = 0;
};
