/*
 * Checks that decoding only the frames ShownFrames::choose picks leaves unchanged what a
 * 10-per-second rate filter outputs. Each movie is decoded twice over the same PassClock range:
 * once in full, and once with source.decodeOnly limited to the choice made from the packet frame
 * times. Every frame inside the range goes through a FrameFilter built from the first such frame,
 * and each filter output is reduced to an MD5 digest of its pixels. The two digest lists must
 * match, with fewer frames decoded wherever the encoding lets frames be passed over. Other tests
 * call choose directly to check cancellation and very long pauses.
 */
#include "testhome.h"

#include <QCryptographicHash>

#include "pass/framefilter.h"
#include "pass/passclock.h"
#include "pass/shownframes.h"
#include "source/mediasource.h"
#include "testmedia.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// The same rate string goes to the filter and to choose, so both work to one rate.
constexpr char kRate[] = "fps=10";
// Passed to choose as its cancellation flag: false lets it choose, and cancelledChoiceChoosesNone
// shows that true makes it choose none.
const std::atomic<bool> kRunning{false};

struct Decoded
{
    QVector<QByteArray> shownDigests;
    int framesDecoded = 0;
};

// Packs the planes with alignment 1, so stride padding that may differ between decodes does not
// change the digest.
QByteArray pixelDigest(const AVFrame *frame)
{
    const auto format = AVPixelFormat(frame->format);
    QByteArray pixels(av_image_get_buffer_size(format, frame->width, frame->height, 1), '\0');
    av_image_copy_to_buffer(reinterpret_cast<uint8_t *>(pixels.data()), pixels.size(), frame->data, frame->linesize,
                            format, frame->width, frame->height, 1);
    return QCryptographicHash::hash(pixels, QCryptographicHash::Md5);
}

// Decodes a range at 10 frames a second the way a conversion pass does, every decoded
// frame going through the rate filter; with onlyShown the decoder passes over what it may.
Decoded decodeAtTenPerSecond(const QString &path, uint64_t start, uint64_t length, bool onlyShown)
{
    Decoded decoded;
    MediaSource source;
    // A file that fails to open gives an empty result, which the caller's check for at least 10
    // digests rejects.
    if (!source.open(path.toStdString(), nullptr) || !source.openDecoder())
        return decoded;
    if (onlyShown)
        source.decodeOnly(ShownFrames::choose(source.packetFrameTimes(), PassClock(start, length), kRate, kRunning));
    FrameFilter filter(1);
    FramePtr frame(av_frame_alloc());
    FramePtr shown(av_frame_alloc());
    // Drains every frame the filter has ready, unreferencing each so the next pull writes into an
    // empty frame.
    const auto collect = [&]() {
        while (filter.pull(shown.get()) > 0) {
            decoded.shownDigests.append(pixelDigest(shown.get()));
            av_frame_unref(shown.get());
        }
    };
    PassClock clock(start, length);
    bool built = false;
    while (source.nextFrame(frame.get()) > 0) {
        ++decoded.framesDecoded;
        const PassClock::Place place = clock.place(source.frameTimeUs(frame.get()), source.frameEndUs(frame.get()), frame->pts);
        // Decoding stops at the first frame after the range; frames before it are only
        // unreferenced.
        if (place == PassClock::Place::After)
            break;
        if (place == PassClock::Place::Inside) {
            // The filter is built lazily from the first frame inside the range, with a microsecond
            // time base.
            if (!built)
                built = filter.build(FrameFilter::paramsOf(frame.get(), {1, 1000000}), kRate,
                                     AVPixelFormat(frame->format));
            // A build or push failure discards everything decoded so far and returns an empty
            // Decoded.
            if (!built || !filter.push(frame.get()))
                return {};
            collect();
        }
        av_frame_unref(frame.get());
    }
    // Closing at the range's end flushes the frames the rate filter still holds, so the last shown
    // frames are collected too.
    if (built && filter.close(clock.endTime()))
        collect();
    return decoded;
}

} // namespace

class TestShownFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TestMedia::LivePhoto avc;
        avc.seconds = 2;
        m_avc = TestMedia::livePhoto(m_dir.path(), "avc.mov", avc);
        TestMedia::LivePhoto hevc = avc;
        hevc.codec = TestMedia::Codec::Hevc;
        hevc.layout = TestMedia::Layout::Phone;
        m_hevcPhone = TestMedia::livePhoto(m_dir.path(), "hevc.mov", hevc);
        // Its unreferenced B-frames sit in a layer of their own, which another layer's
        // pictures may refer to: nothing can be passed over.
        m_hevcLayers = TestMedia::encodedClip(m_dir.path(), "layers.mov", "testsrc2=size=320x240:rate=30:duration=2",
                                              {"-c:v", "libx265", "-x265-params", "log-level=error:temporal-layers=1",
                                               "-tag:v", "hvc1", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        QVERIFY2(!m_avc.isEmpty() && !m_hevcPhone.isEmpty() && !m_hevcLayers.isEmpty(),
                 qPrintable(TestMedia::lastError()));
    }

    // The frames shown, and every pixel of them, are those of a full decode.
    void decodesEveryFrameShown_data()
    {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<quint64>("start");
        QTest::addColumn<quint64>("length");
        QTest::addColumn<bool>("passesOver");
        QTest::newRow("H.264") << m_avc << quint64(0) << quint64(0) << true;
        QTest::newRow("HEVC as phones lay it out") << m_hevcPhone << quint64(0) << quint64(0) << true;
        // Starts 350 ms in and lasts 1.2 s, in microseconds like the frame times.
        QTest::newRow("HEVC, a range") << m_hevcPhone << quint64(350000) << quint64(1200000) << true;
        // Every frame must still be decoded here, so the restricted decode may not decode fewer.
        QTest::newRow("HEVC in temporal layers") << m_hevcLayers << quint64(0) << quint64(0) << false;
    }

    void decodesEveryFrameShown()
    {
        QFETCH(QString, movie);
        QFETCH(quint64, start);
        QFETCH(quint64, length);
        QFETCH(bool, passesOver);
        const Decoded every = decodeAtTenPerSecond(movie, start, length, false);
        const Decoded shown = decodeAtTenPerSecond(movie, start, length, true);
        // Requiring ten digests keeps an empty decode from passing by matching another empty one.
        QVERIFY(every.shownDigests.size() >= 10);
        QCOMPARE(shown.shownDigests, every.shownDigests);
        if (passesOver)
            QVERIFY2(shown.framesDecoded < every.framesDecoded, qPrintable(QString::number(shown.framesDecoded)));
        else
            QCOMPARE(shown.framesDecoded, every.framesDecoded);
    }

    // A job cancelled while the frames are chosen stops there and chooses none.
    void cancelledChoiceChoosesNone()
    {
        // A thousand times 33333 us apart, about 30 frames a second over roughly 33 s.
        std::vector<int64_t> times(1000);
        for (size_t i = 0; i < times.size(); ++i)
            times[i] = int64_t(i) * 33333;
        QVERIFY(!ShownFrames::choose(times, PassClock(0, 0), kRate, kRunning).empty());
        const std::atomic<bool> cancelled{true};
        // Same input as the line above, so only the flag makes the result empty.
        QVERIFY(ShownFrames::choose(times, PassClock(0, 0), kRate, cancelled).empty());
    }

    // A rate change fills a pause with copies of its picture: a still-ish movie's long
    // pause is kept, hours of one picture are damaged times and choose nothing.
    void choosesNothingForHoursOfOnePicture_data()
    {
        QTest::addColumn<qint64>("pauseUs");
        QTest::addColumn<int>("shown");
        // Three frames, at 0, 100 ms and 100 ms plus the pause. Under an hour all 3 are chosen; at
        // 61 minutes choose returns nothing, not only the late frame.
        QTest::newRow("59 minutes") << qint64(59) * 60000000 << 3;
        QTest::newRow("61 minutes") << qint64(61) * 60000000 << 0;
    }

    void choosesNothingForHoursOfOnePicture()
    {
        QFETCH(qint64, pauseUs);
        QFETCH(int, shown);
        const std::vector<int64_t> times{0, 100000, 100000 + pauseUs};
        QCOMPARE(int(ShownFrames::choose(times, PassClock(0, 0), kRate, kRunning).size()), shown);
    }

private:
    QTemporaryDir m_dir;
    QString m_avc;
    QString m_hevcPhone;
    QString m_hevcLayers;
};

GLINTORA_TEST_MAIN_CORE(TestShownFrames)
#include "tst_shownframes.moc"
