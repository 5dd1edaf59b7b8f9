/*
 * Builds the two-page Preferences dialog. The constructor's order matters: setupUi makes Cancel,
 * OK and the scroll area, and Init fixes the size the pages are measured from. InitBtn then adds
 * tab buttons tagged 0 and 1, and InitDlg puts the General and Convert pages in the scroll area.
 * retranslateUi, which reaches into both tabs and both pages, comes last. The chosen tab is
 * checked and disabled, and OnLeftBtn moves that state and shows the matching page; OK saves both
 * pages and closes, while Cancel and the title close button only close.
 */
#include "qpreferencesdlg.h"

#include "convertwidget.h"
#include "generalwidget.h"
#include "qianyutil.h"
#include "qinitctrlstyle.h"
#include "qzvbasebutton.h"
#include "qzvscrollbar.h"
#include "taborder.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Where Tab would stop first inside page: of a group of radio buttons, the checked one.
QWidget *firstStop(QWidget *page)
{
    // The focus chain is circular, so the walk starts after page and stops on reaching it again,
    // giving null when nothing inside qualifies.
    for (QWidget *control = page->nextInFocusChain(); control != page; control = control->nextInFocusChain()) {
        const auto *button = qobject_cast<QAbstractButton *>(control);
        const bool unchosen = button && button->autoExclusive() && !button->isChecked();
        // isVisibleTo(page) judges visibility against the page only, so controls count even before
        // the dialog itself is shown.
        if (page->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) && control->isEnabled()
            && control->isVisibleTo(page) && !unchosen)
            return control;
    }
    return nullptr;
}

} // namespace

QPreferencesDlg::QPreferencesDlg(QWidget *parent)
    : QZVDialogEx(parent)
{
    setupUi();
    Init();
    InitBtn();
    InitDlg();
    retranslateUi();
    // Made first, read last: the band under the pages.
    TabOrder::chainLast(this, {m_btnCancel, m_btnOk});
}

void QPreferencesDlg::setupUi()
{
    setObjectName(QStringLiteral("QPreferencesDlg"));
    m_btnCancel = new QZVBaseButton(this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnOk = new QZVBaseButton(this);
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));

    // The tab row sits centred above the page area; the bottom margin keeps the band of
    // Cancel and OK free.
    m_vLayout = new QVBoxLayout(this);
    // The bottom margin of 58 equals the band that paintEvent places Cancel and OK in.
    m_vLayout->setContentsMargins(8, 30, 8, 58);
    m_vLayout->setSpacing(0);
    auto *tabRow = new QHBoxLayout;
    m_btnHLayout = new QHBoxLayout;
    m_btnHLayout->setContentsMargins(0, 0, 0, 0);
    m_btnHLayout->setSpacing(12);
    tabRow->addStretch();
    tabRow->addLayout(m_btnHLayout);
    tabRow->addStretch();
    m_vLayout->addLayout(tabRow);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // Resizable, so the page column is stretched to the area's width.
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scrollArea->setFrameStyle(QFrame::NoFrame);
    // The pages fit it: Tab goes to their controls, not to the frame around them.
    scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollAreaWidget = new QWidget;
    m_scrollAreaWidget->setObjectName(QStringLiteral("m_scrollAreaWidget"));
    auto *pageColumn = new QVBoxLayout(m_scrollAreaWidget);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    m_listLayout = new QVBoxLayout;
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    pageColumn->addLayout(m_listLayout);
    pageColumn->addStretch();
    scrollArea->setWidget(m_scrollAreaWidget);
    m_vLayout->addWidget(scrollArea);
}

void QPreferencesDlg::Init()
{
    setWindowTitle(tr("Preferences"));
    QInitCtrlStyle::InitBg4(this);
    setFixedSize(466, 316);
    setDlgTitle(QString());

    QPalette palette = m_scrollAreaWidget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_scrollAreaWidget->setPalette(palette);
    auto *scrollBar = new QZVScrollBar;
    QInitCtrlStyle::InitZvScrollBar(scrollBar);
    scrollArea->setVerticalScrollBar(scrollBar); // the area owns it from here
}

void QPreferencesDlg::InitTitleButtons()
{
    const QString resources = QIAnyUtil::getResourcePath();
    addCloseBtn(resources + QStringLiteral("/image/btn_close.png"), true);
    addMinBtn(resources + QStringLiteral("/image/btn_min.png"), true);
    addMaxBtn(resources + QStringLiteral("/image/btn_max.png"), true);
}

