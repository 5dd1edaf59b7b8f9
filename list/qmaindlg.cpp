/*
 * Drives the conversion list pane. An import builds an ImportRun whose walk, OnExecute, runs on
 * the file-adding thread, tests candidates and sends items by cross-thread signal to
 * addConvertItem, which makes a VideoConvertBar row backed by a queue item; AddFileComplete then
 * closes the run or starts an import that waited. m_allBarList holds every row in queue order and
 * m_showBarList those matching the search text, and each row removal goes through destroyRowAt or
 * saveHistory so the selection, batch, queue and play pointers drop the row together. Rows are
 * handed to a ConversionBatch, whose signals drive the progress overlay, history saving and
 * failure messages.
 */
#include "qmaindlg.h"

#include "conversionbatch.h"
#include "convertedinfo.h"
#include "importrun.h"
#include "listlog.h"
#include "qconverterprogresswgt.h"
#include "qeditdlg.h"
#include "qformatdlg.h"
#include "qianyutil.h"
#include "qinitctrlstyle.h"
#include "qloadingdlg.h"
#include "qplaydlg.h"
#include "qplayerwidget.h"
#include "qscrollareaframeselection.h"
#include "qvideosettingxml.h"
#include "qzvmessagedlg.h"
#include "qzvscrollbar.h"
#include "rowmenu.h"
#include "rowselection.h"
#include "showmessage.h"
#include "taborder.h"
#include "videoconvertbar.h"
#include "zvcommoninterface.h"
#include "zvhistorythumbnail.h"
#include "zvvideoconvertitem.h"
#include "zvvideoconvertmanager.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Where the add-file dialog last took files from.
const QString kOpenPathItem = QStringLiteral("Open_path");
const QString kOpenPathKey = QStringLiteral("Open_path_value");
// The one-second search tick counts the bar up to this value; traversalTime then settles the base
// at ImportRun::kSearchBase.
constexpr int kSearchCeiling = 21;
// The program's secondary text grey: quieter than the row texts, still 4.5:1 on the white list.
const QColor kHintColor(108, 108, 108);

// Null for any sender that is not a row, which each caller checks before use.
VideoConvertBar *senderBar(QObject *sender)
{
    return qobject_cast<VideoConvertBar *>(sender);
}

} // namespace

