/*
 * Loads an .xlsx workbook into memory for tests. The constructor checks the zip with unzip -t,
 * extracts every entry into a temporary folder and keeps each entry's bytes in a hash, then parses
 * each .xml and .rels entry to its end. After that it resolves shared strings and reads each sheet
 * that workbook.xml lists, finding its part through the workbook's relationships. Every failure
 * goes through fail, which keeps only the first message, and the shared-string and sheet steps run
 * only while isValid holds. Each sheet becomes rows of cells placed by their references, with its
 * hyperlinks kept beside them.
 */
#include "xlsxreader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Column number (0-based) of a cell reference such as "AB12".
int columnOf(const QString &reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter())
            break;
        // Letters are read as base-26 digits with A as 1: for "AB12", A gives 1 and then B gives
        // 1*26+2=28; the return subtracts one, giving column 27.
        column = column * 26 + (c.toLatin1() - 'A' + 1);
    }
    // A reference that starts with no letter yields -1, which readSheet skips.
    return column - 1;
}

// A cell text with its escapes decoded: _xHHHH_ stands for the UTF-16 code unit HHHH, so a
// literal "_x0041_" is written as "_x005F_x0041_".
QString decodedText(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString decoded;
    int done = 0;
    QRegularExpressionMatchIterator matches = escape.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Text between the previous escape and this one is copied unchanged. For "_x005F_x0041_",
        // the first match "_x005F_" yields "_". Scanning resumes after that underscore, so
        // "x0041_" no longer matches and the result is "_x0041_".
        decoded += text.midRef(done, match.capturedStart() - done);
        decoded += QChar(static_cast<ushort>(match.captured(1).toUInt(nullptr, 16)));
        done = match.capturedEnd();
    }
    return decoded + text.midRef(done);
}

// All the text of the element the reader stands on, rich-text runs joined and decoded.
QString textOfElement(QXmlStreamReader &xml)
{
    QString text;
    // The element's own name is remembered so the loop stops at its matching end tag. Every "t"
    // inside it, such as the runs of rich text, is appended in order.
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            text += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return decodedText(text);
}

// The type of a cell by its "t" attribute: numbers have none (or "n").
XlsxReader::CellType cellType(const QStringRef &type)
{
    // An empty value means the cell had no "t" attribute.
    if (type.isEmpty() || type == QLatin1String("n"))
        return XlsxReader::CellType::Number;
    if (type == QLatin1String("s") || type == QLatin1String("inlineStr") || type == QLatin1String("str"))
        return XlsxReader::CellType::Text;
    return XlsxReader::CellType::Other;
}

} // namespace

XlsxReader::XlsxReader(const QString &path)
    : m_path(path)
{
    QProcess test;
    test.start(QStringLiteral(PELKO_UNZIP), {QStringLiteral("-tq"), m_path});
    // Only a normal exit with code 0 within 30 seconds counts as a sound zip. A timeout, a crash
    // or a non-zero code fails with unzip's output.
    if (!test.waitForFinished(30000) || test.exitStatus() != QProcess::NormalExit || test.exitCode() != 0) {
        fail(QStringLiteral("unzip -t: ") + QString::fromLocal8Bit(test.readAllStandardOutput() + test.readAllStandardError()));
        return;
    }
    readEntries();
    checkXmlParts();
    if (isValid())
        readSharedStrings();
    if (isValid())
        readWorkbook();
}

void XlsxReader::fail(const QString &what)
{
    // Later steps still run after an error and may fail in turn, for example on entries that are
    // missing after a failed unzip. Keeping the first message reports the cause.
    if (m_error.isEmpty())
        m_error = m_path + QStringLiteral(": ") + what;
}

QVector<QStringList> XlsxReader::rows(const QString &sheetName) const
{
    QVector<QStringList> texts;
    // An unknown sheet name gives no rows. Gaps filled by readSheet hold empty texts, so list
    // indexes match column numbers.
    for (const QVector<Cell> &row : m_cells.value(sheetName)) {
        QStringList line;
        for (const Cell &cell : row)
            line << cell.text;
        texts << line;
    }
    return texts;
}

QByteArray XlsxReader::entry(const QString &name)
{
    // A missing entry records the error but still returns an empty array, so the caller parses
    // nothing rather than stopping.
    if (!m_entries.contains(name))
        fail(QStringLiteral("no entry ") + name);
    return m_entries.value(name);
}

