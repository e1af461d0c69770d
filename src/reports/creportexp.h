#pragma once

#include "serialrequests.h"

#include <QAtomicInt>
#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <functional>

class QSqlQuery;
class ReplacingFile;
class QTextStream;

// Writes the report database out as semicolon-separated text, on the export thread: the
// full dump of every result into one file, or the three key-figure files (first-pass rate,
// reports per unit, failures per test item) into a folder, optionally for a period of
// report dates. Rows are streamed from the query into the file one line at a time. An
// export that fails says why (exportFailed) before it announces its end. A stop ends the
// export at once, also within a statement that sorts or groups before its first row.
class CReportExp : public QObject
{
    Q_OBJECT

public:
    enum Type {
        EXP_CSV_ALL = 0,
        EXP_CSV_KPI = 1,
        EXP_CSV_KPI_RANGE = 2,
    };
    Q_ENUM(Type)

    explicit CReportExp(QObject *parent = nullptr);

    // One CSV field: the value's text, in double quotes (inner quotes doubled) when it
    // holds the separator, a double quote or a line break.
    static QString csvField(const QVariant &value);

    // A seam for tests: when set, called on the export thread just before each statement of
    // an export runs. Set it only while no export runs.
    using StatementHook = std::function<void()>;
    static void setStatementHook(StatementHook hook);

public Q_SLOTS:
    bool exportTo(int type, QString path, QDate dateFrom, QDate dateTo);
    bool exportAllToCSV(QString filepath);
    bool exportKpiToCSV(QString filepath);
    bool exportKpiToCSV(QString filepath, QDate dateFrom, QDate dateTo);
    // Stops the running export and drops the requests held back behind it. Safe from any
    // thread: from another one, the export is stopped at once, also within its statement, and
    // the requests are dropped on the export thread once the stop arrives there; an export
    // requested after the stop is not affected.
    void requestStop();

Q_SIGNALS:
    void exportStarted(int expType);
    // The export of exportTo failed: sent just before its exportFinished, with the reason
    // (the file system's or the database's error text). A stopped export has not failed.
    void exportFailed(int expType, QString reason);
    void exportFinished(int expType);

private:
    // Whether a stop request has come for the running export.
    bool stopped() const;
    // The stop sent from another thread, arrived on the export thread.
    void landStop();
    bool dispatch(int type, const QString &path, const QDate &dateFrom, const QDate &dateTo);
    // Keeps the reason of the failure for exportFailed; returns false.
    bool fail(const QString &reason);
    // Refuses, before anything is written, an export whose files include the program's own
    // database or one of its companions.
    bool checkTargets(const QStringList &paths, const QString &url, const char *method);
    bool openFile(ReplacingFile &file, const QString &url, const char *method);
    bool openConnection(QSqlDatabase *db);
    // Runs the statement; false when it fails. A statement that a stop interrupts (also one
    // that a stop came before) has run: its rows end at once.
    bool runQuery(QSqlQuery &query, const QString &statement, const QVariantMap &bindings, const char *method);
    // Streams the rows into the file until they end, a stop request comes or a write fails
    // (which the commit then reports); false when a stop request ended them.
    bool writeRows(QSqlQuery &query, QTextStream &out, const char *method);
    // Ends the stop of the running export, once the requests sent before it have landed.
    void endStop(const char *method);
    // Puts a written file in place; a failure is logged with the path and its reason.
    bool commitFile(ReplacingFile &file, const QString &path, const char *method);

    SerialRequests m_requests;
    // Stops sent from other threads that have not yet arrived on the export thread. Each is
    // counted once it has been queued to that thread, and uncounted when it arrives there.
    QAtomicInt m_stopsUnderway;
    // Why the export under way failed; empty while it has not.
    QString m_failure;
};
