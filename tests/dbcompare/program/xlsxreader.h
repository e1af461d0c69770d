#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads the cells of an .xlsx workbook as text, through Debian's unzip: the sheet names in
// workbook order and each sheet's rows (shared strings resolved, numbers as written, empty
// cells as empty texts). A workbook that is not a sound zip or whose XML does not parse is
// not valid, and error() says why.
class XlsxReader
{
public:
    explicit XlsxReader(const QString &path);

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QStringList sheetNames() const { return m_sheetNames; }
    QVector<QStringList> rows(const QString &sheetName) const { return m_rows.value(sheetName); }

private:
    QByteArray entry(const QString &name);
    void readSharedStrings();
    QHash<QString, QString> readRelationships();
    void readWorkbook();
    QVector<QStringList> readSheet(const QString &entryName);
    void fail(const QString &what);

    QString m_path;
    QString m_error;
    QStringList m_sharedStrings;
    QStringList m_sheetNames;
    QHash<QString, QVector<QStringList>> m_rows;
};
