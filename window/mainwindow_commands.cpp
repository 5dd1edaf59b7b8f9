/*
 * Implements the main window's commands, most of which forward to the held QMainDlg, its
 * conversion batch or a modal dialog centred on the window. OnConvert makes the output folder and
 * starts the batch, and IsStartToConverter flips the Convert/Cancel pair and locks the inputs for
 * the run. Stop and exit requests hand the batch a callback that shows the confirmation and
 * reports whether the user agreed. The output folder is kept in three places, the process-wide
 * converter path, the field and the saved setting, and SetOutPath writes all three.
 */
#include "mainwindow.h"

#include "conversionbatch.h"
#include "folderlauncher.h"
#include "qaboutdlg.h"
#include "qbasedrawwidget.h"
#include "qconverteddlg.h"
#include "qconverteroperate.h"
#include "qdialogcolseanimation.h"
#include "qformatdlg.h"
#include "qianyutil.h"
#include "qmaindlg.h"
#include "qpreferencesdlg.h"
#include "qshowclosedlg.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "qzvmenu.h"
#include "showmessage.h"
#include "zvcommoninterface.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QWindow>

namespace {

// Passed to ShowMessage as its third argument; kAnswerYes and kAnswerOk are the returns counted as
// agreement, and any other return counts as no.
constexpr unsigned int kWarningYesNo = 0x412;
constexpr unsigned int kWarningOkCancel = 0x112;
constexpr int kAnswerYes = 0x4000;
constexpr int kAnswerOk = 0x400;

} // namespace

void MainWindow::OnAddFile()
{
    m_mainDlg->OnACtionImport();
}

void MainWindow::OnConvert()
{
    QDir().mkdir(m_editOutPaht->text());
    m_mainDlg->OnStartToCoverter();
}

void MainWindow::OnStopConvert()
{
    // The callback is true only for the Yes answer.
    m_mainDlg->batch()->askToStop(
        [this] { return ShowMessage(tr("Are you sure to stop converting?"), QString(), kWarningYesNo, false) == kAnswerYes; });
}

// Exiting drops the queue, its renames and picked frames: only on the user's word.
bool MainWindow::confirmExitDuringBatch()
{
    return !m_mainDlg || m_mainDlg->batch()->askToExit([this] {
        return ShowMessage(tr("Are you sure to stop converting and exit?"), QString(), kWarningOkCancel, false) == kAnswerOk;
    });
}

void MainWindow::IsStartToConverter(bool bStart)
{
    m_btnConvert->setHidden(bStart);
    m_btnCancel->setHidden(!bStart);
    for (QWidget *control : {static_cast<QWidget *>(m_btnAddFile), static_cast<QWidget *>(m_btnFromt),
                             static_cast<QWidget *>(m_btnSelFolder)})
        control->setEnabled(!bStart);
    if (!bStart)
        focusListAfterBatch();
}