QMainDlg::QMainDlg(QWidget *parent)
    : QWidget(parent)
    , m_run(std::make_shared<ImportRun>())
{
    setObjectName(QStringLiteral("QMainDlg"));
    resize(627, 343);
    m_verticalLayout = new QVBoxLayout;
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollAreaFrameSelection(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setMouseTracking(true);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scrollAreaWidget = new QWidget;
    m_scrollAreaWidget->setObjectName(QStringLiteral("m_scrollAreaWidget"));
    m_scrollAreaWidget->setMouseTracking(true);
    scrollArea->setWidget(m_scrollAreaWidget);
    m_verticalLayout->addWidget(scrollArea);
    m_labDrag = new QLabel(this);
    m_labDrag->setObjectName(QStringLiteral("m_labDrag"));
    m_labDrag->setAlignment(Qt::AlignCenter);
    // The hint lies under the list, which covers it while it holds rows.
    m_labDrag->lower();
    m_convertProgressWgt = new QConverterProgressWgt(this);
    m_convertProgressWgt->setObjectName(QStringLiteral("m_convertProgressWgt"));
    Init();
}

QMainDlg::~QMainDlg()
{
    // The file-adding thread reads this pane: stop it and wait before anything goes.
    m_run->stop = true;
    if (m_walkRun)
        m_walkRun->stop = true;
    WaitThreadFinished();
    // Nothing starts from here and nobody hears of the stop: the window may be going too.
    m_batch->blockSignals(true);
    m_batch->abandon();
    // The focus the rows' buttons give back as they go must not mark a row already freed.
    scrollArea->removeEventFilter(m_selection);
    for (VideoConvertBar *bar : m_allBarList) {
        bar->detachItem(); // its job reports go nowhere from here; the row joins it
        delete bar;
    }
    m_allBarList.clear();
    m_showBarList.clear();
    queue()->ClearItems();
    // The play and loading dialogs are made without a parent, so the pane deletes them itself.
    delete m_playDlg;
    delete m_loadingDlg;
}

// Resets the process-wide state of rows, the format dialog and the player, so each test begins as
// a fresh program would.
void QMainDlg::resetStaticsForTests()
{
    VideoConvertBar::resetStopFlag();
    QFormatDlg::resetInstanceForTests();
    QPlayerWidget::resetStaticsForTests();
}

QWidget *QMainDlg::listView() const
{
    return scrollArea;
}

QZVMenu *QMainDlg::contextMenu() const
{
    return m_rowMenu->menu();
}

ZvVideoConvertManager *QMainDlg::queue()
{
    // A single queue reached through its static accessor; queue item i belongs to row i of
    // m_allBarList.
    return ZvVideoConvertManager::getConvertManagerObject();
}

void QMainDlg::Init()
{
    QInitCtrlStyle::InitFont(m_labDrag, 20);
    QInitCtrlStyle::InitPalette(m_labDrag, QPalette::WindowText, kHintColor);
    // The default "." is replaced when used, by importStartFolder.
    m_openPath = QVideoSettingXml::GetItemValue(kOpenPathItem, kOpenPathKey, QStringLiteral("."));
    m_traversalTimer = new QTimer(this);
    connect(m_traversalTimer, &QTimer::timeout, this, &QMainDlg::traversalTime);
    retranslateUi();

    m_convertProgressWgt->hide();
    InitMenu();
    InitKeys();
    // Both signals are raised on the file-adding thread; as this object lives on the GUI thread,
    // their slots run there, queued.
    connect(this, &QMainDlg::seedAddComplete, this, &QMainDlg::AddFileComplete);
    connect(this, &QMainDlg::seedConvertItem, this, &QMainDlg::addConvertItem);
    // Each handler checks the dialog, since progress can arrive after it has been deleted.
    connect(this, &QMainDlg::importPathChanged, this, [this](const QString &path) {
        if (m_loadingDlg)
            m_loadingDlg->setAddFilePath(path);
    });
    connect(this, &QMainDlg::importCountChanged, this, [this](const QString &count) {
        if (m_loadingDlg)
            m_loadingDlg->setAddCount(count);
    });
    connect(this, &QMainDlg::importBarChanged, this, [this](float value) {
        if (m_loadingDlg)
            m_loadingDlg->setProgressVale(value);
    });

    setLayout(m_verticalLayout);
    setMouseTracking(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_scrollAreaWidget->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    m_scrollAreaWidget->setPalette(palette);
    m_scrollAreaWidget->setAutoFillBackground(true);

    // Registered so an item pointer can travel through a queued connection.
    qRegisterMetaType<ZvVideoConvertItem *>("ZvVideoConvertItem*");
    qRegisterMetaType<Split_Info>("Split_Info");

    auto *scrollBar = new QZVScrollBar(scrollArea);
    QInitCtrlStyle::InitZvScrollBar(scrollBar);
    scrollArea->setVerticalScrollBar(scrollBar);
    m_ConvertLayout = new QVBoxLayout(m_scrollAreaWidget);
    m_ConvertLayout->setSpacing(0);
    m_ConvertLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout = new QVBoxLayout;
    m_listLayout->setSpacing(0);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_ConvertLayout->addLayout(m_listLayout);
    // The expanding spacer keeps the rows packed at the top as the list shrinks.
    m_ConvertLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Hidden until the first row arrives, leaving the drag hint and background in view.
    scrollArea->hide();

    connect(this, &QMainDlg::emitPressItem, scrollArea, &QScrollAreaFrameSelection::itemPressStart);
    connect(this, &QMainDlg::emitReleaseItem, scrollArea, &QScrollAreaFrameSelection::itemRelease);
    connect(scrollArea, &QScrollAreaFrameSelection::emitSelectPtChange, this, &QMainDlg::selectPtChange);
    connect(scrollArea, &QScrollAreaFrameSelection::emitScrollBarShow, this, &QMainDlg::ScrollBarShow);

    setAcceptDrops(true);
    InitBatch();
}

void QMainDlg::retranslateUi()
{
    m_labDrag->setText(tr("Drag %1 files here to start").arg(tr("LivePhoto")));
    m_labDrag->adjustSize();
    placeOverlays();
}

void QMainDlg::placeOverlays()
{
    // The hint sits 70 px below centre, under the background picture, which is drawn 50 px above
    // centre.
    m_labDrag->move((width() - m_labDrag->width()) / 2, (height() - m_labDrag->height()) / 2 + 70);
    m_convertProgressWgt->move((width() - m_convertProgressWgt->width()) / 2,
                               (height() - m_convertProgressWgt->height()) / 2);
}

void QMainDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void QMainDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeOverlays();
}

void QMainDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(100, 40, 40, 1));
    QPixmap picture(QIAnyUtil::getResourcePath() + QStringLiteral("/image/bg_noFile.png"));
    if (picture.isNull())
        return;
    // At device pixel ratio 2 the picture covers half its pixel size, so centring uses halves: a
    // 400 px wide picture spans 200 px and lands at (width - 200) / 2.
    picture.setDevicePixelRatio(2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap((width() - picture.width() / 2) / 2, (height() - picture.height() / 2) / 2 - 50, picture);
}

