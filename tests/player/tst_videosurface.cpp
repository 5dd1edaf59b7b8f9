/*
 * Exercises VideoImageWindow, its view and the VideoFrameCore helpers with synthetic frames. init
 * builds a fresh window for each test and cleanup deletes it. Frames are sent from a separate
 * thread, and the test waits on the view's upload counter before grabbing the widget and comparing
 * it with TestFrame::expected, the YuvToRgb reference. Under PLAYER_TEST_GL the OpenGL view is
 * tested and the suite skips when no context exists; otherwise the raster view is forced. Other
 * tests cover admission, odd-size copies, texture layout, placement, queue limits and mouse
 * signals.
 */
#include "playertestsupport.h"

#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <cmath>
#include <thread>
#include <vector>

#include <unistd.h>

#include "nsopenglvideoview.h"
#include "qvideoshowwidget.h"

using namespace VideoFrameCore;

namespace {

// Both are multiples of 8, so 8 x 8 luma blocks and 4 x 4 chroma blocks tile the picture exactly.
const int kW = 64, kH = 48;

bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A frame of flat 8 x 8 blocks (4 x 4 in chroma), in padded planes or packed.
struct TestFrame
{
    QByteArray planes[3];
    // Rows are padded past the picture: 80 bytes for 64 luma samples and 40 for 32 chroma samples.
    // Packed rows are 272 bytes for 64 four-byte pixels.
    int strides[3] = {kW + 16, kW / 2 + 8, kW / 2 + 8};
    unsigned char *data[3] = {};

    TestFrame(int seed, bool packed = false)
    {
        if (packed)
            strides[0] = kW * 4 + 16;
        // Packed frames fill only plane 0, and an empty plane 1 is what expected() and sendTo()
        // test for. Padding bytes get values too. Chroma coordinates are doubled so each chroma
        // sample takes the block of the luma pixels it covers.
        for (int i = 0; i < (packed ? 1 : 3); ++i) {
            const int shift = (i && !packed) ? 1 : 0;
            for (int y = 0; y < kH >> shift; ++y)
                for (int x = 0; x < strides[i]; ++x)
                    planes[i].append(char(value(seed, (x << shift) / (packed ? 4 : 1), y << shift, packed ? x % 4 : i)));
            data[i] = reinterpret_cast<unsigned char *>(planes[i].data());
        }
    }
    // Each 8 x 8 block gets one value per channel: luma 40 to 219 and chroma 70 to 189. For seed
    // 0, luma at x 8, y 0 falls in block 3, so it is 40 + 111 % 180 = 151.
    static int value(int seed, int x, int y, int channel)
    {
        const int block = (x / 8) * 3 + (y / 8) * 7 + channel * 5 + seed;
        return channel == 0 ? 40 + (block * 37) % 180 : 70 + (block * 53) % 120;
    }
    QRgb expected(int x, int y) const
    {
        // Packed pixels are checked as byte 0 blue, byte 1 green and byte 2 red; byte 3 is unused.
        if (planes[1].isEmpty())
            return qRgb(value(0, x, y, 2), value(0, x, y, 1), value(0, x, y, 0));
        const auto at = [&](int i, int px, int py) { return uchar(planes[i][py * strides[i] + px]); };
        // A planar pixel takes the chroma sample at half its coordinates.
        return YuvToRgb(at(0, x, y), at(1, x / 2, y / 2), at(2, x / 2, y / 2));
    }
    bool sendTo(VideoImageWindow *window) const
    {
        if (planes[1].isEmpty())
            return window->showImage(const_cast<uchar *>(data[0]), kW, kH, unsigned(strides[0]));
        return window->showYUVImage(const_cast<uchar **>(data), kW, kH, const_cast<int *>(strides));
    }
};

// The frame's samples in ten bits, two bytes each, with a lookup that shows limited-range
// BT.601 as the views' formula does: a channel's light is its R' to the 2.4, which the
// view's last step undoes. Not copyable: the lookup points into the curve.
struct DeepFrame
{
    QByteArray planes[3];
    int strides[3] = {};
    unsigned char *data[3] = {};
    std::vector<float> curve;
    MMC_ColourLookup lookup{};