// The keys go back to the list; with no row left, to the window itself, where a stray
// Return acts on nothing.
void MainWindow::focusListAfterBatch()
{
    QWidget *list = m_mainDlg->listView();
    (list->isVisible() ? list : static_cast<QWidget *>(this))->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SetConverterBtn(bool able)
{
    m_btnConvert->setEnabled(able);
}

void MainWindow::OnFormatDlg()
{
    m_formatDlg = QFormatDlg::getFormatWidget(nullptr);
    // Format_ID falls back to JPG when nothing is saved, and the same id is passed as both the
    // current and the default value.
    const QString id =
        QVideoSettingXml::GetItemValue(QStringLiteral("FormatSet"), QStringLiteral("Format_ID"), QStringLiteral("JPG"));
    m_formatDlg->setFormatId(id);
    m_formatDlg->setDefaultValue(id);
    CenterDlg(m_formatDlg);
    // Window managers keep a transient dialog above its main window.
    m_formatDlg->winId();
    // winId() forces a native window, so the dialog gets a windowHandle(); the check still covers
    // either handle being absent.
    if (m_formatDlg->windowHandle() && windowHandle())
        m_formatDlg->windowHandle()->setTransientParent(windowHandle());
    m_formatDlg->exec();
}

void MainWindow::OnFormatChange(QString Format)
{
    m_btnFromt->setText(Format);
    const QImage image(QIAnyUtil::getResourcePath() + QStringLiteral("/image/Format/%1.png").arg(Format));
    // The format image holds three stacked states and the icon is its bottom third: a 90-pixel
    // image gives third 30 and copies rows 60 to 89, while with 100 pixels third is 33 and row 99
    // is left out. A missing image gives an empty icon.
    const int third = image.height() / 3;
    m_btnFromt->setBtnIcon(image.isNull() ? QImage() : image.copy(0, 2 * third, image.width(), third));
    // Editing is turned off for WEBP and GIF and on for every other format.
    m_mainDlg->setEditBtnEnable(Format != QLatin1String("WEBP") && Format != QLatin1String("GIF"));
}

void MainWindow::SetOutPath(QString path)
{
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    QConverterOperate::setConverterPath(path);
    path = QConverterOperate::getConverterPath(); // as the conversions will use it
    m_editOutPaht->setText(path);
    QVideoSettingXml::SetItemValue(QStringLiteral("OutPut_path"), QStringLiteral("path_value"), path);
}

void MainWindow::OnOpenConverterPath()
{
    QString path = m_editOutPaht->text();
    if (!QFileInfo::exists(path)) {
        ShowMessage(tr("Invalid path"), QString(), 0, false);
        return;
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    FolderLauncher::open(QFileInfo(path).absoluteFilePath());
}

void MainWindow::OnConverted()
{
    // The count is cleared and the button held in state 2 while the list is open; the inner block
    // destroys the dialog before the button goes back to state 0.
    m_btnConverted->resetCount();
    m_btnConverted->setBtnState(2);
    {
        QConvertedDlg dialog(this);
        CenterDlg(dialog);
        dialog.exec();
    }
    m_btnConverted->setBtnState(0);
}

void MainWindow::OnBtnMin()
{
    showMinimized();
}

void MainWindow::OnClose()
{
    const QString remind = QStringLiteral("REMIND_ITEM");
    const QString closeItem = QStringLiteral("CLOSE_ITEM");
    bool exit = false;
    // With the reminder on, which is the default, the prompt decides and its choice is saved; with
    // it off, the saved choice is used, defaulting to exit. Cancelling the prompt leaves the
    // window as it is.
    if (QVideoSettingXml::GetItemValue(remind, QStringLiteral("isShowRemind"), QStringLiteral("Y")) == QLatin1String("Y")) {
        QShowCloseDlg prompt;
        CenterDlg(&prompt);
        if (prompt.exec() != QDialog::Accepted)
            return;
        if (prompt.isNoShowThisDlg())
            QVideoSettingXml::SetItemValue(remind, QStringLiteral("isShowRemind"), QStringLiteral("N"));
        exit = prompt.isCloseDlg();
        QVideoSettingXml::SetItemValue(closeItem, QStringLiteral("bIsCloseDlg"),
                                       exit ? QStringLiteral("Y") : QStringLiteral("N"));
    } else {
        exit = QVideoSettingXml::GetItemValue(closeItem, QStringLiteral("bIsCloseDlg"), QStringLiteral("Y"))
               == QLatin1String("Y");
    }
    // Not exiting only minimises; exiting still needs the batch's consent before the closing
    // animation runs.
    if (!exit)
        showMinimized();
    else if (confirmExitDuringBatch())
        QDialogColseAnimation::ColseTransparentAnimation(*this);
}

// Below the button, so it covers none of the title-bar buttons.
void MainWindow::OnMenu()
{
    m_menu->popup(m_btnMenu->mapToGlobal(QPoint(0, m_btnMenu->height())));
}

void MainWindow::OnMaxSize()
{
    QBaseDrawWidget::OnBtnMax();
    m_btnMax->setHidden(isMaxSize());
    m_btnRestore->setHidden(!isMaxSize());
}

void MainWindow::OnRestoreSize()
{
    // Same path as maximise: after OnBtnMax the two buttons are shown from isMaxSize(), so either
    // slot leaves the right one visible.
    OnMaxSize();
}

void MainWindow::ActOnHome()
{
    FolderLauncher::openPage(QAboutDlg::homePage());
}

void MainWindow::ActOnHelp()
{
    FolderLauncher::openPage(QAboutDlg::homePage());
}

void MainWindow::ActOnAbout()
{
    QAboutDlg about(this);
    CenterDlg(&about);
    about.exec();
}

void MainWindow::ActOnPreferDlg()
{
    QPreferencesDlg preferences;
    // Auto-update changes from the General page reach ZvCommonInterface through setAutoUpdate
    // while the dialog is open.
    connect(&preferences, &QPreferencesDlg::emitAutoUpdate, this, &MainWindow::setAutoUpdate);
    CenterDlg(&preferences);
    preferences.exec();
    // Cancel too: the field and the setting always follow the process-wide folder.
    SetOutPath(QConverterOperate::getConverterPath());
}

void MainWindow::ActOnUpdates()
{
    ZvCommonInterface::checkForUpdate();
}

void MainWindow::setAutoUpdate(bool bUpdate)
{
    ZvCommonInterface::setAutoCheckUpdate(bUpdate);
}
