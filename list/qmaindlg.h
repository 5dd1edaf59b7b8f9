#pragma once

#include "qutilthread.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

class BatchJob;
class ConversionBatch;
class ImportRefusals;
struct ImportRun;
class QConverterProgressWgt;
class QLabel;
class QLoadingDlg;
class QPlayDlg;
class QScrollAreaFrameSelection;
class QTimer;
class QVBoxLayout;
class QZVMenu;
class RowMenu;
class RowSelection;
class VideoConvertBar;
class ZvVideoConvertItem;
class ZvVideoConvertManager;

// The central pane of the main window: the list of queued Live Photo movies, one row
// per queue item. It imports files (file dialog or drop) on its file-adding thread,
// keeps the selection, runs the list commands, and converts all rows, or the one a row
// menu names, as one batch.
class QMainDlg : public QWidget, public QUtilThread
{
    Q_OBJECT

public:
    explicit QMainDlg(QWidget *parent = nullptr);
    ~QMainDlg() override;

    void addImportFile(QStringList paths);
    void StartTraversalThread();
    void retranslateUi();

    // Rows in display order; row i shows queue item i.
    const QList<VideoConvertBar *> &rows() const { return m_allBarList; }
    // The view that holds the rows and takes the keyboard focus for them.
    QWidget *listView() const;
    QPlayDlg *playDialog() const { return m_playDlg; }
    QZVMenu *contextMenu() const;
    // True while a batch runs; imports, drops and the list commands wait until it ends.
    bool isConverting() const { return m_bConverting; }
    ConversionBatch *batch() const { return m_batch; }
    // Brings every process-wide value of the list and its dialogs back to its start, so
    // that one test process can build several panes.
    static void resetStaticsForTests();

signals:
    void seedIsAddItem(bool hasItems);
    void seedAddComplete(bool unused);
    void seedConvertItem(ZvVideoConvertItem *item);
    void emitPressItem();
    void emitReleaseItem();
    void emitIsStartConverter(bool converting);
    void emitConvertedFinish();
    // Progress of the current import, for its loading dialog.
    void importPathChanged(const QString &path);
    void importCountChanged(const QString &count);
    void importBarChanged(float value);

public slots:
    void OnACtionImport();
    void traversalTime();
    void StopAddFileThree();
    void AddFileComplete(bool unused);
    void addConvertItem(ZvVideoConvertItem *item);
    void SearchTextChanged(const QString &text);
    void ScrollBarShow(bool shown);

    // Selection and commands.
    void respondMouseStateEmit();
    void shiftMouseStateEmit();
    void ctrlMouseStateEmit();
    void respondDeleteEmit();
    void respondEditEmit();
    void respondPlayEmit();
    void respondFileEmit();
    void respondShowTreeMenu();
    void selectPtChange(QPoint start, QPoint end);
    void OnBtnPrevious();
    void OnBtnNext();
    void SelectAllItem();
    void ActionDeleteBar();
    void OnACtionPlay();
    void OnACtionConvert();
    void OnACtionRename();
    void OnACtionOpenFile();
    void OnACtionDelete();
    void OnACtionDeleteAll();
    void OnACtionClearInvalidFile();

    // Batch.
    void OnStartToCoverter();
    void OnConverterAllCheck();
    void OnConverterTimer();
    void OnStopConvert();
    void convertOnePro(unsigned int percent);
    void converterFinishCount(bool ok);
    void converterFinishItemTrim(bool ok);
    void startConverterChange(bool converting);
    void setEditBtnEnable(bool enabled);
    void addConvertProgress();

protected:
    void OnExecute() override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    static ZvVideoConvertManager *queue();
    QString importStartFolder() const;
    void Init();
    void InitMenu();
    void InitKeys();
    void InitBatch();
    void showRowMenu(const QPoint &at);
    void showPaneMenu(const QPoint &at);
    void placeOverlays();
    bool startWalk();
    void showRefusals(const ImportRefusals &refusals);
    void OnBarbtnDelete();
    void forgetRow(VideoConvertBar *bar);
    void destroyRowAt(int index);
    void hideListWhenEmpty();
    void ActionDeleteALL();
    void startBatch(const QList<VideoConvertBar *> &rows);
    void setConverting(bool converting);
    void showPlayFile(VideoConvertBar *bar);
    void onJobConverted(BatchJob *job);
    void saveHistory(VideoConvertBar *bar);
    void reportBatchFailures(const QStringList &failures);

    QVBoxLayout *m_verticalLayout = nullptr;
    QScrollAreaFrameSelection *scrollArea = nullptr;
    QWidget *m_scrollAreaWidget = nullptr;
    QVBoxLayout *m_ConvertLayout = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_labDrag = nullptr;
    QConverterProgressWgt *m_convertProgressWgt = nullptr;

    QList<VideoConvertBar *> m_allBarList;
    QList<VideoConvertBar *> m_showBarList;
    QString m_strSearch;
    VideoConvertBar *m_curBar = nullptr;
    RowSelection *m_selection = nullptr;
    QPlayDlg *m_playDlg = nullptr;
    VideoConvertBar *m_playBar = nullptr;
    QTimer *m_traversalTimer = nullptr;
    // The newest import, which the loading dialog shows; and the one the file-adding
    // thread walks, set from its start until its end has arrived on the GUI thread.
    std::shared_ptr<ImportRun> m_run;
    std::shared_ptr<ImportRun> m_walkRun;
    QStringList m_dropPathList;
    QString m_openPath;
    bool m_bSearching = false;
    QLoadingDlg *m_loadingDlg = nullptr;
    ConversionBatch *m_batch = nullptr;
    // The pane's converting look, which its batch switches.
    bool m_bConverting = false;

    RowMenu *m_rowMenu = nullptr;
};