void QPreferencesDlg::InitBtn()
{
    // Tag 0 is General and starts as the current tab; getTag() later picks the page in showPage.
    for (int tag : {0, 1}) {
        auto *tab = new QZVBaseButton(this);
        tab->setObjectName(tag == 0 ? QStringLiteral("m_btnGeneral") : QStringLiteral("m_btnConvert"));
        tab->setTag(tag);
        QInitCtrlStyle::InitTabBtn(tab);
        if (tag == 0) {
            tab->setChecked(true);
            tab->setEnabled(false);
            m_curTabBtn = tab;
        }
        QInitCtrlStyle::InitFont(tab, 13);
        QInitCtrlStyle::InitPalette(tab, QPalette::WindowText, QColor(53, 53, 53));
        tab->setFixedSize(87, 20);
        connect(tab, &QZVBaseButton::clicked, this, &QPreferencesDlg::OnLeftBtn);
        m_tabBtnList.append(tab);
        m_btnHLayout->addWidget(tab);
    }
    InitTitleButtons();
    QInitCtrlStyle::InitZVButton(m_btnCancel, 80, 24);
    QInitCtrlStyle::InitZVButton1(m_btnOk, 80, 24);
    connect(m_btnTitleClose, &QZVBaseButton::clicked, this, &QPreferencesDlg::close);
    connect(m_btnCancel, &QZVBaseButton::clicked, this, &QPreferencesDlg::close);
    connect(m_btnOk, &QZVBaseButton::clicked, this, &QPreferencesDlg::OnBtnOk);
}

void QPreferencesDlg::InitDlg()
{
    // Needs setFixedSize from Init: 466 minus 88 and 316 minus 109 give pages of at least 378 by
    // 207.
    const QSize pageSize(width() - 88, height() - 109);
    m_pGeneralWgt = new GeneralWidget(m_scrollAreaWidget);
    connect(m_pGeneralWgt, &GeneralWidget::sendUpdate, this, &QPreferencesDlg::emitAutoUpdate);
    m_pGeneralWgt->setMinimumSize(pageSize);
    m_pConvertWgt = new ConvertWidget(m_scrollAreaWidget);
    m_pConvertWgt->setMinimumSize(pageSize);
    m_listLayout->addWidget(m_pGeneralWgt);
    m_listLayout->addWidget(m_pConvertWgt);
    // Page 0 is shown to match the General tab checked in InitBtn.
    showPage(0);
}

void QPreferencesDlg::retranslateUi()
{
    // at(0) and at(1) rely on InitBtn having made both tabs.
    m_tabBtnList.at(0)->setText(tr("General"));
    m_tabBtnList.at(1)->setText(tr("Convert"));
    m_btnCancel->setText(tr("Cancel"));
    m_btnOk->setText(tr("OK"));
    m_pConvertWgt->retranslateUi();
    m_pGeneralWgt->retranslateUi();
}

void QPreferencesDlg::showPage(int tag)
{
    // Any other tag hides both pages.
    m_pGeneralWgt->setVisible(tag == 0);
    m_pConvertWgt->setVisible(tag == 1);
}

// The shown page's tab takes no focus: the keyboard starts on that page, not on the
// other page's tab, which would look chosen.
void QPreferencesDlg::showEvent(QShowEvent *event)
{
    QZVDialogEx::showEvent(event);
    // The page to start on is whichever of the two is not hidden.
    if (QWidget *start = firstStop(m_pGeneralWgt->isHidden() ? static_cast<QWidget *>(m_pConvertWgt) : m_pGeneralWgt))
        start->setFocus(Qt::OtherFocusReason);
}

void QPreferencesDlg::OnLeftBtn()
{
    auto *tab = qobject_cast<QZVBaseButton *>(sender());
    // A null sender, or a click on the tab already chosen, changes nothing.
    if (!tab || tab == m_curTabBtn)
        return;
    m_curTabBtn->setChecked(false);
    m_curTabBtn->setEnabled(true);
    m_curTabBtn = tab;
    tab->setChecked(true);
    tab->setEnabled(false);
    showPage(tab->getTag());
}

void QPreferencesDlg::OnBtnOk()
{
    // Only OK saves; General is saved before Convert.
    m_pGeneralWgt->saveSetting();
    m_pConvertWgt->saveSetting();
    close();
}

void QPreferencesDlg::paintEvent(QPaintEvent *event)
{
    QZVDialogEx::paintEvent(event);
    // With the fixed 466 by 316 size, bandTop is 258, and buttons of the 80 by 24 passed in
    // InitBtn sit at y 271, with OK at x 358 and Cancel at x 262, 16 pixels apart.
    const int bandTop = height() - 58;
    m_btnCancel->move(width() - m_btnCancel->width() - m_btnOk->width() - 44,
                      bandTop + (50 - m_btnCancel->height()) / 2);
    m_btnOk->move(width() - m_btnOk->width() - 28, bandTop + (50 - m_btnOk->height()) / 2);
}
