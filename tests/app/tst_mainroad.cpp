/*
 * Drives the main window end to end on generated movies. The movies come in through addImportFile,
 * a format is chosen through the format dialog, and a batch is run by OnConvert. The test then
 * checks the output files, the history records, the Converted button's count and the power action
 * after the batch. initTestCase replaces the power action with a handler that records "sleep" or
 * "down" in m_power; that list carries over between tests until it is cleared. Each test first
 * resets the main dialog's statics and answers the dialogs that the import and the batch raise
 * through a ModalWatchdog.
 */
#include "../list/listfixture.h"
#include "convertedinfo.h"
#include "mainwindow.h"
#include "modalwatchdog.h"
#include "qconverteroperate.h"
#include "qformatdlg.h"
#include "qianyutil.h"
#include "qmaindlg.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "videoconvertbar.h"
#include "testhome.h"
#include "zvcommoninterface.h"

#include <QDir>
#include <QImageReader>
#include <QScreen>

using Power = ZvCommonInterface::PowerAction;

// The whole road through the window: movies in, the format chosen, one batch converted,
// files, history records, badge and after-batch action out.
class TestMainRoad : public QObject
{
    Q_OBJECT

private:
    // Power actions requested since the list was last cleared, filled by the handler set in
    // initTestCase.
    QStringList m_power;

    // Passing true to settingValueChange applies the choice and stores it as the format setting.
    static void chooseFormat(const QString &title)
    {
        QFormatDlg *dialog = QFormatDlg::getFormatWidget(nullptr);
        dialog->setFormatId(title);
        dialog->settingValueChange(true);
    }

    // A final emitIsStartConverter carrying false is taken as the end of the batch; the wait
    // allows 240 seconds.
    static void convertAll(MainWindow &window)
    {
        QSignalSpy converting(window.mainDlg(), &QMainDlg::emitIsStartConverter);
        window.OnConvert();
        QVERIFY(ListFixture::batchEnds(*window.mainDlg(), 240000));
        QCOMPARE(converting.last().first().toBool(), false);
    }

private slots:
    void initTestCase()
    {
        ZvCommonInterface::setPowerHandler(
            [this](Power action) { m_power << (action == Power::Sleep ? "sleep" : "down"); });
    }

    // Restores the default power action by handing over an empty handler.
    void cleanupTestCase() { ZvCommonInterface::setPowerHandler({}); }

