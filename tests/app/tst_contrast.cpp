/*
 * Renders single controls from the program's windows, reads back the pixels of a probe rectangle,
 * and checks that their marks stand out enough from the colour around them in each state. Each
 * name in the scenes() table builds or fetches a window, picks the control and the probe rectangle
 * in it, and supplies an enter callback that puts the control into a State. read() reduces a grab
 * to its most common colour and the strongest contrast any pixel has against that colour.
 * floorInEveryState looks once at rest, calls enter, looks again and holds the result to the row's
 * floor. looksApart compares the backgrounds of two separately built scenes.
 */
#include "askmessagedlg.h"
#include "historyrecord.h"
#include "mainwindow.h"
#include "qconverteddlg.h"
#include "qformatdlg.h"
#include "qimageviewerbtn.h"
#include "qimageviewerdlg.h"
#include "qpreferencesdlg.h"
#include "qzvbasebutton.h"
#include "qzvlineedit.h"
#include "skinfixtures.h"
#include "testhome.h"
#include "videoconvertbar.h"

#include <QDir>
#include <QHash>
#include <QTableView>
#include <QtMath>

#include <functional>
#include <memory>

namespace {

// Indexes the row names in floorInEveryState_data, so the order here must stay in step with that
// array.
enum State { Normal, Hover, Pressed, Disabled, Typed };

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const QColor &color)
{
    // Linearises one channel from 0 to 255: 255 gives 1.0, 0 gives 0, and 128 gives about 0.216.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
    };
    // White gives 1.0 and black 0. The weights sum to 1, so a grey's luminance equals its
    // linearised channel.
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The result is symmetric and lies between 1 and 21. White on black gives 1.05 / 0.05 = 21;
    // grey 128 on white gives 1.05 / 0.266, about 3.95.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// What an eye finds in a control: the colour most of it shows, and how far its strongest
// mark stands out from that colour.
struct Reading
{
    QColor background;
    // A value of 1.0 means no contrast at all, which is what a single-colour probe reports.
    double ink = 1.0;
};

Reading read(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    Reading reading;
    int most = 0;
    // The most counted colour becomes the background. Among equally common colours, the hash's
    // iteration order decides.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.background = QColor(it.key());
        }
    // Every distinct colour is tried, the background included, so ink never drops below 1.0. An
    // empty image runs neither loop and leaves an invalid background colour.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        reading.ink = qMax(reading.ink, contrast(QColor(it.key()), reading.background));
    return reading;
}

// One control in the window it lives in, and the part of it that holds its glyph or text.
struct Scene
{
    // Owns the window, and with it the control, for the life of the test row.
    std::unique_ptr<QWidget> window;
    QWidget *control = nullptr;
    // Given in the control's own coordinates; look() maps it into the window.
    QRect probe;
    // Moves the control into a state. A scene with nothing to do for a state ignores it.
    std::function<void(State)> enter;

    Reading look()
    {
        // Lets repaints queued by showing or by enter reach the widgets before the grab.
        QCoreApplication::processEvents();
        const QRect area(control->mapTo(window.get(), probe.topLeft()), probe.size());
        // QWidget::grab renders the window's own widgets, so other windows on the screen cannot
        // cover the probe.
        return read(window->grab(area).toImage());
    }
};

