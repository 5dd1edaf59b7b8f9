#pragma once

#include "qoutputdeleter.h"

#include <QHash>
#include <QStringList>
#include <QVector>

// Deletes recorded outputs on a thread of its own: telling an output by its identity reads
// every byte of it, which on slow media takes seconds. Meanwhile the windows keep painting
// and input waits, so nothing the user does can reach the records being deleted.
class BackgroundDeletion
{
public:
    struct Outcome
    {
        QOutputDeleter::Result result = QOutputDeleter::Absent;
        qint64 removedBytes = 0;
    };

    // One outcome per path, in order; records: what was recorded of each path.
    static QVector<Outcome> run(const QStringList &paths, const QHash<QString, QOutputDeleter::Record> &records);
};
