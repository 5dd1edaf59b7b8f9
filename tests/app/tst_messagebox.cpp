/*
 * Drives the program's message box through ShowMessage while a ModalWatchdog answers each box as
 * it opens: by clicking a named button, by pressing Escape, or by first inspecting the live
 * dialog. Data-driven cases map style values to returned QMessageBox codes, to button captions and
 * places, and to the kind icon, which is recognised by comparing average colours of the rendered
 * box with the resource images. The geometry cases rebuild the expected window size and text
 * rectangle from font metrics and compare them with the box shown. The last two cases install the
 * store's notice and check that a settings file fault reaches the user in exactly one box that
 * names the path.
 */
#include "convertedinfo.h"
#include "modalwatchdog.h"
#include "qianyutil.h"
#include "qzvmessagedlg.h"
#include "showmessage.h"
#include "skinfixtures.h"
#include "qstorefile.h"
#include "qvideosettingxml.h"
#include "testhome.h"
#include "storenotice.h"

#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace SkinFixtures;

// The message box, run modally through ShowMessage and driven by the watchdog.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void results_data();
    void results();
    void restartFirstButtonKeepsBoxOpen();
    void buttons_data();
    void buttons();
    void kindIcon_data();
    void kindIcon();
    void geometry_data();
    void geometry();
    void manyLineFeeds();
    void title_data();
    void title();
    void stayOnTop_data();
    void stayOnTop();
    void unparsableFileIsToldOnce();
    void historyFailureAtQuitIsTold();
};

namespace {

// Class name the watchdog matches; every expect here passes it as both arguments.
const QString kBox = QStringLiteral("QZVMessageDlg");

// qobject_cast gives null for any other widget, so the inspections rely on the watchdog having
// matched kBox.
QZVMessageDlg *box(QWidget *modal)
{
    return qobject_cast<QZVMessageDlg *>(modal);
}

// The expected sizes in geometry and manyLineFeeds are measured with this font, so they hold only
// while the box lays out its text in the same font and pixel size.
QFont messageFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    return font;
}

QRect screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Mean colour of the pixels that are at least half opaque, so the transparent margins of an icon
// image do not dilute it; with no such pixel the result is an invalid QColor.
QColor averageColor(const QImage &image)
{
    // 64-bit sums, so summing the channels of a large resource image cannot overflow int.
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Manhattan distance over the three channels, ranging from 0 for equal colours to 765 for black
// against white; alpha is ignored.
int distance(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

}

void TestMessageBox::initTestCase()
{
    initToolkitTestEnvironment();
}

// Each row gives the style passed to ShowMessage, the button the watchdog clicks and the expected
// return. The close button maps to Cancel in the OK box but to No in the YES/NO box. The loop adds
// one Escape row per style, with an empty button, and Escape returns 0 whatever the style.
void TestMessageBox::results_data()
{
    QTest::addColumn<uint>("style");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << 0u << "m_btnOk" << int(QMessageBox::Ok);
    QTest::newRow("OK box, close") << 0u << "m_btnClose" << int(QMessageBox::Cancel);
    QTest::newRow("YES") << 0x412u << "m_btnOk" << int(QMessageBox::Yes);
    QTest::newRow("NO") << 0x412u << "m_btnCancel" << int(QMessageBox::No);
    QTest::newRow("YES/NO box, close") << 0x412u << "m_btnClose" << int(QMessageBox::No);
    QTest::newRow("OK of OK/Cancel") << 0x100u << "m_btnOk" << int(QMessageBox::Ok);
    QTest::newRow("Cancel") << 0x100u << "m_btnCancel" << int(QMessageBox::Cancel);
    QTest::newRow("Restart Later") << 0x200u << "m_btnCancel" << int(QMessageBox::Cancel);
    for (uint style : {0u, 0x412u, 0x100u, 0x200u, 0x32u})
        QTest::addRow("Escape, style 0x%x", style) << style << QString() << 0;
}

void TestMessageBox::results()
{
    QFETCH(uint, style);
    QFETCH(QString, button);
    QFETCH(int, result);
    ModalWatchdog dog;
    // An empty button column means the row is answered with Escape instead of a click.
    dog.expect(kBox, kBox, button.isEmpty() ? ModalWatchdog::pressKey(Qt::Key_Escape)
                                            : ModalWatchdog::clickButton(button));
    QCOMPARE(ShowMessage(QStringLiteral("Are you sure to stop converting?"), QString(), style, false), result);
    GLINTORA_VERIFY_WATCHDOG(dog);
}

void TestMessageBox::restartFirstButtonKeepsBoxOpen()
{
    // In the style whose buttons read Restart and Restart Later, two presses of the first button
    // leave the box up for the watchdog's next step, and only the close button ends ShowMessage,
    // returning Cancel.
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::clickButton("m_btnOk"));
    dog.expect(kBox, kBox, ModalWatchdog::clickButton("m_btnOk"));
    dog.expect(kBox, kBox, ModalWatchdog::clickButton("m_btnClose"));
    QCOMPARE(ShowMessage(QStringLiteral("Restart now?"), QString(), 0x200, false), int(QMessageBox::Cancel));
    GLINTORA_VERIFY_WATCHDOG(dog);
}