    explicit DeepFrame(const TestFrame &frame)
    {
        // Each 8-bit sample is shifted up to ten bits (151 becomes 604) and stored in two
        // native-order bytes, which doubles every stride.
        for (int i = 0; i < 3; ++i) {
            strides[i] = frame.strides[i] * 2;
            for (char sample : frame.planes[i]) {
                const quint16 deep = quint16(uchar(sample) << 2);
                planes[i].append(reinterpret_cast<const char *>(&deep), 2);
            }
            data[i] = reinterpret_cast<unsigned char *>(planes[i].data());
        }
        // With samples read as fractions of 65535, these factors and the last column map 10-bit
        // luma 64 to 0 and 940 to 1, and chroma 512 to 0, since row[3] is −(row[0]·64 +
        // (row[1]+row[2])·512)/65535.
        const float luma = 65535.0f / (219 * 4);
        const float chroma = 65535.0f / (224 * 4);
        const float fromYcc[3][3] = {{1, 0, 1.402f}, {1, -0.344136f, -0.714136f}, {1, 1.772f, 0}};
        for (int r = 0; r < 3; ++r) {
            float *row = lookup.toRgb + 4 * r;
            row[0] = fromYcc[r][0] * luma;
            row[1] = fromYcc[r][1] * chroma;
            row[2] = fromYcc[r][2] * chroma;
            row[3] = -(row[0] * 64 + (row[1] + row[2]) * 512) / 65535.0f;
        }
        // Point i stands at −0.5 + 2.5·i/4095, so i 819 is 0 and i 4095 is 2.0. Inputs below zero
        // clamp to 0 before the power.
        for (int i = 0; i < 4096; ++i)
            curve.push_back(std::pow(std::max(-0.5f + 2.5f * float(i) / 4095, 0.0f), 2.4f));
        lookup.sampleBytes = 2;
        lookup.curvePoints = int(curve.size());
        lookup.curve = curve.data();
        lookup.curveFrom = -0.5f;
        lookup.curveTo = 2.0f;
        lookup.ootfGamma = 1.0f;
        lookup.toBt709[0] = lookup.toBt709[4] = lookup.toBt709[8] = 1.0f;
        lookup.serial = 1;
    }
    DeepFrame(const DeepFrame &) = delete;
};

} // namespace

class VideoSurfaceTest : public QObject
{
    Q_OBJECT

    VideoImageWindow *m_window = nullptr;

