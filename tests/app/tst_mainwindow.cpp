/*
 * Tests the main window and the dialogs it opens, as a user meets them. It covers the settings
 * written on a first start, the geometry on the 800x600 test screen, how the format dialog fills
 * QConverterOperate::g_converterInfo and the stored format, Tab order, focus after previews and
 * batches, the questions asked while a batch runs, and the pages the menu opens. Every file, http
 * and https URL the program opens goes to m_urls through the handlers installed in initTestCase.
 * Tests that need a refusal swap in a handler with no such slot and then put m_urls back. init
 * deletes the two settings files and resets the main dialog's statics before each test, and modal
 * dialogs are answered by ModalWatchdog steps queued before the call that opens them.
 */
#include "../list/listfixture.h"
#include "askmessagedlg.h"
#include "historyrecord.h"
#include "mainwindow.h"
#include "modalwatchdog.h"
#include "photoconverterinfo.h"
#include "qconverteroperate.h"
#include "qconverteddlg.h"
#include "qeditdlg.h"
#include "qformatdlg.h"
#include "qianyutil.h"
#include "qimageviewerdlg.h"
#include "qloadingdlg.h"
#include "qmaindlg.h"
#include "qpreferencesdlg.h"
#include "qshowclosedlg.h"
#include "qstorefile.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "qzvfocusmark.h"
#include "qzvmessagedlg.h"
#include "storenotice.h"
#include "tabchain.h"
#include "testhome.h"
#include "urlrecorder.h"
#include "videoconvertbar.h"
#include "zvcommoninterface.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>

#include <QAbstractButton>
#include <QPointer>

#include <memory>
#include <tuple>

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Records the URLs handed to its open slot; init clears it before each test.
    UrlRecorder m_urls;

    // The guide the resource folder ships; every help link leads there, never to the web.
    static QUrl helpPage()
    {
        return QUrl::fromLocalFile(QIAnyUtil::getResourcePath() + "/help/index.html");
    }

    // Null when the window has no button of that object name.
    static QZVBaseButton *button(MainWindow &window, const char *name)
    {
        return window.findChild<QZVBaseButton *>(QLatin1String(name));
    }

    // Returns the first of the row's buttons with exactly that tooltip, or null.
    static QZVBaseButton *rowButton(VideoConvertBar *row, const char *toolTip)
    {
        for (QZVBaseButton *candidate : row->findChildren<QZVBaseButton *>()) {
            if (candidate->toolTip() == QLatin1String(toolTip))
                return candidate;
        }
        return nullptr;
    }

    // A window shown as a user meets it: the main window with its selected row under the
    // pointer, the history with an entry.
    static std::unique_ptr<QWidget> windowNamed(const QString &name, const QString &media, ModalWatchdog &dog)
    {
        std::unique_ptr<QWidget> window;
        // The row is clicked at (200, 10) to select it, then sent Enter so that its glyphs show.
        if (name == "main window") {
            auto *main = new MainWindow;
            window.reset(main);
            main->show();
            ListFixture::expectImport(dog);
            main->mainDlg()->addImportFile({ListFixture::movie(media, "IMG_0001.MOV")});
            // Waits up to 30 seconds for the import to yield the row.
            if (!QTest::qWaitFor([main] { return main->mainDlg()->rows().size() == 1; }, 30000))
                return window; // the test fails on the missing row's controls
            VideoConvertBar *row = main->mainDlg()->rows().first();
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 10));
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(row, &enter);
        } else if (name == "history") {
            // The entry is saved before the dialog is made, so the history opens with a row.
            HistoryRecord::save(media + "/IMG_0001.png");
            window = std::make_unique<QConvertedDlg>();
        } else if (name == "format") {
            // From here on, the returned pointer owns the popup from getFormatWidget.
            window.reset(QFormatDlg::getFormatWidget(nullptr));
        } else if (name == "preferences") {
            window = std::make_unique<QPreferencesDlg>();
        } else if (name == "close prompt") {
            window = std::make_unique<QShowCloseDlg>();
        } else if (name == "delete prompt") {
            window = std::make_unique<AskMessageDlg>();
        } else if (name == "message box") {
            auto box = std::make_unique<QZVMessageDlg>();
            box->setMessage("Are you sure to stop converting?");
            box->setStyle(QZVMessageDlg::WarningIcon | QZVMessageDlg::YesNoButtons);
            window = std::move(box);
        } else if (name == "frame picker") {
            window = std::make_unique<QEditDlg>();
        } else if (name == "frame viewer") {
            window = std::make_unique<QImageViewerDlg>();
        } else if (name == "import progress") {
            window = std::make_unique<QLoadingDlg>();
        }
        window->show();
        return window;
    }

    static QString setting(const char *item, const char *key)
    {
        return QVideoSettingXml::GetItemValue(QLatin1String(item), QLatin1String(key), QStringLiteral("<none>"));
    }