    void moviesBecomeAnimationsAndStills()
    {
        QMainDlg::resetStaticsForTests();
        QTemporaryDir media;
        const QString folder = media.path();
        QStringList inputs;
        // The .JPG beside a movie is a copy of the movie file itself, placed under the still's
        // name.
        inputs << ListFixture::movie(folder, "short.mov", 1.0);
        QFile::copy(inputs.last(), folder + "/short.JPG");
        inputs << ListFixture::movie(folder, "long.mov", 11.0);
        QFile::copy(inputs.last(), folder + "/long.JPG");
        inputs << ListFixture::movie(folder, "alone.mov", 11.0);  // long, no still: refused
        inputs << ListFixture::movie(folder, "plain.mov", 1.0, false);  // no identifier: refused
        inputs << ListFixture::movie(folder, "single.mov", 1.0);
        for (const QString &input : inputs)
            QVERIFY2(!input.isEmpty(), qPrintable(TestMedia::lastError()));

        MainWindow window;
        window.show();
        const QString output = QDir(folder).filePath("out") + "/";
        window.SetOutPath(output);
        QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "0");
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "1");
        ModalWatchdog dog;
        QString refusals;
        ListFixture::expectImport(dog, refusals);
        window.mainDlg()->addImportFile(inputs);
        // Three of the five inputs become rows, and both refused ones must be named in what the
        // import reported.
        QTRY_COMPARE(window.mainDlg()->rows().size(), 3);
        QVERIFY2(refusals.contains("alone.mov") && refusals.contains("plain.mov"), qPrintable(refusals));
        QVERIFY(window.findChild<QZVBaseButton *>("m_btnConvert")->isEnabled());

        chooseFormat("GIF");
        convertAll(window);
        // The expected counts are ten frames per second of movie: 1 s gives 10 frames and 11 s
        // gives 110.
        for (const auto &[name, frames] : {std::pair<QString, int>{"short", 10}, {"long", 110}, {"single", 10}}) {
            QImageReader gif(output + name + ".gif");
            int read = 0;
            while (!gif.read().isNull())
                ++read;
            QCOMPARE(read, frames);
        }
        // The badge counts one per converted movie.
        QCOMPARE(window.findChild<QZVBaseButton *>("m_btnConverted")->itmeCount(), 3);
        QList<convertedInfo *> records;
        QVideoSettingXml::analysisConvertedInfo(&records);
        QCOMPARE(records.size(), 3);
        for (const convertedInfo *record : qAsConst(records))
            QVERIFY(QFileInfo::exists(record->imgPath));
        qDeleteAll(records);
        // Finished rows leave the list.
        QVERIFY(window.mainDlg()->rows().isEmpty());
        // A Finished_All_Job of "1" led to exactly one sleep request.
        QCOMPARE(m_power, QStringList{"sleep"});

        // Again, to stills: one file per frame in a folder named after the movie.
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "0");
        // The same watchdog: a second one would refuse the modal this one expects.
        ListFixture::expectImport(dog);
        window.mainDlg()->addImportFile({inputs.first()});
        QTRY_COMPARE(window.mainDlg()->rows().size(), 1);
        chooseFormat("PNG");
        convertAll(window);
        // Sorted by name, so the first entry has the lowest number; the ten stills match the 1 s
        // movie's ten frames.
        const QStringList stills = QDir(output + "short").entryList({"short_*.png"}, QDir::Files, QDir::Name);
        QCOMPARE(stills.size(), 10);
        QCOMPARE(stills.first(), QString("short_001.png"));
        // With Finished_All_Job back at "0", the second batch adds no power request.
        QCOMPARE(m_power, QStringList{"sleep"});
        GLINTORA_VERIFY_WATCHDOG(dog);
    }

    // A newly chosen format shows on the rows at once, not when the mouse next passes.
    void rowsShowANewFormatAtOnce()
    {
        QMainDlg::resetStaticsForTests();
        QTemporaryDir media;
        const QString movie = ListFixture::movie(media.path(), "row.mov");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ModalWatchdog dog;
        ListFixture::expectImport(dog);
        window.mainDlg()->addImportFile({movie});
        QTRY_COMPARE(window.mainDlg()->rows().size(), 1);
        const VideoConvertBar *row = window.mainDlg()->rows().first();
        const QRect area(row->mapTo(&window, QPoint()), row->size());
        // What the screen shows against what a full repaint would show now.
        const auto shown = [&window, area] {
            return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                .toImage().convertToFormat(QImage::Format_ARGB32);
        };
        // Both images are converted to one format, so operator== compares pixels rather than
        // failing on a format difference.
        const auto current = [&window, area] { return window.grab(area).toImage().convertToFormat(QImage::Format_ARGB32); };
        for (const char *format : {"GIF", "PNG", "JPG"}) {
            chooseFormat(format);
            // Polled until the screen catches up; a format that only appears after a later repaint
            // times out.
            QTRY_VERIFY2(shown() == current(), format);
        }
    }

    void closingDuringABatchStopsIt()
    {
        QMainDlg::resetStaticsForTests();
        QTemporaryDir media;
        const QString movie = ListFixture::movie(media.path(), "long.mov", 11.0);
        QFile::copy(movie, media.path() + "/long.JPG");
        // Clears the sleep request an earlier test left in the list.
        m_power.clear();
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "1");
        auto window = std::make_unique<MainWindow>();
        window->show();
        window->SetOutPath(media.path() + "/out/");
        ModalWatchdog dog;
        ListFixture::expectImport(dog);
        window->mainDlg()->addImportFile({movie});
        QTRY_COMPARE(window->mainDlg()->rows().size(), 1);
        chooseFormat("GIF");
        window->OnConvert();
        QTRY_VERIFY(window->mainDlg()->isConverting());
        // Clicking OK on the stop question confirms the close.
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::clickButton("m_btnOk")); // stop and exit
        QVERIFY(window->close());
        GLINTORA_VERIFY_WATCHDOG(dog);
        // Destroying the window must not trigger the after-batch action either.
        window.reset();
        QVERIFY(m_power.isEmpty());
    }
};

GLINTORA_TEST_MAIN(TestMainRoad)
#include "tst_mainroad.moc"
