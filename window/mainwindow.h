/*
 * Declares the main window, a QZVMainWindow whose slots, defined in mainwindow_commands.cpp, hand
 * import and conversion to the QMainDlg it holds. They swap Convert and Cancel while a batch runs
 * and keep the output folder field in step with the process-wide converter path. The format,
 * preferences, About and converted-list dialogs are opened modally from those slots.
 */
#pragma once

#include "qzvmainwindow.h"

#include <QPointer>
#include <QString>

class QAction;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QMainDlg;
class QMenu;
class QMenuBar;
class QFormatDlg;
class QZVBaseButton;
class QZVMenu;

// The program's only top-level window: title band, "Add file" and "Converted", the
// conversion list, and the format and Convert/Stop row.
class MainWindow : public QZVMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void SetOutPath(QString path);
    // Returns the held pointer as it is, without creating a dialog; it starts as nullptr, and
    // confirmExitDuringBatch treats null as nothing to lose.
    QMainDlg *mainDlg() const { return m_mainDlg; }

public slots:
    void OnBtnMin();
    void OnClose();
    void OnMenu();
    void OnMaxSize();
    void OnRestoreSize();
    void ActOnHome();
    void ActOnHelp();
    void ActOnAbout();
    void ActOnPreferDlg();
    void ActOnUpdates();
    void setAutoUpdate(bool bUpdate);
    void OnAddFile();
    void OnFormatDlg();
    void OnFormatChange(QString Format);
    void SetConverterBtn(bool able);
    void OnConvert();
    void OnStopConvert();
    // True while a batch runs: hides Convert, shows Cancel and locks adding files, format and
    // folder choice; false undoes all of that and moves focus back to the list.
    void IsStartToConverter(bool bStart);
    void OnOpenConverterPath();
    void OnConverted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resetControlLocation() override;

private:
    void setupUi();
    void Init();
    void InitBtn();
    void OnInitCtrl();
    void retranslateUi();
    void InitMenu();
    static void InitLogInfo();
    static void InitAppInfo();
    static void setGlobalFunction();
    void InitDlg();
    void InitTabOrder();
    bool focusListIfFocusLost();
    void focusListAfterBatch();
    bool confirmExitDuringBatch();

    QWidget *centralWidget = nullptr;
    QZVBaseButton *m_btnClose = nullptr;
    QZVBaseButton *m_btnMin = nullptr;
    QZVBaseButton *m_btnMenu = nullptr;
    // Holds the output folder; OnConvert creates it and OnOpenConverterPath opens it, both reading
    // the text as shown.
    QLineEdit *m_editOutPaht = nullptr;
    QZVBaseButton *m_btnConvert = nullptr;
    QZVBaseButton *m_btnOpen = nullptr;
    QZVBaseButton *m_btnFromt = nullptr;
    QLabel *m_labOutput = nullptr;
    QLabel *m_labFormat = nullptr;
    QZVBaseButton *m_btnSelFolder = nullptr;
    QZVBaseButton *m_btnCancel = nullptr;
    QZVBaseButton *m_btnAddFile = nullptr;
    QZVBaseButton *m_btnRestore = nullptr;
    QZVBaseButton *m_btnMax = nullptr;
    QZVBaseButton *m_btnConverted = nullptr;

    QMainDlg *m_mainDlg = nullptr;
    // A QPointer, so it reads as null once the format dialog object is destroyed.
    QPointer<QFormatDlg> m_formatDlg;
    QZVMenu *m_menu = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_actHome = nullptr;
    QAction *m_actHelp = nullptr;
    QAction *m_actAbout = nullptr;
    QAction *m_actPreferences = nullptr;
    QAction *m_actUpdates = nullptr;
};
