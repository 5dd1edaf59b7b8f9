/*
 * Runs the frame picker of one queue item. When it is shown with an empty frame list, it starts a
 * converter job that writes each frame of the movie as a JPG file plus a cover thumbnail into a
 * new temporary folder, with a progress dialog open meanwhile. The worker's callbacks only emit
 * signals and push new records onto a mutex-guarded pending list. Queued connections bring these
 * to the GUI thread, where refreshData moves them into the item's frame list and the model. When
 * existing frames are shown, their ticks are saved, so that reject can put them back, while accept
 * keeps the ticks as the sort model left them.
 */
#include "qeditdlg.h"

#include "cavencodeparam.h"
#include "imagewriteinfo.h"
#include "mmc.h"
#include "qdelegatecontrol.h"
#include "qeditlistdelegate.h"
#include "qianyutil.h"
#include "qimagechunk.h"
#include "qimageviewerdlg.h"
#include "qinitctrlstyle.h"
#include "qprogressdlg.h"
#include "qzvbasesortmodel.h"
#include "qzvscrollbar.h"
#include "qzvstylebutton.h"
#include "showmessage.h"
#include "taborder.h"
#include "zvhelper.h"
#include "zvlpconverter.h"
#include "zvvideoconvertitem.h"

#include <QDir>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPainter>

namespace {

// Numbers in names are zero-filled to three digits at least; 1000 follows 999.
QString threeDigits(unsigned int number)
{
    // rightJustified never cuts a longer number: 7 becomes "007" and 1234 stays "1234".
    return QString::number(number).rightJustified(3, QLatin1Char('0'));
}

// Writes the encoded bytes through the codec library under the key; false when the file
// could not be made or not every byte was stored.
bool writeFrameFile(const QString &path, int key, const unsigned char *data, unsigned int size)
{
    const MMC_Handle image = MMC_ImageOpen(path.toUtf8().constData(), 1);
    if (!image)
        return false;
    MMC_ImageSetKey(image, key);
    // Any positive return from the write counts as success; the handle is closed in both cases.
    const bool written = MMC_ImageWriteFrame(image, data, size) > 0;
    MMC_ImageClose(image);
    return written;
}

} // namespace

QEditDlg::QEditDlg(QWidget *parent)
    : QZVDialogEx(parent)
{
    setupUi(this);
    setWindowTitle(QStringLiteral("Edit"));
    QInitCtrlStyle::InitBg1(this);
    setDlgTitle(QStringLiteral("Edit"));
    initControls();
    // initListView configures m_delegate, so the delegate has to exist before it runs; it is
    // parented to the list view.
    m_delegate = new QEditListDelegate(m_listView);
    initListView();
    // Queued connections can carry these argument types across threads only once they are
    // registered.
    qRegisterMetaType<convertState>("convertState");
    qRegisterMetaType<uint32_t>("uint32_t");
    // This uses the automatic connection: when the worker emits it, the call is queued to the GUI
    // thread, and when the GUI thread emits it, the slot runs at once.
    connect(this, &QEditDlg::sendConvertPro, this, &QEditDlg::getConvertPro);
    connect(this, &QEditDlg::sendRefresh, this, &QEditDlg::refreshData, Qt::QueuedConnection);
    connect(this, &QEditDlg::sendConvertFinished, this, &QEditDlg::convertFinished, Qt::QueuedConnection);
    // This is queued so that the progress dialog's exec starts only after startExtraction has
    // returned, rather than blocking before StartConvert is called.
    connect(this, &QEditDlg::sendStartLoadingData, this, &QEditDlg::startLoadingData, Qt::QueuedConnection);
    // The fixed 531 by 580 size replaces the designed 628 by 478 size.
    setFixedSize(531, 580);
    TabOrder::chain({m_listView, m_chkSelectAll, m_btnCancel, m_btnOK});
}