void QMainDlg::ScrollBarShow(bool shown)
{
    const int scrollBarWidth = shown ? scrollArea->verticalScrollBar()->width() : 0;
    // Narrows the rows by the scroll bar's width while it shows, so none slides under it.
    m_scrollAreaWidget->setMaximumWidth(width() - scrollBarWidth);
}

// The stored default "." would be the process's working folder, which means nothing to a user.
QString QMainDlg::importStartFolder() const
{
    if (QDir::isAbsolutePath(m_openPath) && QFileInfo(m_openPath).isDir())
        return m_openPath;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

void QMainDlg::OnACtionImport()
{
    const QString filter = tr("All Supported Formats(%1);;All files(*.*)").arg(ImportRun::supportedPatterns());
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), importStartFolder(), filter);
    if (files.isEmpty())
        return;
    // The first chosen file's folder becomes the next start folder and is saved in the settings.
    m_openPath = QFileInfo(files.first()).path();
    QVideoSettingXml::SetItemValue(kOpenPathItem, kOpenPathKey, m_openPath);
    addImportFile(files);
}

void QMainDlg::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void QMainDlg::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Drops are refused during a batch, so the list cannot change under it.
    if (urls.isEmpty() || isConverting())
        return;
    m_dropPathList.clear();
    for (const QUrl &url : urls)
        m_dropPathList.append(url.toLocalFile());
    StartTraversalThread();
}

void QMainDlg::StartTraversalThread()
{
    if (m_dropPathList.isEmpty())
        return;
    // Marks the next import as a search, so addImportFile takes m_dropPathList and OnExecute walks
    // it.
    m_bSearching = true;
    m_run->base = 0;
    // A one-second tick moves the loading bar while the search runs.
    m_traversalTimer->start(1000);
    // The empty list is not used: with searching set, addImportFile reads m_dropPathList.
    addImportFile(QStringList());
}

void QMainDlg::traversalTime()
{
    // From 0 the bar climbs one per second to 21; the tick after that stops the timer and sets the
    // base to 20, where search also leaves it.
    if (m_run->base < kSearchCeiling) {
        ++m_run->base;
        if (m_loadingDlg)
            m_loadingDlg->setProgressVale(float(m_run->base));
        return;
    }
    m_traversalTimer->stop();
    m_run->base = ImportRun::kSearchBase;
}

void QMainDlg::StopAddFileThree()
{
    // Only a request: the walk checks stop before each candidate and ends on its own.
    m_run->stop = true;
}

