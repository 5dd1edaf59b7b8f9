#include "backgrounddeletion.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

// Runs deleteOutput for each path on a new thread. Meanwhile a local event loop, ignoring user
// input, waits for the thread to finish. Outcomes come back in path order.
QVector<BackgroundDeletion::Outcome> BackgroundDeletion::run(const QStringList &paths,
                                                             const QHash<QString, QOutputDeleter::Record> &records)
{
    QVector<Outcome> outcomes(paths.size());
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < paths.size(); ++i)
            outcomes[i].result = QOutputDeleter::deleteOutput(paths[i], records.value(paths[i]), outcomes[i].removedBytes);
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Waiting here ensures the thread has fully ended before it is destroyed and the outcomes it
    // wrote are returned.
    worker->wait();
    return outcomes;
}
