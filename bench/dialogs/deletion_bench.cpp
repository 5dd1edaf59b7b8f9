// The longest time the history window goes without painting while it deletes outputs
// ("Delete All", answered "Delete"), against the time the deletion takes. Give it outputs
// on the media to measure, for example a folder on a loop device whose reads are throttled:
//
//   glintora_deletion_bench FOLDER/big.gif...
//
// Each output is recorded as a finished job records it, then its cached pages are dropped,
// so that telling it by its identity reads the media. Run it in a temporary home folder:
// the outputs are deleted.

#include "askmessagedlg.h"
#include "convertedinfo.h"
#include "qconverteddlg.h"
#include "qhistoryfile.h"
#include "qoutputidentity.h"
#include "qvideosettingxml.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTickMs = 5;

void record(const QString &output)
{
    convertedInfo info;
    info.convertedPath = output;
    info.title = QStringLiteral("bench");
    info.format = QStringLiteral("GIF");
    info.identity = QOutputIdentity::of(output);
    QVideoSettingXml::SaveConvertedInfo(&info);
}

void dropCachedPages(const QString &output)
{
    const int descriptor = ::open(QFile::encodeName(output).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fdatasync(descriptor);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
}

// Asks for a paint every tick and notes the longest wait between two paints.
class PaintGaps : public QObject
{
public:
    explicit PaintGaps(QWidget *window) : m_window(window)
    {
        window->installEventFilter(this);
        QObject::connect(&m_ticks, &QTimer::timeout, window, [window] { window->update(); });
        m_ticks.start(kTickMs);
        m_sincePaint.start();
    }

    // From now on: the window's first paint and the question are no matter of the deletion.
    void restart()
    {
        m_longestNs = 0;
        m_sincePaint.restart();
    }

    // Counting the wait still open: a window that never painted waited all along.
    double longestMs() const { return std::max(m_longestNs, m_sincePaint.nsecsElapsed()) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_longestNs = std::max(m_longestNs, m_sincePaint.nsecsElapsed());
            m_sincePaint.restart();
        }
        return false;
    }

private:
    QWidget *m_window;
    QTimer m_ticks;
    QElapsedTimer m_sincePaint;
    qint64 m_longestNs = 0;
};

// Answers the question every deletion asks, once it is shown; the gaps count from then.
void answerDelete(PaintGaps &gaps)
{
    QTimer::singleShot(kTickMs, [&gaps] {
        auto *ask = qobject_cast<AskMessageDlg *>(QApplication::activeModalWidget());
        auto *button = ask ? ask->findChild<QAbstractButton *>(QStringLiteral("m_btnDelete")) : nullptr;
        if (!button) {
            answerDelete(gaps);
            return;
        }
        gaps.restart();
        button->click();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList outputs = app.arguments().mid(1);
    if (outputs.isEmpty()) {
        std::fprintf(stderr, "usage: glintora_deletion_bench OUTPUT...\n");
        return 1;
    }
    for (const QString &output : outputs)
        record(output);
    QHistoryFile::instance().flush();
    for (const QString &output : outputs)
        dropCachedPages(output);
    QConvertedDlg dialog;
    dialog.show();
    PaintGaps gaps(&dialog);
    QTimer::singleShot(200, &dialog, [&dialog, &gaps] {
        answerDelete(gaps);
        QElapsedTimer deleting;
        deleting.start();
        dialog.ActDeleteAll();
        std::printf("deletion %.1f ms, longest time without painting %.1f ms\n", deleting.nsecsElapsed() / 1e6,
                    gaps.longestMs());
        QApplication::quit();
    });
    app.exec();
    for (const QString &output : outputs) {
        if (QFile::exists(output))
            std::printf("kept %s\n", qPrintable(output));
    }
    return 0;
}