    VideoView *view() const { return m_window->videoShowWidget()->view(); }
    // Sends on a separate thread and joins, then waits for exactly one more upload, so a frame the
    // view refuses fails the wait.
    void send(const TestFrame &frame)
    {
        const int before = view()->counters().uploaded;
        std::thread([&] { QVERIFY(frame.sendTo(m_window)); }).join();
        QTRY_COMPARE(view()->counters().uploaded, before + 1);
    }
    // Block interiors against the CPU reference: within 1 for packed, 2 for planar frames.
    void verifyPicture(const TestFrame &frame)
    {
        auto *gl = qobject_cast<QOpenGLWidget *>(view()->widget());
        const QImage image = (gl ? gl->grabFramebuffer() : view()->widget()->grab().toImage()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(kW, kH));
        const int tolerance = frame.planes[1].isEmpty() ? 1 : 2;
        // The steps skip block edges: y runs 2, 3, 4, 5, then 10, 11, 12, 13, 18 and so on,
        // testing only offsets 2 to 5 within each block.
        for (int y = 2; y < kH; y += (y % 8 == 5) ? 5 : 1)
            for (int x = 2; x < kW; x += (x % 8 == 5) ? 5 : 1)
                QVERIFY2(near(image.pixel(x, y), frame.expected(x, y), tolerance),
                         qPrintable(QString("at %1,%2").arg(x).arg(y)));
    }

private slots:
    void initTestCase()
    {
#ifdef PLAYER_TEST_GL
        if (!QVideoShowWidget::isOpenGlAvailable())
            QSKIP("no OpenGL context here");
#else
        QVideoShowWidget::setForceRaster(true);
#endif
    }
    void init()
    {
        m_window = new VideoImageWindow;
        m_window->resize(kW, kH);
        // Before SetOpenGl and show, the window must refuse a frame.
        QVERIFY(!TestFrame(0).sendTo(m_window));
        m_window->SetOpenGl(true);
        m_window->setVideoSize(kW, kH);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup() { delete m_window; }

    void admission()
    {
        QTemporaryFile out;
        QVERIFY(out.open());
        // stdout is flushed before each swap, so earlier buffered output stays on the console and
        // the message reaches the file before the descriptor is restored.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        dup2(out.handle(), STDOUT_FILENO);
        std::atomic<int> pending{9};
        // With nine pending and false passed, the frame is refused and the message is printed with
        // a newline. Passing true admits it at the same count and raises pending to 10.
        const bool admitted = AdmitFrame(pending, false, "showImage too slow...");
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        QVERIFY(!admitted && out.seek(0));
        QCOMPARE(out.readAll(), QByteArray("showImage too slow...\n"));
        QVERIFY(AdmitFrame(pending, true, "") && pending == 10);
    }

    void planarCopyOfOddSizes()
    {
        const int strides[3] = {192, 96, 96};
        QByteArray planes[3] = {QByteArray(192 * 121, 7), QByteArray(96 * 61, 50), QByteArray(96 * 61, 60)};
        planes[0][120 * 192] = 9;
        unsigned char *data[3] = {reinterpret_cast<uchar *>(planes[0].data()), reinterpret_cast<uchar *>(planes[1].data()),
                                  reinterpret_cast<uchar *>(planes[2].data())};
        // For a 161 x 121 picture, luma gains a 122nd row copied from row 120, as the 9 at its
        // start shows. Chroma keeps 61 rows, with columns 0 to 80 from the source and 81 to 95 set
        // to neutral 128.
        const PlanarFrame copy = CopyPlanarFrame(data, 161, 121, strides);
        QCOMPARE(copy.planes[0].size(), 192 * 122);
        QCOMPARE(copy.planes[0].mid(121 * 192), copy.planes[0].mid(120 * 192, 192));
        QCOMPARE(int(copy.planes[0][121 * 192]), 9);
        for (int y = 0; y < 61; ++y)
            QVERIFY(copy.planes[2][y * 96 + 80] == 60 && copy.planes[1].mid(y * 96 + 81, 15) == QByteArray(15, char(128)));
        QCOMPARE(copy.planes[1].size(), 96 * 61);
        // Two-byte samples past the picture are neutral as ten bits.
        const PlanarFrame deep = CopyPlanarFrame(data, 40, 121, strides, 2);
        const auto *chroma = reinterpret_cast<const quint16 *>(deep.planes[1].constData());
        QVERIFY(deep.sampleBytes == 2 && chroma[19] == 0x3232 && chroma[20] == 512 && chroma[47] == 512);
    }

    // Ten-bit frames go up as 16-bit textures at full depth; the next 8-bit frame goes
    // back to bytes.
    void deepFramesThroughALookup()
    {
#ifndef PLAYER_TEST_GL
        QSKIP("only the OpenGL view draws lookups");
#else
        const TestFrame frame(3);
        const DeepFrame deep(frame);
        const int before = view()->counters().uploaded;
        std::thread([&] {
            QVERIFY(m_window->showYUVImage(const_cast<uchar **>(deep.data), kW, kH, const_cast<int *>(deep.strides),
                                           &deep.lookup));
        }).join();
        QTRY_COMPARE(view()->counters().uploaded, before + 1);
        // The deep frame's lookup reproduces the 8-bit frame's BT.601 colours, so the same
        // expected values apply.
        verifyPicture(frame);
        send(TestFrame(4));
        verifyPicture(TestFrame(4));
#endif
    }

    void textureSizesAndFormula()
    {
        // A 1920 x 1080 frame goes into a 2048 square texture, with 1920/2048 = 0.9375 visible
        // across and 1080/2048 = 0.52734375 down. 100 x 50 also becomes a square, 128 on a side.
        const TextureLayout hd = PackedTextureLayout(1920, 1080, 7680);
        QVERIFY(hd.width == 2048 && hd.height == 2048 && hd.visibleWidth == 0.9375f && hd.visibleHeight == 0.52734375f);
        const TextureLayout small = PackedTextureLayout(100, 50, 400);
        QVERIFY(small.width == 128 && small.height == 128);
        // The same size and a 400-byte stride reuse the texture; a 600-byte stride needs a new
        // one.
        QVERIFY(!PackedNeedsRealloc(QSize(100, 50), small, 100, 50, 400));
        QVERIFY(PackedNeedsRealloc(QSize(100, 50), small, 100, 50, 600));
        // Black, white and 75 % red, green and blue bars, within 2 per channel.
        const int yuv[][3] = {{16, 128, 128}, {235, 128, 128}, {65, 100, 212}, {112, 72, 58}, {35, 212, 114}};
        const QRgb rgb[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(191, 0, 0), qRgb(0, 191, 0), qRgb(0, 0, 191)};
        for (int i = 0; i < 5; ++i)
            QVERIFY(near(YuvToRgb(yuv[i][0], yuv[i][1], yuv[i][2]), rgb[i], 2));
    }

    void framesAreDrawnAtTheirOwnSize()
    {
#ifdef PLAYER_TEST_GL
        QVERIFY(qobject_cast<NSOpenGLVideoView *>(view()->widget()));
        // A broken shader draws black, and the next frame tries again.
        NSOpenGLVideoView::setForceShaderFailure(true);
        send(TestFrame(1));
        QCOMPARE(qobject_cast<QOpenGLWidget *>(view()->widget())->grabFramebuffer().pixel(20, 20), qRgb(0, 0, 0));
        NSOpenGLVideoView::setForceShaderFailure(false);
#endif
        for (const TestFrame &frame : {TestFrame(0), TestFrame(0, true), TestFrame(2)}) {
            send(frame);
            verifyPicture(frame);
        }
        // Built as the form says (with updates on), the view painted; a null frame is black.
        QVERIFY(m_window->videoShowWidget()->updatesEnabled() && view()->counters().painted > 0);
        // A null frame clears the picture; once the queue drains, the pixel with alpha masked off
        // must be black.
        std::thread([&] { m_window->showYUVImage(nullptr, 0, 0, nullptr); }).join();
        QTRY_COMPARE(view()->pendingFrames(), 0);
        QCOMPARE(view()->widget()->grab().toImage().pixel(60, 40) & 0xffffff, 0u);
    }

    void floodAndLifetime()
    {
        std::atomic<int> maxPending{0};
        std::atomic<bool> done{false};
        const TestFrame frames[2] = {TestFrame(3), TestFrame(4)};
        std::thread sender([&] {
            // Return values are ignored here, so refused frames are dropped while maxPending
            // records the deepest queue seen.
            for (int i = 0; i < 240; ++i) { // 120 frames per second for 2 s
                frames[0].sendTo(m_window);
                maxPending = std::max(maxPending.load(), view()->pendingFrames());
                std::this_thread::sleep_for(std::chrono::microseconds(8333));
            }
            // frames[1] is retried until admitted, so it is the last picture shown.
            while (!frames[1].sendTo(m_window))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        sender.join();
        QTRY_COMPARE(view()->pendingFrames(), 0);
        QVERIFY(maxPending <= kMaxPendingFrames);
        verifyPicture(frames[1]);
        // Views replaced while frames come, then the window deleted with frames queued.
        std::atomic<bool> stop{false};
        std::thread flood([&] {
            while (!stop)
                frames[0].sendTo(m_window), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // Alternates SetOpenGl between false and true, ending on true.
        for (int i = 0; i < 30; ++i)
            m_window->SetOpenGl(i % 2), QTest::qWait(5);
        stop = true;
        flood.join();
        // The main thread is blocked in join, so nothing drains the queue, and ten sends leave it
        // at kMaxPendingFrames.
        std::thread([&] {
            for (int i = 0; i < 10; ++i)
                frames[0].sendTo(m_window);
        }).join();
        QCOMPARE(view()->pendingFrames(), kMaxPendingFrames);
    }

    void placement()
    {
        m_window->hide();
        const auto place = [&](QSize window, int x, int y, bool scale) {
            m_window->resize(window);
            // The show widget gets a marker geometry, so a case that leaves it untouched reads
            // back as (1, 2, 3, 4).
            m_window->videoShowWidget()->setGeometry(1, 2, 3, 4);
            scale ? m_window->setVideoScale(x, y) : m_window->setVideoSize(x, y);
            return m_window->getVideoRect();
        };
        // In 800 x 600, 16:9 is 800 x 450 centred at y (600 − 450) / 2 = 75. In 1920 x 1080, 4:3
        // is 1440 wide at x 240. A zero ratio leaves the marker, and a 0 x 0 window centres 16 x 9
        // on the origin. A video size, unlike a scale, fills the window.
        QCOMPARE(place({800, 600}, 16, 9, true), QRect(0, 75, 800, 450));
        QCOMPARE(place({1920, 1080}, 4, 3, true), QRect(240, 0, 1440, 1080));
        QCOMPARE(place({800, 600}, 0, 9, true), QRect(1, 2, 3, 4));
        QCOMPARE(place({0, 0}, 16, 9, true), QRect(-8, -4, 16, 9));
        QCOMPARE(place({800, 600}, 1920, 1080, false), QRect(0, 0, 800, 600));
    }

    void mouse()
    {
        QSignalSpy click(m_window, &VideoImageWindow::emitPlayOrPause);
        QSignalSpy band(m_window, &VideoImageWindow::emitShowBtn);
        QSignalSpy fullScreen(m_window, &VideoImageWindow::emitFullScreen);
        QCursor::setPos(m_window->mapToGlobal(QPoint(10, 10)));
        // A click emits play-or-pause once; the press, move and release that follows is a drag and
        // adds no emission.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mousePress(m_window, Qt::LeftButton, {}, QPoint(10, 10));
        QCursor::setPos(m_window->mapToGlobal(QPoint(30, 30)));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(click.count(), 1);
        // With kH at 48 the moves are at y −2 and −1: the first reports false and the second true.
        for (int y : {kH - 50, kH - 49}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(5, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_window, &move);
        }
        QCOMPARE(band.count(), 2);
        QVERIFY(!band.at(0).at(0).toBool() && band.at(1).at(0).toBool());
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(fullScreen.count(), 1);
    }
};

PLAYER_TEST_MAIN(VideoSurfaceTest)
#include "tst_videosurface.moc"
