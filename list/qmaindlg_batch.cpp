// The pane's side of its batch: the batch decides, the pane shows it, records finished
// outputs and lets their rows go.
#include "qmaindlg.h"

#include "conversionbatch.h"
#include "convertedinfo.h"
#include "qconverterprogresswgt.h"
#include "qvideosettingxml.h"
#include "qzvmessagedlg.h"
#include "showmessage.h"
#include "videoconvertbar.h"
#include "zvhistorythumbnail.h"
#include "zvvideoconvertitem.h"
#include "zvvideoconvertmanager.h"

#include <QFile>
#include "qscrollareaframeselection.h"
#include <QTimer>

namespace {

VideoConvertBar *reportingRow(QObject *sender)
{
    return qobject_cast<VideoConvertBar *>(sender);
}

} // namespace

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
    if (VideoConvertBar *bar = reportingRow(sender()))
        m_batch->jobFinished(bar, ok);
}

void QMainDlg::onJobConverted(BatchJob *job)
{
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
    const int index = m_allBarList.indexOf(bar);
    if (index >= 0)
        m_allBarList.removeAt(index);
    m_showBarList.removeAll(bar);
    forgetRow(bar);
    ZvVideoConvertItem *item = bar->videoItem();
    queue()->RemoveOne(item);

    convertedInfo info;
    bar->getConvertedInfo(info);
    info.imgPath = ZVHistoryThumbnail::renew(info.convertedPath);
    QVideoSettingXml::SaveConvertedInfo(&info);
    emit emitConvertedFinish();

    bar->detachItem();
    delete item;
    bar->deleteLater(); // it is the sender of the report being handled
}

void QMainDlg::converterFinishItemTrim(bool ok)
{
    VideoConvertBar *bar = reportingRow(sender());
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
    scrollArea->setEnabled(!converting);
    m_convertProgressWgt->setVisible(converting);
    m_convertProgressWgt->setValue(0);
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
    m_batch->countFinished();
}
