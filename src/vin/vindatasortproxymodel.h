#pragma once

#include <QSortFilterProxyModel>

// Sorting by column and the search of the VIN result table. The search matches the
// variable name only (filter key column 0), case-sensitively; sorting compares the display
// texts case-sensitively by their UTF-16 code units.
class VinDataSortProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit VinDataSortProxyModel(QObject *parent = nullptr);

public Q_SLOTS:
    // A slot so that the page can sort by a header click.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
};
