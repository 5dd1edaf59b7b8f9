/*
 * Serves history records to both the table and the thumbnail grid. Each index carries a
 * QHistoryChunk pointer, and data maps columns 0 to 3 to title, resolution, format and creation
 * time. Every role it does not answer falls through to QBaseDetailsModel. removeRecords edits the
 * base's record vector in place inside a model reset.
 */
#include "qhistorymodel.h"

#include "qhistorychunk.h"

#include <QFont>

QHistoryModel::QHistoryModel(QObject *parent)
    : QBaseDetailsModel(parent)
{
}

QHistoryModel::~QHistoryModel() = default;

QVariant QHistoryModel::data(const QModelIndex &index, int role) const
{
    // Indexes without a record pointer, and invalid ones, are left wholly to the base model.
    if (!index.isValid() || !index.internalPointer())
        return QBaseDetailsModel::data(index, role);
    auto *record = static_cast<QHistoryChunk *>(index.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return QString::fromStdString(record->GetTitle());
        case 1:
            return QString::fromStdString(record->GetResolution());
        case 2:
            return QString::fromStdString(record->GetFormat());
        case 3:
            return QString::fromStdString(record->GetCreateTime());
        default:
            break;
        }
        break;
    case Qt::DecorationRole:
        // The thumbnail path is given only for column 0 and only while setIsIcon(true) holds, so
        // the table shows no decoration.
        if (index.column() == 0 && m_isIcon)
            return QString::fromStdString(record->GetImage());
        break;
    case Qt::FontRole: {
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        return font;
    }
    case Qt::BackgroundRole:
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case Qt::UserRole:
        // Hands out the raw record pointer, so a caller can map a selected index back to its
        // chunk.
        return QVariant::fromValue(static_cast<void *>(record));
    default:
        break;
    }
    return QBaseDetailsModel::data(index, role);
}

void QHistoryModel::refreshData(int row, int column)
{
    const QModelIndex cell = index(row, column);
    if (cell.isValid())
        emit dataChanged(cell, cell, {});
}

void QHistoryModel::removeRecords(const std::vector<IBaseChunk *> &gone)
{
    std::vector<IBaseChunk *> *list = records();
    if (!list || gone.empty())
        return;
    // A reset rather than row removals, because the gone records need not be contiguous. Example:
    // records A B C D with gone {B, D} leave A C, and the exposed rows are set to 2.
    beginResetModel();
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&gone](IBaseChunk *record) {
                                   return std::find(gone.begin(), gone.end(), record) != gone.end();
                               }),
                list->end());
    setExposedRows(recordCount());
    endResetModel();
}
