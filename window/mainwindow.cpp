/*
 * Builds the frameless main window. setupUi creates the title-band and bottom-row buttons. Init
 * sets flags, skin and size, creates the shared converter info if none exists, and runs the
 * remaining set-up in a fixed order, ending with the main pane, the format dialog and the tab
 * chain. The pane m_mainDlg holds the list; its signals reach SetConverterBtn, IsStartToConverter
 * and the Converted button's item count. The window returns focus to the list when the focused
 * control disappears, places controls from its size in resetControlLocation, and on close
 * confirms, stops a running batch and clears temporary files.
 */
#include "mainwindow.h"

#include "mmc.h"
#include "photoconverterinfo.h"
#include "qconverteroperate.h"
#include "qformatdlg.h"
#include "qianyutil.h"
#include "qinitctrlstyle.h"
#include "qmaindlg.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "qzvmenu.h"
#include "showmessage.h"
#include "taborder.h"
#include "suupdater.h"
#include "zvcommoninterface.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

namespace {

// Handed to the codec library at start-up; it must live for the whole run.
int g_globalOptionValue = 30;

// Appends to the resource folder path with no separator added, so each path passed here starts
// with a slash.
QString resource(const QString &path)
{
    return QIAnyUtil::getResourcePath() + path;
}

// Creates a named child button at a fixed rectangle; InitBtn and resetControlLocation later resize
// or move most of them.
QZVBaseButton *makeButton(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *button = new QZVBaseButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

// Grey text while enabled and a darker grey when disabled; OnInitCtrl later sets the text colour
// again through InitPalette.
QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, QColor(172, 170, 171));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    label->setPalette(palette);
    label->setFont(QFont(QStringLiteral("Tahoma"), 11));
    return label;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QZVMainWindow(parent)
{
    setupUi();
    Init();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

MainWindow::~MainWindow()
{
    // The menus and both dialogs are deleted by hand; m_formatDlg came from a factory with no
    // parent, so no child cleanup would reach it. m_mainDlg is null here if closeEvent already
    // deleted it.
    delete m_menu;
    delete m_helpMenu;
    delete m_mainDlg;
    delete m_formatDlg;
    // The shared converter info is freed and its global pointer cleared, so no later reader sees a
    // dangling pointer.
    delete QConverterOperate::g_converterInfo;
    QConverterOperate::g_converterInfo = nullptr;
}

void MainWindow::setupUi()
{
    // Keeps a name that was already set from outside.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    // Provisional size; Init resizes the window to 536 by 656.
    resize(770, 465);
    // A click may take the focus from a control; Tab never stops on the window itself,
    // where no ring could show it.
    setFocusPolicy(Qt::ClickFocus);
    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    m_btnClose = makeButton(centralWidget, "m_btnClose", QRect(360, 0, 31, 21));
    m_btnMin = makeButton(centralWidget, "m_btnMin", QRect(320, 0, 31, 21));
    m_btnMenu = makeButton(centralWidget, "m_btnMenu", QRect(280, 0, 31, 21));
    m_editOutPaht = new QLineEdit(centralWidget);
    m_editOutPaht->setObjectName(QStringLiteral("m_editOutPaht"));
    m_editOutPaht->setGeometry(270, 380, 131, 20);
    m_btnConvert = makeButton(centralWidget, "m_btnConvert", QRect(660, 380, 75, 23));
    m_btnOpen = makeButton(centralWidget, "m_btnOpen", QRect(450, 380, 75, 23));
    m_btnFromt = makeButton(centralWidget, "m_btnFromt", QRect(70, 380, 101, 25));
    m_btnFromt->setFont(QFont(QStringLiteral("Tahoma")));
    m_btnFromt->setText(QStringLiteral("Lossless M4V"));
    m_labOutput = makeLabel(centralWidget, "m_labOutput", QRect(180, 380, 71, 21));
    m_labFormat = makeLabel(centralWidget, "m_labFormat", QRect(10, 380, 71, 21));
    m_btnSelFolder = makeButton(centralWidget, "m_btnSelFolder", QRect(410, 380, 31, 21));
    m_btnSelFolder->setText(QStringLiteral("..."));
    m_btnCancel = makeButton(centralWidget, "m_btnCancel", QRect(660, 350, 75, 23));
    m_btnAddFile = makeButton(centralWidget, "m_btnAddFile", QRect(20, 340, 61, 31));
    m_btnRestore = makeButton(centralWidget, "m_btnRestore", QRect(330, 30, 31, 21));
    m_btnMax = makeButton(centralWidget, "m_btnMax", QRect(290, 30, 31, 21));
    // A desktop's title bar never takes the keyboard: a Return meant for the list or a
    // closed dialog must not land on Close.
    for (QZVBaseButton *button : {m_btnClose, m_btnMin, m_btnMenu, m_btnRestore, m_btnMax}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_btnConverted = makeButton(centralWidget, "m_btnConverted", QRect(550, 370, 75, 23));
    setCentralWidget(centralWidget);
    setWindowTitle(QStringLiteral("MainWindow"));
}

void MainWindow::Init()
{
    // Frameless, so the title band's own buttons stand in for the system decorations.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_MouseTracking);
    centralWidget->setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground);
    setBackgroundImage(resource(QStringLiteral("/image/background.png")), true);
    QFont windowFont = font();
    windowFont.setFamily(QStringLiteral("Tahoma"));
    setAlignment(Qt::AlignCenter);
    windowFont.setPixelSize(13);
    setFont(windowFont);
    setMoveTopHeight(30);
    setWindowTitle(QStringLiteral("Calvetrin Glintora"));
    setDlgTitle(QStringLiteral("Calvetrin Glintora"));
    setTransparentW(6, 6, 6, 6);
    // Minimum and starting sizes are equal, so the window opens at its smallest allowed size.
    setMinimumSize(536, 656);
    QPalette windowPalette = palette();
    windowPalette.setBrush(QPalette::WindowText, QColor(53, 53, 53, 255));
    setPalette(windowPalette);
    resize(536, 656);
    // Created only when none exists yet, with png as its format; the destructor frees it.
    if (!QConverterOperate::g_converterInfo) {
        auto *info = new PhotoConverterInfo;
        info->format = QStringLiteral("png");
        QConverterOperate::g_converterInfo = info;
    }
    // Order matters: buttons and controls exist before the menus and dialogs connect to them, and
    // InitDlg runs before InitTabOrder, which needs the pane's list view.
    InitBtn();
    OnInitCtrl();
    InitMenu();
    InitLogInfo();
    InitAppInfo();
    setGlobalFunction();
    InitDlg();
    InitTabOrder();
}

void MainWindow::InitBtn()
{
    m_btnClose->setButtonImage(resource(QStringLiteral("/image/btn_close.png")), true);
    m_btnMin->setButtonImage(resource(QStringLiteral("/image/btn_min.png")), true);
    m_btnMenu->setButtonImage(resource(QStringLiteral("/image/btn_meun.png")), true);
    connect(m_btnMin, &QZVBaseButton::clicked, this, &MainWindow::OnBtnMin);
    connect(m_btnClose, &QZVBaseButton::clicked, this, &MainWindow::OnClose);
    connect(m_btnMenu, &QZVBaseButton::clicked, this, &MainWindow::OnMenu);
    // Maximise starts disabled and restore hidden; both share one place in resetControlLocation.
    m_btnMax->setEnabled(false);
    m_btnRestore->hide();
    m_btnMax->setButtonImage(resource(QStringLiteral("/image/btn_max.png")), true);
    m_btnRestore->setButtonImage(resource(QStringLiteral("/image/btn_restore.png")), true);
    connect(m_btnMax, &QZVBaseButton::clicked, this, &MainWindow::OnMaxSize);
    connect(m_btnRestore, &QZVBaseButton::clicked, this, &MainWindow::OnRestoreSize);

    m_btnAddFile->setButtonImage(resource(QStringLiteral("/image/btn_add.png")), true);
    m_btnConverted->setButtonImage(resource(QStringLiteral("/image/btn_converted.png")), true);
    m_btnAddFile->setTextRect(QRect(33, 0, 0, 0));
    // Vertically centred on the whole button, level with the clock.
    m_btnConverted->setTextRect(QRect(38, 0, 0, 0));
    m_btnAddFile->resize(100, 22);
    m_btnConverted->resize(110, 32);
    m_btnAddFile->setText(tr("Add file"));
    m_btnConverted->setText(tr("Converted"));
    for (QZVBaseButton *button : {m_btnAddFile, m_btnConverted}) {
        QInitCtrlStyle::InitFont(button, 15);
        button->widenToText();
        button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Hover keeps the ink: a grey text would read as disabled.
        button->setTextColor(QColor(53, 53, 53), QColor(53, 53, 53), QColor(53, 53, 53), QColor(167, 167, 167));
    }
    // Tag area, colour and text size for the count that addItemCount raises, connected in InitDlg.
    m_btnConverted->setTagRect(QRect(18, 2, 17, 17));
    m_btnConverted->setTagBgAlternateColor(QColor(255, 0, 0), QColor(255, 0, 0));
    m_btnConverted->setTagPixelSize(10);

    m_btnConvert->setButtonImage(resource(QStringLiteral("/image/btn_convert.png")), true);
    m_btnCancel->setButtonImage(resource(QStringLiteral("/image/btn_stop.png")), true);
    // Convert starts disabled and Cancel hidden; resetControlLocation gives Cancel the same
    // rectangle as Convert.
    m_btnConvert->setEnabled(false);
    m_btnCancel->hide();
    m_btnOpen->setButtonImage(resource(QStringLiteral("/image/btn_open.png")), true);
    m_btnFromt->setButtonImage(resource(QStringLiteral("/image/btn_format.png")), true);
    m_btnFromt->setIconRect(QRect(5, 4, 18, 18));
    QInitCtrlStyle::InitFont(m_btnFromt, 13);
    m_btnFromt->setTextColor(QColor(108, 108, 108), QColor(108, 108, 108), QColor(108, 108, 108),
                             QColor(167, 167, 167));

    connect(m_btnAddFile, &QZVBaseButton::clicked, this, &MainWindow::OnAddFile);
    connect(m_btnFromt, &QZVBaseButton::clicked, this, &MainWindow::OnFormatDlg);
    connect(m_btnOpen, &QZVBaseButton::clicked, this, &MainWindow::OnOpenConverterPath);
    connect(m_btnConvert, &QZVBaseButton::clicked, this, &MainWindow::OnConvert);
    connect(m_btnCancel, &QZVBaseButton::clicked, this, &MainWindow::OnStopConvert);
    connect(m_btnConverted, &QZVBaseButton::clicked, this, &MainWindow::OnConverted);
}

void MainWindow::OnInitCtrl()
{
    m_labOutput->hide();
    m_editOutPaht->hide();
    m_btnSelFolder->hide();
    for (QLabel *label : {m_labFormat, m_labOutput}) {
        QInitCtrlStyle::InitFont(label, 13);
        QInitCtrlStyle::InitPalette(label, QPalette::WindowText, QColor(53, 53, 53));
    }
    QString folder = QIAnyUtil::getDefaultConvertPath();
    // Creates the default output folder; mkdir returns false without effect if it exists or its
    // parent is missing.
    QDir().mkdir(folder);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The stored path wins; the slash-normalised default applies only as the fallback value.
    SetOutPath(QVideoSettingXml::GetItemValue(QStringLiteral("OutPut_path"), QStringLiteral("path_value"), folder));
    retranslateUi();
}

void MainWindow::retranslateUi()
{
    m_btnClose->setToolTip(tr("Close"));
    m_btnMenu->setToolTip(tr("Menu"));
    m_btnMin->setToolTip(tr("Minimize"));
    m_btnAddFile->setToolTip(tr("Add file"));
    m_btnConvert->setToolTip(tr("Convert"));
    m_btnCancel->setToolTip(tr("Cancel"));
    m_btnOpen->setToolTip(tr("Open"));
    m_labFormat->setText(tr("Format:"));
    m_labOutput->setText(tr("Output:"));
    m_labFormat->adjustSize();
    m_labOutput->adjustSize();
}

void MainWindow::InitMenu()
{
    m_actHome = new QAction(tr("Home"), this);
    m_actHelp = new QAction(tr("Help"), this);
    m_actAbout = new QAction(QStringLiteral("About"), this);
    m_actPreferences = new QAction(QStringLiteral("Preferences"), this);
    m_actUpdates = new QAction(tr("Check for Updates"), this);

    m_menu = new QZVMenu(this);
    QInitCtrlStyle::InitZvMenu(m_menu);
    m_menu->addAction(m_actPreferences);
    m_menu->addSeparator();
    // Menu order: Preferences, separator, Home, Help, Check for Updates, separator, About.
    m_menu->addActions({m_actHome, m_actHelp, m_actUpdates});
    m_menu->addSeparator();
    m_menu->addAction(m_actAbout);
    m_menu->setAutoFillBackground(true);

    // A menu bar that the desktop does not show natively would be drawn inside this
    // frameless window and push its layout down: the title band's menu button serves then.
    auto *bar = new QMenuBar(this);
    // With a native bar the same actions appear again in a Help menu; one QAction serves both
    // menus, so each has a single trigger connection below.
    if (bar->isNativeMenuBar()) {
        m_menuBar = bar;
        m_helpMenu = m_menuBar->addMenu(tr("Help"));
        m_helpMenu->addActions({m_actPreferences, m_actAbout, m_actHelp, m_actHome});
        m_helpMenu->addSeparator();
        m_helpMenu->addAction(m_actUpdates);
        setMenuBar(m_menuBar);
    } else {
        // Deleted before any setMenuBar, so a non-native bar never becomes part of the window.
        delete bar;
        m_btnMenu->show();
    }

    connect(m_actHome, &QAction::triggered, this, &MainWindow::ActOnHome);
    connect(m_actHelp, &QAction::triggered, this, &MainWindow::ActOnHelp);
    connect(m_actAbout, &QAction::triggered, this, &MainWindow::ActOnAbout);
    connect(m_actUpdates, &QAction::triggered, this, &MainWindow::ActOnUpdates);
    connect(m_actPreferences, &QAction::triggered, this, &MainWindow::ActOnPreferDlg);
    // The update check's answer is meant for the user, not only for the log.
    SUUpdater::setPresenter([](const QString &text) { ShowMessage(text, QString(), 0, false); });
}

void MainWindow::InitLogInfo()
{
    QConverterOperate::setLogFilePath(QIAnyUtil::getAppDataPath() + QStringLiteral("/log.txt"));
}

void MainWindow::InitAppInfo()
{
    // The file name is appended directly, so this relies on getApplicationDirPath ending with a
    // separator.
    ZvCommonInterface::InitInfoToFile((QIAnyUtil::getApplicationDirPath() + QStringLiteral("Info.plist")).toStdString());
}

void MainWindow::setGlobalFunction()
{
    // Codec library set-up; the option values are passed exactly as written.
    MMC_SetGlobalOptionA(1, 1);
    MMC_SetGlobalOptionB(0, 1);
    MMC_SetConvertingMode(0);
    // The path goes over as UTF-8 bytes; the temporary byte array lives until the call returns.
    MMC_SetWorkDirectory(QIAnyUtil::getAppDataPath().toUtf8().constData());
    // Receives the address of g_globalOptionValue, which is why that variable is global rather
    // than local.
    MMC_SetGlobalOptionC(&g_globalOptionValue, 1);
}

void MainWindow::InitDlg()
{
    // Parented to the window, yet deleted explicitly in the destructor, or earlier by closeEvent.
    m_mainDlg = new QMainDlg(this);
    connect(m_mainDlg, &QMainDlg::seedIsAddItem, this, &MainWindow::SetConverterBtn);
    connect(m_mainDlg, &QMainDlg::emitIsStartConverter, this, &MainWindow::IsStartToConverter);
    connect(m_mainDlg, &QMainDlg::emitConvertedFinish, m_btnConverted, &QZVBaseButton::addItemCount);
    // Shared format dialog from a factory, with no parent; the destructor deletes it.
    m_formatDlg = QFormatDlg::getFormatWidget(nullptr);
    connect(m_formatDlg, &QFormatDlg::sendSuffixChange, this, &MainWindow::OnFormatChange);
    // The stored format id, or JPG when none is stored.
    m_formatDlg->setFormatId(
        QVideoSettingXml::GetItemValue(QStringLiteral("FormatSet"), QStringLiteral("Format_ID"), QStringLiteral("JPG")));
    m_formatDlg->settingValueChange(false);
}

// Reading order: the two buttons under the title band, the list, then the bottom row. The
// title band's buttons take no keyboard focus.
void MainWindow::InitTabOrder()
{
    // listView() needs m_mainDlg, so InitDlg must run before this.
    TabOrder::chain({m_btnAddFile, m_btnConverted, m_mainDlg->listView(), m_btnFromt, m_btnOpen, m_btnConvert,
                     m_btnCancel});
}

// A control hidden or disabled under the focus, or one a closed dialog left hidden, would
// hand the focus to the first control of the window; the list keeps it instead.
bool MainWindow::focusListIfFocusLost()
{
    const QWidget *focus = focusWidget();
    // Null when the pane has been deleted in closeEvent or does not exist yet.
    QWidget *list = m_mainDlg ? m_mainDlg->listView() : nullptr;
    // Returns false, leaving Qt's own handling, when the focused widget is still visible and
    // enabled or when the list cannot take focus; e.g. a focused button that was just hidden hands
    // the focus to the list.
    if ((focus && focus->isVisible() && focus->isEnabled()) || !list || !list->isVisible() || !list->isEnabled())
        return false;
    list->setFocus(Qt::OtherFocusReason);
    return true;
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // When the focus had been lost, this Tab only restores the list and does not move further;
    // otherwise normal focus chaining applies.
    return focusListIfFocusLost() || QZVMainWindow::focusNextPrevChild(next);
}

// Activation comes before Qt restores the focus, which then finds the list.
void MainWindow::changeEvent(QEvent *event)
{
    // Only on becoming active; deactivation passes straight to the base class.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusListIfFocusLost();
    QZVMainWindow::changeEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QZVMainWindow::paintEvent(event);
}

void MainWindow::resetControlLocation()
{
    const int w = width();
    const int h = height();
    // Title-band buttons at 20 px steps from the left; maximise and restore share one place.
    m_btnClose->move(13, 13);
    m_btnMin->move(33, 13);
    m_btnMax->move(53, 13);
    m_btnRestore->move(53, 13);
    m_btnMenu->move(73, 13);
    // Its text level with that of "Converted", whose button is taller.
    m_btnAddFile->move(w / 2 - 120, (72 - m_btnAddFile->height()) / 2 + 12);
    // Both are centred in a 72 px band starting at y 12; e.g. the 32 px Converted button sits at y
    // (72 - 32) / 2 + 12 = 32.
    m_btnConverted->move(w / 2 + 35, (72 - m_btnConverted->height()) / 2 + 12);
    // Centres each widget on one bottom line: y = h - 8 - (height + 60) / 2; e.g. h 656 and a 23
    // px button give 656 - 8 - 41 = 607.
    const auto bottomRowY = [h](QWidget *widget) { return h - 8 - (widget->height() + 60) / 2; };
    m_labFormat->move(22, bottomRowY(m_labFormat));
    // Each control starts right of the previous one's right edge, so a longer translated label
    // pushes the row along.
    m_btnFromt->move(m_labFormat->geometry().right() + 5, bottomRowY(m_btnFromt));
    m_btnOpen->move(m_btnFromt->geometry().right() + 10, bottomRowY(m_btnOpen));
    m_btnConvert->move(w - 22 - m_btnConvert->width(), bottomRowY(m_btnConvert));
    // Cancel takes Convert's exact rectangle.
    m_btnCancel->setGeometry(m_btnConvert->geometry());
    if (m_mainDlg)
        m_mainDlg->setGeometry(8, 80, w - 16, h - 148);
    setTitleRect(QRect(0, 8, 0, 0));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A close from the window manager asks as the title band's does; once the user has said
    // yes, it does not ask again.
    if (!confirmExitDuringBatch()) {
        event->ignore();
        return;
    }
    // Tearing the pane down stops a running batch without its after-batch action.
    if (m_mainDlg && m_mainDlg->isConverting()) {
        delete m_mainDlg;
        // Nulled so the destructor's delete and focusListIfFocusLost see no pane.
        m_mainDlg = nullptr;
    }
    const QString temporary = QIAnyUtil::getAppDataPath() + QStringLiteral("/TemporaryData/");
    // The frame picker's files go; the folder itself stays.
    if (QFileInfo::exists(temporary) && QIAnyUtil::removeFolderContent(temporary))
        QDir().mkpath(temporary);
    // Reached only after confirmation, so the base class goes on to close the window.
    QZVMainWindow::closeEvent(event);
}
