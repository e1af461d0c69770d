/*
 * Creates the proxy and hands every sort call unchanged to QSortFilterProxyModel's own sorting.
 */
#include "vindatasortproxymodel.h"

VinDataSortProxyModel::VinDataSortProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void VinDataSortProxyModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
}
