// Selection, the context menu and the commands on rows.
#include "qmaindlg.h"

#include "qeditdlg.h"
#include "conversionbatch.h"
#include "qinitctrlstyle.h"
#include "qplaydlg.h"
#include "qzvmenu.h"
#include "videoconvertbar.h"
#include "zvcommoninterface.h"
#include "zvvideoconvertitem.h"
#include "zvvideoconvertmanager.h"

#include "qscrollareaframeselection.h"

#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Returns the row that sent the signal now being handled, or null when the sender is not a row,
// for example when a slot is called directly.
VideoConvertBar *senderBar(QObject *sender)
{
    return qobject_cast<VideoConvertBar *>(sender);
}

} // namespace

// Builds the one menu shared by row and pane clicks. Each action is created once here, parented to
// the pane. showRowMenu and showPaneMenu only switch their enabled states before each popup.
void QMainDlg::InitMenu()
{
    m_menu = new QZVMenu(this);
    QInitCtrlStyle::InitZvMenu(m_menu);
    m_actPlay = new QAction(tr("Play"), this);
    m_actConvert = new QAction(tr("Convert"), this);
    m_actRename = new QAction(tr("Rename"), this);
    m_actOpenFile = new QAction(tr("Open File"), this);
    m_actDelete = new QAction(tr("&Delete"), this);
    m_actDeleteAll = new QAction(tr("Delete All"), this);
    m_actImport = new QAction(tr("Import"), this);
    m_actClearInvalid = new QAction(tr("Clear invalid files"), this);
    m_menu->addAction(m_actConvert);
    m_menu->addAction(m_actRename);
    m_menu->addSeparator();
    m_menu->addAction(m_actOpenFile);
    m_menu->addAction(m_actDelete);
    m_menu->addAction(m_actDeleteAll);
    m_menu->addSeparator();
    m_menu->addAction(m_actImport);
    m_menu->addAction(m_actClearInvalid);
    connect(m_actPlay, &QAction::triggered, this, &QMainDlg::OnACtionPlay);
    connect(m_actConvert, &QAction::triggered, this, &QMainDlg::OnACtionConvert);
    connect(m_actRename, &QAction::triggered, this, &QMainDlg::OnACtionRename);
    connect(m_actOpenFile, &QAction::triggered, this, &QMainDlg::OnACtionOpenFile);
    connect(m_actDelete, &QAction::triggered, this, &QMainDlg::OnACtionDelete);
    connect(m_actDeleteAll, &QAction::triggered, this, &QMainDlg::OnACtionDeleteAll);
    connect(m_actImport, &QAction::triggered, this, &QMainDlg::OnACtionImport);
    connect(m_actClearInvalid, &QAction::triggered, this, &QMainDlg::OnACtionClearInvalidFile);
}

// Window-wide, since the pane itself rarely holds the focus; a focused text field keeps
// these keys for its own editing.
void QMainDlg::InitKeys()
{
    auto *selectAll = new QShortcut(QKeySequence::SelectAll, this);
    connect(selectAll, &QShortcut::activated, this, &QMainDlg::SelectAllItem);
    auto *remove = new QShortcut(QKeySequence::Delete, this);
    connect(remove, &QShortcut::activated, this, [this] {
        // Delete does nothing while a batch runs, which matches the Delete entries that both menus
        // disable during a batch.
        if (!isConverting())
            OnACtionDelete();
    });
    // The pane filters the scroll area's events so that eventFilter can follow its focus, its keys
    // and the menu key.
    scrollArea->installEventFilter(this);
}

// A plain click clears every other row, makes the clicked row current and makes it the anchor for
// later Shift clicks and Shift arrows.
void QMainDlg::respondMouseStateEmit()
{
    VideoConvertBar *bar = senderBar(sender());
    for (VideoConvertBar *other : qAsConst(m_allBarList)) {
        if (other != bar)
            other->setMouseState(ConvertMouseNone);
    }
    setCurrentRow(bar);
    m_shiftBar = bar;
    emit emitPressItem();
}

