#include "orderedworkers.h"
#include "sidebyside.h"
#include "testhome.h"
#include "threadatwork.h"

#include <QScopeGuard>

#include <array>
#include <future>
#include <thread>

class TestOrderedWorkers : public QObject
{
    Q_OBJECT

private slots:
    void queuedFramesGoUnworkedOnceStoppedOrFailed_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("stopped with frames queued") << true;
        QTest::newRow("a step throws") << false;
    }

    // A cancelled job maps and encodes no frame it had queued; a step that runs out of
    // memory fails the job instead of ending the program.
    void queuedFramesGoUnworkedOnceStoppedOrFailed()
    {
        QFETCH(bool, stopped);
        std::promise<void> release;
        std::atomic<int> worked{0};
        OrderedWorkers workers(
            1,
            [&, released = release.get_future().share()](int, OrderedWorkers::Item &) {
                if (worked++ == 0 && stopped)
                    released.wait();
                return stopped || (throw std::bad_alloc(), false);
            },
            [](OrderedWorkers::Item &) { return true; });
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_GRAY8;
        frame->width = frame->height = 2;
        QCOMPARE(av_frame_get_buffer(frame, 0), 0);
        for (int i = 0; i < 3; ++i)
            workers.submit(frame, {1, 1});
        av_frame_free(&frame);
        if (stopped) {
            QTRY_COMPARE(worked.load(), 1);
            workers.stop();
            release.set_value();
        }
        QVERIFY(!workers.finish());
        QCOMPARE(worked.load(), 1);
    }

    // A step given fewer frames in flight than its threads and two takes no more: the GIF's
    // admission holds one decoded frame while the decoder makes the next, not three.
    void submitWaitsWhileFramesInFlight()
    {
        std::promise<void> release;
        std::atomic<int> started{0};
        OrderedWorkers workers(
            1,
            [&, released = release.get_future().share()](int, OrderedWorkers::Item &) {
                ++started;
                released.wait();
                return true;
            },
            [](OrderedWorkers::Item &) { return true; }, false, OrderedWorkers::Delivery::OnAnyThread, 1);
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_GRAY8;
        frame->width = frame->height = 2;
        QCOMPARE(av_frame_get_buffer(frame, 0), 0);
        QVERIFY(workers.submit(frame, {1, 1}));
        QTRY_COMPARE(started.load(), 1);
        auto second = std::async(std::launch::async, [&] { return workers.submit(frame, {1, 1}); });
        // A failed check leaves no worker, nor the second submit, waiting forever.
        const auto releaseOnce = qScopeGuard([&] {
            try {
                release.set_value();
            } catch (const std::future_error &) {
            }
        });
        QCOMPARE(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        release.set_value();
        QVERIFY(second.get());
        QVERIFY(workers.finish());
        QCOMPARE(started.load(), 2);
        av_frame_free(&frame);
    }

    // Results go on leaving, in order, while the thread that submitted the frames waits on
    // something else: the GIF's mapping thread waits for the next group's palette, which
    // waits for pictures that only frames delivered let go.
    void deliveriesGoOnWhileTheSubmitterWaits()
    {
        std::atomic<int> delivered{0};
        QList<int64_t> order;
        OrderedWorkers workers(
            2, [](int, OrderedWorkers::Item &) { return true; },
            [&](OrderedWorkers::Item &item) {
                order << item.frame->pts;
                ++delivered;
                return true;
            },
            false, OrderedWorkers::Delivery::OnAnyThread);
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_GRAY8;
        frame->width = frame->height = 2;
        QCOMPARE(av_frame_get_buffer(frame, 0), 0);
        for (int i = 0; i < 5; ++i) {
            frame->pts = i;
            QVERIFY(workers.submit(frame, {1, 1}));
        }
        av_frame_free(&frame);
        QTRY_COMPARE(delivered.load(), 5);
        QVERIFY(workers.finish());
        QCOMPARE(order, QList<int64_t>({0, 1, 2, 3, 4}));
    }

    void partsRunOnceFromCallersAtOnce_data()
    {
        QTest::addColumn<bool>("coresHeld");
        QTest::newRow("cores free") << false;
        QTest::newRow("every core held by workers, no helper woken") << true;
    }

    // Steps split in parts from several threads at once share the threads kept for them:
    // each part runs once, and each call returns only after all of its own.
    void partsRunOnceFromCallersAtOnce()
    {
        QFETCH(bool, coresHeld);
        const std::vector<ThreadAtWork> held(coresHeld ? std::thread::hardware_concurrency() : 0);
        constexpr int callers = 4, calls = 50, parts = 8;
        std::array<std::array<std::atomic<int>, parts>, callers> runs{};
        std::vector<std::thread> threads;
        for (int caller = 0; caller < callers; ++caller)
            threads.emplace_back([&, caller] {
                for (int call = 0; call < calls; ++call) {
                    runSideBySide(parts, [&](int part) { ++runs[size_t(caller)][size_t(part)]; });
                    for (const std::atomic<int> &run : runs[size_t(caller)])
                        if (run.load() != call + 1)
                            return;
                }
            });
        for (std::thread &thread : threads)
            thread.join();
        for (const auto &caller : runs)
            for (const std::atomic<int> &run : caller)
                QCOMPARE(run.load(), calls);
    }
};

GLINTORA_TEST_MAIN_CORE(TestOrderedWorkers)
#include "tst_orderedworkers.moc"
