/*
 * Collects deletion outcomes by kind and builds one message from them. The deleted outputs come
 * first, with their total size, then one paragraph per other outcome giving its reason and paths.
 */
#include "deletionreport.h"

#include "qianyutil.h"

namespace {

constexpr int kMostNamed = 10;

} // namespace

void DeletionReport::add(QOutputDeleter::Result result, const QString &path, qint64 removedBytes)
{
    // Absent paths are left out entirely: there is nothing to tell about an output that was
    // already gone.
    if (result == QOutputDeleter::Deleted) {
        m_deleted.append(path);
        m_deletedBytes += removedBytes;
    } else if (result != QOutputDeleter::Absent) {
        // Any other result is grouped by its value, and the QMap orders the later paragraphs by
        // that value.
        m_paths[result].append(path);
    }
}

QString DeletionReport::heading(QOutputDeleter::Result result)
{
    switch (result) {
    case QOutputDeleter::StillsDeleted:
        return tr("The converted stills were deleted. These folders stay, as they also hold other files:");
    case QOutputDeleter::Unrecorded:
        return tr("These files were not deleted, only removed from the list: the history has no record of what "
                  "was written there.");
    case QOutputDeleter::Changed:
        return tr("These files changed since they were converted, so they were not deleted and stay in the history:");
    case QOutputDeleter::Refused:
        return tr("These are not outputs this program may delete, so they were not deleted and stay in the history:");
    default:
        return tr("These outputs could not be deleted and stay in the history:");
    }
}

QString DeletionReport::deletedHeading() const
{
    const QString size = QIAnyUtil::size2String(quint64(m_deletedBytes));
    // Uses the singular for exactly one output and the plural otherwise, with the freed size
    // formatted by size2String.
    if (m_deleted.size() == 1)
        return tr("1 output was deleted (%1):").arg(size);
    return tr("%1 outputs were deleted (%2):").arg(m_deleted.size()).arg(size);
}

QString DeletionReport::paragraph(const QString &heading, const QStringList &paths)
{
    QStringList lines{heading};
    // Lists at most ten paths, then "..." when there are more: twelve paths give ten lines and
    // "...".
    lines << paths.mid(0, kMostNamed);
    if (paths.size() > kMostNamed)
        lines << QStringLiteral("...");
    return lines.join(QLatin1Char('\n'));
}

QString DeletionReport::message() const
{
    QStringList paragraphs;
    if (!m_deleted.isEmpty())
        paragraphs << paragraph(deletedHeading(), m_deleted);
    for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it)
        paragraphs << paragraph(heading(it.key()), it.value());
    // Paragraphs are separated by a blank line.
    return paragraphs.join(QStringLiteral("\n\n"));
}