void QMainDlg::addImportFile(QStringList paths)
{
    const QStringList &toCheck = m_bSearching ? m_dropPathList : paths;
    if (toCheck.isEmpty())
        return;
    // Each import gets a new run; a walk still ending keeps its own through m_walkRun, so the two
    // share no stop flag or lists.
    auto run = std::make_shared<ImportRun>();
    run->base = m_run->base.load();
    run->searching = m_bSearching;
    run->dropPaths = m_dropPathList;
    run->addPaths = paths;
    // Cleared here so a later file-dialog import is not taken for a search.
    m_bSearching = false;
    m_run = run;

    // Any earlier dialog goes; the new one's Cancel stops whatever run m_run holds when it is
    // pressed.
    delete m_loadingDlg;
    m_loadingDlg = new QLoadingDlg;
    connect(m_loadingDlg, &QLoadingDlg::seedStopAddFile, this, &QMainDlg::StopAddFileThree);
    // A walk still ending (dismissed, it stops at its next candidate) hands over to this
    // one when its end arrives: the GUI thread never waits for it.
    if (!m_walkRun && !startWalk())
        return;
    // Modal: returns once AddFileComplete or a failed start deletes the dialog.
    m_loadingDlg->exec();
}

bool QMainDlg::startWalk()
{
    m_walkRun = m_run;
    if (StartThread())
        return true;
    qCWarning(lcList) << "cannot start the file-adding thread";
    // Dropped on failure, so the next import starts its own walk instead of waiting for one that
    // never ends.
    m_walkRun.reset();
    m_traversalTimer->stop();
    delete m_loadingDlg; // ends its modal run
    m_loadingDlg = nullptr;
    return false;
}

void QMainDlg::OnExecute()
{
    // Held as a local copy, so the run stays alive for the whole walk whatever becomes of
    // m_walkRun.
    const std::shared_ptr<ImportRun> run = m_walkRun;
    if (run->searching) {
        emit importPathChanged(tr("Searching..."));
        run->search();
    }
    const int n = run->addPaths.size();
    // The bar starts where the search left the base.
    if (n > 0)
        emit importBarChanged(float(run->base));
    for (int i = 0; i < n; ++i) {
        // Tested before every candidate, so a Cancel over ordinary movies ends at once.
        if (run->stop)
            break;
        const QString &path = run->addPaths.at(i);
        const ImportRun::Candidate verdict = ImportRun::CheckMovie(path);
        if (verdict == ImportRun::Candidate::NotLivePhoto) {
            run->refusals.notLivePhoto(path);
            continue;
        }
        if (verdict == ImportRun::Candidate::Unreadable) {
            run->refusals.unreadable(path);
            continue;
        }
        // Read for each candidate, since the GUI timer may still be moving the base.
        const int base = run->base;
        emit importPathChanged(path);
        emit importCountChanged(QStringLiteral("%1/%2").arg(i + 1).arg(n));
        // The rest above base is spread evenly across candidates: base 20, n = 4, the third gives
        // 80 × 3 / 4 + 20 = 80.
        emit importBarChanged(float(100 - base) * float(i + 1) / float(n) + float(base));
        ZvVideoConvertItem *item = ImportRun::CreateConvertItemInfo(&path, 0);
        if (!item) {
            run->refusals.unreadable(path);
            continue;
        }
        // Registered before the signal, so if the pane goes before the item arrives, the run's
        // destructor frees it.
        run->send(item);
        emit seedConvertItem(item);
        QThread::usleep(20000);
    }
    // Sent after a stop too, so the GUI thread always learns that the walk has ended.
    emit seedAddComplete(false);
}

void QMainDlg::AddFileComplete(bool)
{
    // Moved out first, so a repeated end report finds no walk and does nothing.
    const std::shared_ptr<ImportRun> ended = std::move(m_walkRun);
    if (!ended)
        return;
    // A newer import was set up while this walk ended; its walk starts now, its dialog already
    // open.
    if (ended != m_run) {
        startWalk(); // the import that waited for this walk to end
        return;
    }
    m_traversalTimer->stop();
    delete m_loadingDlg; // ends its modal run
    m_loadingDlg = nullptr;
    // A dismissed import says no more.
    if (!ended->stop && !ended->refusals.isEmpty())
        showRefusals(ended->refusals);
}

void QMainDlg::showRefusals(const ImportRefusals &refusals)
{
    ShowMessage(refusals.message(), tr("Add file"), QZVMessageDlg::WarningIcon, false);
}

