/*
 * Tests the slider widget: a thumb image sets the thumb size and the track offsets, clicks, keys
 * and drags move the value, and the sendProgressValue signal reports the new position as a
 * fraction of the range. initTestCase writes the thumb strip once into the temporary directory,
 * and each test builds its own slider. Most sliders are 200 wide, so with a 16 wide thumb the
 * track runs from x 8 to x 192 and is 184 long. Mouse input goes through sendMouse and keys go
 * through the local sendKey. render paints the slider before thumb positions are read.
 */
#include "qzvbasebutton.h"
#include "qzvbaseslider.h"
#include "skinfixtures.h"
#include "testhome.h"

#include <QPushButton>
#include <QSignalSpy>

using namespace SkinFixtures;

class TestSlider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thumbForcesOffsets();
    void clickSetsValue_data();
    void clickSetsValue();
    void pullDisabledKeepsKeys();
    void keysStepAndClamp();
    void enterAndReturnIgnored();
    void tabReachesTheSliderAndItsKeysReachTheListeners();
    void thumbFollowsValue_data();
    void thumbFollowsValue();
    void dragOnThumb();
    void failedThumbImageGetsDefaultSize();
    void verticalGrowsUpwards();

private:
    // Path of the four-frame thumb strip written by initTestCase and shared by every test that
    // sets a thumb.
    QString m_thumb;
    QTemporaryDir m_dir;
};

namespace {

// Delivers one unmodified key press straight to the widget, so no focus or active window is
// needed.
void sendKey(QWidget &widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

}

void TestSlider::initTestCase()
{
    initToolkitTestEnvironment();
    // Four 16 x 16 logical frames.
    m_thumb = save(m_dir, "thumb.png", solidStrip({Qt::white, Qt::yellow, Qt::red, Qt::gray}, QSize(32, 32)));
}

// Offsets below half the thumb width are raised to it: the 2 asked for the right offset becomes 8,
// while the left 20 is kept. The valid length is 200 - 8 - 8 = 184.
void TestSlider::thumbForcesOffsets()
{
    QZVBaseSlider slider;
    slider.resize(200, 20);
    QVERIFY(slider.setBtnImage(m_thumb));
    QCOMPARE(slider.getButton()->size(), QSize(16, 16));
    QCOMPARE(slider.getTLOffset(), 8);
    QCOMPARE(slider.getRBOffset(), 8);
    QCOMPARE(slider.getValidLenght(), 184.0);
    slider.setOffset(20, 2);
    QCOMPARE(slider.getTLOffset(), 20);
    QCOMPARE(slider.getRBOffset(), 8);
}

// The value is minimum + (x - 8) / 184 * (maximum - minimum). For example, the quarter row gives
// (54 - 8) / 184 = 0.25, so the value is 25. A fraction of -1 marks rows that must emit nothing: a
// click on the current value, a click in the offset area left of x 8, or an empty range.
void TestSlider::clickSetsValue_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("presses");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("fraction");
    QTest::newRow("track start") << 0.0 << 100.0 << 8 << 1 << 0.0 << 0.0;
    QTest::newRow("track end") << 0.0 << 100.0 << 192 << 1 << 100.0 << 1.0;
    QTest::newRow("quarter") << 0.0 << 100.0 << 54 << 1 << 25.0 << 0.25;
    QTest::newRow("current value") << 0.0 << 100.0 << 100 << 1 << 50.0 << -1.0;
    QTest::newRow("offset area") << 0.0 << 100.0 << 4 << 1 << 50.0 << -1.0;
    // A range from 1: the value counts from the minimum, the fraction is unchanged.
    QTest::newRow("from minimum, end") << 1.0 << 100.0 << 192 << 1 << 100.0 << 1.0;
    // Here (100 - 8) / 184 = 0.5, which gives 1 + 0.5 * 99 = 50.5.
    QTest::newRow("from minimum, middle") << 1.0 << 100.0 << 100 << 1 << 50.5 << 0.5;
    // The second press at x 60 lands on the value that the first press set, so only the first
    // press emits.
    QTest::newRow("same click twice emits once") << 0.0 << 100.0 << 60 << 2 << 52.0 / 184 * 100 << 52.0 / 184;
    // setValue(50) is held to the single value 30, and a click cannot change it.
    QTest::newRow("empty range emits nothing") << 30.0 << 30.0 << 100 << 1 << 30.0 << -1.0;
}

void TestSlider::clickSetsValue()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, x);
    QFETCH(int, presses);
    QFETCH(double, value);
    QFETCH(double, fraction);
    QZVBaseSlider slider;
    slider.resize(200, 20);
    slider.setBtnImage(m_thumb);
    slider.setRange(minimum, maximum);
    // The clicks start from 50, which is why the current value row and the offset area row keep
    // 50.
    slider.setValue(50);
    QSignalSpy sent(&slider, &QZVBaseSlider::sendProgressValue);
    for (int press = 0; press < presses; ++press)
        sendMouse(slider, QEvent::MouseButtonPress, QPoint(x, 10), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(slider.value(), value);
    // Paints with the new value before the signal count is checked.
    render(slider);
    if (fraction < 0) {
        QCOMPARE(sent.count(), 0);
        return;
    }
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toDouble(), fraction);
}