QEditDlg::~QEditDlg()
{
    // Stops and joins the worker: no callback runs after this.
    delete m_converter;
    m_converter = nullptr;
    // Frames the worker handed over but refreshData never took are still given to the item, which
    // owns them.
    for (QImageChunk *record : takePending())
        m_item->frames->push_back(record);
    // The view goes first and takes its proxy, delegate and scroll bar with it, so
    // nothing can paint or hover through them afterwards.
    delete m_listView;
    delete m_progressDlg;
    // The open button and its control were made without a parent, so these deletes are the only
    // thing that frees them.
    delete m_btnOpen;
    delete m_control;
}

void QEditDlg::initControls()
{
    const QString resources = QIAnyUtil::getResourcePath();
    addCloseBtn(resources + QStringLiteral("/image/btn_close.png"), true);
    addMinBtn(resources + QStringLiteral("/image/btn_min.png"), true);
    addMaxBtn(resources + QStringLiteral("/image/btn_max.png"), true);
    QInitCtrlStyle::InitZVButton(m_btnCancel, 80, 24);
    QInitCtrlStyle::InitZVButton1(m_btnOK, 80, 24);
    m_btnCancel->setText(tr("Cancel"));
    m_btnOK->setText(tr("OK"));
    // Return on any control but Cancel is OK; left alone, the dialog would make Cancel the default.
    m_btnOK->setDefault(true);
    QInitCtrlStyle::InitCheckBox(m_chkSelectAll);
    m_chkSelectAll->setText(tr("Selected All"));
    // Select All stays disabled until showFrames has loaded frames into the grid.
    m_chkSelectAll->setEnabled(false);
    // The title bar's close button takes the same path as Cancel, so it also restores the ticks.
    connect(m_btnTitleClose, &QPushButton::clicked, this, &QEditDlg::onClose);
    connect(m_btnCancel, &QPushButton::clicked, this, &QEditDlg::onClose);
    connect(m_btnOK, &QPushButton::clicked, this, &QEditDlg::onOk);
    connect(m_chkSelectAll, &QCheckBox::clicked, this, &QEditDlg::onSelectAll);
}

void QEditDlg::initData()
{
    m_delegate = new QEditListDelegate(m_listView);
}

void QEditDlg::initListView()
{
    m_listView->setStyleSheet(QStringLiteral("QListView{background:%1;}").arg(QColor(255, 255, 255).name()));
    m_listView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setViewMode(QListView::IconMode);
    m_listView->setMovement(QListView::Static);
    // The sort proxy is parented to the list view, and the view shows the proxy rather than the
    // model.
    m_sortModel = new QZVBaseSortModel(m_listView);
    m_sortModel->setSourceModel(&m_model);
    m_sortModel->setItemBgColor(QColor(239, 239, 239), QColor(239, 239, 239));
    m_listView->setModel(m_sortModel);
    m_listView->setSortModel(m_sortModel);
    m_listView->setSourceModel(&m_model);
    // An 80 by 80 item in an 82 by 82 grid cell leaves one pixel on each side, which fits the
    // one-pixel frame set below.
    m_model.setItemSize(80, 80);
    m_listView->setGridSize(QSize(82, 82));
    // Batched layout lays the items out in groups, so a long frame list does not hold up the view
    // in one pass.
    m_listView->setLayoutMode(QListView::Batched);
    m_listView->setResizeMode(QListView::Adjust);

    QFont font = m_listView->font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    m_delegate->setFont(font);
    m_delegate->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_delegate->setImageMargins(1, 1, 1, 1);
    m_delegate->setFrameWidth(1);
    m_delegate->setFrameColor(QColor(239, 239, 239));
    m_delegate->setHoverFrameWidth(1);
    m_delegate->setHoverFrameColor(QColor(239, 239, 239));
    m_delegate->setSelectedBackgroundColor(QColor(255, 218, 43));
    m_delegate->setSelectTextColor(QColor(108, 108, 108));
    m_delegate->setImageDrawType(QBaseIconListDelegate::CentreCrop);
    const QString resources = QIAnyUtil::getResourcePath();
    m_delegate->setCheckboxImage(resources + QStringLiteral("/image/common/btn_check_off1.png"),
                                 resources + QStringLiteral("/image/common/btn_partially.png"),
                                 resources + QStringLiteral("/image/common/btn_check_on1.png"));
    // Inside the 80 by 80 cell, this puts the tick box toward the bottom-right corner.
    m_delegate->setCheckboxPos(67, 67);
    m_listView->setItemDelegate(m_delegate);
    m_listView->setStyleDelegate(m_delegate);

    m_btnOpen = new QZVStyleButton;
    m_btnOpen->setText(QStringLiteral("search"));
    m_btnOpen->setButtonImage(resources + QStringLiteral("/image/converted/btn_pic_open.png"), QString(), true);
    // This centres the open button in the 80 by 80 cell: a 24-wide button gets x = (80 - 24) / 2 =
    // 28.
    m_btnOpen->setPos((80 - m_btnOpen->width()) / 2, (80 - m_btnOpen->height()) / 2);
    m_control = new QDelegateControl(0);
    m_control->setDrawWidth(m_btnOpen->width());
    m_control->setDrawHeight(m_btnOpen->height());
    m_control->addButton(m_btnOpen);
    m_delegate->addButtonWidget(m_control);
    // The click carries the cell's index, and that frame then opens in the viewer.
    connect(m_btnOpen, &QZVStyleButton::emitClickIndex, this, &QEditDlg::OpenImage);

    // The scroll bar is parented to the list view, which deletes it.
    m_scrollBar = new QZVScrollBar(m_listView);
    QInitCtrlStyle::InitZvScrollBar(m_scrollBar);
    m_listView->setVerticalScrollBar(m_scrollBar);

    connect(m_delegate, &QEditListDelegate::emitCheckStateChange, this, &QEditDlg::clickItemCheckState);
    connect(m_listView, &QAbstractItemView::doubleClicked, this, &QEditDlg::doubleClickItem);
    m_listView->installEventFilter(this);
}