void QMainDlg::addConvertItem(ZvVideoConvertItem *item)
{
    if (!item)
        return;
    // The item leaves the run's in-flight set; from here the queue and the row hold it.
    if (m_walkRun)
        m_walkRun->take(item);
    queue()->addConverItem(item, -1);
    auto *bar = new VideoConvertBar(m_scrollAreaWidget);
    // Tab reaches a row's buttons after the list and the rows above, not after Convert.
    QWidget *previous = m_allBarList.isEmpty() ? scrollArea : m_allBarList.last()->tabStops().last();
    TabOrder::chain(QList<QWidget *>{previous} + bar->tabStops());
    m_allBarList.append(bar);
    connect(bar, &VideoConvertBar::emitMousePress, this, &QMainDlg::respondMouseStateEmit);
    connect(bar, &VideoConvertBar::emitMouseRelease, this, &QMainDlg::emitReleaseItem);
    connect(bar, &VideoConvertBar::emitMouseShiftPress, this, &QMainDlg::shiftMouseStateEmit);
    connect(bar, &VideoConvertBar::emitMouseCtrlPress, this, &QMainDlg::ctrlMouseStateEmit);
    connect(bar, &VideoConvertBar::emitDelete, this, &QMainDlg::respondDeleteEmit);
    connect(bar, &VideoConvertBar::emitEdit, this, &QMainDlg::respondEditEmit);
    connect(bar, &VideoConvertBar::emitPlay, this, &QMainDlg::respondPlayEmit);
    connect(bar, &VideoConvertBar::emitFile, this, &QMainDlg::respondFileEmit);
    connect(bar, &VideoConvertBar::emitshowTreeMenu, this, &QMainDlg::respondShowTreeMenu);
    connect(bar, &VideoConvertBar::emitConvertedFinish, this, &QMainDlg::converterFinishCount);
    connect(bar, &VideoConvertBar::emitConvertOnePro, this, &QMainDlg::convertOnePro);
    connect(bar, &VideoConvertBar::emitConvertedFinishItemTrim, this, &QMainDlg::converterFinishItemTrim);
    bar->setVideoItemInfo(item, false);
    m_listLayout->addWidget(bar);
    // Reapplies the search, so a new row that does not match stays hidden and m_showBarList stays
    // current.
    SearchTextChanged(m_strSearch);
    // The first row shows the list over the drag hint and tells the window that the list has
    // items.
    if (m_allBarList.size() == 1) {
        scrollArea->show();
        emit seedIsAddItem(true);
    }
}

void QMainDlg::SearchTextChanged(const QString &text)
{
    m_strSearch = text;
    m_showBarList.clear();
    for (VideoConvertBar *bar : qAsConst(m_allBarList)) {
        // Case-insensitive substring test: "img" matches a row named "IMG_0001".
        const bool match = bar->getVideoName().contains(text, Qt::CaseInsensitive);
        bar->setVisible(match);
        if (match)
            m_showBarList.append(bar);
    }
}

void QMainDlg::InitMenu()
{
    m_rowMenu = new RowMenu(this);
    connect(m_rowMenu, &RowMenu::playChosen, this, &QMainDlg::OnACtionPlay);
    connect(m_rowMenu, &RowMenu::convertChosen, this, &QMainDlg::OnACtionConvert);
    connect(m_rowMenu, &RowMenu::renameChosen, this, &QMainDlg::OnACtionRename);
    connect(m_rowMenu, &RowMenu::openFileChosen, this, &QMainDlg::OnACtionOpenFile);
    connect(m_rowMenu, &RowMenu::deleteChosen, this, &QMainDlg::OnACtionDelete);
    connect(m_rowMenu, &RowMenu::deleteAllChosen, this, &QMainDlg::OnACtionDeleteAll);
    connect(m_rowMenu, &RowMenu::importChosen, this, &QMainDlg::OnACtionImport);
    connect(m_rowMenu, &RowMenu::clearInvalidChosen, this, &QMainDlg::OnACtionClearInvalidFile);
}

