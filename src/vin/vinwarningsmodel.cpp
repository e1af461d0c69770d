/*
 * Keeps the remarks as rows of three texts (code, type text, message) and exposes them as a flat
 * table with no child rows. addWarning looks up the type text when a row is inserted, while
 * updateCounters works the type out again from each row's code; both go through typeOfCode, so
 * text and counts agree. Every insert or clear is followed by a full recount and all three count
 * signals. The row role hands out the whole row as a QVector<QString>, which a one-time type
 * registration makes readable from QML and as text.
 */
#include "vinwarningsmodel.h"

#include <QMetaType>

namespace {
// Positions of the fields in each row's vector; they are also the header sections.
enum Field { CodeField = 0, TypeField = 1, MessageField = 2 };

// The "row" role hands out the whole row, which QML reads as an array; as text (for views
// that show role 3 as a tool tip) it is the three fields joined.
void registerRowType()
{
    // The static local runs the registration once, however many models are created.
    static const bool registered = []() {
        qRegisterMetaType<QVector<QString>>();
        return QMetaType::registerConverter<QVector<QString>, QString>(
            [](const QVector<QString> &row) { return QStringList(row.toList()).join(QLatin1Char(' ')); });
    }();
    Q_UNUSED(registered)
}
}

VinWarningsModel::VinWarningsModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_columnCount(3)
    , m_typeNames{{UNDEFINED, QStringLiteral("Not Defined")},
                  {INFO, QStringLiteral("Info")},
                  {WARNING, QStringLiteral("Warning")},
                  {ERROR, QStringLiteral("Error")}}
    , m_codeTypes{{0, INFO},    {1, ERROR},    {2, INFO},     {3, INFO},     {4, WARNING},
                  {5, ERROR},   {6, ERROR},    {7, WARNING},  {8, ERROR},    {9, WARNING},
                  {10, WARNING}, {11, ERROR},  {12, WARNING}, {14, WARNING}, {400, WARNING}}
{
    registerRowType();
}

VinWarningsModel::Type VinWarningsModel::typeOfCode(const QString &code) const
{
    // Example: "400" gives WARNING from the table, "13" is numeric but not listed and gives INFO,
    // and "abc" or the empty text gives UNDEFINED, which is shown as "Not Defined" and counted
    // nowhere.
    bool numeric = false;
    const int number = code.toInt(&numeric);
    if (!numeric)
        return UNDEFINED;
    return m_codeTypes.value(number, INFO);
}

void VinWarningsModel::addWarning(const QString &code, const QString &message)
{
    // Rows are only ever appended, so the new row's number is the old size.
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(QVector<QString>{code, m_typeNames.value(typeOfCode(code)), message});
    endInsertRows();
    // The counters are recounted from all rows, so each add costs one pass over the list.
    updateCounters();
}

void VinWarningsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    updateCounters();
}

void VinWarningsModel::updateCounters()
{
    m_infoCount = 0;
    m_warningCount = 0;
    m_errorCount = 0;
    for (const QVector<QString> &row : qAsConst(m_rows)) {
        switch (typeOfCode(row.at(CodeField))) {
        case INFO:
            ++m_infoCount;
            break;
        case WARNING:
            ++m_warningCount;
            break;
        case ERROR:
            ++m_errorCount;
            break;
        case UNDEFINED:
            break;
        }
    }
    // The page's tab title follows every update, changed or not.
    emit infoCountChanged();
    emit warningCountChanged();
    emit errorCountChanged();
}

QModelIndex VinWarningsModel::index(int row, int column, const QModelIndex &parent) const
{
    // Flat model: any valid parent, or a row or column out of range, gives an invalid index.
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_columnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex VinWarningsModel::parent(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QModelIndex();
}

int VinWarningsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int VinWarningsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

QVariant VinWarningsModel::data(const QModelIndex &index, int role) const
{
    // The index.model() check rejects indexes of other models, such as a proxy's index passed in
    // without mapping.
    if (!index.isValid() || index.model() != this || index.row() >= m_rows.size() || index.column() >= m_columnCount)
        return QVariant();
    const QVector<QString> &row = m_rows.at(index.row());
    // The role numbers equal Qt's standard ones: 0 is Qt::DisplayRole and 3 is Qt::ToolTipRole,
    // which is why a view that shows tool tips receives the row through the text converter.
    switch (role) {
    case DisplayRole:
        return row.at(index.column());
    case CodeRole:
        return row.at(CodeField);
    case TypeRole:
        return row.at(TypeField);
    case RowRole:
        return QVariant::fromValue(row);
    default:
        return QVariant();
    }
}

QVariant VinWarningsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Orientation and role are ignored, so any role, vertical headers included, returns the same
    // three texts; any other section gives an invalid value.
    Q_UNUSED(orientation)
    Q_UNUSED(role)
    switch (section) {
    case CodeField:
        return QStringLiteral("Code");
    case TypeField:
        return QStringLiteral("Type");
    case MessageField:
        return QStringLiteral("Message");
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> VinWarningsModel::roleNames() const
{
    return {
        {DisplayRole, "display"},
        {CodeRole, "code"},
        {TypeRole, "type"},
        {RowRole, "row"},
    };
}