private slots:
    void initTestCase()
    {
        // Each scheme is routed to m_urls's open slot, so opening a link only records it.
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_urls, "open");
    }

    void init()
    {
        QMainDlg::resetStaticsForTests();
        // Without these two files, every test starts from the program's defaults.
        QFile::remove(QIAnyUtil::getAppDataPath() + "/VideoDefaultSetting.xml");
        QFile::remove(QIAnyUtil::getAppDataPath() + "/PhotoConverterSetting.xml");
        m_urls.urls.clear();
    }

    void startUpWithoutSettings()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // On a first start, the output folder defaults to Converted under the documents folder,
        // and it is created.
        const QString output = QIAnyUtil::getDocumentPath() + "/Converted/";
        QCOMPARE(setting("OutPut_path", "path_value"), output);
        QVERIFY(QFileInfo(output).isDir());
        QCOMPARE(setting("Open_path", "Open_path_value"), QString("."));
        // JPG is the default format, both on the button and in the shared converter record.
        QCOMPARE(button(window, "m_btnFromt")->text(), QString("JPG"));
        QCOMPARE(QConverterOperate::g_converterInfo->extension, QString("jpg"));
        QVERIFY(!button(window, "m_btnConvert")->isEnabled());
        // Cancel, Restore and the folder picker are hidden, and so is the output path row.
        for (const char *hidden : {"m_btnCancel", "m_btnRestore", "m_btnSelFolder"})
            QVERIFY2(button(window, hidden)->isHidden(), hidden);
        QVERIFY(window.findChild<QLabel *>("m_labOutput")->isHidden());
        QVERIFY(window.findChild<QLineEdit *>("m_editOutPaht")->isHidden());

        // 536x656, less the 56 rows the 800x600 test screen lacks: the list gives them up.
        QCOMPARE(window.size(), QSize(536, 600));
        // The list is 520 wide at x 8, filling the 536 window less 8 on each side, and 452 high
        // from y 80.
        QCOMPARE(window.mainDlg()->geometry(), QRect(8, 80, 520, 452));
        // Its text on the centre line of that of "Converted".
        QCOMPARE(button(window, "m_btnAddFile")->geometry(), QRect(148, 37, 100, 22));
        QCOMPARE(button(window, "m_btnConverted")->geometry(), QRect(303, 32, 110, 32));
        // Close, minimise and maximise sit 20 pixels apart on one line.
        QCOMPARE(button(window, "m_btnClose")->pos(), QPoint(13, 13));
        QCOMPARE(button(window, "m_btnMin")->pos(), QPoint(33, 13));
        QCOMPARE(button(window, "m_btnMax")->pos(), QPoint(53, 13));
    }

    // The Converted button opens the history as a modal dialog, centred on the window, and clears
    // the button's count.
    void convertedOpensTheHistoryCentred()
    {
        MainWindow window;
        window.move(100, 10);
        window.show();
        QZVBaseButton *converted = button(window, "m_btnConverted");
        // A count of 1, so the test can see it fall to 0.
        converted->addItemCount();
        QRect seen;
        ModalWatchdog dog;
        dog.expect("QConvertedDlg", "QConvertedDlg", ModalWatchdog::inspectThen(
                       [&seen](QWidget *dialog) { seen = dialog->geometry(); }, ModalWatchdog::clickButton("m_btnTitleClose")));
        QTest::mouseClick(converted, Qt::LeftButton);
        GLINTORA_VERIFY_WATCHDOG(dog);
        // (536 − 548) / 2 = −6, so the 548 wide dialog overhangs the window by 6 pixels on each
        // side. With a 600 high window, as on the test screen, the vertical offset is 0.
        const QPoint centred = window.mapToGlobal(QPoint((536 - 548) / 2, (window.height() - 600) / 2));
        QVERIFY(seen == QRect(centred, QSize(548, 600)) && converted->itmeCount() == 0);
    }

    // Output paths as stored, against what the program must use: doubled slashes collapse and a
    // closing slash is added.
    void storedValuesAreNormalisedOrReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        QTest::newRow("doubled slashes") << "//mine//" << "/mine/";
        // Still-image folders are named by appending to the folder.
        QTest::newRow("no closing slash") << "/mine" << "/mine/";
    }

    void storedValuesAreNormalisedOrReplaced()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        // A stored M4V is replaced with JPG on start, both in the setting and on the button.
        QVideoSettingXml::GetItemValue("FormatSet", "Format_ID", "JPG");
        QVideoSettingXml::SetItemValue("FormatSet", "Format_ID", "M4V");
        const QString folder = QIAnyUtil::getDocumentPath() + stored;
        QVideoSettingXml::GetItemValue("OutPut_path", "path_value", folder);
        QVideoSettingXml::SetItemValue("OutPut_path", "path_value", folder);
        MainWindow window;
        QCOMPARE(setting("FormatSet", "Format_ID"), QString("JPG"));
        QCOMPARE(button(window, "m_btnFromt")->text(), QString("JPG"));
        // The converter's path and the stored path both take the cleaned form.
        QCOMPARE(QConverterOperate::getConverterPath(), QIAnyUtil::getDocumentPath() + used);
        QCOMPARE(setting("OutPut_path", "path_value"), QIAnyUtil::getDocumentPath() + used);
    }

    // The values each image format sets in the shared converter record. The codec id and frame
    // format are compared exactly as given.
    void formatApplyFillsTheOutputRecord_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("format");
        QTest::addColumn<uint>("codecId");
        QTest::addColumn<bool>("animation");
        QTest::addColumn<QString>("animationFormat");
        QTest::addColumn<int>("frameFormat");
        QTest::newRow("JPG") << "JPG" << "jpeg" << 8u << false << "mp4" << -1;
        QTest::newRow("PNG") << "PNG" << "png" << 62u << true << "apng" << -1;
        QTest::newRow("BMP") << "BMP" << "bmp" << 79u << false << "mp4" << -1;
        QTest::newRow("GIF") << "GIF" << "gif" << 98u << true << "gif" << -1;
        QTest::newRow("WEBP") << "WEBP" << "webp" << 0x57454250u << true << "webp" << -1;
        QTest::newRow("TIFF") << "TIFF" << "tiff" << 97u << false << "mp4" << 2;
    }

    void formatApplyFillsTheOutputRecord()
    {
        QFETCH(QString, title);
        MainWindow window;
        QFormatDlg *dialog = QFormatDlg::getFormatWidget(nullptr);
        QSignalSpy names(dialog, &QFormatDlg::sendSuffixChange);
        dialog->setFormatId(title);
        // false emits the suffix change but leaves the stored format at JPG; true emits it again
        // and stores the title.
        dialog->settingValueChange(false);
        QCOMPARE(setting("FormatSet", "Format_ID"), QString("JPG"));
        dialog->settingValueChange(true);
        // Two emissions, one per settingValueChange call, and the last one carries the title.
        QCOMPARE(names.count(), 2);
        QCOMPARE(names.last().first().toString(), title);
        const PhotoConverterInfo *info = QConverterOperate::g_converterInfo;
        QTEST(info->format, "format");
        // The extension is always the lower-case title, so it needs no data column.
        QCOMPARE(info->extension, title.toLower());
        QTEST(info->codecId, "codecId");
        QTEST(info->supportAnimation, "animation");
        QTEST(info->animationFormat, "animationFormat");
        QTEST(info->frameFormat, "frameFormat");
        QCOMPARE(setting("FormatSet", "Format_ID"), title);
        QCOMPARE(button(window, "m_btnFromt")->text(), title);
    }

    // Start-up applies the stored WEBP; then three openings: GIF chosen with a width, then
    // edits left by Cancel, which the next opening replaces with the stored values.
    void storedFormatAndTheFormatButton()
    {
        // Start-up must apply the stored WEBP with width 300 and quality 70; height stays 0, and
        // WEBP supports animation.
        QVideoSettingXml::GetItemValue("FormatSet", "Format_ID", "JPG");
        QVideoSettingXml::SetItemValue("FormatSet", "Format_ID", "WEBP");
        PhotoConverterInfo options;
        options.width = 300;
        options.quality = 70;
        QVideoSettingXml::SetDefaultPtConvertInfo("WEBP", &options);
        MainWindow window;
        const PhotoConverterInfo *info = QConverterOperate::g_converterInfo;
        QCOMPARE(QStringList({info->format, info->extension, button(window, "m_btnFromt")->text()}),
                 QStringList({"webp", "webp", "WEBP"}));
        QCOMPARE(QList<int>({info->width, info->height, info->quality, info->supportAnimation}),
                 QList<int>({300, 0, 70, 1}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The 516 by 434 popup is centred on the window, and a centre coordinate below 1 is
        // replaced by 50.
        const QPoint centre =
            window.mapToGlobal(QPoint((window.width() - 516) / 2, (window.height() - 434) / 2));
        ModalWatchdog dog;
        // First opening: the stored width shows, the tile at index 3 is clicked, 321 is typed, and
        // OK applies. The later openings show that tile as GIF.
        dog.expect("QFormatDlg", "QFormatDlg", ModalWatchdog::inspectThen([&](QWidget *modal) {
            auto *popup = static_cast<QFormatDlg *>(modal);
            QCOMPARE(popup->pos(),
                     QPoint(centre.x() < 1 ? 50 : centre.x(), centre.y() < 1 ? 50 : centre.y()));
            QCOMPARE(popup->windowHandle()->transientParent(), window.windowHandle());
            QCOMPARE(popup->m_editW->text(), QString("300"));
            const QRect gif = popup->m_listView->visualRect(popup->m_listView->model()->index(3, 0));
            QTest::mouseClick(popup->m_listView->viewport(), Qt::LeftButton, {}, gif.center());
            QTest::keyClicks(popup->m_editW, "321");
        }, ModalWatchdog::clickButton("m_btnOk")));
        // Second and third openings: each must show GIF with width 321, so the "9" typed before
        // the first Cancel was discarded. The last opening types nothing.
        for (const char *typed : {"9", ""}) {
            dog.expect("QFormatDlg", "QFormatDlg", ModalWatchdog::inspectThen([typed](QWidget *modal) {
                auto *popup = static_cast<QFormatDlg *>(modal);
                const QString shown =
                    popup->m_listView->currentIndex().data().toString() + popup->m_editW->text();
                QCOMPARE(shown, QString("GIF321"));
                QTest::keyClicks(popup->m_editW, typed);
            }, ModalWatchdog::clickButton("m_btnCancel")));
        }
        // The three clicks use the queued steps in order.
        for (int opening = 0; opening < 3; ++opening)
            button(window, "m_btnFromt")->click();
        GLINTORA_VERIFY_WATCHDOG(dog);
        const QString stored = setting("FormatSet", "Format_ID");
        QCOMPARE(QStringList({info->extension, button(window, "m_btnFromt")->text(), stored}),
                 QStringList({"gif", "GIF", "GIF"}));
        // Only the width 321, confirmed with OK, reached the record.
        QCOMPARE(info->width, 321);
    }

    void commandsSwitchTheControls()
    {
        MainWindow window;
        // Converting swaps Convert for Cancel and disables adding files. The second false checks
        // that ending twice leaves the same controls.
        window.IsStartToConverter(true);
        QVERIFY(button(window, "m_btnConvert")->isHidden());
        QVERIFY(!button(window, "m_btnCancel")->isHidden());
        QVERIFY(!button(window, "m_btnAddFile")->isEnabled());
        window.IsStartToConverter(false);
        window.IsStartToConverter(false);
        QVERIFY(!button(window, "m_btnConvert")->isHidden());
        QVERIFY(button(window, "m_btnCancel")->isHidden());
        QVERIFY(button(window, "m_btnFromt")->isEnabled());

        // A missing output folder is refused with a message, and no URL is opened.
        window.SetOutPath(QIAnyUtil::getDocumentPath() + "/missing/");
        ModalWatchdog dog;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::reject());
        window.OnOpenConverterPath();
        GLINTORA_VERIFY_WATCHDOG(dog);
        QVERIFY(m_urls.urls.isEmpty());
        const QString existing = QIAnyUtil::getDocumentPath() + "/Converted/";
        window.SetOutPath(existing);
        // An existing folder is opened as a local file URL.
        window.OnOpenConverterPath();
        QCOMPARE(m_urls.urls, QList<QUrl>{QUrl::fromLocalFile(existing)});
        // No file manager takes the folder: the button must not stay silent.
        UrlRecorder refusing;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &refusing, "noSuchSlot");
        QString said;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&said](QWidget *modal) {
            said = static_cast<QZVMessageDlg *>(modal)->message();
        }, ModalWatchdog::reject()));
        // Qt warns that the handler's slot does not exist; the warning is expected, so it does not
        // fail the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchSlot"));
        window.OnOpenConverterPath();
        GLINTORA_VERIFY_WATCHDOG(dog);
        // m_urls is put back before the check, so a failure here does not leave later tests with
        // the refusing handler.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        QVERIFY2(said.startsWith("No file manager could open the folder"), qPrintable(said));
    }

    void mainMenuOpensBelowTheTitleBarButtons()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button(window, "m_btnMenu")->click();
        // The menu is the first QMenu found under the window once the click has made it.
        auto *menu = window.findChild<QMenu *>();
        QTRY_VERIFY(menu->isVisible());
        for (const char *name : {"m_btnMenu", "m_btnMin", "m_btnClose"}) {
            const QZVBaseButton *titleButton = button(window, name);
            const QRect onScreen(titleButton->mapToGlobal(QPoint(0, 0)), titleButton->size());
            QVERIFY2(!menu->geometry().intersects(onScreen), name);
        }
        const QZVBaseButton *menuButton = button(window, "m_btnMenu");
        // Its top edge lines up with the bottom of the menu button, in global coordinates.
        QCOMPARE(menu->geometry().top(), menuButton->mapToGlobal(QPoint(0, menuButton->height())).y());
        menu->close();
    }

    // Every window's Tab round goes in reading order and reaches each of its controls.
    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *window : {"main window", "history", "format", "preferences", "close prompt", "delete prompt",
                                   "message box", "frame picker", "frame viewer", "import progress"})
            QTest::newRow(window) << QString(window);
    }

    void tabFollowsReadingOrder()
    {
        QFETCH(QString, window);
        QTemporaryDir media;
        ModalWatchdog dog;
        const std::unique_ptr<QWidget> shown = windowNamed(window, media.path(), dog);
        // The window must be active for Tab to move focus between its controls.
        QApplication::setActiveWindow(shown.get());
        QVERIFY(QTest::qWaitForWindowActive(shown.get()));
        // Both lists name the offending controls, so the failure message says which ones they are.
        const QStringList against = TabChain::againstReadingOrder(*shown);
        QVERIFY2(against.isEmpty(), qPrintable(against.join(", ")));
        const QStringList unreached = TabChain::unreached(*shown);
        QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(", ")));
        GLINTORA_VERIFY_WATCHDOG(dog);
    }

    // The 800x600 test screen is shorter than the main window and narrower than the frame
    // viewer: each opens inside its free area, and its minimum size fits there too.
    void windowsFitASmallScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main window";
        QTest::newRow("frame viewer") << "frame viewer";
    }

    void windowsFitASmallScreen()
    {
        QFETCH(QString, window);
        QTemporaryDir media;
        ModalWatchdog dog; // a quick import's dialog may end unseen: not verified
        const std::unique_ptr<QWidget> shown = windowNamed(window, media.path(), dog);
        const QRect area = shown->screen()->availableGeometry();
        // The whole frame, title bar included, must lie within the screen's free area.
        QVERIFY(area.contains(shown->frameGeometry()));
        QVERIFY(shown->minimumWidth() <= area.width() && shown->minimumHeight() <= area.height());
    }

    // The window shown and active, with one imported row.
    static bool showWithOneRow(MainWindow &window, ModalWatchdog &dog, const QString &media)
    {
        window.show();
        ListFixture::expectImport(dog);
        window.mainDlg()->addImportFile({ListFixture::movie(media, "IMG_0001.MOV")});
        // Waits up to 30 seconds for the row. Returning false lets the caller's QVERIFY fail.
        if (!QTest::qWaitFor([&window] { return window.mainDlg()->rows().size() == 1; }, 30000))
            return false;
        window.activateWindow(); // the platform's focus window too, which the import's dialog may have held
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // The list, flush with its pane's edges, wears the ring inside them.
    void listWearsTheRingInsideItsPane()
    {
        QTemporaryDir media;
        MainWindow window;
        ModalWatchdog dog;
        QVERIFY(showWithOneRow(window, dog, media.path()));
        QWidget *list = window.mainDlg()->listView();
        // Mouse focus comes first. The pixel one row inside the list's top edge, at the middle of
        // its width, is recorded without the mark.
        list->setFocus(Qt::MouseFocusReason);
        const QPoint edge = list->mapTo(&window, QPoint(list->width() / 2, 1));
        const QRgb unmarked = window.grab().toImage().pixel(edge);
        TabChain::visited(window);
        // Backtab from the current focus must land on the list and put the mark on it, which
        // changes that pixel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QZVFocusMark::markedWidget(), list);
        QVERIFY(window.grab().toImage().pixel(edge) != unmarked);
    }

    // The focus that comes back to the window after the preview, or stays through a batch,
    // must not rest on Close, where two presses of Return quit and lose the list.
    void returnTwiceKeepsTheProgram_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("after the preview") << false;
        QTest::newRow("after a batch") << true;
    }

    void returnTwiceKeepsTheProgram()
    {
        QFETCH(bool, batch);
        QTemporaryDir media;
        MainWindow window;
        ModalWatchdog dog;
        QVERIFY(showWithOneRow(window, dog, media.path()));
        VideoConvertBar *row = window.mainDlg()->rows().first();
        // The batch branch converts the one row into a folder under the temporary directory and
        // waits for the batch to end.
        if (batch) {
            window.SetOutPath(media.path() + "/out/");
            QSignalSpy converting(window.mainDlg(), &QMainDlg::emitIsStartConverter);
            QTest::mouseClick(button(window, "m_btnConvert"), Qt::LeftButton);
            QVERIFY(ListFixture::batchEnds(*window.mainDlg()));
            QCOMPARE(converting.last().first().toBool(), false);
        } else {
            // The pointer goes over to the preview; the row's buttons hide under the focus.
            dog.expect("QPlayDlg", QString(), [row](QWidget *preview) {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(row, &leave);
                preview->close();
            });
            QEvent enter(QEvent::Enter);
            // Enter shows the row's buttons, so Play can be clicked.
            QCoreApplication::sendEvent(row, &enter);
            QTest::mouseClick(rowButton(row, "Play"), Qt::LeftButton);
        }
        // The count is taken after the batch or the preview, so only what the two Returns do is
        // measured.
        const int rows = window.mainDlg()->rows().size();
        QApplication::setActiveWindow(&window); // as the window manager does once the preview has gone
        // Each Return goes to whichever widget holds focus at that moment.
        for (int press = 0; press < 2; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        GLINTORA_VERIFY_WATCHDOG(dog);
        QVERIFY(window.isVisible());
        QCOMPARE(window.mainDlg()->rows().size(), rows);
    }

    // A batch ends with the keys on the list, not on a button that a stray Return presses.
    void focusReturnsToTheListAfterABatch()
    {
        QTemporaryDir media;
        MainWindow window;
        ModalWatchdog dog;
        QVERIFY(showWithOneRow(window, dog, media.path()));
        // Deleting the movie makes the batch fail and raise a message, which is then rejected.
        QFile::remove(window.mainDlg()->rows().first()->getVideoPath());
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::reject());
        QTest::mouseClick(button(window, "m_btnConvert"), Qt::LeftButton);
        QVERIFY(ListFixture::batchEnds(*window.mainDlg()));
        // The rejection must have happened before focus is checked.
        QTRY_VERIFY(dog.pendingSteps() == 0);
        QApplication::setActiveWindow(&window); // as the window manager does once the message has gone
        QCOMPARE(QApplication::focusWidget(), window.mainDlg()->listView());
        GLINTORA_VERIFY_WATCHDOG(dog);
    }

    // While Stop, or an exit during a batch, asks, no row starts; the answer stops the
    // batch, ends the program or lets the batch go on.
    void questionsHoldTheBatch_data()
    {
        QTest::addColumn<QString>("asking"); // Stop, the title band's close, the window manager's
        QTest::addColumn<QString>("answer"); // the button pressed; none for Escape
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Stop, YES") << "stop" << "m_btnOk" << "stopped";
        QTest::newRow("Stop, NO") << "stop" << "m_btnCancel" << "converted";
        QTest::newRow("exit, OK") << "exit" << "m_btnOk" << "closed";
        QTest::newRow("exit, Cancel") << "exit" << "m_btnCancel" << "converted";
        QTest::newRow("exit, Escape") << "exit" << "" << "converted";
        QTest::newRow("window manager's close, Cancel") << "close" << "m_btnCancel" << "converted";
    }

    void questionsHoldTheBatch()
    {
        QFETCH(QString, asking);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        QVideoSettingXml::GetItemValue("REMIND_ITEM", "isShowRemind", "N");
        QVideoSettingXml::SetItemValue("REMIND_ITEM", "isShowRemind", "N"); // exit without the close prompt
        QTemporaryDir media;
        MainWindow window;
        window.SetOutPath(media.path() + "/out/");
        window.show();
        ModalWatchdog dog;
        ListFixture::expectImport(dog);
        window.mainDlg()->addImportFile({ListFixture::movie(media.path(), "a.mov")});
        QTRY_COMPARE_WITH_TIMEOUT(window.mainDlg()->rows().size(), 1, 30000);
        int held = -1;
        // While the question is up, five timer turns must not start the row, so it stays
        // BarWaiting. An empty list reads as BarDone and fails the compare.
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&](QWidget *) {
            for (int turn = 0; turn < 5; ++turn)
                window.mainDlg()->OnConverterTimer();
            const QList<VideoConvertBar *> rows = window.mainDlg()->rows();
            held = rows.isEmpty() ? BarDone : rows.first()->getConvertState();
        }, answer.isEmpty() ? ModalWatchdog::pressKey(Qt::Key_Escape) : ModalWatchdog::clickButton(answer)));
        window.OnConvert();
        // "exit" goes through OnClose; "close" goes through QWidget::close, as a window manager
        // would.
        if (asking == "stop")
            window.OnStopConvert();
        else
            asking == "exit" ? window.OnClose() : void(window.close());
        GLINTORA_VERIFY_WATCHDOG(dog);
        QCOMPARE(held, int(BarWaiting));
        // After OK on exit, the window must hide within 2 seconds.
        if (outcome == "closed") {
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
            return;
        }
        QVERIFY(ListFixture::batchEnds(*window.mainDlg()));
        // A stopped batch leaves its row in the list. A batch allowed to go on converts the row,
        // and the row leaves.
        QCOMPARE(window.mainDlg()->rows().size(), outcome == "stopped" ? 1 : 0);
    }

    // OK on the window manager's close during a batch ends the program: the running job
    // stops, leaves nothing in the output folder, and the after-batch action is dropped.
    void windowManagersCloseStopsTheBatch()
    {
        QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "0");
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "1");
        QStringList power;
        // The handler records into a local list, so it is reset right after the close, before the
        // list goes out of scope.
        ZvCommonInterface::setPowerHandler([&power](ZvCommonInterface::PowerAction) { power << "action"; });
        QTemporaryDir media;
        TestMedia::LivePhoto spec;
        // A 10 second 640x480 movie without sound, long enough to still be converting when the
        // close comes.
        spec.width = 640;
        spec.height = 480;
        spec.seconds = 10.0;
        spec.audio = false;
        const QString movie = TestMedia::livePhoto(media.path(), "long.mov", spec);
        QVERIFY2(!movie.isEmpty(), qPrintable(TestMedia::lastError()));
        const QString out = media.path() + "/out/";
        MainWindow window;
        window.SetOutPath(out);
        window.show();
        ModalWatchdog dog;
        ListFixture::expectImport(dog);
        window.mainDlg()->addImportFile({movie});
        QTRY_COMPARE_WITH_TIMEOUT(window.mainDlg()->rows().size(), 1, 30000);
        VideoConvertBar *row = window.mainDlg()->rows().first();
        window.OnConvert();
        // The close is sent only once the row is converting, waiting up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(row->getConvertState(), int(BarConverting), 10000);
        QString asked;
        int stateWhenAsked = -1;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&](QWidget *modal) {
            asked = static_cast<QZVMessageDlg *>(modal)->message();
            stateWhenAsked = row->getConvertState();
        }, ModalWatchdog::clickButton("m_btnOk")));
        window.close();
        ZvCommonInterface::setPowerHandler({});
        GLINTORA_VERIFY_WATCHDOG(dog);
        QCOMPARE(asked, QString("Are you sure to stop converting and exit?"));
        QCOMPARE(stateWhenAsked, int(BarConverting));
        QVERIFY(!window.isVisible());
        // The main dialog is gone after the close.
        QVERIFY(!window.mainDlg());
        // Hidden entries count too, so no partial output may survive.
        const QStringList left = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
        QVERIFY(power.isEmpty());
    }

    // A Return meant for the list or a closed dialog must never land on the title band.
    void titleBandButtonsTakeNoFocus()
    {
        MainWindow window;
        for (const char *name : {"m_btnClose", "m_btnMin", "m_btnMenu", "m_btnMax", "m_btnRestore"})
            QVERIFY2(button(window, name)->focusPolicy() == Qt::NoFocus, name);
    }

    // Each row gives the two stored values, the answer to the prompt, the values expected
    // afterwards and what becomes of the window. Only an exact "Y" closes: "y" minimises, like
    // "N".
    void closeButtonFollowsTheStoredChoice_data()
    {
        QTest::addColumn<QString>("remind");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("remindAfter");
        QTest::addColumn<QString>("closeAfter");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("ask, exit, ticked") << "Y" << "Y" << "exit ticked" << "N" << "Y" << "closed";
        QTest::newRow("ask, minimise") << "Y" << "Y" << "minimise" << "Y" << "N" << "minimised";
        QTest::newRow("ask, closed unanswered") << "Y" << "N" << "reject" << "Y" << "N" << "shown";
        QTest::newRow("no question, exit") << "N" << "Y" << "" << "N" << "Y" << "closed";
        QTest::newRow("no question, lower case") << "N" << "y" << "" << "N" << "y" << "minimised";
        QTest::newRow("no question, N") << "N" << "N" << "" << "N" << "N" << "minimised";
    }

    void closeButtonFollowsTheStoredChoice()
    {
        QFETCH(QString, remind);
        QFETCH(QString, close);
        QFETCH(QString, answer);
        // Each setting is read with the row's value as its fallback, then set to that value.
        for (const auto &[item, key, value] : {std::tuple<const char *, const char *, QString>{"REMIND_ITEM", "isShowRemind", remind},
                                              {"CLOSE_ITEM", "bIsCloseDlg", close}}) {
            QVideoSettingXml::GetItemValue(item, key, value);
            QVideoSettingXml::SetItemValue(item, key, value);
        }
        auto owned = std::make_unique<MainWindow>();
        // The QPointer tracks whether the close deletes the window.
        QPointer<MainWindow> alive(owned.get());
        owned->show();
        ModalWatchdog dog;
        // With isShowRemind at "N", no prompt is expected, so an empty answer queues nothing.
        if (answer == "reject") {
            dog.expect("QShowCloseDlg", QString(), ModalWatchdog::reject());
        } else if (!answer.isEmpty()) {
            dog.expect("QShowCloseDlg", QString(), [answer](QWidget *prompt) {
                // The prompt says what it asks, above the choices.
                const QLabel *question = prompt->findChild<QLabel *>();
                QVERIFY(question && question->isVisible() && question->text().endsWith('?'));
                QVERIFY(question->geometry().bottom() < prompt->findChild<QWidget *>("m_radioMin")->y());
                // Ticking the note is what turns remind to "N" in the exit row.
                if (answer == "exit ticked")
                    prompt->findChild<QAbstractButton *>("m_chkNote")->click();
                prompt->findChild<QAbstractButton *>(answer == "minimise" ? "m_radioMin" : "m_radioClose")->click();
                prompt->findChild<QAbstractButton *>("m_btnOk")->click();
            });
        }
        owned->OnClose();
        GLINTORA_VERIFY_WATCHDOG(dog);
        QTEST(setting("REMIND_ITEM", "isShowRemind"), "remindAfter");
        QTEST(setting("CLOSE_ITEM", "bIsCloseDlg"), "closeAfter");
        QFETCH(QString, outcome);
        // A closed window must hide within 2 seconds. Otherwise it must be minimised exactly when
        // the row says so.
        if (outcome == "closed")
            QTRY_VERIFY_WITH_TIMEOUT(!alive->isVisible(), 2000);
        else
            QCOMPARE(alive->isMinimized(), outcome == "minimised");
    }

    void aboutShowsTheVersionAndOpensTheHomePage()
    {
        MainWindow window;
        QString version;
        ModalWatchdog dog;
        // The about box is 400 by 250, and neither link label is narrower than its text.
        dog.expect("QAboutDlg", QString(), ModalWatchdog::inspectThen([&version](QWidget *about) {
            QCOMPARE(about->size(), QSize(400, 250));
            for (const char *name : {"m_labVisit", "m_labHome"}) {
                auto *label = about->findChild<QLabel *>(name);
                QVERIFY2(label->width() >= label->sizeHint().width(), name);
            }
            version = about->findChild<QLabel *>("m_labVersion")->text();
            // Whatever link text the home label reports, it leads to the shipped guide.
            emit about->findChild<QLabel *>("m_labHome")->linkActivated("elsewhere");
        }, ModalWatchdog::reject()));
        window.ActOnAbout();
        GLINTORA_VERIFY_WATCHDOG(dog);
        QCOMPARE(version, QString("Version 1.0.0"));
        QCOMPARE(m_urls.urls, QList<QUrl>{helpPage()});
    }

    void helpAndHomeOpenTheShippedGuide_data()
    {
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("browser");
        // Help and Home both lead to the shipped guide. Without a browser, neither records a URL.
        QTest::newRow("Help") << true << true;
        QTest::newRow("Home") << false << true;
        QTest::newRow("Help, no browser") << true << false;
        QTest::newRow("Home, no browser") << false << false;
    }

    // Without a browser, the user hears which page could not be opened.
    void helpAndHomeOpenTheShippedGuide()
    {
        QFETCH(bool, help);
        QFETCH(bool, browser);
        MainWindow window;
        UrlRecorder refusing;
        QString said;
        ModalWatchdog dog;
        if (!browser) {
            // A handler that names no existing slot makes the opening fail, with a Qt warning that
            // is expected.
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &refusing, "noSuchSlot");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchSlot"));
            dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&said](QWidget *modal) {
                said = static_cast<QZVMessageDlg *>(modal)->message();
            }, ModalWatchdog::reject()));
        }
        help ? window.ActOnHelp() : window.ActOnHome();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        GLINTORA_VERIFY_WATCHDOG(dog);
        QCOMPARE(m_urls.urls, browser ? QList<QUrl>{helpPage()} : QList<QUrl>());
        // The message names the guide's local path only when opening failed.
        QCOMPARE(said.contains(helpPage().toLocalFile()), !browser);
        // The guide must exist in the resource folder.
        QVERIFY(QFileInfo(helpPage().toLocalFile()).isFile());
    }

    void checkForUpdatesTellsTheUser()
    {
        MainWindow window;
        QString shown;
        ModalWatchdog dog;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&shown](QWidget *box) {
            shown = static_cast<QZVMessageDlg *>(box)->message();
        }, ModalWatchdog::reject()));
        window.ActOnUpdates();
        GLINTORA_VERIFY_WATCHDOG(dog);
        QVERIFY2(shown.contains("package manager"), qPrintable(shown));
    }

    void closingEmptiesTheTemporaryFramesAndKeepsTheFolder()
    {
        // A subfolder holding one frame file, left for the close to clear.
        const QString temporary = QIAnyUtil::getAppDataPath() + "/TemporaryData/";
        QVERIFY(QDir().mkpath(temporary + "123456"));
        QFile(temporary + "123456/f.jpg").open(QIODevice::WriteOnly);
        auto window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(window->close());
        QVERIFY(QFileInfo(temporary).isDir());
        // The folder itself survives, emptied of the subfolder and its file.
        QVERIFY(QDir(temporary).isEmpty());
    }

    // A data folder that cannot be made (its name links to a missing mount point) is not
    // replaced by the shared folder above it: nothing there is deleted, the user is told once.
    void unmakeableDataFolderLeavesTheSharedFolderAlone()
    {
        const QString data = QIAnyUtil::getAppDataPath();
        // A file in the TemporaryData folder in the data folder's parent, which must survive.
        const QString stray = QFileInfo(data).path() + "/TemporaryData/other.jpg";
        QVERIFY(QDir().mkpath(QFileInfo(stray).path()) && QFile(stray).open(QIODevice::WriteOnly));
        QDir(data).removeRecursively();
        const QString mountPoint = QDir::homePath() + "/unmounted";
        // The data path becomes a link to a mount point that does not exist, so the folder cannot
        // be made.
        QVERIFY(QFile::link(mountPoint, data));
        StoreNotice::Install();
        QString message;
        ModalWatchdog dog;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&message](QWidget *box) {
            message = static_cast<QZVMessageDlg *>(box)->message();
        }, ModalWatchdog::clickButton("m_btnOk")));
        auto window = std::make_unique<MainWindow>();
        window->show();
        QTRY_COMPARE(dog.handledSteps(), 1);
        QVERIFY(window->close());
        // Events run once more, so a second message would have its chance to appear before the
        // watchdog is verified.
        QCoreApplication::processEvents(); // a second box would come now
        // The trouble notice is cleared and the link removed, so later tests find a normal data
        // path.
        QStoreFile::setTroubleNotice({});
        QFile::remove(data);
        QVERIFY(QFileInfo::exists(stray));
        // The message must name both the data path and the place it links to.
        QVERIFY2(message.contains(data) && message.contains(mountPoint), qPrintable(message));
        GLINTORA_VERIFY_WATCHDOG(dog);
    }
};

GLINTORA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