// Window-wide, since the pane itself rarely holds the focus; a focused text field keeps
// these keys for its own editing.
void QMainDlg::InitKeys()
{
    auto *selectAll = new QShortcut(QKeySequence::SelectAll, this);
    connect(selectAll, &QShortcut::activated, this, &QMainDlg::SelectAllItem);
    auto *remove = new QShortcut(QKeySequence::Delete, this);
    connect(remove, &QShortcut::activated, this, [this] {
        // Delete does nothing during a batch, as the menus and drops are also barred then.
        if (!isConverting())
            OnACtionDelete();
    });
    // The selection works over both row lists and the list view; its menu request passes the row
    // under the cursor, or null.
    m_selection = new RowSelection(m_allBarList, m_showBarList, scrollArea, this);
    connect(m_selection, &RowSelection::menuRequested, this, [this](VideoConvertBar *row, QPoint at) {
        // A null row means the request came from empty list space.
        row ? showRowMenu(at) : showPaneMenu(at);
    });
}

void QMainDlg::respondMouseStateEmit()
{
    // The selection changes first; then the scroll area learns a press began, for its drag
    // selection.
    m_selection->press(senderBar(sender()));
    emit emitPressItem();
}

void QMainDlg::shiftMouseStateEmit()
{
    m_selection->shiftPress(senderBar(sender()));
}

void QMainDlg::ctrlMouseStateEmit()
{
    m_selection->ctrlPress(senderBar(sender()));
}

void QMainDlg::SelectAllItem()
{
    m_selection->selectAll();
}

void QMainDlg::selectPtChange(QPoint start, QPoint end)
{
    m_selection->selectSpan(start, end);
}

// The menu's commands act on the row under the cursor, selected before or not.
void QMainDlg::respondShowTreeMenu()
{
    if (VideoConvertBar *bar = senderBar(sender()))
        m_selection->setCurrent(bar);
    // No menu unless the clicked row or an earlier one is current.
    if (m_selection->current())
        showRowMenu(QCursor::pos());
}

void QMainDlg::showRowMenu(const QPoint &at)
{
    // The menu's entries follow the row's state and whether a batch runs.
    m_rowMenu->popupForRow(m_selection->current()->getConvertState(), isConverting(), at);
}

void QMainDlg::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        showPaneMenu(QCursor::pos());
}

void QMainDlg::showPaneMenu(const QPoint &at)
{
    // The list menu is not offered during a batch.
    if (!isConverting())
        m_rowMenu->popupForList(at);
}

void QMainDlg::forgetRow(VideoConvertBar *bar)
{
    m_listLayout->removeWidget(bar);
    m_selection->forget(bar);
    // Clears the pane's plain pointers to the row, so nothing reads it after deletion.
    for (VideoConvertBar **ref : {&m_curBar, &m_playBar}) {
        if (*ref == bar)
            *ref = nullptr;
    }
}

// Removes row index and its queue item; the row is detached first because its
// deletion is deferred and a paint before then would read the item.
void QMainDlg::destroyRowAt(int index)
{
    VideoConvertBar *bar = m_allBarList.takeAt(index);
    forgetRow(bar);
    m_showBarList.removeAll(bar);
    // Dropped from the batch as well, so a late finish report from this row is ignored.
    m_batch->forget(bar);
    bar->detachItem();
    bar->deleteLater();
    // The same index in the queue: rows and items stay in step, so removing row i removes item i.
    queue()->DeleteItemAt(index);
}

void QMainDlg::hideListWhenEmpty()
{
    if (!m_allBarList.isEmpty())
        return;
    scrollArea->hide();
    emit seedIsAddItem(false);
}

void QMainDlg::respondDeleteEmit()
{
    m_curBar = senderBar(sender());
    OnBarbtnDelete();
}

void QMainDlg::OnBarbtnDelete()
{
    if (!m_curBar || !m_showBarList.contains(m_curBar))
        return;
    destroyRowAt(m_allBarList.indexOf(m_curBar));
    // With no visible row left, the search is reapplied over the remaining rows.
    if (m_showBarList.isEmpty())
        SearchTextChanged(m_strSearch);
    hideListWhenEmpty();
}

