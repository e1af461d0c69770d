#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVector>

// The variables of one decoded VIN as a flat two-column table (variable name, value); each
// row also carries the service's identifiers of both. Roles are numbered from 0 (display,
// variable, value, variableId, valueId) so that the proxy sorts and filters on role 0.
class VinDataModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { DisplayRole = 0, VariableRole = 1, ValueRole = 2, VariableIdRole = 3, ValueIdRole = 4 };

    explicit VinDataModel(QObject *parent = nullptr);

    void addRow(const QString &variable, const QString &value, const QString &variableId, const QString &valueId);
    Q_INVOKABLE void clear();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    int m_columnCount;
    QVector<QVector<QString>> m_rows;
};
