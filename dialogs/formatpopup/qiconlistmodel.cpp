/*
 * Serves each row of a one-column list from the record pointer stored in its index: the title as
 * text, the icon path as decoration, a fixed item size, and no check state.
 */
#include "qiconlistmodel.h"

#include "ibasechunk.h"

QIconListModel::QIconListModel(QObject *parent)
    : QBaseDetailsModel(parent)
{
}

int QIconListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant QIconListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, or one with no record, falls back to the base model.
    auto *record = index.isValid() ? static_cast<IBaseChunk *>(index.internalPointer()) : nullptr;
    if (!record)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(record->GetTitle());
    case Qt::DecorationRole:
        return QString::fromStdString(record->GetImage());
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case Qt::UserRole:
        return QString::fromStdString(record->getItemMakeImage());
    default:
        return QBaseDetailsModel::data(index, role);
    }
}
