#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class QRegularExpression;
class QSqlQuery;

// Reads one W358 report file, cuts it into reports, reads each report's header fields,
// visual checks and test phases, and stores them in the report tables: as new reports, or,
// when the file changed since it was last processed, as updates of the stored ones.
//
// One object per file, made without a parent on the thread whose connection it is given:
//
//     CReportFileProc proc;
//     proc.setPath(absolutePath);
//     proc.setDatabase(GlobalUtility::getDatabase());
//     proc.setUpdate(changed);          // announces the file as new or changed to the counters
//     bool ok = proc.processFile(fileId, step);   // or processFile(fileId)
//
// A report is stored once (ReportHolders): a file whose report is already stored from
// another file is recorded as holding it too, and the report takes that file's values in
// place (its id kept), so that a report has the values of the file read last that holds it.
// In update mode the reports that the file holds become exactly those its text now holds: a
// report that the file holds and that is found by machine, date, part number, serial number
// and simulator serial number is updated in place (its id kept), the others are stored new,
// and the file's reports that the text no longer holds are dropped: passed to another file
// that holds them, or else marked as held by no file, to go when the run ends unless a file
// read later in the run holds them.
//
// A file is stored all or nothing. processFile first reads the whole file (through one
// open, refusing anything but a regular file) and parses it without any lock; a rejected
// report ends it with false before anything is written. Then it takes reportWriteMutex
// once, begins one transaction ("BEGIN IMMEDIATE"), writes every report with its results,
// runs the caller's step, and commits. Any failure (of a report, of the step, or of the
// commit) rolls the whole transaction back and returns false, so nothing of the file that
// this call would have written stays in the database; rows that were there before the
// call (a changed file's earlier reports, the file's own row) stay. An exception thrown
// meanwhile (by a step, or by memory running out) rolls back as well and is passed on.
//
// The step lets the caller put its own statement into the same transaction (the per-file
// task stores the file's hash there). It is called once, after the last report, with this
// object's connection, on the calling thread, while reportWriteMutex is held and the
// transaction is open; it is called also for a file that holds no report. It must not lock
// reportWriteMutex (the mutex is not recursive), nor begin, commit or roll back; it logs its
// own failure and returns false to roll the whole file back.
class CReportFileProc : public QObject
{
    Q_OBJECT

public:
    using ReportFields = QHash<QString, QVariant>;
    using TestResults = QHash<QString, QString>;
    using TransactionStep = std::function<bool(QSqlDatabase &db)>;
    // Runs first in the transaction and yields the file's id, or -1 to roll back.
    using FileIdStep = std::function<int(QSqlDatabase &db)>;

    // One report as read from the file: the eight fields and its test results.
    struct ParsedReport {
        ReportFields fields;
        TestResults tests;
    };

    explicit CReportFileProc(QObject *parent = nullptr);
    ~CReportFileProc() override;

    void setPath(const QString &path);
    // The file's content as the caller has read it: processFile then parses these bytes and
    // does not read the file itself, so that what the caller made of the same bytes (the
    // per-file task's hash) belongs to exactly the reports stored.
    void setContent(const QByteArray &bytes);
    void setDatabase(const QSqlDatabase &db);
    // Emits fileIsToUpdate(path) when true, fileIsNew(path) when false: call after setPath.
    void setUpdate(bool update);
    // setUpdate in two steps: the mode, and later its announcement, once the caller knows how
    // the file ended (the per-file task does not count a file stopped part way, which is left
    // as a file not yet started is).
    void setUpdateMode(bool update);
    void announceFile();

    // Asked once before each report while the file is parsed and again while it is written,
    // so it must be cheap. When it answers true, processFile stops there and returns false
    // with stopped() true: nothing was written yet, or the transaction is rolled back, so
    // the database holds nothing that this call would have written (as after a killed run).
    using StopCheck = std::function<bool()>;
    void setStopCheck(StopCheck check);
    bool stopped() const { return m_stopped; }

    // Parses the whole file, then writes all of its reports in one transaction (above).
    bool processFile(int reportFileId);
    bool processFile(int reportFileId, const TransactionStep &step);
    // The same, with the file's id taken inside the transaction, right after it begins (the
    // per-file task inserts a new file's row there, so the row lands with its reports or not
    // at all). It runs under the same rules as step, also for a file that holds no report.
    bool processFile(const FileIdStep &fileIdStep, const TransactionStep &step);