// The grid keeps Return for itself; in the picker it means OK, as it does on the other
// controls. Space ticks the current frame as a click on its box does.
bool QEditDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_listView || event->type() != QEvent::KeyPress)
        return QZVDialogEx::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Returning true stops the grid from handling the key itself as well.
        onOk();
        return true;
    case Qt::Key_Space:
        toggleCurrentTick();
        return true;
    default:
        // Other keys, the arrows among them, reach the grid as usual.
        return false;
    }
}

void QEditDlg::toggleCurrentTick()
{
    const QModelIndex current = m_listView->currentIndex();
    // A check state of 2 is ticked, so 2 becomes 0 and any other state (0 or 1) becomes 2.
    if (current.isValid())
        clickItemCheckState(current, recordAt(current)->GetCheck() == 2 ? 0 : 2);
}

QImageChunk *QEditDlg::recordAt(const QModelIndex &index) const
{
    // Rows come from the sort proxy, so the index is first mapped to the source model, whose
    // internal pointer is the record.
    return static_cast<QImageChunk *>(m_sortModel->mapToSource(index).internalPointer());
}

void QEditDlg::setItemInfo(ZvVideoConvertItem *item)
{
    m_item = item;
}

void QEditDlg::setConverProgress(uint32_t percent, convertState state)
{
    // This can be called from any thread; the connection of sendConvertPro decides where
    // getConvertPro runs.
    emit sendConvertPro(percent, state);
}

void QEditDlg::setRefresh()
{
    emit sendRefresh();
}

QString QEditDlg::getOutputDir(const QString &folder, const QString &name)
{
    QDir parent(folder);
    for (unsigned int k = 0;; ++k) {
        // The folder is joined as it is, so it must end with a separator. For example,
        // ".../TemporaryData/" with "clip" tries clip_000, then clip_001 if that already exists.
        const QString candidate = QStringLiteral("%1%2_%3").arg(folder, name, threeDigits(k));
        if (QFileInfo::exists(candidate))
            continue;
        parent.mkdir(candidate); // a folder that cannot be made fails the start
        return candidate;
    }
}

void QEditDlg::getEncodeParam(CAVEncodeParam *param) const
{
    param->ClearForBuild();
    param->SetFormat("jpeg");
    param->videoCodec = 8;
    param->width = m_item->videoWidth;
    param->height = m_item->videoHeight;
    param->quality = 100;
}