void QMainDlg::shiftMouseStateEmit()
{
    VideoConvertBar *bar = senderBar(sender());
    setCurrentRow(bar);
    // Selects the range from the anchor to the clicked row, starting at row 0 when there is no
    // anchor. Both are indexes into m_allBarList. For example, with the anchor at 2, a Shift click
    // on row 5 selects rows 2 to 5 and clears the rest.
    selectRows(m_shiftBar ? m_allBarList.indexOf(m_shiftBar) : 0, m_allBarList.indexOf(bar));
}

void QMainDlg::ctrlMouseStateEmit()
{
    setCurrentRow(senderBar(sender()));
    // The anchor moves to the row just made current, so a following Shift click ranges from it.
    m_shiftBar = m_pressBar;
}

// Rows from to to, in either order, are selected; every other row is not.
void QMainDlg::selectRows(int from, int to)
{
    const int lo = qMin(from, to);
    const int hi = qMax(from, to);
    for (int j = 0; j < m_allBarList.size(); ++j)
        m_allBarList.at(j)->setMouseState(j >= lo && j <= hi ? ConvertMouseSelected : ConvertMouseNone);
}

void QMainDlg::SelectAllItem()
{
    for (VideoConvertBar *bar : qAsConst(m_allBarList))
        bar->setMouseState(ConvertMouseSelected);
}

void QMainDlg::selectPtChange(QPoint start, QPoint end)
{
    const int lo = qMin(start.y(), end.y());
    const int hi = qMax(start.y(), end.y());
    for (VideoConvertBar *bar : qAsConst(m_allBarList)) {
        const int top = bar->y();
        const int bottom = bar->y() + bar->height();
        // A row is met when its top or bottom edge lies strictly between the two y values, or when
        // it spans the start y. For example, a band from 100 to 250 over rows 60 high at y 0, 60,
        // 120, 180 and 240 selects the rows at 60 through 240; the row at 0 is left out.
        const bool met = (lo < top && top < hi) || (lo < bottom && bottom < hi)
                         || (top <= start.y() && start.y() <= bottom);
        bar->setMouseState(met ? ConvertMouseSelected : ConvertMouseNone);
    }
}

// The menu's commands act on the row under the cursor, selected before or not.
void QMainDlg::respondShowTreeMenu()
{
    if (VideoConvertBar *bar = senderBar(sender()))
        setCurrentRow(bar);
    // Only a current row gets the row menu; with none, the request shows nothing.
    if (m_pressBar)
        showRowMenu(QCursor::pos());
}

void QMainDlg::showRowMenu(const QPoint &at)
{
    const int state = m_pressBar->getConvertState();
    // Only an idle or finished row can be converted, renamed or played.
    const bool idle = state == BarIdle || state == BarDone;
    m_actConvert->setEnabled(idle);
    m_actRename->setEnabled(idle);
    m_actPlay->setEnabled(idle);
    m_actOpenFile->setEnabled(true);
    if (idle) {
        m_actDelete->setEnabled(true);
        m_actDeleteAll->setEnabled(true);
    }
    m_actImport->setEnabled(true);
    m_actClearInvalid->setEnabled(true);
    // A running batch then switches off every entry that changes the list, whatever the row's
    // state.
    if (isConverting()) {
        m_actImport->setEnabled(false);
        m_actDelete->setEnabled(false);
        m_actDeleteAll->setEnabled(false);
        m_actClearInvalid->setEnabled(false);
    }
    m_menu->popup(at);
}

void QMainDlg::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The base handler runs first. A right click that reaches the pane itself, off any row, opens
    // the pane menu at the cursor.
    if (event->button() == Qt::RightButton)
        showPaneMenu(QCursor::pos());
}

