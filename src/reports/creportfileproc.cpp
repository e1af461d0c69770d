#include "creportfileproc.h"

#include "creportcounter.h"
#include "globalutility.h"
#include "reportfilebytes.h"
#include "reportholders.h"
#include "reporttables.h"
#include "threadstatements.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QTime>
#include <QTimeZone>

namespace {
const QString kMachine = QStringLiteral("MACHINE");
const QString kDate = QStringLiteral("DATE");
const QString kSimSerial = QStringLiteral("SIMSERIAL");
const QString kW358Ver = QStringLiteral("W358VER");
const QString kPartNum = QStringLiteral("PARTNUM");
const QString kSerial = QStringLiteral("SERIAL");
const QString kOperator = QStringLiteral("OPERATOR");
const QString kResult = QStringLiteral("RESULT");

// The report markers, compiled once per process on first use (a thread-safe static) and
// then only read, from every thread; never freed.
struct ReportExpressions {
    using RE = QRegularExpression;
    const RE report{QStringLiteral(R"((.*?)Part number.*?(?:POSITIVE|NEGATIVE)\s*?RESULT)"), RE::DotMatchesEverythingOption};
    // The line that starts a report, as the simulator writes it: "*", a blank, the machine
    // name, "- Part number".
    const RE header{QStringLiteral(R"(^[ \t]*\*[ \t][^*\n]*?- Part number)"), RE::MultilineOption};
    const RE machine{QStringLiteral(R"(\*\s([^\*]*?)- Part number)")};
    const RE date{QStringLiteral(R"(Date and time:\s*?(.*))")};
    const RE simSerial{QStringLiteral(R"(Simulator serial number:\s*?(.*))")};
    const RE w358Ver{QStringLiteral(R"(W358 software version:\s*?(.*))")};
    const RE partNum{QStringLiteral(R"(Part number:\s*?(.*))")};
    const RE serial{QStringLiteral(R"(Serial number:\s*?(.*))")};
    const RE operatorName{QStringLiteral(R"(Name of operator:\s*?(.*))")};
    const RE result{QStringLiteral(R"(\s*\*+(.+?)\s+?RESULT)")};
    const RE visualSection{QStringLiteral(R"(VISUAL RESULTS(.*?)\*+)"), RE::DotMatchesEverythingOption};
    const RE visualEntry{QStringLiteral(R"(-(.*?):(.*))")};
    // The section starts at a line that begins with its title, never inside a value.
    const RE phaseSection{QStringLiteral(R"(^[ \t]*(?:FASI|STEPS)(.*?)\*+)"),
                          RE::DotMatchesEverythingOption | RE::MultilineOption};
    const RE phaseEntry{QStringLiteral(R"((.*?)-(.*?):(.*))")};

