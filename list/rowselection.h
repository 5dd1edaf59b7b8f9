#pragma once

#include <QList>
#include <QObject>
#include <QPoint>

class QKeyEvent;
class QScrollArea;
class VideoConvertBar;

// The list's selection: which rows are selected, the current row (the one last pressed or
// reached by the keys) and the anchor where a Shift selection starts; and the keys that
// move them while the list has the keyboard.
class RowSelection : public QObject
{
    Q_OBJECT

public:
    // rows and shown are the pane's: every row in display order, and those its search shows.
    RowSelection(const QList<VideoConvertBar *> &rows, const QList<VideoConvertBar *> &shown, QScrollArea *list,
                 QObject *parent = nullptr);

    VideoConvertBar *current() const { return m_pressBar; }
    void setCurrent(VideoConvertBar *bar);
    void press(VideoConvertBar *bar);
    void shiftPress(VideoConvertBar *bar);
    void ctrlPress(VideoConvertBar *bar);
    void selectAll();
    // Every row that the span from start to end meets, in the list's content coordinates.
    void selectSpan(QPoint start, QPoint end);
    // The row leaves the list: the keyboard goes on from the row that takes its place.
    void forget(VideoConvertBar *bar);

signals:
    // The menu key or Shift+F10 in the list: the current row's menu, or the list's own
    // when row is null.
    void menuRequested(VideoConvertBar *row, QPoint at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onListKey(const QKeyEvent *event);
    void selectRows(int from, int to);
    void markCurrentRow();
    void requestMenu();

    const QList<VideoConvertBar *> &m_allBarList;
    const QList<VideoConvertBar *> &m_showBarList;
    QScrollArea *m_list;
    VideoConvertBar *m_pressBar = nullptr;
    VideoConvertBar *m_shiftBar = nullptr;
};