void QMainDlg::ActionDeleteBar()
{
    VideoConvertBar *bar = m_selection->current();
    if (!bar || !m_showBarList.contains(bar))
        return;
    destroyRowAt(m_allBarList.indexOf(bar));
    if (m_allBarList.isEmpty())
        scrollArea->hide();
}

void QMainDlg::OnACtionDelete()
{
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
    // Current cleared first, so no menu or key acts on a row about to go.
    m_selection->setCurrent(nullptr);
    // No report of the stopped job may reach the pane: its row is going.
    m_batch->abandon();
    // Backwards, so each removal leaves the lower row and queue indexes unchanged; only visible
    // rows go.
    for (int i = m_allBarList.size() - 1; i >= 0; --i) {
        if (m_showBarList.contains(m_allBarList.at(i)))
            destroyRowAt(i);
    }
    SearchTextChanged(m_strSearch);
    hideListWhenEmpty();
}

void QMainDlg::OnACtionClearInvalidFile()
{
    // Backwards for the same index reason; every row whose source file no longer exists goes,
    // hidden or not.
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
    QEditDlg dialog(this);
    dialog.setItemInfo(bar->videoItem());
    dialog.exec();
}

void QMainDlg::showPlayFile(VideoConvertBar *bar)
{
    // Remembered so Next and Previous step from the shown row; forgetRow clears it if that row
    // goes.
    m_playBar = bar;
    m_playDlg->setPlayFileName(bar->getVideoName());
    m_playDlg->setPlayFile(bar->getVideoPath());
}

void QMainDlg::respondPlayEmit()
{
    VideoConvertBar *bar = senderBar(sender());
    if (!bar)
        return;
    if (!m_playDlg) {
        m_playDlg = new QPlayDlg;
        connect(m_playDlg, &QPlayDlg::emitPreFile, this, &QMainDlg::OnBtnPrevious);
        connect(m_playDlg, &QPlayDlg::emitNextFile, this, &QMainDlg::OnBtnNext);
    }
    showPlayFile(bar);
    // exec only while hidden: a play asked for with the dialog open just switches its file.
    if (m_playDlg->isHidden())
        m_playDlg->exec();
}

void QMainDlg::OnBtnNext()
{
    if (m_allBarList.isEmpty() || !m_playDlg)
        return;
    const int at = m_allBarList.indexOf(m_playBar);
    // Wraps round: from the last row, or from a row no longer listed (index -1), to row 0.
    showPlayFile(m_allBarList.at(at < 0 || at + 1 >= m_allBarList.size() ? 0 : at + 1));
}

void QMainDlg::OnBtnPrevious()
{
    if (m_allBarList.isEmpty() || !m_playDlg)
        return;
    const int at = m_allBarList.indexOf(m_playBar);
    // From row 0, or from a row no longer listed, to the last row.
    showPlayFile(m_allBarList.at(at <= 0 ? m_allBarList.size() - 1 : at - 1));
}

void QMainDlg::respondFileEmit()
{
    if (VideoConvertBar *bar = senderBar(sender()))
        ZvCommonInterface::showFileInFolder(bar->getVideoPath().toUtf8().toStdString());
}

void QMainDlg::OnACtionOpenFile()
{
    if (VideoConvertBar *bar = m_selection->current())
        ZvCommonInterface::showFileInFolder(bar->getVideoPath().toUtf8().toStdString());
}

void QMainDlg::OnACtionRename()
{
    if (VideoConvertBar *bar = m_selection->current())
        bar->OnBtnEditName();
}

void QMainDlg::OnACtionConvert()
{
    if (VideoConvertBar *bar = m_selection->current())
        startBatch({bar});
}

void QMainDlg::OnACtionPlay() {}

// The batch decides; the pane shows it, records finished outputs and lets their rows go.
void QMainDlg::InitBatch()
{
    m_batch = new ConversionBatch(this);
    connect(m_batch, &ConversionBatch::convertingChanged, this, &QMainDlg::setConverting);
    connect(m_batch, &ConversionBatch::progressChanged, m_convertProgressWgt, &QConverterProgressWgt::setValue);
    connect(m_batch, &ConversionBatch::jobConverted, this, &QMainDlg::onJobConverted);
    connect(m_batch, &ConversionBatch::ended, this, &QMainDlg::reportBatchFailures);
}

