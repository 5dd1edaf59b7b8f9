#include "gif/palettegroups.h"
#include "testhome.h"

#include <QScopeGuard>

#include <atomic>
#include <thread>

namespace {

FramePtr grey(int level)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = frame->height = 16;
    av_frame_get_buffer(frame.get(), 0);
    for (int y = 0; y < 16; ++y)
        memset(frame->data[0] + y * frame->linesize[0], level, 16 * 4);
    return frame;
}

// Whether the table holds only zeros, as a mapper's answers must start.
bool allZero(const ColourBytes &table)
{
    static const uint8_t zeros[4096] = {};
    const auto *bytes = reinterpret_cast<const uint8_t *>(&table[0]);
    for (size_t at = 0; at < kEveryColour; at += sizeof(zeros))
        if (memcmp(bytes + at, zeros, sizeof(zeros)) != 0)
            return false;
    return true;
}

} // namespace

class TestPaletteGroups : public QObject
{
    Q_OBJECT

private slots:
    void groupsFollowTheLimit_data()
    {
        QTest::addColumn<int>("limitFrames");
        QTest::addColumn<int>("expectedFrames");
        QTest::addColumn<int>("groupFrames");
        QTest::addColumn<int>("mostAdmitted");
        QTest::addColumn<bool>("cut");
        QTest::newRow("room for many") << 300 << 0 << 36 << 54 << false;
        QTest::newRow("two thirds of the room") << 9 << 0 << 6 << 9 << false;
        QTest::newRow("room for eight, as at full size") << 8 << 0 << 5 << 8 << false;
        QTest::newRow("no room") << 0 << 0 << 1 << 2 << false;
        QTest::newRow("a clip that fits is cut in two") << 300 << 33 << 22 << 54 << true;
        QTest::newRow("a clip longer than a group is not") << 300 << 40 << 36 << 54 << false;
        QTest::newRow("nor one frame") << 300 << 1 << 36 << 54 << false;
    }

    // The pictures waiting for their palettes stay within the limit: a group holds two
    // thirds of it, so the next group can fill while the last is taken. Pictures are
    // admitted until they fill the limit, or half a group more where groups hold their
    // most frames, and one more as one settles. A clip cut in two counts its second group
    // before the first one's palette is made.
    void groupsFollowTheLimit()
    {
        QFETCH(int, limitFrames);
        QFETCH(int, expectedFrames);
        QFETCH(int, groupFrames);
        QFETCH(int, mostAdmitted);
        QFETCH(bool, cut);
        const FramePtr frame = grey(0);
        PaletteGroups groups(size_t(limitFrames) * size_t(frame->linesize[0] * frame->height),
                             uint64_t(expectedFrames));
        QVERIFY(groups.count(0, frame.get()));
        QCOMPARE(groups.groupFrames(), groupFrames);
        std::atomic<bool> countedAhead{false};
        std::thread countingAhead([&] { countedAhead = groups.count(uint64_t(groupFrames), frame.get()); });
        std::atomic<int> admitted{0};
        std::thread admitting([&] {
            while (groups.admit())
                ++admitted;
        });
        const auto stop = qScopeGuard([&] {
            groups.abandon();
            admitting.join();
            countingAhead.join();
        });
        QTRY_COMPARE(admitted.load(), mostAdmitted);
        groups.settled();
        QTRY_COMPARE(admitted.load(), mostAdmitted + 1);
        if (cut)
            QTRY_VERIFY(countedAhead.load());
    }

    // Groups come in order, each once its last picture is in, the last one short; and
    // pictures are handed on in order while more come than may be under way at once. Each
    // new palette brings its counters along for the mapper's answers, at zero again.
    void groupsComeInOrder()
    {
        const FramePtr frame = grey(0);
        PaletteGroups groups(size_t(3) * size_t(frame->linesize[0] * frame->height)); // groups of two
        QList<int> sizes;
        QList<int> levels;
        QList<bool> zeroed;
        std::thread taker([&] {
            PaletteGroups::Group group;
            while (groups.next(group)) {
                sizes << int(group.pictures.size());
                zeroed << (group.zeros && allZero(*group.zeros));
                while (!group.pictures.empty()) {
                    levels << PaletteGroups::take(group).frame->data[0][0];
                    groups.settled();
                }
            }
        });
        bool added = true;
        for (int i = 0; i < 7; ++i) {
            FramePtr picture = grey(10 * i);
            added = added && groups.admit() && groups.count(uint64_t(i), picture.get())
                    && groups.add(uint64_t(i), picture.get(), {1, 10});
        }
        QVERIFY(groups.close(added));
        taker.join();
        QVERIFY(added);
        QCOMPARE(sizes, QList<int>({2, 2, 2, 1}));
        QCOMPARE(levels, QList<int>({0, 10, 20, 30, 40, 50, 60}));
        QCOMPARE(zeroed, QList<bool>({true, true, true, true}));
    }

    // A group whose palette cannot be made (its colours were never counted) ends the
    // groups for whoever takes them, rather than keeping it waiting, and the clip fails:
    // the decode admits no more pictures either.
    void aFailedPaletteEndsTheGroups()
    {
        const FramePtr frame = grey(0);
        PaletteGroups groups(size_t(3) * size_t(frame->linesize[0] * frame->height)); // groups of two
        QList<int> sizes;
        std::atomic<int> taken{0};
        std::thread taker([&] {
            PaletteGroups::Group group;
            while (groups.next(group)) {
                sizes << int(group.pictures.size());
                ++taken;
                for (; !group.pictures.empty(); groups.settled())
                    PaletteGroups::take(group);
            }
        });
        for (int i = 0; i < 4; ++i) {
            FramePtr picture = grey(10 * i);
            if (i == 2)
                QTRY_COMPARE(taken.load(), 1);
            QVERIFY(groups.admit());
            if (i < 2)
                QVERIFY(groups.count(uint64_t(i), picture.get()));
            groups.add(uint64_t(i), picture.get(), {1, 10});
        }
        groups.close(true);
        taker.join();
        QCOMPARE(sizes, QList<int>({2}));
        QVERIFY(!groups.completed());
        QVERIFY(!groups.admit());
    }
};

GLINTORA_TEST_MAIN_CORE(TestPaletteGroups)
#include "tst_palettegroups.moc"