void QMainDlg::showPaneMenu(const QPoint &at)
{
    // During a batch the pane menu is not shown at all.
    if (isConverting())
        return;
    // No row lies under the cursor: nothing that acts on one is offered.
    for (QAction *onRow : {m_actPlay, m_actConvert, m_actRename, m_actOpenFile, m_actDelete})
        onRow->setEnabled(false);
    m_actDeleteAll->setEnabled(true);
    m_actClearInvalid->setEnabled(true);
    m_menu->popup(at);
}

void QMainDlg::forgetRow(VideoConvertBar *bar)
{
    // Clears every pointer the pane keeps to the row, so none is left pointing at it once its
    // deletion runs.
    m_listLayout->removeWidget(bar);
    // The keyboard goes on from the row that takes the place of the current one.
    if (bar == m_pressBar) {
        const int at = m_showBarList.indexOf(bar);
        // If the removed row was current, the next shown row becomes current, else the previous
        // one, else none. For example, with shown rows A, B and C and C current, index 3 is
        // missing, so B is chosen.
        setCurrentRow(m_showBarList.value(at + 1, m_showBarList.value(at - 1)));
        if (m_shiftBar == bar)
            m_shiftBar = m_pressBar;
    }
    // This runs after the move, so it nulls only the references still on the row, including the
    // delete and play targets.
    for (VideoConvertBar **ref : {&m_pressBar, &m_shiftBar, &m_curBar, &m_playBar}) {
        if (*ref == bar)
            *ref = nullptr;
    }
}

// Removes row index and its queue item; the row is detached first because its
// deletion is deferred and a paint before then would read the item.
void QMainDlg::destroyRowAt(int index)
{
    // The index counts in m_allBarList and in the queue alike, since row i shows queue item i.
    // Removing both at one index keeps that pairing, and the batch drops the row before it goes.
    VideoConvertBar *bar = m_allBarList.takeAt(index);
    forgetRow(bar);
    m_showBarList.removeAll(bar);
    m_batch->forget(bar);
    bar->detachItem();
    bar->deleteLater();
    queue()->DeleteItemAt(index);
}

void QMainDlg::hideListWhenEmpty()
{
    if (!m_allBarList.isEmpty())
        return;
    scrollArea->hide();
    // Tells listeners that the list is now empty.
    emit seedIsAddItem(false);
}

void QMainDlg::respondDeleteEmit()
{
    // The row's own delete button names its row through m_curBar, which OnBarbtnDelete reads.
    m_curBar = senderBar(sender());
    OnBarbtnDelete();
}

void QMainDlg::OnBarbtnDelete()
{
    // A row hidden by the search is never deleted here. When the last shown row goes, the current
    // search text is applied again.
    if (!m_curBar || !m_showBarList.contains(m_curBar))
        return;
    destroyRowAt(m_allBarList.indexOf(m_curBar));
    if (m_showBarList.isEmpty())
        SearchTextChanged(m_strSearch);
    hideListWhenEmpty();
}

void QMainDlg::ActionDeleteBar()
{
    if (!m_pressBar || !m_showBarList.contains(m_pressBar))
        return;
    destroyRowAt(m_allBarList.indexOf(m_pressBar));
    if (m_allBarList.isEmpty())
        scrollArea->hide();
}

void QMainDlg::OnACtionDelete()
{
    // The loop goes by index and advances only past rows it keeps. For example, with A and B
    // selected out of A, B and C, A goes at 0, then B, now at 0, goes, and C ends the walk.
    int i = 0;
    while (i < m_allBarList.size()) {
        VideoConvertBar *bar = m_allBarList.at(i);
        if (bar->getMouseState() == ConvertMouseSelected && m_showBarList.contains(bar))
            bar->OnBtnDelete(); // the row leaves the list: the same index holds the next one
        else
            ++i;
    }
}

void QMainDlg::OnACtionDeleteAll()
{
    ActionDeleteALL();
}