// An empty second caption means the Cancel button must be hidden; with 0x600 the Restart captions
// take precedence over YES/NO.
void TestMessageBox::buttons_data()
{
    QTest::addColumn<uint>("style");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("one button") << 0u << "OK" << "";
    QTest::newRow("warning only") << 0x12u << "OK" << "";
    QTest::newRow("YES/NO") << 0x412u << "YES" << "NO";
    QTest::newRow("OK/Cancel") << 0x100u << "OK" << "Cancel";
    QTest::newRow("restart") << 0x200u << "Restart" << "Restart Later";
    QTest::newRow("restart wins over YES/NO") << 0x600u << "Restart" << "Restart Later";
}

void TestMessageBox::buttons()
{
    QFETCH(uint, style);
    QFETCH(QString, first);
    QFETCH(QString, second);
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&](QWidget *modal) {
        QZVMessageDlg *dialog = box(modal);
        const int w = dialog->width();
        const int h = dialog->height();
        QCOMPARE(dialog->m_btnOk->text(), first);
        // Buttons are 80 x 25 with their bottoms 23 px above the box's bottom edge. A lone OK sits
        // at w - 113 and so ends 33 px from the right. In a pair, Cancel sits at w - 108 and OK at
        // w - 198, leaving a 10 px gap between them.
        QCOMPARE(dialog->m_btnOk->size(), QSize(80, 25));
        QCOMPARE(dialog->m_btnOk->font().pixelSize(), 12);
        QCOMPARE(dialog->m_btnOk->y(), h - 25 - 23);
        QCOMPARE(dialog->m_btnClose->pos(), QPoint(13, 13));
        QCOMPARE(dialog->m_btnCancel->isVisible(), !second.isEmpty());
        if (second.isEmpty()) {
            QCOMPARE(dialog->m_btnOk->x(), w - 113);
        } else {
            QCOMPARE(dialog->m_btnCancel->text(), second);
            QCOMPARE(dialog->m_btnCancel->pos(), QPoint(w - 80 - 28, h - 25 - 23));
            QCOMPARE(dialog->m_btnOk->x(), w - 80 - 80 - 38);
        }
    }, ModalWatchdog::pressKey(Qt::Key_Escape)));
    ShowMessage(QStringLiteral("Invalid path"), QString(), style, false);
    GLINTORA_VERIFY_WATCHDOG(dog);
}

// Rows with an empty icon expect the icon's place to look like the background: 0x2 alone and 0x30
// without 0x2 both show none.
void TestMessageBox::kindIcon_data()
{
    QTest::addColumn<uint>("style");
    QTest::addColumn<QString>("icon");
    QTest::newRow("warning") << 0x12u << "/pic/warning.png";
    QTest::newRow("success") << 0x22u << "/pic/Success.png";
    QTest::newRow("error") << 0x32u << "/pic/error.png";
    QTest::newRow("warning with YES/NO") << 0x412u << "/pic/warning.png";
    QTest::newRow("icon bit alone") << 0x2u << "";
    QTest::newRow("no icon bit") << 0x30u << "";
}

