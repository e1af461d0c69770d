#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads the cells of an .xlsx workbook through Debian's unzip: the sheet names in workbook
// order and each sheet's cells with their type (shared and inline strings resolved and their
// _xHHHH_ escapes decoded as a spreadsheet decodes them, numbers as written, empty cells as
// empty texts) and links. Every XML part of the package (.xml and .rels) is parsed in full while
// loading, so a workbook that is not a sound zip or has any part that is not well-formed XML
// is not valid, and error() says why.
class XlsxReader
{
public:
    enum class CellType { Empty, Text, Number, Other };
    struct Cell {
        QString text;
        CellType type = CellType::Empty;
    };
    using CellRows = QVector<QVector<Cell>>;
    // A link of a sheet: the cell it is on and the place in the workbook it leads to.
    struct Link {
        int row = -1;
        int column = -1;
        QString location;
    };

    explicit XlsxReader(const QString &path);

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QStringList sheetNames() const { return m_sheetNames; }
    QVector<QStringList> rows(const QString &sheetName) const;
    CellRows cells(const QString &sheetName) const { return m_cells.value(sheetName); }
    QVector<Link> links(const QString &sheetName) const { return m_links.value(sheetName); }

private:
    QByteArray entry(const QString &name);
    void readEntries();
    void checkXmlParts();
    void readSharedStrings();
    QHash<QString, QString> readRelationships();
    void readWorkbook();
    CellRows readSheet(const QString &entryName, QVector<Link> &links);
    void fail(const QString &what);

    QString m_path;
    QString m_error;
    QStringList m_entryNames;
    QHash<QString, QByteArray> m_entries;
    QStringList m_sharedStrings;
    QStringList m_sheetNames;
    QHash<QString, CellRows> m_cells;
    QHash<QString, QVector<Link>> m_links;
};