    ReportExpressions()
    {
        for (const RE *re : {&report, &header, &machine, &date, &simSerial, &w358Ver, &partNum, &serial, &operatorName, &result,
                             &visualSection, &visualEntry, &phaseSection, &phaseEntry})
            re->optimize();
    }
};

const ReportExpressions &expressions()
{
    static const ReportExpressions *const compiled = new ReportExpressions();
    return *compiled;
}

const QTimeZone &reportTimeZone()
{
    static const QTimeZone *const zone = new QTimeZone(QByteArrayLiteral("America/New_York"));
    return *zone;
}

// The database's message and the driver's message joined by a blank (a single blank when
// there is no error text).
QString errorText(const QSqlError &error)
{
    return error.databaseText() + QLatin1Char(' ') + error.driverText();
}

QString quoted(const QString &table)
{
    return QLatin1Char('"') + table + QLatin1Char('"');
}

// Report values are bound as text, never as NULL: an empty value is stored as empty text.
QString boundText(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// Ends the use of a kept statement when the operation returns.
struct Finished {
    QSqlQuery &query;
    ~Finished() { query.finish(); }
};

// The catalogue's ids by exact name, per thread and connection (and database file, since a
// connection name can be added again for another one).
using Catalogue = QHash<QString, int>;
thread_local QHash<QString, Catalogue> t_catalogues;

QString catalogueKey(const QSqlDatabase &db)
{
    return db.connectionName() + QLatin1Char('\n') + db.databaseName();
}

const Catalogue *catalogueOf(const QSqlDatabase &db)
{
    const auto found = t_catalogues.constFind(catalogueKey(db));
    return found == t_catalogues.constEnd() ? nullptr : &*found;
}

const Catalogue *keepCatalogue(const QSqlDatabase &db, const Catalogue &catalogue)
{
    return &*t_catalogues.insert(catalogueKey(db), catalogue);
}

void forgetCatalogue(const QSqlDatabase &db)
{
    t_catalogues.remove(catalogueKey(db));
}

// A results insert of up to this many rows, each with its own placeholders.
constexpr int kResultRowsPerStatement = 64;

struct ResultPlaceholders {
    QString report[kResultRowsPerStatement];
    QString test[kResultRowsPerStatement];
    QString result[kResultRowsPerStatement];
};

const ResultPlaceholders &resultPlaceholders()
{
    static const ResultPlaceholders *const names = [] {
        auto *made = new ResultPlaceholders();
        for (int row = 0; row < kResultRowsPerStatement; ++row) {
            made->report[row] = QStringLiteral(":report%1").arg(row);
            made->test[row] = QStringLiteral(":test%1").arg(row);
            made->result[row] = QStringLiteral(":result%1").arg(row);
        }
        return made;
    }();
    return *names;
}

// "INSERT ... VALUES (:report0, :test0, :result0), (:report1, ...)" for rows rows (1 to
// kResultRowsPerStatement), built once per row count.
const QString &resultInsertStatement(int rows)
{
    static const QVector<QString> *const statements = [] {
        auto *made = new QVector<QString>(kResultRowsPerStatement + 1);
        const ResultPlaceholders &names = resultPlaceholders();
        for (int count = 1; count <= kResultRowsPerStatement; ++count) {
            QStringList values;
            for (int row = 0; row < count; ++row)
                values << QLatin1Char('(') + names.report[row] + QStringLiteral(", ") + names.test[row]
                        + QStringLiteral(", ") + names.result[row] + QLatin1Char(')');
            (*made)[count] = QStringLiteral("INSERT INTO ") + quoted(W358REPORTRESULT)
                + QStringLiteral(" (report, test, \"result\") VALUES ") + values.join(QStringLiteral(", "));
        }
        return made;
    }();
    return statements->at(rows);
}

void bindReportValues(QSqlQuery &query, const CReportFileProc::ReportFields &report, int reportFileId, bool allNine)
{
    query.bindValue(QStringLiteral(":machine"), boundText(report.value(kMachine).toString()));
    query.bindValue(QStringLiteral(":date"), boundText(report.value(kDate).toString()));
    query.bindValue(QStringLiteral(":simserial"), boundText(report.value(kSimSerial).toString()));
    query.bindValue(QStringLiteral(":serial"), boundText(report.value(kSerial).toString()));
    query.bindValue(QStringLiteral(":partnum"), boundText(report.value(kPartNum).toString()));
    query.bindValue(QStringLiteral(":reportfile"), reportFileId);
    if (allNine) {
        query.bindValue(QStringLiteral(":result"), boundText(report.value(kResult).toString()));
        query.bindValue(QStringLiteral(":operator"), boundText(report.value(kOperator).toString()));
        query.bindValue(QStringLiteral(":w358ver"), boundText(report.value(kW358Ver).toString()));
    }
}
}

CReportFileProc::CReportFileProc(QObject *parent)
    : QObject(parent)
{
    CReportCounter *counter = CReportCounter::instance();
    connect(this, &CReportFileProc::fileIsNew, counter, &CReportCounter::newFile);
    connect(this, &CReportFileProc::fileIsToUpdate, counter, &CReportCounter::changedFile);
}

CReportFileProc::~CReportFileProc() = default;

void CReportFileProc::setPath(const QString &path)
{
    m_path = path;
}

void CReportFileProc::setContent(const QByteArray &bytes)
{
    m_content = bytes;
    m_contentGiven = true;
}

void CReportFileProc::setDatabase(const QSqlDatabase &db)
{
    m_db = db;
    m_catalogueTaken = false;
}

void CReportFileProc::setStopCheck(StopCheck check)
{
    m_stopCheck = std::move(check);
}

bool CReportFileProc::stopRequested()
{
    if (!m_stopped && m_stopCheck && m_stopCheck()) {
        m_stopped = true;
        qDebug() << "[CReportFileProc]" << "(processFile)" << "Stopped part way, nothing stored of" << m_path;
    }
    return m_stopped;
}

void CReportFileProc::setUpdateMode(bool update)
{
    m_update = update;
}

void CReportFileProc::setUpdate(bool update)
{
    setUpdateMode(update);
    announceFile();
}

void CReportFileProc::announceFile()
{
    if (m_update)
        Q_EMIT fileIsToUpdate(m_path);
    else
        Q_EMIT fileIsNew(m_path);
}

// ---- reading and parsing -------------------------------------------------------------

namespace {
// CR LF read as LF, in one pass: the framework's replace moves the rest of the text once per
// thousand line ends, which for a large file costs the square of its length.
void crLfToLf(QString *text)
{
    const int size = text->size();
    const int first = text->indexOf(QLatin1String("\r\n"));
    if (first == -1)
        return;
    QChar *units = text->data();
    int to = first;
    for (int from = first; from < size; ++from) {
        if (units[from] == QLatin1Char('\r') && from + 1 < size && units[from + 1] == QLatin1Char('\n'))
            continue;
        units[to++] = units[from];
    }
    text->truncate(to);
}
}

QString CReportFileProc::decodeReportText(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForLocale());
    QString text = codec->toUnicode(bytes);
    // Codecs of a fixed byte order keep the mark as a character.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    crLfToLf(&text);
    return text;
}