void QEditDlg::showEvent(QShowEvent *event)
{
    QZVDialogEx::showEvent(event);
    // A second showing during extraction starts no second job; an item without a frame list shows
    // nothing.
    if (m_extracting || !m_item || !m_item->frames)
        return;
    // The model points at the item's own frame vector before extraction starts, so the rows that
    // refreshData inserts match that vector.
    m_model.setDatas(m_item->frames);
    if (m_item->frames->empty()) {
        startExtraction();
        return;
    }
    // Saved ticks follow frame order: entry i is the tick of frame i, which is what reject relies
    // on.
    m_savedChecks.clear();
    for (IBaseChunk *frame : *m_item->frames)
        m_savedChecks.append(frame->GetCheck());
    showFrames();
}

void QEditDlg::startExtraction()
{
    // endExtraction deletes the progress dialog, so each job gets a new one, while the converter
    // is kept and reused.
    if (!m_progressDlg)
        m_progressDlg = new QProgressDlg(this);
    if (!m_converter)
        m_converter = new ZVLPConverter;
    // Only the text before the first dot is kept: "holiday.trip.mp4" gives "holiday".
    const QString base = m_item->fileName.section(QLatin1Char('.'), 0, 0);
    const QString temporary = QIAnyUtil::getAppDataPath() + QStringLiteral("/TemporaryData/");
    QDir().mkpath(temporary);
    ImageWriteInfo info;
    info.folder = getOutputDir(temporary, base);
    info.extension = QStringLiteral("JPG");
    const QString output = m_item->getValidOutputName();
    const int lastDot = output.lastIndexOf(QLatin1Char('.'));
    // The output name loses its last extension: "out.mp4" gives "out", and a name without a dot is
    // kept whole.
    info.baseName = lastDot < 0 ? output : output.left(lastDot);
    CAVEncodeParam param;
    getEncodeParam(&param);
    // The key is set before the job starts, because the worker reads it in each write.
    m_key = m_item->id;
    emit sendStartLoadingData();
    m_extracting = m_converter->StartConvert(m_item->path.toUtf8().constData(), info.folder.toUtf8().constData(),
                                             &param, this, ConvertProgressCallback, ImageWriteCallback, info);
    // When the start fails, both queued signals are already posted, so startLoadingData runs
    // first. Inside its exec, convertFinished(false) then finds no frames, closes the progress
    // dialog and reports that the movie cannot be read.
    if (!m_extracting)
        emit sendConvertFinished(false);
}

void QEditDlg::startLoadingData()
{
    // The progress dialog is already gone if the job ended before this queued call ran.
    if (!m_progressDlg)
        return;
    CenterDlg(m_progressDlg);
    // The nested loop of exec keeps delivering queued signals, so refreshes and the finish still
    // arrive while the progress dialog is open.
    m_progressDlg->exec();
}

void QEditDlg::ConvertProgressCallback(unsigned int percent, void *user, convertState state)
{
    // user is the dialog passed to StartConvert. Emitted here on the worker thread, the signal is
    // queued to the GUI thread.
    emit static_cast<QEditDlg *>(user)->sendConvertPro(percent, state);
}

unsigned int QEditDlg::ImageWriteCallback(void *context, const unsigned char *data, unsigned int size)
{
    auto *info = static_cast<ImageWriteInfo *>(context);
    auto *dialog = static_cast<QEditDlg *>(info->user);
    // The counter is incremented first, so it ends up holding this frame's number, which is also
    // the record's ID. For example, a counter of 4 gives "005".
    const QString number = threeDigits(++info->counter);
    // A thumbnail that cannot be made only leaves its cell empty.
    const QString cover = QStringLiteral("%1/%2_%3_Cover.%4").arg(info->folder, info->baseName, number, info->extension);
    ZVHelper::scaleImageFromUChar(data, int(size), 200).save(cover, "JPG");
    info->coverPath = cover;
    const QString frame = QStringLiteral("%1/%2_%3.%4").arg(info->folder, info->baseName, number, info->extension);
    // When the frame file fails, 0 is returned and no record is made; the cover that was already
    // saved stays on disk.
    if (!writeFrameFile(frame, dialog->m_key, data, size))
        return 0;
    info->framePath = frame;
    auto *record = new QImageChunk;
    record->setImage(cover.toStdString());
    record->setImagePath(frame.toStdString());
    // New frames start ticked.
    record->SetCheck(2);
    record->SetID(int(info->counter));
    // The worker never touches the item's frame vector; records reach it only through the
    // mutex-guarded pending list.
    dialog->handOver(record);
    emit dialog->sendRefresh();
    // Returning size reports that every byte was taken.
    return size;
}

