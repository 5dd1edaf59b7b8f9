/*
 * Checks that KeptFrames keeps offered frames only while their bytes fit its limit. It also checks
 * that it drops them all once the expected count or the frames actually offered would pass that
 * limit, and that replay then hands back nothing.
 */
#include "gif/keptframes.h"
#include "testhome.h"

class TestKeptFrames : public QObject
{
    Q_OBJECT

private slots:
    void keepsUpToTheLimit_data()
    {
        QTest::addColumn<int>("limitFrames");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("replayed");
        QTest::newRow("exactly the limit") << 4 << 4.0 << 4 << 4;
        QTest::newRow("one over, length unknown") << 4 << 0.0 << 5 << 0;
        QTest::newRow("more expected than fit") << 4 << 5.0 << 1 << 0;
        QTest::newRow("longer than expected") << 4 << 2.0 << 6 << 0;
    }

    // The palette pass holds no more than the limit: a movie whose pictures would pass it
    // lets every one go at once, and is decoded again for mapping.
    void keepsUpToTheLimit()
    {
        QFETCH(int, limitFrames);
        QFETCH(double, expected);
        QFETCH(int, offered);
        QFETCH(int, replayed);
        FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_GRAY8;
        frame->width = frame->height = 16;
        QCOMPARE(av_frame_get_buffer(frame.get(), 0), 0);
        // The limit is in bytes, so one 16 by 16 gray frame's buffer is measured and multiplied:
        // four frames' worth for every row.
        const size_t frameBytes = size_t(frame->buf[0]->size);
        KeptFrames kept(size_t(limitFrames) * frameBytes, expected);
        for (int i = 0; i < offered; ++i) {
            FramePtr copy(av_frame_clone(frame.get()));
            kept.keep(copy.get(), {1, 10});
        }
        // keeping() stays true only in rows where every offered frame is still held; "more
        // expected than fit" drops even its single frame.
        QCOMPARE(kept.keeping(), replayed == offered);
        int used = 0;
        // replay still reports success when nothing is kept, calling the callback zero times.
        QVERIFY(kept.replay([&](AVFrame *, AVRational) {
            ++used;
            return true;
        }));
        QCOMPARE(used, replayed);
    }
};

GLINTORA_TEST_MAIN_CORE(TestKeptFrames)
#include "tst_keptframes.moc"