namespace {
// Matches on text known to be valid UTF-16: a file's text once made valid, and every part of
// it cut at a match. Unless told so, the expression library checks the text from the match's
// start to its end before every match; for a file read report by report that check alone
// would cost the square of the file's length.
template<typename Text>
QRegularExpressionMatch matchValid(const QRegularExpression &re, const Text &text, int from = 0)
{
    return re.match(text, from, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption);
}

QRegularExpressionMatchIterator globalMatchValid(const QRegularExpression &re, const QString &text)
{
    return re.globalMatch(text, 0, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption);
}

// The text, or, when some of its surrogates do not pair up, a copy in *repaired with each
// unpaired one read as the replacement character: the expressions match only valid UTF-16.
const QString &validUtf16(const QString &text, QString *repaired)
{
    if (text.isValidUtf16())
        return text;
    *repaired = text;
    QChar *units = repaired->data();
    const int size = repaired->size();
    for (int i = 0; i < size; ++i) {
        if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate())
            ++i;
        else if (units[i].isSurrogate())
            units[i] = QChar::ReplacementCharacter;
    }
    return *repaired;
}
}

// Each report runs from the end of the previous one over its "Part number" to its final
// result, unless the next report's header comes first: then the report was cut short (the
// simulator stopped mid-run) and has no final result. It is left out alone, and the text goes
// on with the report that begins there.
bool CReportFileProc::parseText(const QString &fileText)
{
    m_reports.clear();
    QString repaired;
    const QString &text = validUtf16(fileText, &repaired);
    const ReportExpressions &re = expressions();
    int from = 0;
    for (;;) {
        if (stopRequested())
            return false;
        const QRegularExpressionMatch report = matchValid(re.report, text, from);
        if (!report.hasMatch())
            return true;
        const int next = nextReportStart(text, report.capturedEnd(1), report.capturedEnd(0));
        if (next != -1) {
            qDebug() << "[CReportFileProc]" << "(processReport)" << "ERROR: missing result on a report of" << m_path;
            from = next;
            continue;
        }
        ParsedReport parsed;
        if (!processReport(report.captured(0), parsed.fields, parsed.tests))
            return false;
        m_reports.append(parsed);
        from = report.capturedEnd(0);
    }
}

// Where a report header begins after the line of the report's own "Part number" (at
// ownHeader) and before end, or -1.
int CReportFileProc::nextReportStart(const QString &text, int ownHeader, int end)
{
    const int lineEnd = text.indexOf(QLatin1Char('\n'), ownHeader);
    if (lineEnd == -1 || lineEnd + 1 >= end)
        return -1;
    const int start = lineEnd + 1;
    const QRegularExpressionMatch header = matchValid(expressions().header, text.midRef(start, end - start));
    return header.hasMatch() ? start + header.capturedStart(0) : -1;
}

bool CReportFileProc::processReport(const QString &text, ReportFields &report, TestResults &tests)
{
    if (!readHeaderFields(text, report))
        return false;
    readVisualChecks(text, tests);
    return readPhases(text, tests);
}

bool CReportFileProc::readLabel(const QRegularExpression &expression, const QString &text, const QString &key,
                                const char *extractedWord, const char *missingMessage, ReportFields &report)
{
    const QRegularExpressionMatch match = matchValid(expression, text);
    if (!match.hasMatch()) {
        qDebug() << "[CReportFileProc]" << "(processReport)" << missingMessage << m_path;
        return false;
    }
    report.insert(key, match.captured(1).trimmed());
    qDebug() << "[CReportFileProc]" << "(processReport)" << extractedWord << report.value(key) << "from" << m_path;
    return true;
}

// Steps 1 to 8: machine, date, simulator serial, version, part number, serial, operator,
// final result. The first missing one rejects the report (the operator is optional).
bool CReportFileProc::readHeaderFields(const QString &text, ReportFields &report)
{
    const ReportExpressions &re = expressions();
    const QRegularExpressionMatch machine = matchValid(re.machine, text);
    const QString machineName = machine.hasMatch() ? machine.captured(1).trimmed() : QString();
    if (machineName.isEmpty()) {
        qDebug() << "[CReportFileProc]" << "(processReport)" << "ERROR: missing machine name on a report of" << m_path;
        return false;
    }
    report.insert(kMachine, machineName);
    qDebug() << "[CReportFileProc]" << "(processReport)" << "EXTRACTED MACHINE" << report.value(kMachine) << "from" << m_path;

    const QRegularExpressionMatch date = matchValid(re.date, text);
    const QString dateText = date.hasMatch() ? date.captured(1).trimmed() : QString();
    if (dateText.isEmpty()) {
        qDebug() << "[CReportFileProc]" << "(processReport)" << "ERROR: missing date on a report of" << m_path;
        return false;
    }
    report.insert(kDate, convertDate(dateText));
    qDebug() << "[CReportFileProc]" << "(processReport)" << "EXTRACTED DATE" << report.value(kDate) << "from" << m_path;

    if (!readLabel(re.simSerial, text, kSimSerial, "EXTRACTED SIMSERIAL", "ERROR: no simulator serial number on", report)
        || !readLabel(re.w358Ver, text, kW358Ver, "EXTRACTED W358VER", "WARN: W358 software version on", report)
        || !readLabel(re.partNum, text, kPartNum, "EXTRACTED PARTNUM", "ERROR: missing part number on a report of", report)
        || !readLabel(re.serial, text, kSerial, "EXTRACTED SERIAL", "ERROR: missing serial number on a report of", report))
        return false;

    const QRegularExpressionMatch operatorName = matchValid(re.operatorName, text);
    if (operatorName.hasMatch()) {
        report.insert(kOperator, operatorName.captured(1).trimmed());
        qDebug() << "[CReportFileProc]" << "(processReport)" << "EXTRACTED OPERATOR NAME" << report.value(kOperator) << "from"
                 << m_path;
    } else {
        report.insert(kOperator, QStringLiteral(""));
        qDebug() << "[CReportFileProc]" << "(processReport)" << "WARN: no operator name on" << m_path;
    }

    const QRegularExpressionMatch result = matchValid(re.result, text);
    if (!result.hasMatch()) {
        qDebug() << "[CReportFileProc]" << "(processReport)" << "ERROR: missing result on a report of" << m_path;
        return false;
    }
    report.insert(kResult, result.captured(1).trimmed());
    qDebug() << "[CReportFileProc]" << "(processReport)" << "EXTRACTED RESULT" << report.value(kResult) << "from" << m_path;
    return true;
}