void QEditDlg::handOver(QImageChunk *record)
{
    QMutexLocker lock(&m_pendingMutex);
    m_pending.push_back(record);
}

std::vector<QImageChunk *> QEditDlg::takePending()
{
    QMutexLocker lock(&m_pendingMutex);
    std::vector<QImageChunk *> records;
    // The swap empties the pending list while the lock is held, so callers can walk the records
    // without holding it.
    records.swap(m_pending);
    return records;
}

void QEditDlg::refreshData()
{
    for (QImageChunk *record : takePending()) {
        m_item->frames->push_back(record);
        // Each new frame is saved as ticked, so a later Cancel keeps the ticks the frames were
        // extracted with.
        m_savedChecks.append(2);
        m_model.insertRefeshLastRow();
    }
}

void QEditDlg::getConvertPro(uint32_t percent, convertState state)
{
    if (m_progressDlg)
        m_progressDlg->setValue(int(percent));
    // Only finished and failed states end the job; any other state just moves the progress bar.
    if (state == ::convertFinished)
        emit sendConvertFinished(true);
    else if (state == ::convertFailed)
        endExtraction(true);
}

void QEditDlg::convertFinished(bool ok)
{
    // The last handed-over frames are pulled in before the check, so a movie is called unreadable
    // only when no frame at all arrived.
    refreshData();
    const bool unreadable = m_item->frames->empty();
    if (ok && !unreadable)
        showFrames();
    endExtraction(false);
    // An empty picker alone would not say why it is empty.
    if (unreadable)
        ShowMessage(tr("This movie cannot be read: no frame could be taken from it."), QString(), 0, false);
}

// The frames written before a failure stay, shown as a later opening would show them.
void QEditDlg::endExtraction(bool failed)
{
    // Clearing the flag lets a later showing either show the frames or, if there are none, start a
    // new job.
    m_extracting = false;
    if (failed) {
        refreshData();
        if (!m_item->frames->empty())
            showFrames();
    }
    if (m_progressDlg) {
        // The member is cleared before the dialog closes, so that later calls to startLoadingData
        // or getConvertPro skip it. deleteLater is used because its exec may still be on the
        // stack.
        QProgressDlg *ring = m_progressDlg;
        m_progressDlg = nullptr;
        ring->done(QDialog::Accepted);
        ring->deleteLater();
    }
    if (failed)
        ShowMessage(tr("Not every frame of this movie could be extracted."), QString(), 0, false);
}

void QEditDlg::showFrames()
{
    m_model.loadAllData();
    m_model.refresh();
    m_chkSelectAll->setEnabled(true);
    updateSelectAll();
}

void QEditDlg::updateSelectAll()
{
    // Only a state of 2 (all ticked) checks the box; a partial selection shows it unchecked.
    m_chkSelectAll->setCheckState(m_sortModel->getItemChangeState() == 2 ? Qt::Checked : Qt::Unchecked);
}

void QEditDlg::refreshModel()
{
    m_model.refresh();
}

void QEditDlg::onOk()
{
    accept();
}

void QEditDlg::onClose()
{
    reject();
}

// Cancel, the close button, Escape and the window manager's close all put the ticks back.
void QEditDlg::reject()
{
    // Nothing is restored when no ticks were saved, as after a first extraction. count guards
    // against the two lists differing in length.
    if (m_item && m_item->frames && !m_item->frames->empty() && !m_savedChecks.isEmpty()) {
        const int count = std::min(int(m_item->frames->size()), m_savedChecks.size());
        for (int i = 0; i < count; ++i)
            m_item->frames->at(size_t(i))->SetCheck(m_savedChecks.at(i));
        m_model.refresh();
    }
    QZVDialogEx::reject();
}

