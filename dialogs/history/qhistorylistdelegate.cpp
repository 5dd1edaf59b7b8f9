/*
 * Paints the history grid's cells; drawImage passes straight to the base icon delegate, so
 * thumbnails are drawn exactly as there.
 */
#include "qhistorylistdelegate.h"

QHistoryListDelegate::QHistoryListDelegate(QObject *parent)
    : QBaseIconListDelegate(parent)
{
}

void QHistoryListDelegate::drawImage(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QBaseIconListDelegate::drawImage(painter, option, index);
}