// Step 9: the visual checks are optional.
void CReportFileProc::readVisualChecks(const QString &text, TestResults &tests)
{
    const QRegularExpressionMatch section = matchValid(expressions().visualSection, text);
    if (!section.hasMatch())
        qDebug() << "[CReportFileProc]" << "(processReport)" << "WARN: missing VISUAL RESULTS on a report of" << m_path;
    const QString body = section.hasMatch() ? section.captured(1).trimmed() : QString();
    QRegularExpressionMatchIterator it = globalMatchValid(expressions().visualEntry, body);
    if (!it.hasNext()) {
        qDebug() << "[CReportFileProc]" << "(processReport)" << "WARN: missing VISUAL RESULTS ENTRIES on a report of" << m_path;
        return;
    }
    while (it.hasNext()) {
        const QRegularExpressionMatch entry = it.next();
        const QString name = entry.captured(1).trimmed();
        const QString result = entry.captured(2).trimmed();
        tests.insert(name, result);
        qDebug() << "[CReportFileProc]" << "(processReport)" << "VISUAL RESULT" << name << result << "of" << m_path;
    }
}

// Step 10: a report needs a phase section with at least one entry.
bool CReportFileProc::readPhases(const QString &text, TestResults &tests)
{
    const QRegularExpressionMatch section = matchValid(expressions().phaseSection, text);
    if (!section.hasMatch()) {
        qDebug() << "[CReportFileProc]" << "(processReport)" << "ERROR: missing PHASE RESULTS on a report of" << m_path;
        return false;
    }
    QRegularExpressionMatchIterator it = globalMatchValid(expressions().phaseEntry, section.captured(1).trimmed());
    if (!it.hasNext()) {
        qDebug() << "[CReportFileProc]" << "(processReport)" << "ERROR: missing PHASE RESULTS ENTRIES on a report of" << m_path;
        return false;
    }
    while (it.hasNext()) {
        const QRegularExpressionMatch entry = it.next();
        const QString code = entry.captured(1).trimmed();
        const QString title = entry.captured(2).trimmed();
        const QString result = entry.captured(3).trimmed();
        tests.insert(code, result);
        qDebug() << "[CReportFileProc]" << "(processReport)" << "PHASE RESULT" << code << title << result << "of" << m_path;
    }
    return true;
}

namespace {
// The date and time parts are read by fixed expressions rather than by the date-time
// parser of the framework, whose first use from several threads at once can fail.
QTime readTime(const QString &text)
{
    static const QRegularExpression *const form = new QRegularExpression(QStringLiteral(R"(^(\d{1,2}):(\d\d):(\d\d)$)"));
    const QRegularExpressionMatch match = form->match(text);
    if (!match.hasMatch())
        return QTime();
    return QTime(match.capturedRef(1).toInt(), match.capturedRef(2).toInt(), match.capturedRef(3).toInt());
}

QDate readDate(const QString &text)
{
    static const QRegularExpression *const form = new QRegularExpression(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)"));
    const QRegularExpressionMatch match = form->match(text);
    if (!match.hasMatch())
        return QDate();
    return QDate(match.capturedRef(3).toInt(), match.capturedRef(1).toInt(), match.capturedRef(2).toInt());
}
}

// "M/d/yyyy h:mm:ss AM|PM" as wall-clock time in New York to "yyyy-MM-dd HH:mm:ss"; empty
// text when a part does not read or the time does not exist there. Missing parts read as
// empty text.
QString CReportFileProc::convertDate(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(' '));
    const QString datePart = parts.value(0);
    const QString timePart = parts.value(1);
    const QString marker = parts.value(2);

    QTime time = readTime(timePart);
    const QString hour = timePart.section(QLatin1Char(':'), 0, 0);
    if (marker == QLatin1String("PM") && hour != QLatin1String("12"))
        time = time.addSecs(12 * 3600);
    else if (marker != QLatin1String("PM") && hour == QLatin1String("12"))
        time = time.addSecs(-12 * 3600);

    const QDate date = readDate(datePart);
    if (!date.isValid() || !time.isValid())
        return QStringLiteral("");
    // A wall-clock time that the zone skips (the spring-forward hour) gives no valid
    // date-time, or one moved out of the gap.
    const QDateTime dateTime(date, time, reportTimeZone());
    if (!dateTime.isValid() || dateTime.time() != time || dateTime.date() != date)
        return QStringLiteral("");
    const QLatin1Char zero('0');
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.year(), 4, 10, zero)
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero)
        .arg(time.hour(), 2, 10, zero)
        .arg(time.minute(), 2, 10, zero)
        .arg(time.second(), 2, 10, zero);
}