void TestMessageBox::kindIcon()
{
    QFETCH(uint, style);
    QFETCH(QString, icon);
    QImage shown;
    QRect text;
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&](QWidget *modal) {
        // The box is captured while it is still open; messageRect is the origin from which the
        // icon's place is measured below.
        shown = render(*modal);
        text = box(modal)->messageRect();
    }, ModalWatchdog::pressKey(Qt::Key_Escape)));
    ShowMessage(QStringLiteral("Short"), QString(), style, false);
    GLINTORA_VERIFY_WATCHDOG(dog);

    // The icon's place left of the text: 36 x 36 logical pixels.
    const int x = text.left() - 36 - 10;
    // Vertically centred on the text, then shifted 4 px down. With a text top of 67 and height 17:
    // 67 + (17 - 36) / 2 + 4 = 67 - 9 + 4 = 62, since integer division truncates toward zero.
    const int y = text.top() + (text.height() - 36) / 2 + 4;
    const QColor place = averageColor(shown.copy(x, y, 36, 36));
    // The background sample is 20 px tall and taken 60 px below the icon's place.
    const QColor background = averageColor(shown.copy(x, y + 60, 36, 20));
    if (icon.isEmpty()) {
        QVERIFY(distance(place, background) < 10);
        return;
    }
    QString nearest;
    int best = INT_MAX;
    // The shown icon is taken to be the resource whose average colour is nearest to that of the
    // icon's place.
    for (const char *candidate : {"/pic/warning.png", "/pic/Success.png", "/pic/error.png"}) {
        const QImage image(QIAnyUtil::getResourcePath() + QLatin1String(candidate));
        QVERIFY(!image.isNull());
        const int d = distance(place, averageColor(image.convertToFormat(QImage::Format_ARGB32)));
        if (d < best) {
            best = d;
            nearest = QLatin1String(candidate);
        }
    }
    QCOMPARE(nearest, icon);
}

// Rows cover: a line narrower than the box; a line wide enough to widen it; text that wraps onto
// several lines; explicit line feeds; long paths; a single token without spaces; and an empty
// message. The 0x12 and 0x412 rows add the icon.
void TestMessageBox::geometry_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<uint>("style");
    const QString words = QStringLiteral("convert ").repeated(140).trimmed();
    QTest::newRow("short line") << "Invalid path" << 0u;
    QTest::newRow("short line with icon") << "Invalid path" << 0x412u;
    QTest::newRow("wide line") << QStringLiteral("W").repeated(80) << 0u;
    QTest::newRow("wide line with icon") << QStringLiteral("W").repeated(80) << 0x12u;
    QTest::newRow("tall text") << words << 0u;
    QTest::newRow("two lines") << "First line\nsecond line" << 0u;
    const QString failed("\nIMG_0001.MOV: The output folder /tmp/glintora-test-bHuKWV/tmp/tst_mainwindowshot-rQC5hl/"
                         "blocker/Converted/IMG_0001 cannot be created.");
    QTest::newRow("long slash-separated paths") << "Not converted:\n" + failed.repeated(2) << 0x12u;
    QTest::newRow("long name without spaces") << "IMG_" + QStringLiteral("0123456789").repeated(12) + ".MOV" << 0x12u;
    QTest::newRow("empty") << "" << 0u;
}