void send(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// Hover, press and disable as the mouse and the program do it to a skinned button.
void enterButtonState(QWidget *button, State state)
{
    // Pressed sends a press with no release, so the button stays down while look() grabs it.
    // Normal and Typed leave the button as it is.
    if (state == Hover)
        send(button, QEvent::Enter);
    else if (state == Pressed)
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    else if (state == Disabled)
        button->setEnabled(false);
}

// Shows the window and moves it into a new Scene. The caller then fills in control, probe and
// enter.
template <class Window> Scene shown(std::unique_ptr<Window> window)
{
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    Scene scene;
    scene.window = std::move(window);
    return scene;
}

Scene buttonScene(Scene scene, QWidget *button, int inset)
{
    scene.control = button;
    // The inset shrinks the probe on every side: a 100 by 22 button with inset 2 gives a 96 by 18
    // probe.
    scene.probe = button->rect().adjusted(inset, inset, -inset, -inset);
    scene.enter = [button](State state) { enterButtonState(button, state); };
    return scene;
}

Scene viewerBar()
{
    auto dialog = std::make_unique<QImageViewerDlg>();
    // The button is taken before the dialog is moved into the scene, because the dialog pointer is
    // null afterwards. The same order holds in the other scene builders.
    QWidget *button = dialog->buttonBar()->m_btnBlowup;
    return buttonScene(shown(std::move(dialog)), button, 0);
}

// A row under the mouse, which is when its glyphs show.
Scene rowGlyph(const char *toolTip, bool selected)
{
    auto host = std::make_unique<QWidget>();
    // The row has no window of its own; the host gives it one, sized to the row.
    host->resize(522, 72);
    auto *row = new VideoConvertBar(host.get());
    row->setGeometry(0, 0, 522, 72);
    Scene scene = shown(std::move(host));
    // The selected state is set before the Enter event, so the glyphs are read on a selected row.
    if (selected)
        row->setMouseState(ConvertMouseSelected);
    send(row, QEvent::Enter);
    for (QZVBaseButton *button : row->findChildren<QZVBaseButton *>())
        if (button->toolTip() == QLatin1String(toolTip))
            return buttonScene(std::move(scene), button, 0);
    // When no button has that tooltip, control stays null, and floorInEveryState's QVERIFY reports
    // it.
    return scene;
}

// The text beside the magnifier, as placeholder and as typed.
Scene historySearch()
{
    auto dialog = std::make_unique<QConvertedDlg>();
    QZVLineEdit *field = dialog->m_editSearch;
    Scene scene = shown(std::move(dialog));
    scene.control = field;
    scene.probe = field->rect().adjusted(24, 5, -12, -5);
    scene.enter = [field](State state) {
        if (state != Typed)
            return;
        // Focus arrives as a focus event rather than through setFocus, and it comes before the
        // typed text.
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(field, &focus);
        QTest::keyClicks(field, QStringLiteral("IMG_0001"));
    };
    return scene;
}

// The name of the first entry, which the history selects as it opens.
Scene selectedHistoryRow()
{
    // The first row needs an entry, so one is saved only when no file already exists at that path.
    const QString output = QDir::homePath() + QStringLiteral("/IMG_0001.png");
    if (!QFileInfo::exists(output))
        HistoryRecord::save(output);
    auto dialog = std::make_unique<QConvertedDlg>();
    QTableView *table = dialog->m_tableView;
    Scene scene = shown(std::move(dialog));
    scene.control = table->viewport();
    // The first cell's rectangle, 2 pixels in from each edge, in viewport coordinates; this is why
    // control is the viewport.
    scene.probe = table->visualRect(table->model()->index(0, 0)).adjusted(2, 2, -2, -2);
    // Nothing changes the row, so it is tested only at rest.
    scene.enter = [](State) {};
    return scene;
}

// "Auto" in the empty width field.
Scene resolutionPlaceholder()
{
    QFormatDlg *popup = QFormatDlg::getFormatWidget(nullptr);
    popup->show();
    (void)QTest::qWaitForWindowExposed(popup);
    // The field is cleared so that the probe sees the placeholder, not a stored width.
    popup->m_editW->clear();
    Scene scene;
    // The scene's window takes over the pointer from getFormatWidget, so the popup is deleted with
    // the scene.
    scene.window.reset(popup);
    scene.control = popup->m_editW;
    scene.probe = popup->m_editW->rect().adjusted(3, 3, -3, -3);
    scene.enter = [popup](State state) {
        // Typed text is set directly, with no key events and no change of focus.
        if (state == Typed)
            popup->m_editW->setText(QStringLiteral("480"));
    };
    return scene;
}

// The second tile: the first one is the current format and drawn selected.
Scene formatTile()
{
    QFormatDlg *popup = QFormatDlg::getFormatWidget(nullptr);
    popup->show();
    (void)QTest::qWaitForWindowExposed(popup);
    QListView *list = popup->m_listView;
    const QModelIndex tile = list->model()->index(1, 0);
    Scene scene;
    scene.window.reset(popup);
    scene.control = list->viewport();
    scene.probe = list->visualRect(tile).adjusted(2, 2, -2, -2);
    scene.enter = [list, tile](State state) {
        // Hover is a mouse move with no button held, to the tile's centre on the viewport. Pressed
        // makes the tile current instead of clicking it, and other states do nothing.
        if (state == Hover)
            SkinFixtures::sendMouse(*list->viewport(), QEvent::MouseMove, list->visualRect(tile).center(),
                                    Qt::NoButton, Qt::NoButton);
        else if (state == Pressed)
            list->setCurrentIndex(tile);
    };
    return scene;
}

Scene mainWindowControl(const char *name, int inset)
{
    auto window = std::make_unique<MainWindow>();
    // Found by object name anywhere under the window; the inset passed on trims the probe.
    QWidget *button = window->findChild<QWidget *>(QLatin1String(name));
    return buttonScene(shown(std::move(window)), button, inset);
}

Scene preferencesButton(const char *name)
{
    auto dialog = std::make_unique<QPreferencesDlg>();
    QWidget *button = dialog->findChild<QZVBaseButton *>(QLatin1String(name));
    return buttonScene(shown(std::move(dialog)), button, 2);
}

Scene deletePromptButton(const char *name)
{
    auto dialog = std::make_unique<AskMessageDlg>();
    QWidget *button = dialog->findChild<QZVBaseButton *>(QLatin1String(name));
    return buttonScene(shown(std::move(dialog)), button, 2);
}

const QHash<QString, std::function<Scene()>> &scenes()
{
    // Built once, on first use, and shared by every row. value() of an unlisted name gives an
    // empty std::function, and calling that throws std::bad_function_call.
    static const QHash<QString, std::function<Scene()>> all{
        {"viewer zoom", viewerBar},
        {"row play", [] { return rowGlyph("Play", false); }},
        {"row edit", [] { return rowGlyph("Edit", false); }},
        {"row rename", [] { return rowGlyph("Rename", false); }},
        {"selected row play", [] { return rowGlyph("Play", true); }},
        {"history search", historySearch},
        {"format tile", formatTile},
        {"selected history row", selectedHistoryRow},
        {"resolution placeholder", resolutionPlaceholder},
        {"add file", [] { return mainWindowControl("m_btnAddFile", 2); }},
        {"converted", [] { return mainWindowControl("m_btnConverted", 0); }},
        {"empty list hint", [] { return mainWindowControl("m_labDrag", 0); }},
        {"preferences ok", [] { return preferencesButton("m_btnOk"); }},
        {"preferences cancel", [] { return preferencesButton("m_btnCancel"); }},
        {"delete prompt cancel", [] { return deletePromptButton("m_btnCancel"); }},
        {"delete prompt move", [] { return deletePromptButton("m_btnMove"); }},
        {"delete prompt delete", [] { return deletePromptButton("m_btnDelete"); }},
    };
    return all;
}

// Icons and large text need 3:1, body text 4.5:1.
constexpr double kIconFloor = 3.0;
constexpr double kTextFloor = 4.5;
// Typed text must stand apart from a placeholder that sits just above the body floor.
constexpr double kTypedFloor = 7.0;
// Two backgrounds closer than this are one colour to the eye.
constexpr double kVisibleStep = 1.08;

} // namespace