// ---- processing a file ----------------------------------------------------------------

bool CReportFileProc::processFile(int reportFileId)
{
    return processFile(reportFileId, TransactionStep());
}

bool CReportFileProc::processFile(int reportFileId, const TransactionStep &step)
{
    return readAndWrite(FileIdStep(), reportFileId, step);
}

bool CReportFileProc::processFile(const FileIdStep &fileIdStep, const TransactionStep &step)
{
    return readAndWrite(fileIdStep, -1, step);
}

bool CReportFileProc::readAndWrite(const FileIdStep &fileIdStep, int reportFileId, const TransactionStep &step)
{
    if (m_path.isEmpty()) {
        qDebug() << "[CReportFileProc]" << "(processFile)" << "ERROR: path is not set!";
        return false;
    }
    QByteArray bytes;
    if (!readContent(&bytes) || !parseText(decodeReportText(bytes)))
        return false;
    // In update mode also a file that now holds no report: its stored reports go.
    if ((!m_reports.isEmpty() || m_update || step || fileIdStep) && !writeAllReports(fileIdStep, reportFileId, step))
        return false;
    qDebug() << "[CReportFileProc]" << "(processFile)" << "Processed" << m_reports.size() << "REPORTS of" << m_path;
    return true;
}

// The content given by the caller, or else the file's own. A file that cannot be opened
// reads as empty text; one that is no regular file, or whose read fails, is not processed.
bool CReportFileProc::readContent(QByteArray *bytes) const
{
    if (m_contentGiven) {
        *bytes = m_content;
        return true;
    }
    const ReportFileBytes read = ReportFileBytes::read(m_path);
    if (read.refused()) {
        qDebug() << "[CReportFileProc]" << "(processFile)" << "ERROR: cannot read" << m_path << read.reason();
        return false;
    }
    *bytes = read.bytes();
    return true;
}

// All parsed reports and the caller's step in one transaction under the writers' mutex.
bool CReportFileProc::writeAllReports(const FileIdStep &fileIdStep, int reportFileId, const TransactionStep &step)
{
    QMutexLocker lock(&reportWriteMutex);
    if (!ensureOpen("(processFile)") || !runControlStatement("BEGIN IMMEDIATE"))
        return false;
    bool ok = false;
    try {
        ok = writeInTransaction(fileIdStep, reportFileId, step);
    } catch (...) {
        // Whatever is thrown part way (memory running out, the caller's step) leaves nothing
        // of the file behind, and the connection free for the next file.
        runControlStatement("ROLLBACK");
        throw;
    }
    if (ok && runControlStatement("COMMIT"))
        return true;
    runControlStatement("ROLLBACK");
    return false;
}

bool CReportFileProc::writeInTransaction(const FileIdStep &fileIdStep, int reportFileId, const TransactionStep &step)
{
    if (fileIdStep)
        reportFileId = fileIdStep(m_db);
    bool ok = !fileIdStep || reportFileId != -1;
    if (ok && m_update)
        ok = updateAllReports(reportFileId);
    for (int i = 0; ok && !m_update && i < m_reports.size(); ++i)
        ok = !stopRequested() && insertResultsToDb(reportFileId, m_reports.at(i).fields, m_reports.at(i).tests);
    return ok && (!step || step(m_db));
}

// Kept prepared like the other statements: preparing them anew for every file costs as much
// as running them, while the writers' mutex is held.
bool CReportFileProc::runControlStatement(const char *statement)
{
    bool prepared = false;
    QSqlQuery query = ThreadStatements::prepared(m_db, QString::fromLatin1(statement), &prepared);
    const Finished done{query};
    if (prepared && query.exec())
        return true;
    // A statement that failed inside the transaction may have ended it already.
    if (qstrcmp(statement, "ROLLBACK") != 0)
        reportError("(processFile)", errorText(query.lastError()));
    return false;
}

// ---- writer ---------------------------------------------------------------------------

// The statement, prepared once per thread and connection and reused for every report.
QSqlQuery CReportFileProc::statement(const char *tag, const QString &sql, bool *ok)
{
    QSqlQuery query = ThreadStatements::prepared(m_db, sql, ok);
    if (!*ok)
        reportError(tag, errorText(query.lastError()));
    return query;
}

// Executes a prepared statement; with needRow, also steps to its first row, whose absence
// counts as a failure.
bool CReportFileProc::execute(const char *tag, QSqlQuery &query, bool needRow) const
{
    if (query.exec() && (!needRow || query.next()))
        return true;
    reportError(tag, errorText(query.lastError()));
    return false;
}

bool CReportFileProc::insertResultsToDb(int reportFileId, ReportFields report, const TestResults &tests)
{
    static const char tag[] = "(insertResultsToDb)";
    return ensureOpen(tag) && writeReport(tag, reportFileId, report, tests);
}

