/*
 * Runs one conversion batch over BatchJob rows. start snapshots the rows and their output total,
 * startWaiting marks them waiting and starts a 100 ms timer, and each tick of startNext launches
 * the first waiting row while none runs. Rows report through jobProgress and jobFinished, which
 * count the batch down and finish it once no row is left. While askToStop or askToExit has a
 * question open the batch is held: nothing starts, and the after-batch sleep or shutdown waits for
 * release.
 */
#include "conversionbatch.h"

#include "batchjob.h"
#include "listlog.h"
#include "mmc.h"
#include "qvideosettingxml.h"
#include "zvcommoninterface.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kSchedulerIntervalMs = 100;

} // namespace

ConversionBatch::ConversionBatch(QObject *parent)
    : QObject(parent)
{
    // The timer drives startNext; it runs only from startWaiting until finish or stop.
    connect(&m_converterTimer, &QTimer::timeout, this, &ConversionBatch::startNext);
}

void ConversionBatch::start(const QList<BatchJob *> &jobs)
{
    // An empty start changes nothing, not even a previous batch's counts.
    if (jobs.isEmpty())
        return;
    m_convertList = jobs;
    m_nConvertedCount = 0;
    m_nConvertCount = 0;
    for (BatchJob *job : jobs)
        m_nConvertCount += unsigned(job->getConvertCount());
    startWaiting();
}

void ConversionBatch::startWaiting()
{
    MMC_SetConvertingMode(1);
    setConverting(true);
    // Every row goes into waiting, the state startNext looks for.
    for (BatchJob *job : qAsConst(m_convertList))
        job->WaitConverVideo();
    m_convertingList.clear();
    m_converterTimer.start(kSchedulerIntervalMs);
}

void ConversionBatch::startNext()
{
    // One job at a time: while a job is listed in m_convertingList, or the batch is held, a tick
    // does nothing.
    if (m_held || !m_convertingList.isEmpty())
        return;
    const auto waiting = std::find_if(m_convertList.cbegin(), m_convertList.cend(),
                                      [](const BatchJob *job) { return job->getConvertState() == BarWaiting; });
    if (waiting == m_convertList.cend())
        return;
    BatchJob *next = *waiting;
    // Listed before the start call, because a start that fails reports through jobFinished at
    // once, and that report passes only for a listed job.
    m_convertingList.append(next);
    // A start that cannot run reports its failed finish from inside this call.
    next->StartToConvertVideo(false, true);
}

void ConversionBatch::jobProgress(unsigned int percent)
{
    if (m_nConvertCount == 0)
        return;
    // Finished outputs count as whole hundreds: with 4 outputs, 1 done and the current job at 50,
    // (100 + 50) / 4 gives 37.
    emit progressChanged(int((m_nConvertedCount * 100 + percent) / m_nConvertCount));
}

void ConversionBatch::jobFinished(BatchJob *job, bool ok)
{
    // A deleted row's or an earlier batch's late report belongs to no running job.
    if (!m_convertingList.contains(job))
        return;
    // Counted on success and failure alike, so progress moves past failed rows.
    ++m_nConvertedCount;
    if (!ok) {
        job->FailConverVideo();
        if (!job->failureReason().isEmpty())
            m_failures << QStringLiteral("%1: %2").arg(job->getVideoName(), job->failureReason());
    }
    m_convertList.removeAll(job);
    m_convertingList.removeAll(job);
    if (ok)
        emit jobConverted(job);
    else
        job->removeOwnOutput();
    if (m_convertList.isEmpty())
        finish();
}

void ConversionBatch::finish()
{
    m_converterTimer.stop();
    setConverting(false);
    // Never under an open question: the answer decides, and an agreed exit drops it.
    if (m_held)
        m_actionDue = !m_exitAgreed;
    else
        runAfterBatchAction();
    // The failures are handed over and cleared in one step, so the next batch starts with an empty
    // list.
    emit ended(std::exchange(m_failures, {}));
}

void ConversionBatch::runAfterBatchAction()
{
    const QString value = QVideoSettingXml::GetItemValue(QStringLiteral("SHOWDOWN_ITEM"),
                                                         QStringLiteral("Finished_All_Job"), QStringLiteral("0"));
    bool number = false;
    const int action = value.toInt(&number);
    // A value that is not a number does nothing; so does any number other than 1 and 2, including
    // the default 0.
    if (!number)
        return;
    if (action == 1) {
        qCDebug(lcList) << "\n\n\nSleep---------\n\n\n";
        ZvCommonInterface::sleepComputer();
    } else if (action == 2) {
        qCDebug(lcList) << "\n\n\ndown---------\n\n\n";
        ZvCommonInterface::shutdownComputer();
    }
}

void ConversionBatch::stop()
{
    m_converterTimer.stop();
    // The list is emptied first; the running job stays in m_convertingList, so its stop report
    // still passes jobFinished, finds m_convertList empty and finishes the batch.
    const QList<BatchJob *> batch = std::exchange(m_convertList, {});
    for (BatchJob *job : batch)
        job->StopConverVideo();
    setConverting(false);
}

void ConversionBatch::abandon()
{
    stop();
    // With m_convertingList cleared, the running job's later report fails jobFinished's check, so
    // no finish and no signal follow.
    m_convertingList.clear();
}

void ConversionBatch::forget(BatchJob *job)
{
    m_convertList.removeAll(job);
    m_convertingList.removeAll(job);
}

void ConversionBatch::setConverting(bool converting)
{
    m_converting = converting;
    emit convertingChanged(converting);
}

bool ConversionBatch::askToStop(const Question &question)
{
    hold();
    // The question runs with the batch held, so no row starts while it is open, and a batch ending
    // meanwhile leaves its action for release.
    const bool stopping = question();
    if (stopping)
        stop();
    release();
    return stopping;
}

bool ConversionBatch::askToExit(const Question &question)
{
    // Idle, or exit already agreed: there is nothing to ask.
    if (!m_converting || m_exitAgreed)
        return true;
    hold();
    // An agreed exit keeps the batch held and drops any due action; a refusal releases it, running
    // an action that fell due during the question.
    m_exitAgreed = question();
    if (m_exitAgreed)
        m_actionDue = false;
    else
        release();
    return m_exitAgreed;
}

void ConversionBatch::hold()
{
    m_held = true;
}

void ConversionBatch::release()
{
    m_held = false;
    // The flag is cleared before the action runs, so each ended batch runs it at most once.
    if (std::exchange(m_actionDue, false))
        runAfterBatchAction();
}