// Reads the rendered pixels of the controls back and holds them to the contrast floor in
// every state; disabled must look weaker than normal.
class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void floorInEveryState_data();
    void floorInEveryState();
    void looksApart_data();
    void looksApart();
};

void TestContrast::floorInEveryState_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("floor");
    // Adds one row per state, named like "viewer zoom, hover"; names is indexed by the State
    // value.
    const auto add = [](const char *scene, std::initializer_list<State> states, double floor) {
        static const char *names[] = {"normal", "hover", "pressed", "disabled", "typed"};
        for (State state : states)
            QTest::addRow("%s, %s", scene, names[state]) << QString(scene) << int(state) << floor;
    };
    add("viewer zoom", {Normal, Hover, Pressed, Disabled}, kIconFloor);
    for (const char *row : {"row play", "row edit", "row rename"})
        add(row, {Normal, Hover, Pressed, Disabled}, kIconFloor);
    add("selected row play", {Normal, Hover}, kIconFloor);
    add("history search", {Normal, Typed}, kTextFloor);
    add("format tile", {Normal, Hover, Pressed}, kIconFloor);
    add("selected history row", {Normal}, kTextFloor);
    add("resolution placeholder", {Normal}, kTextFloor);
    add("resolution placeholder", {Typed}, kTypedFloor);
    add("empty list hint", {Normal}, kTextFloor);
    for (const char *button : {"add file", "converted", "preferences ok", "preferences cancel",
                               "delete prompt cancel", "delete prompt move", "delete prompt delete"})
        add(button, {Normal, Hover, Pressed, Disabled}, kTextFloor);
}

