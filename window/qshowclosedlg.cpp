/*
 * Shows a fixed-size dialog asking whether the close button should minimise or exit, with an
 * option not to ask again. The constructor creates and names every child, then InitCtrl styles and
 * places them by absolute coordinates and preselects a radio button from the saved CLOSE_ITEM
 * setting. The caller reads the answer through isCloseDlg and isNoShowThisDlg after the dialog
 * ends. paintEvent places the check box and OK button.
 */
#include "qshowclosedlg.h"

#include "qianyutil.h"
#include "qinitctrlstyle.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "qzvcheckbox.h"
#include "qzvradiobutton.h"

#include <QLabel>

// Every child is parented to the dialog, so Qt deletes them with it.
QShowCloseDlg::QShowCloseDlg(QWidget *parent)
    : QZVDialogEx(parent)
    , m_labQuestion(new QLabel(this))
    , m_btnOk(new QZVBaseButton(this))
    , m_btnCancel(new QZVBaseButton(this))
    , m_radioMin(new QZVRadioButton(this))
    , m_radioClose(new QZVRadioButton(this))
    , m_chkNote(new QZVCheckBox(this))
{
    setObjectName(QStringLiteral("QShowCloseDlg"));
    setWindowTitle(QStringLiteral("Calvetrin Glintora"));
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_radioMin->setObjectName(QStringLiteral("m_radioMin"));
    m_radioClose->setObjectName(QStringLiteral("m_radioClose"));
    m_chkNote->setObjectName(QStringLiteral("m_chkNote"));
    QInitCtrlStyle::InitBg2(this);
    setFixedSize(316, 170);
    InitCtrl();
}

void QShowCloseDlg::InitCtrl()
{
    const QString resources = QIAnyUtil::getResourcePath();
    addCloseBtn(resources + QStringLiteral("/image/btn_close.png"), true);
    addMinBtn(resources + QStringLiteral("/image/btn_min.png"), true);
    addMaxBtn(resources + QStringLiteral("/image/btn_max.png"), true);
    QInitCtrlStyle::InitZVButton(m_btnCancel, 60, 24);
    QInitCtrlStyle::InitZVButton1(m_btnOk, 60, 24);
    for (QZVRadioButton *radio : {m_radioMin, m_radioClose}) {
        QInitCtrlStyle::InitRadio(radio);
        QInitCtrlStyle::InitFont(radio, 11);
    }
    QInitCtrlStyle::InitCheckBox(m_chkNote);
    QInitCtrlStyle::InitFont(m_chkNote, 11);
    QInitCtrlStyle::InitFont(m_labQuestion, 12);
    QInitCtrlStyle::InitPalette(m_labQuestion, QPalette::WindowText, QColor(53, 53, 53));
    m_labQuestion->setText(tr("What should the close button do?"));
    m_chkNote->setText(tr("Don't show this message again"));
    m_radioMin->setText(tr("Minimize to Tray"));
    m_radioClose->setText(tr("Exit"));
    m_btnCancel->setText(tr("Cancel"));
    m_btnOk->setText(tr("OK"));
    // adjustSize runs before the moves so each control's size fits its translated text.
    for (QWidget *control : {static_cast<QWidget *>(m_labQuestion), static_cast<QWidget *>(m_chkNote),
                             static_cast<QWidget *>(m_radioMin), static_cast<QWidget *>(m_radioClose)})
        control->adjustSize();
    m_labQuestion->move(35, 38);
    m_radioMin->move(50, 61);
    m_radioClose->move(50, 85);
    m_btnCancel->move(216, 125);
    m_btnCancel->hide();
    // A missing setting defaults to "Y" and selects Exit; any value other than "Y" selects
    // Minimize.
    const bool exit = QVideoSettingXml::GetItemValue(QStringLiteral("CLOSE_ITEM"), QStringLiteral("bIsCloseDlg"),
                                                     QStringLiteral("Y")) == QLatin1String("Y");
    m_radioClose->setChecked(exit);
    m_radioMin->setChecked(!exit);
    // Only OK calls accept; the title close and Cancel just close the dialog.
    connect(m_btnTitleClose, &QZVBaseButton::clicked, this, &QShowCloseDlg::close);
    connect(m_btnCancel, &QZVBaseButton::clicked, this, &QShowCloseDlg::close);
    connect(m_btnOk, &QZVBaseButton::clicked, this, &QShowCloseDlg::accept);
    connect(m_radioClose, &QZVRadioButton::clicked, this, &QShowCloseDlg::OnClickRadio);
    connect(m_radioMin, &QZVRadioButton::clicked, this, &QShowCloseDlg::OnClickRadio);
}

// Keeps the two radios exclusive by hand: a click from Exit checks it and clears Minimize, and a
// click from any other sender does the reverse.
void QShowCloseDlg::OnClickRadio()
{
    const bool close = sender() == m_radioClose;
    m_radioClose->setChecked(close);
    m_radioMin->setChecked(!close);
}

bool QShowCloseDlg::isCloseDlg() const
{
    return m_radioClose->isChecked();
}

bool QShowCloseDlg::isNoShowThisDlg() const
{
    return m_chkNote->checkState() == Qt::Checked;
}

// Runs on every paint, centring OK vertically on the check box: a 20-pixel check box and a
// 24-pixel button give 115 + (20 - 24) / 2 = 113.
void QShowCloseDlg::paintEvent(QPaintEvent *event)
{
    QZVDialogEx::paintEvent(event);
    m_chkNote->move(35, 115);
    m_btnOk->move(216, m_chkNote->y() + (m_chkNote->height() - m_btnOk->height()) / 2);
}
