#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class BatchJob;

// One conversion run over rows of the list: a 100 ms scheduler starts one waiting row at a
// time, the finish reports count the batch down, and the batch's end runs the after-batch
// action (sleep or shut down). While a question about the batch is open it is held: no row
// starts and the action waits for the answer.
class ConversionBatch : public QObject
{
    Q_OBJECT

public:
    // Asks the user; true for the answer that stops the batch.
    using Question = std::function<bool()>;

    explicit ConversionBatch(QObject *parent = nullptr);

    void start(const QList<BatchJob *> &jobs);
    // Puts the batch's rows into waiting and starts the scheduler.
    void startWaiting();
    // One turn of the scheduler.
    void startNext();
    // Waiting rows go back to idle and the running job stops; its report ends the batch.
    void stop();
    // As stop, but the running job's report is not waited for: its row is going.
    void abandon();
    void jobProgress(unsigned int percent);
    void jobFinished(BatchJob *job, bool ok);
    // The row leaves the list; a late report of it belongs to no job of the batch.
    void forget(BatchJob *job);
    void countFinished() { ++m_nConvertedCount; }

    bool isConverting() const { return m_converting; }
    bool isHeld() const { return m_held; }
    // Stop's question, asked with the batch held; stops on the stopping answer.
    bool askToStop(const Question &question);
    // Exit's question during a batch; true when the program may close. Once agreed the batch
    // stays held, so nothing starts while the window goes, and the action is dropped.
    bool askToExit(const Question &question);

signals:
    void convertingChanged(bool converting);
    void progressChanged(int percent);
    // A row's job ended well; its output is to be recorded and the row to go.
    void jobConverted(BatchJob *job);
    // "name: reason" of every row the batch failed.
    void ended(const QStringList &failures);

private:
    void setConverting(bool converting);
    void hold();
    void release();
    void finish();
    static void runAfterBatchAction();

    QTimer m_converterTimer;
    // Rows not yet reported finished, in display order; and the one whose job runs.
    QList<BatchJob *> m_convertList;
    QList<BatchJob *> m_convertingList;
    unsigned int m_nConvertedCount = 0;
    unsigned int m_nConvertCount = 0;
    QStringList m_failures;
    bool m_converting = false;
    bool m_held = false;
    bool m_exitAgreed = false;
    // The batch ended while held: the action runs once the question is answered.
    bool m_actionDue = false;
};