void XlsxReader::readEntries()
{
    // The folder and its files are removed when this function returns, after their contents have
    // been copied into m_entries.
    QTemporaryDir folder;
    QProcess unzip;
    unzip.start(QStringLiteral(PELKO_UNZIP), {QStringLiteral("-qq"), m_path, QStringLiteral("-d"), folder.path()});
    if (!folder.isValid() || !unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit
        || unzip.exitCode() != 0) {
        fail(QStringLiteral("unzip failed: ") + QString::fromLocal8Bit(unzip.readAllStandardError()));
        return;
    }
    // Hidden files are included and subfolders searched. Names are stored relative to the folder,
    // such as "xl/workbook.xml", which is how entry() looks them up.
    QDirIterator files(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        const QString name = QDir(folder.path()).relativeFilePath(file.fileName());
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("entry ") + name + QStringLiteral(" cannot be read"));
            return;
        }
        m_entryNames << name;
        m_entries.insert(name, file.readAll());
    }
}

void XlsxReader::checkXmlParts()
{
    bool hasContentTypes = false;
    for (const QString &name : qAsConst(m_entryNames)) {
        if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels")))
            continue;
        hasContentTypes = hasContentTypes || name == QLatin1String("[Content_Types].xml");
        QXmlStreamReader xml(m_entries.value(name));
        // The reader stops at the first XML error, so reading to the end checks the whole part.
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            fail(name + QStringLiteral(": line ") + QString::number(xml.lineNumber()) + QStringLiteral(", column ")
                 + QString::number(xml.columnNumber()) + QStringLiteral(": ") + xml.errorString());
    }
    if (!hasContentTypes)
        fail(QStringLiteral("no [Content_Types].xml"));
}

void XlsxReader::readSharedStrings()
{
    // A workbook without any shared text has no shared strings at all.
    if (!m_entries.contains(QStringLiteral("xl/sharedStrings.xml")))
        return;
    // Each "si" is appended in document order, so its list position is the index that cells of
    // type "s" hold.
    QXmlStreamReader xml(entry(QStringLiteral("xl/sharedStrings.xml")));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            m_sharedStrings << textOfElement(xml);
    }
}

QHash<QString, QString> XlsxReader::readRelationships()
{
    // Maps each relationship Id to its Target. The target is relative to "xl/", as readWorkbook
    // assumes.
    QHash<QString, QString> targets;
    QXmlStreamReader xml(entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship"))
            targets.insert(xml.attributes().value("Id").toString(), xml.attributes().value("Target").toString());
    }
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
                // The attribute is matched by its local name, so the prefixed "r:id" is found.
                if (attribute.name() == QLatin1String("id"))
                    relation = attribute.value().toString();
            }
            sheets.append({attributes.value("name").toString(), targets.value(relation)});
        }
    }
    // Sheets are read in workbook order, the order m_sheetNames keeps.
    for (const auto &sheet : qAsConst(sheets)) {
        m_sheetNames << sheet.first;
        QVector<Link> links;
        m_cells.insert(sheet.first, readSheet(QStringLiteral("xl/") + sheet.second, links));
        m_links.insert(sheet.first, links);
    }
}

XlsxReader::CellRows XlsxReader::readSheet(const QString &entryName, QVector<Link> &links)
{
    CellRows rows;
    QXmlStreamReader xml(entry(entryName));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("hyperlink")) {
            const QString reference = xml.attributes().value("ref").toString();
            // For a link on "B3", the digits give row 2 and the letters give column 1, both
            // 0-based.
            links.append({reference.mid(reference.indexOf(digit)).toInt() - 1, columnOf(reference),
                          xml.attributes().value("location").toString()});
            continue;
        }
        if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
            continue;
        const QString reference = xml.attributes().value("r").toString();
        const int row = reference.mid(reference.indexOf(digit)).toInt() - 1;
        const int column = columnOf(reference);
        const QString type = xml.attributes().value("t").toString();
        Cell cell;
        cell.type = cellType(QStringRef(&type));
        // Walks the children of "c" up to its end tag. Children other than "v" and "is" are
        // skipped whole, so their text is ignored.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v"))
                cell.text = xml.readElementText();
            else if (xml.name() == QLatin1String("is"))
                cell.text = textOfElement(xml);
            else
                xml.skipCurrentElement();
        }
        // The "v" of a shared-string cell holds an index. An index outside the list gives an empty
        // text.
        if (type == QLatin1String("s"))
            cell.text = m_sharedStrings.value(cell.text.toInt());
        if (row < 0 || column < 0)
            continue;
        // Rows and cells grow to fit the reference. Slots in between keep default Cells with type
        // Empty and empty text.
        if (rows.size() <= row)
            rows.resize(row + 1);
        QVector<Cell> &cells = rows[row];
        if (cells.size() <= column)
            cells.resize(column + 1);
        cells[column] = cell;
    }
    return rows;
}
