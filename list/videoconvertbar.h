#pragma once

#include "batchjob.h"
#include "converttypes.h"
#include "imagewriteinfo.h"

#include <QString>
#include <QWidget>

class CAVEncodeParam;
class MouseImageWidget;
class QLabel;
class QZVBaseButton;
class QZVBaseProgress;
class RetractLabel;
class ZVLPConverter;
class ZvVideoConvertItem;
struct convertedInfo;

enum QConvertMouseState { ConvertMouseNone = 0, ConvertMouseHover = 1, ConvertMouseSelected = 2 };
Q_DECLARE_METATYPE(QConvertMouseState)

// A record that travels through no signal yet; registered so that it can.
struct Split_Info
{
    int index = 0;
    qint64 start = 0;
    qint64 length = 0;
};
Q_DECLARE_METATYPE(Split_Info)

// One row of the conversion list: thumbnail, renamable name, resolution, output format and
// duration, with remove, rename, play and edit buttons. It turns clicks into selection
// requests for the list and drives the conversion of its item on a converter thread.
class VideoConvertBar : public QWidget, public BatchJob
{
    Q_OBJECT

public:
    explicit VideoConvertBar(QWidget *parent = nullptr);
    ~VideoConvertBar() override;

    void setVideoItemInfo(ZvVideoConvertItem *item, bool unused);
    // Cuts the row off its item before the item is destroyed: the row's deletion is
    // deferred and its paint must not read a freed item.
    void detachItem();
    ZvVideoConvertItem *videoItem() const { return m_videoItem; }
    void setConvertState();
    void setMouseState(QConvertMouseState state);
    QConvertMouseState getMouseState() const { return m_mouseState; }
    QString getVideoName() const override;
    QString getVideoPath() const;
    void resetIconImage();
    static QString trimName(const QString &name);
    // The row's buttons in reading order, as Tab should visit them.
    QList<QWidget *> tabStops() const;
    // The list's current row keeps its buttons shown, so Tab reaches them without the
    // pointer; marked, it also shows where the keyboard is.
    void setCurrent(bool current, bool marked);

    // Conversion of the item.
    void StartToConvertVideo(bool merge, bool fresh) override;
    void StopConverVideo() override;
    void WaitConverVideo() override;
    void FailConverVideo() override;
    int getConvertState() const override { return m_nConvertState; }
    // What the row says of a failure: the whole text in its tooltip and in the batch's
    // message, and in the row the headline when there is one. That is the system's reason,
    // as the folder's path before it would leave it no room.
    struct FailureText
    {
        FailureText(const QString &whole = QString(), const QString &headline = QString())
            : whole(whole), headline(headline)
        {
        }
        QString whole;
        QString headline;
    };
    // Why the last job of this row failed; empty unless it did (a stop is no failure).
    QString failureReason() const override { return m_failure.whole; }
    // What the row says of an output that could not be written into folder for the
    // system's reason systemError.
    static FailureText writeFailureText(int systemError, const QString &folder);
    bool removeOutPutDir();
    void removeOwnOutput() override;
    QString getOutputPath() const;
    bool isBigFile() const;
    int getConvertCount() const override { return 1; }
    void getConvertedInfo(convertedInfo &info) const;
    // Class-wide stop request, cleared by every fresh start.
    static void resetStopFlag();

signals:
    void emitMousePress();
    void emitMouseRelease();
    void emitMouseShiftPress();
    void emitMouseCtrlPress();
    void emitDelete();
    void emitPlay();
    void emitFile();
    void emitEdit();
    void emitshowTreeMenu();
    void emitRepaint();
    void emitVideoPlay(QString path);
    void seedConvertPro(unsigned int percent, convertState state);
    void emitConvertOnePro(unsigned int percent);
    void emitConvertedFinish(bool ok);
    void emitConvertedFinishItemTrim(bool ok);

public slots:
    void settingChange();
    void setEditBtnEnabled(bool enabled);
    void OnBtnDelete();
    void OnBtnPlay();
    void OnBtnEdit();
    void OnBtnFile();
    void OnBtnEditName();
    void ChangeName();
    void UpdataConverPro(unsigned int percent, convertState state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static void InitResources();
    void InitCtrl();
    void RefreshLocation();
    void setNameWidth(int width);
    void setHoverButtonsVisible(bool visible);
    void showFailure();
    void drawStaticCtrl(QPainter &painter);
    void drawColumn(QPainter &painter, int x, int gridColumn, const QString &text);
    QString cachedThumbnailPath() const;
    void cacheThumbnail() const;
    bool startFileRoute(bool merge, CAVEncodeParam *param);
    bool startTrackRoute(CAVEncodeParam *param);
    ImageWriteInfo makeWriteInfo() const;
    bool takeOutput();
    void releaseConverter();
    void finishWithFailure(const FailureText &reason);
    void reportStartFailure(const FailureText &reason);

    MouseImageWidget *m_videoIconWidget = nullptr;
    RetractLabel *m_labVideoName = nullptr;
    QZVBaseButton *m_btnClose = nullptr;
    QZVBaseButton *m_btnEditName = nullptr;
    QZVBaseProgress *m_progressBar = nullptr;
    QLabel *m_converterState = nullptr;
    QZVBaseButton *m_btnMask = nullptr;
    QZVBaseButton *m_btnPlay = nullptr;
    QZVBaseButton *m_btnEdit = nullptr;
    QZVBaseButton *m_btnFile = nullptr;

    ZvVideoConvertItem *m_videoItem = nullptr;
    QConvertMouseState m_mouseState = ConvertMouseNone;
    ZVLPConverter *m_converter = nullptr;
    // Its working folder goes with the row, whose destructor stops the job first.
    int m_nConvertState = BarIdle;
    QString m_strResolution;
    int m_infoColumnsX = 0;
    FailureText m_failure;
    bool m_current = false;
    bool m_currentMarked = false;
    // What identified the output as the finished job wrote it, for the history.
    QString m_outputIdentity;
    QString m_outputStillsBase;

    static bool m_bIsStopConvert;
};
