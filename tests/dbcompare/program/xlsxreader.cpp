#include "xlsxreader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Column number (0-based) of a cell reference such as "AB12".
int columnOf(const QString &reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.toLatin1() - 'A' + 1);
    }
    return column - 1;
}

// All the text of the element the reader stands on, rich-text runs joined.
QString textOfElement(QXmlStreamReader &xml)
{
    QString text;
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            text += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

} // namespace

XlsxReader::XlsxReader(const QString &path)
    : m_path(path)
{
    QProcess test;
    test.start(QStringLiteral(PELKO_UNZIP), {QStringLiteral("-tq"), m_path});
    if (!test.waitForFinished(30000) || test.exitStatus() != QProcess::NormalExit || test.exitCode() != 0) {
        fail(QStringLiteral("unzip -t: ") + QString::fromLocal8Bit(test.readAllStandardOutput() + test.readAllStandardError()));
        return;
    }
    readSharedStrings();
    if (isValid())
        readWorkbook();
}

void XlsxReader::fail(const QString &what)
{
    if (m_error.isEmpty())
        m_error = m_path + QStringLiteral(": ") + what;
}

QByteArray XlsxReader::entry(const QString &name)
{
    QProcess unzip;
    unzip.start(QStringLiteral(PELKO_UNZIP), {QStringLiteral("-p"), m_path, name});
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0) {
        fail(QStringLiteral("no entry ") + name);
        return {};
    }
    return unzip.readAllStandardOutput();
}

void XlsxReader::readSharedStrings()
{
    // A workbook without any text has no shared strings at all.
    QProcess list;
    list.start(QStringLiteral(PELKO_UNZIP), {QStringLiteral("-Z1"), m_path});
    list.waitForFinished(30000);
    if (!list.readAllStandardOutput().split('\n').contains("xl/sharedStrings.xml"))
        return;
    QXmlStreamReader xml(entry(QStringLiteral("xl/sharedStrings.xml")));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            m_sharedStrings << textOfElement(xml);
    }
    if (xml.hasError())
        fail(QStringLiteral("sharedStrings.xml: ") + xml.errorString());
}

QHash<QString, QString> XlsxReader::readRelationships()
{
    QHash<QString, QString> targets;
    QXmlStreamReader xml(entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship"))
            targets.insert(xml.attributes().value("Id").toString(), xml.attributes().value("Target").toString());
    }
    if (xml.hasError())
        fail(QStringLiteral("workbook.xml.rels: ") + xml.errorString());
    return targets;
}

void XlsxReader::readWorkbook()
{
    const QHash<QString, QString> targets = readRelationships();
    QXmlStreamReader xml(entry(QStringLiteral("xl/workbook.xml")));
    QVector<QPair<QString, QString>> sheets;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            QString relation;
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.name() == QLatin1String("id"))
                    relation = attribute.value().toString();
            }
            sheets.append({attributes.value("name").toString(), targets.value(relation)});
        }
    }
    if (xml.hasError())
        fail(QStringLiteral("workbook.xml: ") + xml.errorString());
    for (const auto &sheet : qAsConst(sheets)) {
        m_sheetNames << sheet.first;
        m_rows.insert(sheet.first, readSheet(QStringLiteral("xl/") + sheet.second));
    }
}

QVector<QStringList> XlsxReader::readSheet(const QString &entryName)
{
    QVector<QStringList> rows;
    QXmlStreamReader xml(entry(entryName));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("c"))
            continue;
        const QString reference = xml.attributes().value("r").toString();
        const int row = reference.mid(reference.indexOf(QRegularExpression(QStringLiteral("[0-9]")))).toInt() - 1;
        const int column = columnOf(reference);
        const QString type = xml.attributes().value("t").toString();
        QString value;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v"))
                value = xml.readElementText();
            else if (xml.name() == QLatin1String("is"))
                value = textOfElement(xml);
            else
                xml.skipCurrentElement();
        }
        if (type == QLatin1String("s"))
            value = m_sharedStrings.value(value.toInt());
        if (row < 0 || column < 0)
            continue;
        if (rows.size() <= row)
            rows.resize(row + 1);
        QStringList &cells = rows[row];
        while (cells.size() <= column)
            cells << QString();
        cells[column] = value;
    }
    if (xml.hasError())
        fail(entryName + QStringLiteral(": ") + xml.errorString());
    return rows;
}