// With pull disabled, a press and a drag leave the value at 0 and emit nothing. The Right key
// still steps it by 1. setValue never emits sendProgressValue.
void TestSlider::pullDisabledKeepsKeys()
{
    QZVBaseSlider slider;
    slider.resize(200, 20);
    slider.setBtnImage(m_thumb);
    slider.setEnabledPull(false);
    QSignalSpy sent(&slider, &QZVBaseSlider::sendProgressValue);
    sendMouse(slider, QEvent::MouseButtonPress, QPoint(100, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseMove, QPoint(150, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(slider.value(), 0.0);
    QCOMPARE(sent.count(), 0);
    sendKey(slider, Qt::Key_Right);
    QCOMPARE(slider.value(), 1.0);
    slider.setValue(30);
    QCOMPARE(slider.value(), 30.0);
    QCOMPARE(sent.count(), 0);
}

// The default range tops out at 100, so 99.5 + 1 is held at 100. Up also steps upwards and stays
// at 100. Down and Left each take 1 off, which gives 98.
void TestSlider::keysStepAndClamp()
{
    QZVBaseSlider slider;
    slider.setValue(99.5);
    QSignalSpy changed(&slider, &QZVBaseProgress::valueChanged);
    sendKey(slider, Qt::Key_Right);
    QCOMPARE(slider.value(), 100.0);
    QCOMPARE(changed.count(), 1);
    sendKey(slider, Qt::Key_Up);
    QCOMPARE(slider.value(), 100.0);
    sendKey(slider, Qt::Key_Down);
    sendKey(slider, Qt::Key_Left);
    QCOMPARE(slider.value(), 98.0);
}

void TestSlider::enterAndReturnIgnored()
{
    QZVBaseSlider slider;
    slider.setValue(40);
    sendKey(slider, Qt::Key_Return);
    sendKey(slider, Qt::Key_Enter);
    QCOMPARE(slider.value(), 40.0);
}

// The window must be active for Tab to move focus from the button to the slider. Right then steps
// from 0 to 1 in the default 0..100 range, which is reported as 0.01.
void TestSlider::tabReachesTheSliderAndItsKeysReachTheListeners()
{
    QWidget window;
    auto *before = new QPushButton(QStringLiteral("before"), &window);
    auto *slider = new QZVBaseSlider(&window);
    slider->setGeometry(0, 40, 200, 20);
    slider->setBtnImage(m_thumb);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), slider);
    QSignalSpy sent(slider, &QZVBaseSlider::sendProgressValue);
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toDouble(), 0.01);
}

// With a 16 wide thumb centred on the point: 50 gives 92 + 8 - 1 = 99 and 99 - 8 = 91. A value of
// 0 gives 7 - 8 = -1. The end of a range that starts at 1 gives 184 + 8 - 1 - 8 = 183.
void TestSlider::thumbFollowsValue_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("thumbX");
    // Point = track distance + start offset - 1; the thumb centres on it.
    QTest::newRow("middle") << 0.0 << 50.0 << 91;
    QTest::newRow("start") << 0.0 << 0.0 << -1;
    QTest::newRow("end from minimum 1") << 1.0 << 100.0 << 183;
}

void TestSlider::thumbFollowsValue()
{
    QFETCH(double, minimum);
    QFETCH(double, value);
    QFETCH(int, thumbX);
    QZVBaseSlider slider;
    slider.resize(200, 20);
    slider.setBtnImage(m_thumb);
    slider.setRange(minimum, 100);
    slider.setValue(value);
    render(slider);
    // The y of 2 is (20 - 16) / 2 for the 16 high thumb in the 20 high slider.
    QCOMPARE(slider.getButton()->pos(), QPoint(thumbX, 2));
}

void TestSlider::dragOnThumb()
{
    QWidget window;
    QZVBaseSlider *slider = new QZVBaseSlider(&window);
    slider->setGeometry(20, 20, 200, 20);
    slider->setBtnImage(m_thumb);
    window.show();
    // The thumb is pressed at its own centre (8, 8) after being painted at value 0. It is then
    // dragged far past the right end.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    render(*slider);
    QZVBaseButton *thumb = slider->getButton();
    QSignalSpy sent(slider, &QZVBaseSlider::sendProgressValue);
    sendMouse(*thumb, QEvent::MouseButtonPress, QPoint(8, 8), Qt::LeftButton, Qt::LeftButton);
    // Dragging beyond the end clamps to it.
    sendMouse(*thumb, QEvent::MouseMove, QPoint(400, 8), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(slider->value(), 100.0);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toDouble(), 1.0);
}

// A missing thumb file still returns true. The thumb falls back to 10 wide and the full 24 height,
// and the start offset is half of that width, 5.
void TestSlider::failedThumbImageGetsDefaultSize()
{
    QZVBaseSlider slider;
    slider.resize(200, 24);
    QVERIFY(slider.setBtnImage(m_dir.filePath("missing.png")));
    QCOMPARE(slider.getButton()->size(), QSize(10, 24));
    QCOMPARE(slider.getTLOffset(), 5);
}

// Without a thumb image, a press near the bottom gives a value near the minimum and a press near
// the top gives a value near the maximum.
void TestSlider::verticalGrowsUpwards()
{
    QZVBaseSlider slider;
    slider.setProgressPolicy(QZVBaseProgress::Vertical);
    slider.resize(20, 200);
    sendMouse(slider, QEvent::MouseButtonPress, QPoint(10, 198), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(slider.value() < 2);
    sendMouse(slider, QEvent::MouseButtonPress, QPoint(10, 2), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(slider.value() > 98);
}

GLINTORA_TEST_MAIN(TestSlider)
#include "tst_slider.moc"