void TestContrast::floorInEveryState()
{
    QFETCH(QString, scene);
    QFETCH(int, state);
    QFETCH(double, floor);
    // Each row builds its scene anew, so no state carries over from an earlier row.
    Scene shot = scenes().value(scene)();
    QVERIFY(shot.control);
    // The resting reading is taken before enter, because the disabled check and the viewer hover
    // check compare against it.
    const Reading normal = shot.look();
    shot.enter(State(state));
    const Reading reading = shot.look();
    // The failure text reads like "4.52:1 on #ffffff".
    const QByteArray seen = QByteArray::number(reading.ink, 'f', 2) + ":1 on " + reading.background.name().toLatin1();
    // A disabled control is held only to looking weaker than at rest, not to the floor.
    if (state == Disabled) {
        QVERIFY2(reading.ink < normal.ink, seen + " is not weaker than " + QByteArray::number(normal.ink, 'f', 2));
        return;
    }
    QVERIFY2(reading.ink >= floor, seen);
    // The viewer's bar says "you are on me" by a stronger glyph, nothing else.
    if (scene == QLatin1String("viewer zoom") && state == Hover)
        QVERIFY2(reading.ink > normal.ink, seen);
}

// Looks that must tell two things apart: hover from rest, the default from the other
// choice, and the destructive choice from the harmless one.
void TestContrast::looksApart_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstState");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondState");
    QTest::newRow("format tile hover") << "format tile" << int(Normal) << "format tile" << int(Hover);
    QTest::newRow("converted hover") << "converted" << int(Normal) << "converted" << int(Hover);
    QTest::newRow("ok against cancel") << "preferences ok" << int(Normal) << "preferences cancel" << int(Normal);
    QTest::newRow("delete against move") << "delete prompt delete" << int(Normal) << "delete prompt move"
                                         << int(Normal);
}

void TestContrast::looksApart()
{
    QFETCH(QString, first);
    QFETCH(int, firstState);
    QFETCH(QString, second);
    QFETCH(int, secondState);
    // Each side gets its own scene, so the two readings come from separate windows even when the
    // control is the same.
    const auto readingOf = [](const QString &name, int state) {
        Scene shot = scenes().value(name)();
        shot.enter(State(state));
        return shot.look();
    };
    const Reading a = readingOf(first, firstState);
    const Reading b = readingOf(second, secondState);
    // Only the backgrounds are compared. Luminances 0.80 and 0.90 give 0.95 / 0.85, about 1.12,
    // which passes the 1.08 step.
    const bool backgroundsApart = contrast(a.background, b.background) >= kVisibleStep;
    QVERIFY2(backgroundsApart, qPrintable(a.background.name() + " against " + b.background.name()));
}

GLINTORA_TEST_MAIN(TestContrast)
#include "tst_contrast.moc"