void QEditDlg::onSelectAll()
{
    // A click on a partly checked box selects every frame; Qt's Checked and Unchecked pass on as 2
    // and 0.
    if (m_chkSelectAll->checkState() == Qt::PartiallyChecked)
        m_chkSelectAll->setCheckState(Qt::Checked);
    m_sortModel->setAllItemCheck(int(m_chkSelectAll->checkState()));
}

void QEditDlg::clickItemCheckState(const QModelIndex &index, int state)
{
    m_sortModel->itemCheckStateChanged(index, state);
    updateSelectAll();
}

void QEditDlg::imageViewerSelected(bool selected)
{
    // viewerImage has made the viewed frame current, so the viewer's box result applies to that
    // frame.
    clickItemCheckState(m_listView->currentIndex(), selected ? 2 : 0);
}

void QEditDlg::doubleClickItem(const QModelIndex &index)
{
    if (index.isValid())
        viewerImage(index);
}

void QEditDlg::OpenImage(const QModelIndex &index)
{
    if (index.isValid())
        viewerImage(index);
}

void QEditDlg::viewerImage(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_listView->setCurrentIndex(index);
    QImageChunk *record = recordAt(index);
    // When the viewer is already open, as when next or previous is called during its exec, it is
    // reused rather than a second viewer being opened.
    if (m_viewer) {
        // The box shows the tick of the frame on screen.
        m_viewer->setImageChunkAndKey(record, m_item->id);
        return;
    }
    QImageViewerDlg viewer(this);
    // m_viewer is valid only while exec runs, since the viewer lives on the stack.
    m_viewer = &viewer;
    viewer.setImageChunkAndKey(record, m_item->id);
    connect(&viewer, &QImageViewerDlg::emitSelected, this, &QEditDlg::imageViewerSelected);
    connect(&viewer, &QImageViewerDlg::emitNext, this, &QEditDlg::imageViewerNext);
    connect(&viewer, &QImageViewerDlg::emitPrevious, this, &QEditDlg::imageViewerPrevious);
    viewer.exec();
    m_viewer = nullptr;
}

void QEditDlg::imageViewerNext()
{
    const QModelIndex current = m_listView->currentIndex();
    if (!current.isValid())
        return;
    const int next = current.row() + 1;
    // Stepping past the last row wraps around: from row 9 of 10, the next row is 0.
    showRow(next >= m_sortModel->rowCount() ? 0 : next);
}

void QEditDlg::imageViewerPrevious()
{
    const QModelIndex current = m_listView->currentIndex();
    if (!current.isValid())
        return;
    // Stepping back from row 0 goes to the last row.
    showRow(current.row() == 0 ? m_sortModel->rowCount() - 1 : current.row() - 1);
}

void QEditDlg::showRow(int row)
{
    viewerImage(m_sortModel->index(row, 0));
}

void QEditDlg::resetControlLocation()
{
    const int w = width();
    const int h = height();
    // At 531 by 580, the grid is 510 by 492 at (13, 30).
    m_listView->setGeometry(13, 30, w - 21, h - 88);
    // The bottom band starts 58 pixels above the foot and is 50 high: at a height of 580, a
    // 24-high control gets y = 522 + 13 = 535.
    auto bandY = [h](QWidget *control) { return (h - 58) + (50 - control->height()) / 2; };
    // With 80-wide buttons at a width of 531, OK sits at x 428 and Cancel at 428 - 15 - 80 = 333.
    m_btnOK->move(w - 23 - m_btnOK->width(), bandY(m_btnOK));
    m_btnCancel->move(m_btnOK->x() - 15 - m_btnCancel->width(), bandY(m_btnCancel));
    m_chkSelectAll->move(23, bandY(m_chkSelectAll));
}

void QEditDlg::paintEvent(QPaintEvent *event)
{
    QZVDialogEx::paintEvent(event);
    QPainter painter(this);
    // The white area starts 5 pixels left of the grid and is 5 pixels wider: 515 against 510 at a
    // width of 531.
    painter.fillRect(8, 30, width() - 16, height() - 88, Qt::white);
}
