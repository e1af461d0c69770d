/*
 * Holds the tool tiles as ToolItem records that the model allocates and owns. addTool appends one
 * row at a time and tells attached views about it, and data() answers each role from the row's
 * record whatever the column asked for.
 */
#include "toolitemmodel.h"

ToolItemModel::ToolItemModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_columnCount(5)
{
}

ToolItemModel::~ToolItemModel()
{
    // Every item was allocated by addTool and is owned here, so all of them are freed with the
    // model.
    qDeleteAll(m_items);
}

void ToolItemModel::addTool(const QString &name, const QString &description, const QString &page, const QUrl &icon,
                            const QUrl &iconPressed)
{
    const int row = m_items.size();
    // Views hear of the new last row before and after the append, so they can show it without a
    // reset; the first tool becomes row 0.
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(new ToolItem{name, description, page, icon, iconPressed});
    endInsertRows();
}

QModelIndex ToolItemModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only top-level positions inside the rows and the fixed column count get an index; anything
    // else, including any child of a row, is invalid.
    if (parent.isValid() || row < 0 || row >= m_items.size() || column < 0 || column >= m_columnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ToolItemModel::parent(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QModelIndex();
}

int ToolItemModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: items have no children.
    if (parent.isValid())
        return 0;
    return m_items.size();
}

int ToolItemModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_columnCount;
}

QVariant ToolItemModel::data(const QModelIndex &index, int role) const
{
    // An index that belongs to another model, or that points past the last row or column, yields
    // no data.
    if (!index.isValid() || index.model() != this || index.row() >= m_items.size() || index.column() >= m_columnCount)
        return QVariant();
    const ToolItem *item = m_items.at(index.row());
    switch (role) {
    case NameRole:
        return item->name;
    case DescriptionRole:
        return item->description;
    case IconRole:
        return item->icon;
    case IconPressedRole:
        return item->iconPressed;
    case PageRole:
        return item->page;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ToolItemModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {DescriptionRole, "description"},
        {IconRole, "icon"},
        {IconPressedRole, "iconPressed"},
        {PageRole, "page"},
    };
}