void TestMessageBox::geometry()
{
    QFETCH(QString, message);
    QFETCH(uint, style);
    // Bit 0x2 reserves room for the icon, which narrows the growth threshold, the width cap and
    // the added margin by 42 px each and moves a wide text's left edge from 40 to 92.
    const bool icon = style & 0x2;
    const QFontMetrics metrics(messageFont());
    const int feeds = message.count(QLatin1Char('\n'));
    // A single line takes the larger of its ink box and its advance, so a glyph that overhangs its
    // advance is still counted.
    int width = qMax(metrics.boundingRect(message).width(), metrics.horizontalAdvance(message));
    if (feeds > 0) {
        int longest = 0;
        int start = 0;
        for (const QString &line : message.split(QLatin1Char('\n'))) {
            longest = qMax(longest, line.size() + (start > 0 ? 1 : 0));
            start += line.size() + 1;
        }
        // With line feeds, the width is that of a prefix: the feed count plus the longest line's
        // length (counting its leading feed) plus 4 characters. For "First line\nsecond line" the
        // lengths are 10 and 11 + 1 = 12, so the first 1 + 12 + 4 = 17 characters are measured.
        width = metrics.boundingRect(message.left(feeds + longest + 4)).width();
    }
    const int grows = icon ? 139 : 181;
    // A width over 181 (139 with icon) widens the box and is capped at 520 (478). Without an icon,
    // 300 px gives a box 381 wide with the text at 40. Narrower text keeps the box 262 wide and
    // centres it: 100 px gives (261 - 100) / 2 = 80.
    const bool wide = width > grows;
    if (wide)
        width = qMin(width, icon ? 478 : 520);
    // Text without a space to break at wraps where the line is full.
    const int wrapping = message.contains(QLatin1Char(' ')) ? Qt::TextWordWrap : Qt::TextWrapAnywhere;
    // Measured at width + 1, the same width the box reports for its text rectangle.
    const int textHeight = metrics.boundingRect(QRect(0, 0, width + 1, 0), wrapping, message).height();
    // Centred only while the text ends 15 above the buttons.
    const bool tall = (161 - textHeight) / 2 - 5 + textHeight + 15 + 48 > 161;
    if (message == QLatin1String("Invalid path"))
        QCOMPARE(textHeight, metrics.height()); // a short message keeps to one line
    // A height of 16 gives a top of (161 - 16) / 2 - 5 = 67 and 67 + 16 + 63 = 146, which fits, so
    // the box stays 162 tall. From a height of 47 the sum passes 161: the text then starts at 45
    // and the box grows to height + 109, never below 162.
    const QSize expectedSize(wide ? width + (icon ? 123 : 81) : 262, tall ? qMax(textHeight + 109, 162) : 162);
    const int expectedLeft = wide ? (icon ? 92 : 40) : (261 - width) / 2 + (icon ? 8 : 0);
    const int expectedTop = tall ? 45 : (161 - textHeight) / 2 - 5;

    QRect windowGeometry;
    QRect text;
    int buttonTop = 0;
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&](QWidget *modal) {
        windowGeometry = modal->geometry();
        text = box(modal)->messageRect();
        buttonTop = box(modal)->m_btnOk->y();
    }, ModalWatchdog::pressKey(Qt::Key_Escape)));
    ShowMessage(message, QString(), style, false);
    GLINTORA_VERIFY_WATCHDOG(dog);

    QCOMPARE(windowGeometry.size(), expectedSize);
    // The box is centred on the primary screen to within 1 px on each axis.
    QVERIFY(qAbs(windowGeometry.center().x() - screen().center().x()) <= 1);
    QVERIFY(qAbs(windowGeometry.center().y() - screen().center().y()) <= 1);
    QCOMPARE(text, QRect(expectedLeft, expectedTop, width + 1, textHeight + 1));
    // The text must end above the top of the OK button.
    QVERIFY2(text.bottom() < buttonTop, qPrintable(QString::number(text.bottom())));
}

void TestMessageBox::manyLineFeeds()
{
    // Forty line feeds: every one is counted, none is dropped or overruns a table.
    const QString message = QStringLiteral("line\n").repeated(40) + QStringLiteral("the longest last line");
    const QFontMetrics metrics(messageFont());
    // This is 22 characters, so the first 40 + 22 + 4 = 66 characters are measured, as in
    // geometry, and capped at 520 because there is no icon.
    const int longest = QStringLiteral("\nthe longest last line").size();
    const int expectedWidth = qMin(520, metrics.boundingRect(message.left(40 + longest + 4)).width());
    QRect text;
    QRect window;
    int hiddenLines = 0;
    int handleRows = 0;
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&](QWidget *modal) {
        text = box(modal)->messageRect();
        window = modal->geometry();
        if (QScrollArea *view = box(modal)->scrollingMessage()) {
            // A scroll bar maximum above 0 shows that the text is taller than its view; a hidden
            // view counts as 0.
            hiddenLines = view->isVisible() ? view->verticalScrollBar()->maximum() : 0;
            const QImage bar = view->verticalScrollBar()->grab().toImage();
            for (int y = 0; y < bar.height(); ++y)
                handleRows += bar.pixelColor(bar.width() / 2, y) == QColor(214, 214, 214) ? 1 : 0;
        }
    }, ModalWatchdog::pressKey(Qt::Key_Escape)));
    ShowMessage(message, QString(), 0, false);
    GLINTORA_VERIFY_WATCHDOG(dog);
    QCOMPARE(text.width(), expectedWidth + 1);
    // 45 is the top that geometry expects for text too tall to be centred.
    QCOMPARE(text.top(), 45);
    // Too tall for the box: it stays on the screen and the text scrolls within it.
    QVERIFY(screen().contains(window));
    QVERIFY(hiddenLines > 0);
    // The handle is filled, as in the list, not a hollow outline.
    QVERIFY2(handleRows > 10, qPrintable(QString::number(handleRows)));
}

void TestMessageBox::title_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // An empty title falls back to the program's name.
    QTest::newRow("empty title") << "" << "Calvetrin Glintora";
    QTest::newRow("own title") << "Stop" << "Stop";
}

