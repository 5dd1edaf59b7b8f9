#include "batchjob.h"
#include "conversionbatch.h"
#include "qvideosettingxml.h"
#include "testhome.h"
#include "zvcommoninterface.h"

#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

// A row whose job runs until the test reports its finish.
class FakeJob : public BatchJob
{
public:
    explicit FakeJob(QString name)
        : m_name(std::move(name))
    {
    }

    int getConvertCount() const override { return 1; }
    void WaitConverVideo() override { m_state = BarWaiting; }
    int getConvertState() const override { return m_state; }
    void StartToConvertVideo(bool, bool) override { m_state = BarConverting; }
    void StopConverVideo() override
    {
        m_state = BarIdle;
        ++stops;
    }
    void FailConverVideo() override { m_state = BarFailed; }
    QString getVideoName() const override { return m_name; }
    QString failureReason() const override { return m_state == BarFailed ? QStringLiteral("broken") : QString(); }
    void removeOwnOutput() override {}

    // As a row reports its job's end.
    void finish(ConversionBatch &batch, bool ok)
    {
        if (ok)
            m_state = BarDone;
        batch.jobFinished(this, ok);
    }

    int stops = 0;

private:
    QString m_name;
    int m_state = BarIdle;
};

} // namespace

// The batch on its own: no window, no timer waited for; the scheduler's turns and the
// jobs' reports are driven by hand.
class TestConversionBatch : public QObject
{
    Q_OBJECT

private:
    QStringList m_power;

    static QList<BatchJob *> jobsOf(const std::vector<std::unique_ptr<FakeJob>> &jobs)
    {
        QList<BatchJob *> list;
        for (const auto &job : jobs)
            list << job.get();
        return list;
    }

private slots:
    void initTestCase()
    {
        QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "0"); // makes the settings file
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "1");
        ZvCommonInterface::setPowerHandler([this](ZvCommonInterface::PowerAction action) {
            m_power << (action == ZvCommonInterface::PowerAction::Sleep ? "sleep" : "down");
        });
    }

    void cleanupTestCase() { ZvCommonInterface::setPowerHandler({}); }

    void init() { m_power.clear(); }

    // A job that finishes while Stop, or an exit during the batch, asks: no row starts and
    // the after-batch action waits for the answer. A stop of a batch already ended changes
    // nothing of it; an agreed exit drops the action.
    void questionHoldsTheBatch_data()
    {
        QTest::addColumn<QString>("asking");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("power");
        QTest::addColumn<int>("converting"); // the row running after the answer; -1 for none
        QTest::newRow("Stop, last job ends, NO") << "stop" << 1 << false << QStringList{"sleep"} << -1;
        QTest::newRow("Stop, last job ends, YES") << "stop" << 1 << true << QStringList{"sleep"} << -1;
        QTest::newRow("Stop, first of two ends, NO") << "stop" << 2 << false << QStringList{} << 1;
        QTest::newRow("Stop, first of two ends, YES") << "stop" << 2 << true << QStringList{} << -1;
        QTest::newRow("exit, last job ends, Cancel") << "exit" << 1 << false << QStringList{"sleep"} << -1;
        QTest::newRow("exit, last job ends, OK") << "exit" << 1 << true << QStringList{} << -1;
    }

    void questionHoldsTheBatch()
    {
        QFETCH(QString, asking);
        QFETCH(int, rows);
        QFETCH(bool, yes);
        QFETCH(QStringList, power);
        QFETCH(int, converting);
        std::vector<std::unique_ptr<FakeJob>> jobs;
        for (int i = 0; i < rows; ++i)
            jobs.push_back(std::make_unique<FakeJob>(QStringLiteral("row%1").arg(i)));
        ConversionBatch batch;
        QSignalSpy ended(&batch, &ConversionBatch::ended);
        batch.start(jobsOf(jobs));
        batch.startNext();
        QCOMPARE(jobs.front()->getConvertState(), int(BarConverting));
        QStringList duringQuestion;
        const ConversionBatch::Question question = [&] {
            jobs.front()->finish(batch, true);
            batch.startNext();
            duringQuestion = m_power;
            if (rows > 1)
                [&] { QCOMPARE(jobs.at(1)->getConvertState(), int(BarWaiting)); }();
            return yes;
        };
        const bool answered = asking == "stop" ? batch.askToStop(question) : batch.askToExit(question);
        QCOMPARE(answered, yes);
        QVERIFY(duringQuestion.isEmpty());
        QCOMPARE(m_power, power);
        QCOMPARE(jobs.front()->stops, 0);
        batch.startNext();
        for (int i = 0; i < rows; ++i)
            QCOMPARE(jobs.at(i)->getConvertState() == BarConverting, i == converting);
        QCOMPARE(batch.isConverting(), converting >= 0);
        QCOMPARE(ended.count(), rows == 1 ? 1 : 0);
        QVERIFY(!batch.isHeld() || (asking == "exit" && yes));
    }

    // The stopped job's report ends the batch: its row is failed, and the action runs.
    void stoppedJobEndsTheBatch()
    {
        FakeJob job("stopped");
        ConversionBatch batch;
        QSignalSpy converting(&batch, &ConversionBatch::convertingChanged);
        batch.start({&job});
        batch.startNext();
        QVERIFY(batch.askToStop([] { return true; }));
        QCOMPARE(job.getConvertState(), int(BarIdle));
        QVERIFY(m_power.isEmpty());
        job.finish(batch, false);
        QCOMPARE(m_power, QStringList{"sleep"});
        QCOMPARE(job.getConvertState(), int(BarFailed));
        QCOMPARE(converting.last().first().toBool(), false);
    }
};

GLINTORA_TEST_MAIN_CORE(TestConversionBatch)
#include "tst_conversionbatch.moc"