namespace {
// The duplicate check: the stored report, the file it is stored under, and whether it has
// the report's six identifying values. A dated report is the one stored run of its machine
// at that time. An empty date is no date: such a report is the same only as a stored undated
// report of its machine with the same part number, serial number and simulator serial
// number, the values by which an update finds a report.
// The fourth column tells whether no file holds the stored report any more (ReportHolders).
const QString &duplicateSql(bool dated)
{
    static const QString unheld = QStringLiteral(", EXISTS (SELECT 1 FROM ") + quoted(W358REPORTUNHELD)
        + QStringLiteral(" u WHERE u.report = r.id) FROM ") + quoted(W358REPORT);
    static const QString datedSql = QStringLiteral("SELECT id, reportfile, partnum = :partnum AND serial = :serial"
                                                   " AND simserial = :simserial")
        + unheld + QStringLiteral(" r WHERE machine = :machine AND date = :date LIMIT 1");
    static const QString undatedSql = QStringLiteral("SELECT id, reportfile, 1") + unheld
        + QStringLiteral(" r WHERE machine = :machine AND date = :date AND partnum = :partnum AND serial = :serial"
                         " AND simserial = :simserial LIMIT 1");
    return dated ? datedSql : undatedSql;
}
}

// Duplicate check, report row, results: the insert path, shared with an update that meets
// a report not yet stored under its file. A report already stored is not stored again. When
// the stored one is the same report (the same six identifying values) of another file, the
// file is recorded as holding it too, so that it stays while either file holds it, and the
// report takes this file's values in place, its id kept: a report has the values of the file
// read last that holds it. Another unit's run at the same time of the machine is left out,
// as before, unless no file holds that one any more: it then goes for this one.
bool CReportFileProc::writeReport(const char *tag, int reportFileId, const ReportFields &report, const TestResults &tests)
{
    static const QString insertSql = QStringLiteral("INSERT INTO ") + quoted(W358REPORT)
        + QStringLiteral(" (machine, date, \"result\", simserial, serial, operator, w358ver, partnum, reportfile)"
                         " VALUES (:machine, :date, :result, :simserial, :serial, :operator, :w358ver, :partnum, :reportfile)");
    bool ok = false;
    const QString date = boundText(report.value(kDate).toString());
    QSqlQuery check = statement(tag, duplicateSql(!date.isEmpty()), &ok);
    if (!ok)
        return false;
    check.bindValue(QStringLiteral(":machine"), boundText(report.value(kMachine).toString()));
    check.bindValue(QStringLiteral(":date"), date);
    check.bindValue(QStringLiteral(":partnum"), boundText(report.value(kPartNum).toString()));
    check.bindValue(QStringLiteral(":serial"), boundText(report.value(kSerial).toString()));
    check.bindValue(QStringLiteral(":simserial"), boundText(report.value(kSimSerial).toString()));
    const bool checked = execute(tag, check, false);
    const bool stored = checked && check.next();
    const qint64 storedId = stored ? check.value(0).toLongLong() : -1;
    const int storedFile = stored ? check.value(1).toInt() : -1;
    const bool sameReport = stored && check.value(2).toInt() == 1;
    const bool unheld = stored && check.value(3).toInt() == 1;
    check.finish();
    if (!checked)
        return false;
    if (stored && unheld && !sameReport) {
        if (!removeReport(tag, storedId))
            return false;
    } else if (stored) {
        if (!sameReport || (storedFile == reportFileId && !unheld))
            return true;
        return takeStoredReport(tag, storedId, reportFileId, unheld) && rewriteReport(tag, storedId, report, tests);
    }

    QSqlQuery insert = statement(tag, insertSql, &ok);
    if (!ok)
        return false;
    bindReportValues(insert, report, reportFileId, true);
    const bool inserted = execute(tag, insert, false);
    const qint64 reportId = inserted ? insert.lastInsertId().toLongLong() : -1;
    insert.finish();
    return inserted && writeResults(tag, reportId, tests);
}

namespace {
const QString &findReportSql()
{
    static const QString sql = QStringLiteral("SELECT id FROM ") + quoted(W358REPORT)
        + QStringLiteral(" WHERE date = :date AND machine = :machine AND partnum = :partnum AND simserial = :simserial"
                         " AND serial = :serial AND (reportfile = :reportfile OR id IN (SELECT report FROM ")
        + quoted(W358REPORTHOLDER) + QStringLiteral(" WHERE reportfile = :holder))");
    return sql;
}
}

bool CReportFileProc::updateResultsToDb(int reportFileId, ReportFields report, const TestResults &tests)
{
    static const char tag[] = "(updateResultsToDb)";
    qint64 reportId = -1;
    if (!ensureOpen(tag) || !findReport(tag, reportFileId, report, &reportId))
        return false;
    // A report that the file did not hold before (appended to it, or with a new date) is new.
    if (reportId == -1)
        return writeReport(tag, reportFileId, report, tests);
    return rewriteReport(tag, reportId, report, tests);
}

