#include "creportexp.h"

#include "globalutility.h"
#include "replacingfile.h"
#include "reporttables.h"
#include "stoppableconnection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <optional>

namespace {
const QString kSuffixFirstPass = QStringLiteral("_kpi_firstpass_rate");
const QString kSuffixReportsCount = QStringLiteral("_kpi_reports_count");
const QString kSuffixFailureCount = QStringLiteral("_kpi_testitem_failure_count");

// One key-figure file: its name suffix, its header labels and its statement, into which
// the period filter is put where [filter] stands.
struct KpiFile {
    QString suffix;
    QStringList header;
    QString statement;
};

QVector<KpiFile> kpiFiles(const QString &filter)
{
    return {
        {kSuffixFirstPass,
         {QStringLiteral("machine"), QStringLiteral("percentage")},
         QStringLiteral("SELECT machines.machine, ROUND(CAST(SUM(machines.pass) AS REAL) / CAST(SUM(machines.num) AS "
                        "REAL)* 100, 2) as percentage FROM (SELECT id, machine, partnum, serial, MIN(date), \"result\", "
                        "COUNT(CASE WHEN \"result\" = 'POSITIVE' THEN 1 END) as pass, COUNT(1) as num FROM \"%1\" GROUP "
                        "BY machine, partnum, serial, date) as machines JOIN \"%1\" cr ON cr.id = machines.id %2 GROUP "
                        "BY machines.machine")
             .arg(W358REPORT, filter)},
        {kSuffixReportsCount,
         {QStringLiteral("machine"), QStringLiteral("partnum"), QStringLiteral("simserial"), QStringLiteral("serial"),
          QStringLiteral("numtests")},
         QStringLiteral("SELECT machine, partnum, simserial, serial, COUNT(1) as reportsnum FROM \"%1\" %2GROUP BY "
                        "machine, partnum, serial")
             .arg(W358REPORT, filter)},
        {kSuffixFailureCount,
         {QStringLiteral("testname"), QStringLiteral("negative count")},
         QStringLiteral("SELECT ct.description as testname, COUNT(CASE WHEN cr.\"result\" = 'NEGATIVE' THEN 1 END) as "
                        "negativecount FROM \"%1\" cr JOIN \"%2\" ct ON ct.id = cr.test JOIN \"%3\" c ON c.id = "
                        "cr.report %4GROUP BY cr.test")
             .arg(W358REPORTRESULT, W358TESTSNAME, W358REPORT, filter)},
    };
}

CReportExp::StatementHook &statementHook()
{
    static CReportExp::StatementHook hook;
    return hook;
}

void writeHeader(QTextStream &out, const QStringList &labels)
{
    for (const QString &label : labels)
        out << label << ';';
    out << '\n';
    out.flush();
}
}

CReportExp::CReportExp(QObject *parent)
    : QObject(parent)
{
}

QString CReportExp::csvField(const QVariant &value)
{
    return GlobalUtility::csvField(value.toString(), QLatin1Char(';'));
}

void CReportExp::setStatementHook(StatementHook hook)
{
    statementHook() = std::move(hook);
}

void CReportExp::requestStop()
{
    if (QThread::currentThread() == thread()) {
        m_requests.requestStop();
        return;
    }
    // Queued before it is counted: once an export sees the count, the stop's arrival is
    // among the requests that the export lets land before it ends, so that it drops those
    // held back behind the export. Until it arrives, the count stops whatever export runs;
    // an export that begins meanwhile was requested before the stop, since its request was
    // queued before the stop's arrival.
    QMetaObject::invokeMethod(this, &CReportExp::landStop, Qt::QueuedConnection);
    m_stopsUnderway.fetchAndAddOrdered(1);
}

void CReportExp::landStop()
{
    m_requests.requestStop();
    m_stopsUnderway.fetchAndAddOrdered(-1);
}

bool CReportExp::stopped() const
{
    return m_requests.stopRequested() || m_stopsUnderway.loadAcquire() > 0;
}