void QMainDlg::OnStartToCoverter()
{
    startBatch(m_allBarList);
}

void QMainDlg::startBatch(const QList<VideoConvertBar *> &rows)
{
    // Rows are passed as their BatchJob side; the batch keeps these pointers until each reports or
    // is forgotten.
    m_batch->start(QList<BatchJob *>(rows.cbegin(), rows.cend()));
}

void QMainDlg::OnConverterAllCheck()
{
    m_batch->startWaiting();
}

void QMainDlg::OnConverterTimer()
{
    m_batch->startNext();
}

void QMainDlg::convertOnePro(unsigned int percent)
{
    m_batch->jobProgress(percent);
}

void QMainDlg::converterFinishCount(bool ok)
{
    // Reports from anything but a row are dropped; the batch itself ignores rows it is not
    // running.
    if (VideoConvertBar *bar = senderBar(sender()))
        m_batch->jobFinished(bar, ok);
}

void QMainDlg::onJobConverted(BatchJob *job)
{
    // Every job the pane gives the batch is a row, so the cast back holds.
    saveHistory(static_cast<VideoConvertBar *>(job));
    hideListWhenEmpty();
}

void QMainDlg::reportBatchFailures(const QStringList &failures)
{
    if (failures.isEmpty())
        return;
    const QString text = tr("These items were not converted:") + QStringLiteral("\n\n")
                         + failures.join(QLatin1Char('\n'));
    // Shown once the row's report has been handled: a modal run inside it could let the
    // user remove the row that is reporting.
    QTimer::singleShot(0, this, [text] { ShowMessage(text, tr("Convert"), QZVMessageDlg::WarningIcon, false); });
}

void QMainDlg::saveHistory(VideoConvertBar *bar)
{
    // Taken out of both lists, the selection and the queue before the item goes, so nothing
    // reaches it afterwards.
    const int index = m_allBarList.indexOf(bar);
    if (index >= 0)
        m_allBarList.removeAt(index);
    m_showBarList.removeAll(bar);
    forgetRow(bar);
    ZvVideoConvertItem *item = bar->videoItem();
    queue()->RemoveOne(item);

    convertedInfo info;
    bar->getConvertedInfo(info);
    // The thumbnail is made from the converted output, and its path is stored with the record.
    info.imgPath = ZVHistoryThumbnail::renew(info.convertedPath);
    QVideoSettingXml::SaveConvertedInfo(&info);
    emit emitConvertedFinish();

    // Detached before the item is deleted, so a paint before deleteLater runs finds no item.
    bar->detachItem();
    delete item;
    bar->deleteLater(); // it is the sender of the report being handled
}

void QMainDlg::converterFinishItemTrim(bool ok)
{
    VideoConvertBar *bar = senderBar(sender());
    // A failed trim's output file is removed.
    if (!ok && bar)
        QFile::remove(bar->getOutputPath());
}

void QMainDlg::OnStopConvert()
{
    m_batch->stop();
}

// The list is usable again before the window hands it the focus.
void QMainDlg::setConverting(bool converting)
{
    startConverterChange(converting);
    emit emitIsStartConverter(converting);
}

void QMainDlg::startConverterChange(bool converting)
{
    m_bConverting = converting;
    // The list takes no input for the whole batch.
    scrollArea->setEnabled(!converting);
    m_convertProgressWgt->setVisible(converting);
    // Reset on both edges, so a new batch's bar starts at 0.
    m_convertProgressWgt->setValue(0);
    // Raised above the list while converting and put back under it afterwards.
    if (converting)
        m_convertProgressWgt->raise();
    else
        m_convertProgressWgt->lower();
}

// Called on every change of the output format, which each row shows.
void QMainDlg::setEditBtnEnable(bool enabled)
{
    for (VideoConvertBar *bar : qAsConst(m_allBarList)) {
        bar->setEditBtnEnabled(enabled);
        bar->update();
    }
}

void QMainDlg::addConvertProgress()
{
    // Counts an output as finished without a job report, which lifts the batch's progress base.
    m_batch->countFinished();
}