// Update mode for the whole file: afterwards the reports that the file holds are exactly
// those its text now holds. Each report that the file holds (stored under it, or stored
// under another file that held it first) and that a report of the text finds by its six
// identifying values keeps its row and id and takes the text's values; the file's reports
// that no report of the text finds are dropped first, so that the duplicate check of the
// reports stored new does not count them, while a report of another file of the same
// machine and date still wins over a new one.
bool CReportFileProc::updateAllReports(int reportFileId)
{
    static const char tag[] = "(updateResultsToDb)";
    if (!ensureOpen(tag))
        return false;
    QVector<qint64> found(m_reports.size(), -1);
    for (int i = 0; i < m_reports.size(); ++i) {
        if (!findReport(tag, reportFileId, m_reports.at(i).fields, &found[i]))
            return false;
    }
    if (!dropReportsNotIn(tag, reportFileId, QSet<qint64>(found.cbegin(), found.cend())))
        return false;
    QSet<qint64> rewritten;
    for (int i = 0; i < m_reports.size(); ++i) {
        const ParsedReport &parsed = m_reports.at(i);
        const qint64 reportId = found.at(i);
        if (stopRequested())
            return false;
        bool ok = true;
        if (reportId == -1) {
            ok = writeReport(tag, reportFileId, parsed.fields, parsed.tests);
        } else if (!rewritten.contains(reportId)) { // a later copy in the file is skipped, as on insert
            rewritten.insert(reportId);
            ok = rewriteReport(tag, reportId, parsed.fields, parsed.tests);
        }
        if (!ok)
            return false;
    }
    return true;
}

// The id of the report that the file holds with the report's six identifying values, or
// -1 in *reportId when there is none; false only when the statement fails.
bool CReportFileProc::findReport(const char *tag, int reportFileId, const ReportFields &report, qint64 *reportId)
{
    bool ok = false;
    QSqlQuery find = statement(tag, findReportSql(), &ok);
    if (!ok)
        return false;
    const Finished done{find};
    bindReportValues(find, report, reportFileId, false);
    find.bindValue(QStringLiteral(":holder"), reportFileId);
    if (!execute(tag, find, false))
        return false;
    *reportId = find.next() ? find.value(0).toLongLong() : -1;
    return true;
}

// Drops the file's reports whose ids are not in kept. One stored under the file passes to
// another file that holds it, or else is removed with its results; one that the file held
// besides the file it is stored under stays there.
bool CReportFileProc::dropReportsNotIn(const char *tag, int reportFileId, const QSet<qint64> &kept)
{
    static const QString storedSql = QStringLiteral("SELECT id FROM ") + quoted(W358REPORT)
        + QStringLiteral(" WHERE reportfile = :reportfile");
    bool ok = false;
    QVector<qint64> stale;
    {
        QSqlQuery stored = statement(tag, storedSql, &ok);
        if (!ok)
            return false;
        const Finished done{stored};
        stored.bindValue(QStringLiteral(":reportfile"), reportFileId);
        if (!execute(tag, stored, false))
            return false;
        while (stored.next()) {
            const qint64 id = stored.value(0).toLongLong();
            if (!kept.contains(id))
                stale.append(id);
        }
    }
    QSqlError error;
    for (const qint64 id : qAsConst(stale)) {
        int newFile = -1;
        if (!ReportHolders::handOver(m_db, id, &newFile, &error)) {
            reportError(tag, errorText(error));
            return false;
        }
        if (newFile != -1) {
            qDebug() << "[CReportFileProc]" << tag << "Report" << id << "no longer in" << m_path << "kept for file"
                     << newFile;
            continue;
        }
        // Another file read later in the run may hold it: it goes when the run ends.
        if (!ReportHolders::markUnheld(m_db, id, &error)) {
            reportError(tag, errorText(error));
            return false;
        }
        qDebug() << "[CReportFileProc]" << tag << "Report" << id << "no longer in" << m_path << "held by no other file";
    }
    QVector<qint64> held;
    if (!ReportHolders::heldBy(m_db, reportFileId, &held, &error)) {
        reportError(tag, errorText(error));
        return false;
    }
    for (const qint64 id : qAsConst(held)) {
        if (!kept.contains(id) && !ReportHolders::remove(m_db, id, reportFileId, &error)) {
            reportError(tag, errorText(error));
            return false;
        }
    }
    return true;
}

// The file holds the stored report: as a further holder, or, when no file held it any more,
// as the file it is stored under.
bool CReportFileProc::takeStoredReport(const char *tag, qint64 reportId, int reportFileId, bool unheld)
{
    if (!unheld)
        return addHolder(tag, reportId, reportFileId);
    QSqlError error;
    if (ReportHolders::takeOver(m_db, reportId, reportFileId, &error))
        return true;
    reportError(tag, errorText(error));
    return false;
}

// A report with its results; the results by their own statement, as the cascade holds only
// while the connection's foreign-key enforcement is on.
bool CReportFileProc::removeReport(const char *tag, qint64 reportId)
{
    static const QString removeSql = QStringLiteral("DELETE FROM ") + quoted(W358REPORT) + QStringLiteral(" WHERE id = :id");
    if (!removeResults(tag, reportId) || !runWithId(tag, removeSql, QStringLiteral(":id"), reportId))
        return false;
    qDebug() << "[CReportFileProc]" << tag << "Removed report" << reportId << "held by no file, for one of" << m_path;
    return true;
}

bool CReportFileProc::addHolder(const char *tag, qint64 reportId, int reportFileId)
{
    QSqlError error;
    if (ReportHolders::add(m_db, reportId, reportFileId, &error))
        return true;
    reportError(tag, errorText(error));
    return false;
}

