/*
 * Tests the preferences dialog against the XML settings store and the converter's process-wide
 * output folder. init puts every case on the same footing, and cases then seed stored values
 * through GetItemValue with a default. The dialog is driven by clicking buttons and radios found
 * by object name, while a ModalWatchdog answers the folder choosers and message boxes it opens.
 * Checks cover what the two pages show, what Cancel, close and OK store or announce through
 * emitAutoUpdate, odd stored values, and how MainWindow applies the outcome.
 */
#include "mainwindow.h"
#include "qmaindlg.h"
#include "modalwatchdog.h"
#include "qconverteroperate.h"
#include "qianyutil.h"
#include "qpreferencesdlg.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "qzvcombobox.h"
#include "qzvmessagedlg.h"
#include "qzvradiobutton.h"
#include "qzvtextedit.h"
#include "suupdater.h"
#include "testhome.h"

#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <unistd.h>

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    static QString setting(const char *item, const char *key)
    {
        return QVideoSettingXml::GetItemValue(QLatin1String(item), QLatin1String(key), QStringLiteral("<none>"));
    }


    // qFatal ends the run when no child has that name, so a renamed widget fails loudly instead of
    // being dereferenced as null.
    template <typename T> static T *child(QWidget &dialog, const char *name)
    {
        T *found = dialog.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    static void click(QWidget &dialog, const char *name)
    {
        child<QZVBaseButton>(dialog, name)->click();
    }

    static QString shownFolder(QWidget &dialog)
    {
        return child<QZVTextEdit>(dialog, "m_pathTextEdit")->textEdit()->toPlainText();
    }

    // Answers the folder question with the given folder, or cancels it when empty.
    static void answerFolderDialog(ModalWatchdog &dog, const QString &folder)
    {
        // Answers the next QFileDialog; an empty folder cancels it, which changeFolder shows
        // leaves the displayed folder unchanged.
        dog.expect("QFileDialog", QString(), [folder](QWidget *modal) {
            auto *dialog = static_cast<QFileDialog *>(modal);
            if (folder.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(folder);
            static_cast<QDialog *>(dialog)->accept();
        });
    }

    // Every folder compared here, stored or shown, carries this trailing slash.
    static QString defaultFolder()
    {
        return QIAnyUtil::getDocumentPath() + "/Converted/";
    }

private slots:
    void init()
    {
        // Resets statics and removes the settings file, so GetItemValue defaults apply. It also
        // sets the converter's folder to "/before/" and keep-classify to 2, values that OK
        // overwrites, and turns automatic update checks off.
        QMainDlg::resetStaticsForTests();
        QFile::remove(QIAnyUtil::getAppDataPath() + "/VideoDefaultSetting.xml");
        QConverterOperate::setConverterPath("/before/");
        QConverterOperate::setKeepClassify(2);
        SUUpdater::sharedUpdater()->setAutomaticallyChecksForUpdates(false);
    }

    void opensOnGeneralWithStoredDefaults()
    {
        // The size is fixed before the dialog is shown: minimum and maximum are equal.
        QPreferencesDlg dialog;
        QCOMPARE(dialog.size(), QSize(466, 316));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(child<QZVRadioButton>(dialog, "m_radCloseUpdate")->isChecked());
        QVERIFY(!child<QZVRadioButton>(dialog, "m_radAutoUpdate")->isChecked());
        // The program never updates itself, so the page does not offer it.
        QVERIFY(!child<QZVRadioButton>(dialog, "m_radAutoUpdate")->isEnabled());
        QVERIFY(child<QZVRadioButton>(dialog, "m_radAutoUpdate")->toolTip().contains("system's packages"));
        QVERIFY(child<QZVRadioButton>(dialog, "m_radExit")->isChecked());
        QCOMPARE(setting("UPDATES_ITEM", "bIsAutoUpdate"), QString("N"));
        QCOMPARE(setting("CLOSE_ITEM", "bIsCloseDlg"), QString("Y"));
        QCOMPARE(setting("SHOWDOWN_ITEM", "Finished_All_Job"), QString("0"));
        // The language item is never written by opening the dialog.
        QCOMPARE(setting("Language_item", "Language_Name"), QString("<none>"));
        QCOMPARE(child<QZVComboBox>(dialog, "m_cmbFinished")->currentText(), QString("Do Nothing"));
        // The page shows the default folder, not the converter's "/before/" set in init.
        QCOMPARE(shownFolder(dialog), defaultFolder());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.repaint();
        // Button positions are compared only after the dialog is exposed and painted.
        QCOMPARE(child<QZVBaseButton>(dialog, "m_btnCancel")->pos(), QPoint(262, 271));
        QCOMPARE(child<QZVBaseButton>(dialog, "m_btnOk")->pos(), QPoint(358, 271));
        QWidget *general = child<QWidget>(dialog, "GeneralWidget");
        QWidget *convert = child<QWidget>(dialog, "ConvertWidget");
        QCOMPARE(general->minimumSize(), QSize(378, 207));
        QVERIFY(general->isVisible());
        QVERIFY(!convert->isVisible());
        // The tab of the page being shown is disabled.
        QVERIFY(!child<QZVBaseButton>(dialog, "m_btnGeneral")->isEnabled());
        // The keyboard starts on the page shown, not on the other page's tab.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(dialog, "m_radCloseUpdate"));
    }

    // Switching pages changes only what is shown; the edits of both pages survive.
    void tabsSwitchPagesAndKeepEdits()
    {
        QPreferencesDlg dialog;
        dialog.show();
        child<QZVRadioButton>(dialog, "m_radMin")->click();
        child<QZVBaseButton>(dialog, "m_btnConvert")->click();
        QVERIFY(child<QWidget>(dialog, "ConvertWidget")->isVisible());
        QVERIFY(!child<QWidget>(dialog, "GeneralWidget")->isVisible());
        QVERIFY(!child<QZVBaseButton>(dialog, "m_btnConvert")->isEnabled());
        QVERIFY(child<QZVBaseButton>(dialog, "m_btnGeneral")->isEnabled());
        child<QZVComboBox>(dialog, "m_cmbFinished")->setCurrentIndex(2);
        child<QZVBaseButton>(dialog, "m_btnGeneral")->click();
        QVERIFY(child<QWidget>(dialog, "GeneralWidget")->isVisible());
        QVERIFY(child<QZVRadioButton>(dialog, "m_radMin")->isChecked());
        QVERIFY(!child<QZVRadioButton>(dialog, "m_radExit")->isChecked());
        QCOMPARE(child<QZVComboBox>(dialog, "m_cmbFinished")->currentIndex(), 2);
    }

    void cancelAndCloseStoreNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancel") << "m_btnCancel";
        QTest::newRow("title close") << "m_btnTitleClose";
    }

    // Even after Reset, both Cancel and the title close store nothing, emit nothing and leave the
    // converter's folder at "/before/".
    void cancelAndCloseStoreNothing()
    {
        QFETCH(QString, button);
        // Seeds "Y" into the fresh store, which the dialog then reads as its starting value.
        QVideoSettingXml::GetItemValue("UPDATES_ITEM", "bIsAutoUpdate", "Y");
        QPreferencesDlg dialog;
        QSignalSpy updates(&dialog, &QPreferencesDlg::emitAutoUpdate);
        dialog.show();
        child<QZVRadioButton>(dialog, "m_radCloseUpdate")->click();
        child<QZVRadioButton>(dialog, "m_radMin")->click();
        child<QZVComboBox>(dialog, "m_cmbFinished")->setCurrentIndex(1);
        click(dialog, "m_btnReset");
        click(dialog, qPrintable(button));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(updates.count(), 0);
        QCOMPARE(setting("UPDATES_ITEM", "bIsAutoUpdate"), QString("Y"));
        QCOMPARE(setting("CLOSE_ITEM", "bIsCloseDlg"), QString("Y"));
        QCOMPARE(setting("SHOWDOWN_ITEM", "Finished_All_Job"), QString("0"));
        QCOMPARE(QConverterOperate::getConverterPath(), QString("/before/"));
    }

    void okStoresOnlyChangedGeneralChoices_data()
    {
        QTest::addColumn<QString>("updateBefore");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("storedUpdate");
        QTest::addColumn<QString>("storedClose");
        QTest::addColumn<QList<bool>>("announced");
        // Columns: the stored update value, the radios clicked, the expected stored update and
        // close values, and the bools emitted. m_radAutoUpdate is disabled, so clicking it changes
        // nothing.
        QTest::newRow("nothing changed") << "N" << QStringList() << "N" << "Y" << QList<bool>();
        QTest::newRow("updates cannot be turned on") << "N" << QStringList{"m_radAutoUpdate"} << "N" << "Y"
                                                     << QList<bool>();
        QTest::newRow("updates off") << "Y" << QStringList{"m_radCloseUpdate"} << "N" << "Y" << QList<bool>{false};
        QTest::newRow("close minimises") << "N" << QStringList{"m_radMin"} << "N" << "N" << QList<bool>();
    }

    void okStoresOnlyChangedGeneralChoices()
    {
        QFETCH(QString, updateBefore);
        QFETCH(QStringList, clicks);
        QFETCH(QString, storedUpdate);
        QFETCH(QString, storedClose);
        QFETCH(QList<bool>, announced);
        QVideoSettingXml::GetItemValue("UPDATES_ITEM", "bIsAutoUpdate", updateBefore);
        QPreferencesDlg dialog;
        QSignalSpy updates(&dialog, &QPreferencesDlg::emitAutoUpdate);
        dialog.show();
        for (const QString &radio : clicks)
            child<QZVRadioButton>(dialog, qPrintable(radio))->click();
        // Changed behind the dialog's back: what OK leaves alone keeps the mark.
        QVideoSettingXml::SetItemValue("UPDATES_ITEM", "bIsAutoUpdate", "mark");
        QVideoSettingXml::SetItemValue("CLOSE_ITEM", "bIsCloseDlg", "mark");
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "mark");
        click(dialog, "m_btnOk");
        QVERIFY(!dialog.isVisible());
        QList<bool> emitted;
        for (const QList<QVariant> &call : updates)
            emitted << call.at(0).toBool();
        QCOMPARE(emitted, announced);
        QCOMPARE(setting("UPDATES_ITEM", "bIsAutoUpdate"), announced.isEmpty() ? "mark" : storedUpdate);
        // The "mark" written behind the dialog survives for each item OK leaves alone: update is
        // stored only when announced, and close only when it changed to "N". Finished_All_Job is
        // written "0" regardless, and OK also applies the shown default folder and sets
        // keep-classify to 0.
        QCOMPARE(setting("CLOSE_ITEM", "bIsCloseDlg"), storedClose == "Y" ? "mark" : storedClose);
        QCOMPARE(setting("SHOWDOWN_ITEM", "Finished_All_Job"), QString("0"));
        QCOMPARE(QConverterOperate::getConverterPath(), defaultFolder());
        QCOMPARE(QConverterOperate::keepClassify(), 0);
    }

    void oddStoredValues_data()
    {
        QTest::addColumn<QString>("storedChoice");
        QTest::addColumn<QString>("storedFinish");
        QTest::addColumn<QString>("shownFinish");
        QTest::addColumn<QString>("finishAfterOk");
        // A stored choice of "y", "YES" or "N" checks the off and minimise radios alike. Finish
        // "abc" shows Do Nothing and OK stores "0"; the out-of-range "7" shows an empty text and
        // OK stores "-1".
        QTest::newRow("lower case, text") << "y" << "abc" << "Do Nothing" << "0";
        QTest::newRow("word, out of range") << "YES" << "7" << "" << "-1";
        QTest::newRow("sleep") << "N" << "1" << "Put Computer to Sleep" << "1";
    }

    void oddStoredValues()
    {
        QFETCH(QString, storedChoice);
        QFETCH(QString, storedFinish);
        QFETCH(QString, shownFinish);
        QFETCH(QString, finishAfterOk);
        QVideoSettingXml::GetItemValue("UPDATES_ITEM", "bIsAutoUpdate", storedChoice);
        QVideoSettingXml::GetItemValue("CLOSE_ITEM", "bIsCloseDlg", storedChoice);
        QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", storedFinish);
        QPreferencesDlg dialog;
        QSignalSpy updates(&dialog, &QPreferencesDlg::emitAutoUpdate);
        QVERIFY(child<QZVRadioButton>(dialog, "m_radCloseUpdate")->isChecked());
        QVERIFY(child<QZVRadioButton>(dialog, "m_radMin")->isChecked());
        QCOMPARE(child<QZVComboBox>(dialog, "m_cmbFinished")->currentText(), shownFinish);
        // OK is called without showing the dialog; since no choice changed, the odd stored values
        // remain and nothing is emitted.
        dialog.OnBtnOk();
        QCOMPARE(updates.count(), 0);
        QCOMPARE(setting("UPDATES_ITEM", "bIsAutoUpdate"), storedChoice);
        QCOMPARE(setting("CLOSE_ITEM", "bIsCloseDlg"), storedChoice);
        QCOMPARE(setting("SHOWDOWN_ITEM", "Finished_All_Job"), finishAfterOk);
    }

    void changeFolder()
    {
        QTemporaryDir chosen;
        QVERIFY(chosen.isValid());
        ModalWatchdog dog;
        // Queued in order: the first chooser is cancelled and the second returns the temporary
        // folder.
        answerFolderDialog(dog, QString());
        answerFolderDialog(dog, chosen.path());
        QPreferencesDlg dialog;
        dialog.show();
        click(dialog, "m_btnConvert");
        click(dialog, "m_btnChange");
        QCOMPARE(shownFolder(dialog), defaultFolder());
        click(dialog, "m_btnChange");
        GLINTORA_VERIFY_WATCHDOG(dog);
        // The chosen path comes back with a slash appended.
        QCOMPARE(shownFolder(dialog), chosen.path() + "/");
        click(dialog, "m_btnOk");
        QCOMPARE(QConverterOperate::getConverterPath(), chosen.path() + "/");
    }

    // The chooser has closed: the user learns why the folder was not taken. The system's
    // folder takes no files, whoever asks.
    void unwritableFolderIsRefusedWithItsReason()
    {
        const QString refused = "/sys";
        QFile probe(refused + "/glintora-probe.txt");
        // /sys must refuse the probe before the test runs; the probe's errorString is the reason
        // the message is expected to give.
        QVERIFY(!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        ModalWatchdog dog;
        answerFolderDialog(dog, refused);
        QString said;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&said](QWidget *modal) {
            said = static_cast<QZVMessageDlg *>(modal)->message();
        }, ModalWatchdog::reject()));
        QPreferencesDlg dialog;
        dialog.show();
        click(dialog, "m_btnConvert");
        click(dialog, "m_btnChange");
        GLINTORA_VERIFY_WATCHDOG(dog);
        QCOMPARE(shownFolder(dialog), defaultFolder());
        QCOMPARE(said, "Converted files cannot be saved in the folder " + refused + ": " + probe.errorString()
                           + ". The output folder stays " + defaultFolder() + ".");
    }

    // The window stores the process-wide folder after the dialog, whichever way it closed,
    // and only a changed update choice reaches the updater.
    void mainWindowAppliesTheOutcome()
    {
        QVideoSettingXml::GetItemValue("UPDATES_ITEM", "bIsAutoUpdate", "Y");
        SUUpdater::sharedUpdater()->setAutomaticallyChecksForUpdates(true);
        MainWindow window;
        ModalWatchdog dog;
        // The first opening is cancelled; the second turns updates off and presses OK.
        dog.expect("QPreferencesDlg", QString(), ModalWatchdog::clickButton("m_btnCancel"));
        dog.expect("QPreferencesDlg", QString(), [](QWidget *modal) {
            child<QZVRadioButton>(*modal, "m_radCloseUpdate")->click();
            click(*modal, "m_btnOk");
        });
        const QString before = QConverterOperate::getConverterPath();
        window.ActOnPreferDlg();
        // After Cancel the stored output path still equals the converter's folder from before, and
        // the updater keeps checking.
        QCOMPARE(setting("OutPut_path", "path_value"), before);
        QVERIFY(SUUpdater::sharedUpdater()->automaticallyChecksForUpdates());
        window.ActOnPreferDlg();
        GLINTORA_VERIFY_WATCHDOG(dog);
        // Only the changed update choice turns off the updater's automatic checks and stores "N";
        // OK also stores the default folder the page showed as the output path.
        QVERIFY(!SUUpdater::sharedUpdater()->automaticallyChecksForUpdates());
        QCOMPARE(setting("UPDATES_ITEM", "bIsAutoUpdate"), QString("N"));
        QCOMPARE(setting("OutPut_path", "path_value"), defaultFolder());
    }
};

GLINTORA_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