void QMainDlg::ActionDeleteALL()
{
    // Clearing the current row first keeps forgetRow from moving the current mark onto rows that
    // are about to go.
    setCurrentRow(nullptr);
    // No report of the stopped job may reach the pane: its row is going.
    m_batch->abandon();
    // The walk runs backwards, so removing index i leaves the lower indexes still to be visited
    // unchanged. Rows hidden by the search stay.
    for (int i = m_allBarList.size() - 1; i >= 0; --i) {
        if (m_showBarList.contains(m_allBarList.at(i)))
            destroyRowAt(i);
    }
    SearchTextChanged(m_strSearch);
    hideListWhenEmpty();
}

void QMainDlg::OnACtionClearInvalidFile()
{
    // Every row, shown or hidden, whose source file no longer exists is removed; the walk runs
    // backwards for the same reason as in ActionDeleteALL.
    for (int i = m_allBarList.size() - 1; i >= 0; --i) {
        if (!QFile::exists(m_allBarList.at(i)->getVideoPath()))
            destroyRowAt(i);
    }
}

void QMainDlg::respondEditEmit()
{
    VideoConvertBar *bar = senderBar(sender());
    if (!bar)
        return;
    // The row's queue item is edited in a modal dialog, and this slot waits in exec until it
    // closes.
    QEditDlg dialog(this);
    dialog.setItemInfo(bar->videoItem());
    dialog.exec();
}

void QMainDlg::showPlayFile(VideoConvertBar *bar)
{
    // Remembers the playing row, so that Next and Previous can step from it.
    m_playBar = bar;
    m_playDlg->setPlayFileName(bar->getVideoName());
    m_playDlg->setPlayFile(bar->getVideoPath());
}

void QMainDlg::respondPlayEmit()
{
    VideoConvertBar *bar = senderBar(sender());
    if (!bar)
        return;
    // The play dialog is made on first use and kept, so its buttons are connected only once.
    if (!m_playDlg) {
        m_playDlg = new QPlayDlg;
        connect(m_playDlg, &QPlayDlg::emitPreFile, this, &QMainDlg::OnBtnPrevious);
        connect(m_playDlg, &QPlayDlg::emitNextFile, this, &QMainDlg::OnBtnNext);
    }
    showPlayFile(bar);
    // When the dialog is already showing, a play request only switches the file in it.
    if (m_playDlg->isHidden())
        m_playDlg->exec();
}

void QMainDlg::OnBtnNext()
{
    if (m_allBarList.isEmpty() || !m_playDlg)
        return;
    const int at = m_allBarList.indexOf(m_playBar);
    // Next wraps around. From the last row, or from a playing row no longer in the list, it goes
    // to row 0; with three rows, row 2 leads to row 0.
    showPlayFile(m_allBarList.at(at < 0 || at + 1 >= m_allBarList.size() ? 0 : at + 1));
}

void QMainDlg::OnBtnPrevious()
{
    if (m_allBarList.isEmpty() || !m_playDlg)
        return;
    const int at = m_allBarList.indexOf(m_playBar);
    // Previous wraps the other way. From row 0, or from a lost playing row, it goes to the last
    // row.
    showPlayFile(m_allBarList.at(at <= 0 ? m_allBarList.size() - 1 : at - 1));
}

void QMainDlg::respondFileEmit()
{
    if (VideoConvertBar *bar = senderBar(sender()))
        ZvCommonInterface::showFileInFolder(bar->getVideoPath().toUtf8().toStdString());
}

void QMainDlg::OnACtionOpenFile()
{
    if (m_pressBar)
        ZvCommonInterface::showFileInFolder(m_pressBar->getVideoPath().toUtf8().toStdString());
}

void QMainDlg::OnACtionRename()
{
    if (m_pressBar)
        m_pressBar->OnBtnEditName();
}

void QMainDlg::OnACtionConvert()
{
    // Converting from the menu runs a batch that holds only the current row.
    if (m_pressBar)
        startBatch({m_pressBar});
}

void QMainDlg::OnACtionPlay() {}