// The stored report's result, operator and version, and its results replaced.
bool CReportFileProc::rewriteReport(const char *tag, qint64 reportId, const ReportFields &report,
                                    const TestResults &tests)
{
    // By its id: the report may be stored under another file that holds it too.
    static const QString updateSql = QStringLiteral("UPDATE ") + quoted(W358REPORT)
        + QStringLiteral(" SET \"result\" = :result, operator = :operator, w358ver = :w358ver WHERE id = :id");
    bool ok = false;
    QSqlQuery update = statement(tag, updateSql, &ok);
    if (!ok)
        return false;
    update.bindValue(QStringLiteral(":result"), boundText(report.value(kResult).toString()));
    update.bindValue(QStringLiteral(":operator"), boundText(report.value(kOperator).toString()));
    update.bindValue(QStringLiteral(":w358ver"), boundText(report.value(kW358Ver).toString()));
    update.bindValue(QStringLiteral(":id"), reportId);
    const bool updated = execute(tag, update, false);
    update.finish();
    if (!updated || !removeResults(tag, reportId) || !writeResults(tag, reportId, tests))
        return false;
    // Held again, by this file (one dropped by a run that was stopped before its end).
    QSqlError error;
    if (ReportHolders::release(m_db, reportId, &error))
        return true;
    reportError(tag, errorText(error));
    return false;
}

bool CReportFileProc::removeResults(const char *tag, qint64 reportId)
{
    static const QString deleteSql = QStringLiteral("DELETE FROM ") + quoted(W358REPORTRESULT)
        + QStringLiteral(" WHERE report = :report");
    return runWithId(tag, deleteSql, QStringLiteral(":report"), reportId);
}

// A statement whose one value is an id.
bool CReportFileProc::runWithId(const char *tag, const QString &sql, const QString &placeholder, qint64 id)
{
    bool ok = false;
    QSqlQuery query = statement(tag, sql, &ok);
    if (!ok)
        return false;
    const Finished done{query};
    query.bindValue(placeholder, id);
    return execute(tag, query, false);
}

// The results in statements of up to kResultRowsPerStatement rows each: one statement per
// row would spend more on running statements than on storing the rows, while the writers'
// mutex is held.
bool CReportFileProc::writeResults(const char *tag, qint64 reportId, const TestResults &tests)
{
    QVector<ResultRow> rows;
    rows.reserve(tests.size());
    for (auto it = tests.cbegin(); it != tests.cend(); ++it) {
        const int testId = getTestReferenceID(it.key());
        if (testId == -1) {
            qDebug() << "[CReportFileProc]" << tag << "ERROR: cannot find a test with name" << it.key() << m_path;
            return false;
        }
        rows.append({testId, boundText(it.value())});
    }
    for (int first = 0; first < rows.size(); first += kResultRowsPerStatement) {
        const int count = qMin(kResultRowsPerStatement, rows.size() - first);
        bool ok = false;
        QSqlQuery insert = statement(tag, resultInsertStatement(count), &ok);
        if (!ok)
            return false;
        const Finished done{insert};
        const ResultPlaceholders &names = resultPlaceholders();
        for (int row = 0; row < count; ++row) {
            insert.bindValue(names.report[row], reportId);
            insert.bindValue(names.test[row], rows.at(first + row).testId);
            insert.bindValue(names.result[row], rows.at(first + row).result);
        }
        if (!execute(tag, insert, false))
            return false;
    }
    return true;
}

int CReportFileProc::getTestReferenceID(QString name)
{
    static const char tag[] = "(getTestReferenceID)";
    if (!ensureOpen(tag))
        return -1;
    if (!m_catalogueTaken) {
        const Catalogue *kept = catalogueOf(m_db);
        if (!kept) {
            QSqlQuery all(m_db);
            if (!all.exec(QStringLiteral("SELECT id, name FROM ") + quoted(W358TESTSNAME))) {
                reportError(tag, errorText(all.lastError()));
                return -1;
            }
            Catalogue loaded;
            while (all.next())
                loaded.insert(all.value(1).toString(), all.value(0).toInt());
            kept = keepCatalogue(m_db, loaded);
        }
        m_catalogue = *kept;
        m_catalogueTaken = true;
    }
    const auto found = m_catalogue.constFind(name);
    if (found != m_catalogue.constEnd())
        return *found;
    // As a lookup that finds no row: the error line with the empty database error.
    reportError(tag, errorText(QSqlError()));
    return -1;
}

// An open connection is used as it is, so that its foreign-key setting stays in force; a
// closed one is opened with the usual set-up.
bool CReportFileProc::ensureOpen(const char *tag)
{
    if (m_db.isOpen())
        return true;
    forgetCatalogue(m_db); // read from the connection as it was before
    m_catalogueTaken = false;
    if (m_db.open()) {
        GlobalUtility::applyConnectionPragmas(m_db);
        return true;
    }
    reportError(tag, errorText(m_db.lastError()));
    return false;
}

void CReportFileProc::reportError(const char *tag, const QString &error) const
{
    qDebug() << "[CReportFileProc]" << tag << "ERROR:" << error << m_path;
    GlobalUtility::emitDatabaseError(error);
}