void TestMessageBox::title()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    // Each title goes through both ShowMessage overloads: QString, and a UTF-8 char pointer, where
    // an empty title is passed as nullptr.
    for (bool utf8 : {false, true}) {
        QString title;
        QRect titleRect;
        ModalWatchdog dog;
        dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&](QWidget *modal) {
            // The task switcher's name for the box is the one its band shows.
            QCOMPARE(modal->windowTitle(), shown);
            title = box(modal)->title();
            titleRect = box(modal)->titleRect();
        }, ModalWatchdog::pressKey(Qt::Key_Escape)));
        if (utf8)
            ShowMessage("text", given.isEmpty() ? nullptr : given.toUtf8().constData(), 0, false);
        else
            ShowMessage(QStringLiteral("text"), given, 0, false);
        GLINTORA_VERIFY_WATCHDOG(dog);
        QCOMPARE(title, shown);
        // The title band runs from (33, 7) to (228, 28) in the 262 px wide box.
        QCOMPARE(titleRect, QRect(QPoint(33, 7), QPoint(262 - 34, 28)));
    }
}

void TestMessageBox::stayOnTop_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("on top") << true;
    QTest::newRow("normal") << false;
}

void TestMessageBox::stayOnTop()
{
    QFETCH(bool, onTop);
    Qt::WindowFlags flags;
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&](QWidget *modal) { flags = modal->windowFlags(); },
                                                      ModalWatchdog::pressKey(Qt::Key_Escape)));
    ShowMessage(QStringLiteral("text"), QString(), 0, onTop);
    GLINTORA_VERIFY_WATCHDOG(dog);
    // Frameless in both rows; only ShowMessage's last argument sets stays-on-top.
    QVERIFY(flags & Qt::FramelessWindowHint);
    QCOMPARE(bool(flags & Qt::WindowStaysOnTopHint), onTop);
}

// The store's word that a file of its own does not parse reaches the user once, naming it.
void TestMessageBox::unparsableFileIsToldOnce()
{
    const QString settings = QIAnyUtil::getAppDataPath() + "/VideoDefaultSetting.xml";
    QFile file(settings);
    // Writes only an unclosed root element, so the store cannot parse its settings file.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<ROOTITEM>") > 0);
    file.close();
    StoreNotice::Install();
    QString message;
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&message](QWidget *modal) { message = box(modal)->message(); },
                                                      ModalWatchdog::clickButton("m_btnOk")));
    // A read and then a write both meet the broken file, yet the test expects a single box.
    QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", "Y");
    QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "N");
    QTRY_COMPARE(dog.handledSteps(), 1);
    QCoreApplication::processEvents(); // a second box would come now
    // Empties the store's trouble notice before cleanup and before the checks, so the cases that
    // follow run without it.
    QStoreFile::setTroubleNotice({});
    QFile::remove(settings);
    QVERIFY2(message.contains(settings), qPrintable(message));
    GLINTORA_VERIFY_WATCHDOG(dog);
}

// A record saved as the program quits fails to be written (a plain file holds the data
// folder's name): the user hears of it before the program ends.
void TestMessageBox::historyFailureAtQuitIsTold()
{
    const QString folder = QIAnyUtil::getAppDataPath();
    // Replaces the data folder with a plain file at the same path, so saving the history record
    // cannot create the folder it writes into.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0);
    blocker.close();
    StoreNotice::Install();
    QString message;
    ModalWatchdog dog;
    dog.expect(kBox, kBox, ModalWatchdog::inspectThen([&message](QWidget *modal) { message = box(modal)->message(); },
                                                      ModalWatchdog::clickButton("m_btnOk")));
    // The save and the quit are queued and run inside exec, which returns only after quit; any box
    // counted by handledSteps right afterwards was shown before the loop ended.
    QTimer::singleShot(0, [] {
        convertedInfo info;
        info.convertedPath = "/out/a.gif";
        QVideoSettingXml::SaveConvertedInfo(&info);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    const int toldBeforeTheEnd = dog.handledSteps();
    QStoreFile::setTroubleNotice({});
    QFile::remove(folder);
    QCOMPARE(toldBeforeTheEnd, 1);
    QVERIFY2(message.contains(folder), qPrintable(message));
    GLINTORA_VERIFY_WATCHDOG(dog);
}

GLINTORA_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