    // The parsing half of processFile, without database: cuts text into reports and parses
    // them in file order into parsedReports(), stopping with false at the first rejected one.
    // A report that the next report's header cuts short has no final result: it is logged and
    // left out alone, and the next report is read.
    bool parseText(const QString &text);
    const QVector<ParsedReport> &parsedReports() const { return m_reports; }
    // A file's bytes as text: by its byte-order mark (UTF-8/16/32), else in the local 8-bit
    // encoding; CR LF read as LF.
    static QString decodeReportText(const QByteArray &bytes);

    // Writer operations. processFile calls them inside its transaction; a caller of its own
    // must hold reportWriteMutex (they do not take it) and should have begun a transaction.
    // insert: true also when the report is already stored (of the same machine and date; of
    // the same machine and unit and without a date, when it has none); the file then holds it too.
    bool insertResultsToDb(int reportFileId, ReportFields report, const TestResults &tests);
    // update: replaces the stored report's result, operator, version and results; a report
    // that this file does not hold yet is inserted as by insertResultsToDb. One report alone:
    // processFile in update mode also removes the file's reports that its text no longer holds.
    bool updateResultsToDb(int reportFileId, ReportFields report, const TestResults &tests);
    // The catalogue id of the test item named exactly name, or -1. The catalogue does not
    // change while the program runs: it is read once per thread and connection.
    int getTestReferenceID(QString name);

Q_SIGNALS:
    void fileIsNew(QString);
    void fileIsToUpdate(QString);

private:
    bool stopRequested();
    static int nextReportStart(const QString &text, int ownHeader, int end);
    bool processReport(const QString &text, ReportFields &report, TestResults &tests);
    bool readHeaderFields(const QString &text, ReportFields &report);
    bool readLabel(const QRegularExpression &expression, const QString &text, const QString &key,
                   const char *extractedWord, const char *missingMessage, ReportFields &report);
    void readVisualChecks(const QString &text, TestResults &tests);
    bool readPhases(const QString &text, TestResults &tests);
    static QString convertDate(const QString &value);

    bool readAndWrite(const FileIdStep &fileIdStep, int reportFileId, const TransactionStep &step);
    bool readContent(QByteArray *bytes) const;
    bool writeAllReports(const FileIdStep &fileIdStep, int reportFileId, const TransactionStep &step);
    bool writeInTransaction(const FileIdStep &fileIdStep, int reportFileId, const TransactionStep &step);
    bool writeReport(const char *tag, int reportFileId, const ReportFields &report, const TestResults &tests);
    bool updateAllReports(int reportFileId);
    bool findReport(const char *tag, int reportFileId, const ReportFields &report, qint64 *reportId);
    bool dropReportsNotIn(const char *tag, int reportFileId, const QSet<qint64> &kept);
    bool addHolder(const char *tag, qint64 reportId, int reportFileId);
    bool takeStoredReport(const char *tag, qint64 reportId, int reportFileId, bool unheld);
    bool removeReport(const char *tag, qint64 reportId);
    bool rewriteReport(const char *tag, qint64 reportId, const ReportFields &report, const TestResults &tests);
    bool removeResults(const char *tag, qint64 reportId);
    bool runWithId(const char *tag, const QString &sql, const QString &placeholder, qint64 id);
    bool writeResults(const char *tag, qint64 reportId, const TestResults &tests);
    bool runControlStatement(const char *statement);
    QSqlQuery statement(const char *tag, const QString &sql, bool *ok);
    bool execute(const char *tag, QSqlQuery &query, bool needRow) const;
    bool ensureOpen(const char *tag);
    void reportError(const char *tag, const QString &error) const;

    // One row of a results insert: the catalogue id and the result text.
    struct ResultRow {
        int testId;
        QString result;
    };

    QString m_path;
    QByteArray m_content;
    bool m_contentGiven = false;
    QSqlDatabase m_db;
    // This thread's catalogue of m_db, taken on the first lookup.
    QHash<QString, int> m_catalogue;
    bool m_catalogueTaken = false;
    bool m_update = false;
    StopCheck m_stopCheck;
    bool m_stopped = false;
    QVector<ParsedReport> m_reports;
};
