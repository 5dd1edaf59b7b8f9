/*
 * Builds and runs the Convert preferences page. setupUi creates the groups and controls, and
 * InitCtrl styles them, fills the combos, and loads the stored after-jobs action and output
 * folder. InitBtn then wires Change and Reset. The chosen folder lives in m_strOutPath and is
 * mirrored in the read-only text edit through showOutPath, so the two agree. Nothing is written
 * while the page is used; saveSetting pushes out the folder and both combo indexes. Geometry is
 * recomputed in every paintEvent from the current size.
 */
#include "convertwidget.h"

#include "preferencegroup.h"
#include "qconverteroperate.h"
#include "qianyutil.h"
#include "qinitctrlstyle.h"
#include "qvideosettingxml.h"
#include "qzvbasebutton.h"
#include "qzvcombobox.h"
#include "qzvtextedit.h"
#include "showmessage.h"
#include "zvcommoninterface.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QPainter>
#include <QTextEdit>

namespace {

// Settings item and key under which the after-jobs combo index is stored as text.
const QString kFinishItem = QStringLiteral("SHOWDOWN_ITEM");
const QString kFinishKey = QStringLiteral("Finished_All_Job");

QString defaultOutPath()
{
    QString folder = QIAnyUtil::getDefaultConvertPath();
    // Backslashes become forward slashes, the separator the folder chooser returns.
    return folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Sets the texts again in place, so the chosen entry stays chosen.
void setComboTexts(QZVComboBox *combo, const QStringList &texts)
{
    // Only as many items as there are texts are touched: extra items keep their old text, and none
    // are added.
    for (int i = 0; i < texts.size(); ++i)
        combo->setItemText(i, texts.at(i));
}

} // namespace

ConvertWidget::ConvertWidget(QWidget *parent)
    : QWidget(parent)
{
    // Order matters: InitCtrl and InitBtn style widgets that setupUi creates.
    setupUi();
    InitCtrl();
    InitBtn();
}

void ConvertWidget::setupUi()
{
    setObjectName(QStringLiteral("ConvertWidget"));
    m_GroupFinish = new QGroupBox(this);
    m_GroupFinish->setObjectName(QStringLiteral("m_GroupFinish"));
    m_cmbFinished = new QZVComboBox(m_GroupFinish);
    m_cmbFinished->setObjectName(QStringLiteral("m_cmbFinished"));
    m_groupOutput = new QGroupBox(this);
    m_groupOutput->setObjectName(QStringLiteral("m_groupOutput"));
    m_btnChange = new QZVBaseButton(m_groupOutput);
    m_btnChange->setObjectName(QStringLiteral("m_btnChange"));
    m_btnChange->setCursor(Qt::PointingHandCursor);
    m_btnReset = new QZVBaseButton(m_groupOutput);
    m_btnReset->setObjectName(QStringLiteral("m_btnReset"));
    m_btnReset->setCursor(Qt::PointingHandCursor);
    m_pathTextEdit = new QZVTextEdit(m_groupOutput);
    m_pathTextEdit->setObjectName(QStringLiteral("m_pathTextEdit"));
    m_GroupArchive = new QGroupBox(this);
    m_GroupArchive->setObjectName(QStringLiteral("m_GroupArchive"));
    m_cmbOutput = new QZVComboBox(m_GroupArchive);
    m_cmbOutput->setObjectName(QStringLiteral("m_cmbOutput"));
}

QStringList ConvertWidget::archiveTexts()
{
    // List order is the index saveSetting stores: 0 Artist, 1 Artist/Album, 2 None.
    return {tr("Artist"), tr("Artist/Album"), tr("None")};
}

QStringList ConvertWidget::finishTexts()
{
    // Index 0, doing nothing, is also the stored default "0".
    return {tr("Do Nothing"), tr("Put Computer to Sleep"), tr("Shut Down My Computer")};
}

void ConvertWidget::InitCtrl()
{
    QInitCtrlStyle::InitZVCombox1(m_cmbOutput, 140, 20, QString());
    m_cmbOutput->addItems(archiveTexts());
    // The archive group is hidden, but its combo is still filled, translated and saved.
    m_GroupArchive->hide();

    QInitCtrlStyle::InitZVCombox1(m_cmbFinished, 140, 20, QString());
    QInitCtrlStyle::InitFont(m_cmbFinished, 12);
    QFont itemFont = m_cmbFinished->font();
    itemFont.setPixelSize(12);
    // Items get a 12 px font of their own, separate from the font set on the combo itself.
    m_cmbFinished->setItemFont(itemFont);
    m_cmbFinished->addItems(finishTexts());
    // Text that is not a number selects the first action; a number out of range selects none.
    const QString finish = QVideoSettingXml::GetItemValue(kFinishItem, kFinishKey, QStringLiteral("0"));
    m_cmbFinished->setCurrentIndex(finish.toInt());

    for (QGroupBox *group : {m_GroupFinish, m_groupOutput, m_GroupArchive})
        stylePreferenceGroup(group);
    QInitCtrlStyle::InitTextEdit(m_pathTextEdit);
    QTextEdit *edit = m_pathTextEdit->textEdit();
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars and read only: the path changes only through Change or Reset.
    edit->setReadOnly(true);
    // Combo texts are set in place, so the index just loaded stays selected.
    retranslateUi();
    InitOutPath();
}

void ConvertWidget::InitOutPath()
{
    // The stored folder is shown as stored; the normalised default applies only as the fallback
    // value.
    showOutPath(QVideoSettingXml::GetItemValue(QStringLiteral("OutPut_path"), QStringLiteral("path_value"),
                                               defaultOutPath()));
}

void ConvertWidget::InitBtn()
{
    QInitCtrlStyle::InitZVButton(m_btnReset, 67, 20);
    QInitCtrlStyle::InitZVButton(m_btnChange, 67, 20);
    m_btnReset->setText(tr("Reset"));
    m_btnChange->setText(tr("Change"));
    QInitCtrlStyle::InitFont(m_btnReset, 12);
    QInitCtrlStyle::InitFont(m_btnChange, 12);
    connect(m_btnChange, &QZVBaseButton::clicked, this, &ConvertWidget::OnChangePath);
    connect(m_btnReset, &QZVBaseButton::clicked, this, &ConvertWidget::OnResetPath);
}

void ConvertWidget::retranslateUi()
{
    m_GroupFinish->setTitle(tr("When all job finished"));
    m_groupOutput->setTitle(tr("Output"));
    m_GroupArchive->setTitle(tr("Archive output tracks by"));
    m_btnChange->setText(tr("Change"));
    m_btnReset->setText(tr("Reset"));
    // Change gets an 11 px font under one language type and 12 px under all others.
    QInitCtrlStyle::InitFont(m_btnChange, QConverterOperate::getLanguageType() == 3 ? 11 : 12);
    setComboTexts(m_cmbFinished, finishTexts());
    setComboTexts(m_cmbOutput, archiveTexts());
}

void ConvertWidget::showOutPath(const QString &path)
{
    m_strOutPath = path;
    m_pathTextEdit->textEdit()->setPlainText(path);
}

void ConvertWidget::OnChangePath()
{
    // Opens at the current folder; an empty result means the dialog was cancelled, and the folder
    // stays.
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Save to"), m_strOutPath,
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // The kept folder ends with a slash, e.g. /data/out becomes /data/out/; the writability check
    // sees that same form.
    const QString path = folder + QLatin1Char('/');
    QString refusal;
    // Only a folder that passes the check replaces m_strOutPath; otherwise the old one stays.
    if (ZvCommonInterface::isWritableDir(path, &refusal)) {
        showOutPath(path);
        return;
    }
    // The chooser has closed: without a word the old folder would look like a fault.
    ShowMessage(tr("Converted files cannot be saved in the folder %1: %2. The output folder stays %3.")
                    .arg(QDir::toNativeSeparators(folder), refusal, QDir::toNativeSeparators(m_strOutPath)),
                QString(), 0, false);
}

void ConvertWidget::OnResetPath()
{
    showOutPath(defaultOutPath());
}

void ConvertWidget::saveSetting()
{
    // Every save writes all three values, changed or not; the folder goes through
    // QConverterOperate rather than the XML key that InitOutPath reads.
    QConverterOperate::setConverterPath(m_strOutPath);
    QVideoSettingXml::SetItemValue(kFinishItem, kFinishKey, QString::number(m_cmbFinished->currentIndex()));
    QConverterOperate::setKeepClassify(m_cmbOutput->currentIndex());
}

void ConvertWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // White fill under the group boxes.
    QPainter(this).fillRect(rect(), Qt::white);
    // Groups span the width less 20 px on each side; e.g. a 500 px page gives 460 px groups.
    const int groupWidth = width() - 40;
    m_groupOutput->setGeometry(20, 5, groupWidth, 100);
    // The finish and archive groups share one slot, which works while the archive group is hidden.
    m_GroupArchive->setGeometry(20, 114, groupWidth, 70);
    m_GroupFinish->setGeometry(20, 114, groupWidth, 70);
    // The path box is 285 px wide and 40 px shorter than the output group: 60 px at the group's
    // 100 px height.
    m_pathTextEdit->setGeometry(20, 22, 285, m_groupOutput->height() - 40);
    const int pathTop = m_pathTextEdit->y();
    // Reset sits 5 px below the path box's top and Change 6 px above its bottom, both 20 px in
    // from the group's right edge.
    m_btnReset->move(m_groupOutput->width() - 20 - m_btnReset->width(), pathTop + 5);
    m_btnChange->move(m_groupOutput->width() - 20 - m_btnChange->width(),
                      pathTop + m_pathTextEdit->height() - m_btnChange->height() - 6);
    for (QZVComboBox *combo : {m_cmbOutput, m_cmbFinished})
        combo->move(20, (m_GroupFinish->height() - combo->height()) / 2 + 5);
}