bool CReportExp::exportTo(int type, QString path, QDate dateFrom, QDate dateTo)
{
    // A request held back behind a running export and dropped by STOP writes nothing and
    // announces neither start nor end: the page never saw it begin.
    const auto dropped = [type, path] {
        qDebug() << "[CReportExp]" << "(exportTo)" << "STOP requested, queued export dropped, type:" << type
                 << "path:" << path;
    };
    return m_requests.submit([=] { return dispatch(type, path, dateFrom, dateTo); }, dropped);
}

bool CReportExp::dispatch(int type, const QString &path, const QDate &dateFrom, const QDate &dateTo)
{
    Q_EMIT exportStarted(type);
    m_failure.clear();
    bool result = false;
    switch (type) {
    case EXP_CSV_ALL:
        result = exportAllToCSV(path);
        break;
    case EXP_CSV_KPI:
        result = exportKpiToCSV(path);
        break;
    case EXP_CSV_KPI_RANGE:
        result = exportKpiToCSV(path, dateFrom, dateTo);
        break;
    default:
        fail(QStringLiteral("unknown export type %1").arg(type));
        break;
    }
    // Never an empty reason: the page tells a failure by its reason.
    if (!result)
        Q_EMIT exportFailed(type, m_failure.isEmpty() ? QStringLiteral("Unknown error") : m_failure);
    Q_EMIT exportFinished(type);
    return result;
}

bool CReportExp::fail(const QString &reason)
{
    m_failure = reason;
    return false;
}

bool CReportExp::checkTargets(const QStringList &paths, const QString &url, const char *method)
{
    for (const QString &path : paths) {
        const QString refusal = GlobalUtility::databaseWriteRefusal(path);
        if (!refusal.isEmpty()) {
            qDebug() << "[CReportExp]" << method << "Could not open file for writing" << url << refusal;
            return fail(refusal);
        }
    }
    return true;
}

bool CReportExp::openFile(ReplacingFile &file, const QString &url, const char *method)
{
    if (file.open())
        return true;
    qDebug() << "[CReportExp]" << method << "Could not open file for writing" << url << file.errorString();
    return fail(file.errorString());
}

bool CReportExp::openConnection(QSqlDatabase *db)
{
    // A connection that does not open has been announced by getDatabase.
    *db = GlobalUtility::getDatabase();
    return db->isOpen() || fail(db->lastError().text());
}

bool CReportExp::runQuery(QSqlQuery &query, const QString &statement, const QVariantMap &bindings,
                          const char *method)
{
    query.setForwardOnly(true);
    if (query.prepare(statement)) {
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
            query.bindValue(it.key(), it.value());
        if (const StatementHook &hook = statementHook())
            hook();
        if (query.exec())
            return true;
    }
    // An interrupted statement has not failed: it ended on the stop.
    if (stopped() && StoppableConnection::interrupted(query.lastError())) {
        qDebug() << "[CReportExp]" << method << "statement interrupted by STOP";
        return true;
    }
    const QString error = query.lastError().text();
    qDebug() << "[CReportExp]" << method << "ERROR:" << error;
    GlobalUtility::emitDatabaseError(error);
    return fail(error);
}

bool CReportExp::writeRows(QSqlQuery &query, QTextStream &out, const char *method)
{
    const int columns = query.record().count();
    // A write that failed ends the rows at once: the stream writes nothing more, but would
    // keep every later row, and the failure would show only at the end. A stop ends them
    // too, also one that interrupts the fetch of a row.
    while (!stopped() && out.status() == QTextStream::Ok && query.next()) {
        for (int i = 0; i < columns; ++i)
            out << csvField(query.value(i)) << ';';
        out << '\n';
        out.flush();
        // Let the requests queued to this worker land (a stop, or a further request that
        // waits for this one); nothing else lives on this thread.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    if (stopped()) {
        endStop(method);
        return false;
    }
    return true;
}

void CReportExp::endStop(const char *method)
{
    // The requests queued to this worker before the stop arrived land now, since a statement
    // that the stop interrupted let none land: an export requested before the stop is held
    // back, and the stop's arrival drops it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_requests.clearStop();
    qDebug() << "[CReportExp]" << method << "STOP requested";
}

bool CReportExp::commitFile(ReplacingFile &file, const QString &path, const char *method)
{
    if (file.commit())
        return true;
    qDebug() << "[CReportExp]" << method << "ERROR: could not write file" << path << file.errorString();
    return fail(file.errorString());
}

