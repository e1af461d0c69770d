/*
 * Stores decoded VIN variables as rows of four texts and serves them as a flat two-column table.
 * Under the display role column 0 shows the variable name and column 1 the value, while the named
 * roles reach every text of a row whatever the column. Rows are appended one at a time or cleared
 * all at once.
 */
#include "vindatamodel.h"

namespace {
// Positions of the texts in a row.
enum Field { VariableField = 0, ValueField = 1, VariableIdField = 2, ValueIdField = 3 };
}

VinDataModel::VinDataModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_columnCount(2)
{
}

void VinDataModel::addRow(const QString &variable, const QString &value, const QString &variableId,
                          const QString &valueId)
{
    const int row = m_rows.size();
    // Views must be told of the new row before it exists, so the append sits between the begin and
    // end calls.
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(QVector<QString>{variable, value, variableId, valueId});
    endInsertRows();
}

void VinDataModel::clear()
{
    // A reset rather than a row removal tells views to drop every index at once.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QModelIndex VinDataModel::index(int row, int column, const QModelIndex &parent) const
{
    // A flat table: no index has children.
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_columnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex VinDataModel::parent(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QModelIndex();
}

int VinDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int VinDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

QVariant VinDataModel::data(const QModelIndex &index, int role) const
{
    // Indexes from another model or past the current rows give an empty value.
    if (!index.isValid() || index.model() != this || index.row() >= m_rows.size() || index.column() >= m_columnCount)
        return QVariant();
    const QVector<QString> &row = m_rows.at(index.row());
    switch (role) {
    case DisplayRole:
        return row.at(index.column() == 0 ? VariableField : ValueField);
    case VariableRole:
        return row.at(VariableField);
    case ValueRole:
        return row.at(ValueField);
    case VariableIdRole:
        return row.at(VariableIdField);
    case ValueIdRole:
        return row.at(ValueIdField);
    default:
        return QVariant();
    }
}

QVariant VinDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(orientation)
    Q_UNUSED(role)
    switch (section) {
    case 0:
        return QStringLiteral("Variable name");
    case 1:
        return QStringLiteral("Value");
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> VinDataModel::roleNames() const
{
    return {
        {DisplayRole, "display"},
        {VariableRole, "variable"},
        {ValueRole, "value"},
        {VariableIdRole, "variableId"},
        {ValueIdRole, "valueId"},
    };
}
