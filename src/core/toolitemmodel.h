#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QUrl>

// One tile of the tool grid.
struct ToolItem {
    QString name;
    QString description;
    QString page;
    QUrl icon;
    QUrl iconPressed;
};

// The tools that the start page shows as tiles: a flat list filled once by the
// application context. Roles are numbered from 0 (name, description, icon,
// iconPressed, page) and every column of a row gives the same record.
class ToolItemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { NameRole = 0, DescriptionRole = 1, IconRole = 2, IconPressedRole = 3, PageRole = 4 };

    explicit ToolItemModel(QObject *parent = nullptr);
    ~ToolItemModel() override;

    void addTool(const QString &name, const QString &description, const QString &page, const QUrl &icon,
                 const QUrl &iconPressed);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    int m_columnCount;
    QList<ToolItem *> m_items;
};