bool CReportExp::exportAllToCSV(QString filepath)
{
    const char *method = "(exportAllToCSV)";
    m_requests.beginRun();
    // Until it is committed the dump goes to a file of its own: a failure keeps an
    // earlier file of the same name as it was.
    const QString path = QUrl(filepath).toLocalFile();
    if (!checkTargets({path}, filepath, method))
        return false;
    ReplacingFile file(path);
    if (!openFile(file, filepath, method))
        return false;
    QSqlDatabase db;
    if (!openConnection(&db))
        return false;
    const StoppableConnection stoppable(db, [this] { return stopped(); });
    QSqlQuery query(db);
    const QString statement =
        QStringLiteral("SELECT cr.id, cr.machine, cr.partnum, cr.serial, cr.date, cr.w358ver, cr.operator, "
                       "cr.\"result\" as finalresult, ct.description as testname, cr2.test as testid, cr2.\"result\" "
                       "as testresult FROM \"%1\" cr JOIN \"%2\" cr2 ON cr.id = cr2.report JOIN \"%3\" ct ON ct.id = "
                       "cr2.test ORDER BY cr.machine, cr.serial, cr.partnum, cr.date ASC;")
            .arg(W358REPORT, W358REPORTRESULT, W358TESTSNAME);
    if (!runQuery(query, statement, {}, method))
        return false;

    QTextStream out(file.device());
    writeHeader(out,
                {QStringLiteral("id"), QStringLiteral("machine"), QStringLiteral("partnum"), QStringLiteral("serial"),
                 QStringLiteral("date"), QStringLiteral("w358ver"), QStringLiteral("operator"),
                 QStringLiteral("finalresult"), QStringLiteral("testname"), QStringLiteral("testid"),
                 QStringLiteral("testresult")});
    writeRows(query, out, method);
    // A stopped dump keeps the rows written so far.
    return commitFile(file, path, method);
}

bool CReportExp::exportKpiToCSV(QString filepath)
{
    return exportKpiToCSV(filepath, QDate(), QDate());
}

bool CReportExp::exportKpiToCSV(QString filepath, QDate dateFrom, QDate dateTo)
{
    const char *method = "(exportKpiToCSV)";
    m_requests.beginRun();
    // The stored stamps are compared as text with the bare dates, so a report stamped on
    // the to-date lies outside the period.
    const bool period = dateFrom.isValid() && dateTo.isValid();
    const QString filter = period ? QStringLiteral("WHERE date BETWEEN :datefrom AND :dateto ") : QString();

    const QDir folder(QUrl(filepath).toLocalFile());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    qDebug() << "[CReportExp]" << method << "Exporting to" << folder.path();

    QVariantMap bindings;
    if (period) {
        bindings.insert(QStringLiteral(":datefrom"), dateFrom.toString(QStringLiteral("yyyy-MM-dd")));
        bindings.insert(QStringLiteral(":dateto"), dateTo.toString(QStringLiteral("yyyy-MM-dd")));
    }

    const QVector<KpiFile> files = kpiFiles(filter);
    const auto pathOf = [&](const KpiFile &kpi) { return folder.filePath(today + kpi.suffix + QStringLiteral(".csv")); };
    QStringList paths;
    for (const KpiFile &kpi : files)
        paths << pathOf(kpi);
    if (!checkTargets(paths, filepath, method))
        return false;

    QSqlDatabase db;
    std::optional<StoppableConnection> stoppable;
    for (const KpiFile &kpi : files) {
        // Each file takes its name once it is complete, so a failure keeps the earlier
        // file of that name, and the files already written stay complete.
        const QString path = pathOf(kpi);
        ReplacingFile file(path);
        if (!openFile(file, filepath, method))
            return false;
        if (!db.isValid()) {
            if (!openConnection(&db))
                return false;
            stoppable.emplace(db, [this] { return stopped(); });
        }
        QSqlQuery query(db);
        if (!runQuery(query, kpi.statement, bindings, method))
            return false;
        QTextStream out(file.device());
        writeHeader(out, kpi.header);
        const bool complete = writeRows(query, out, method);
        if (!commitFile(file, path, method))
            return false;
        if (!complete)
            return true; // a stop ends the whole export; the later files are not made
    }
    return true;
}
