#pragma once

#include "appstartup.h"
#include "globalutility.h"
#include "pappcontext.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QVariant>

// Direct access to the report tables of the test's own database, for arranging data and
// checking what the code under test left there. Uses the application context's default
// connection, so it runs on the test's main thread.
struct PipelineTestDb {
    struct Report {
        QString machine;
        QString date;
        QString result = QStringLiteral("POSITIVE");
        QVariant partnum = 501234;
        QVariant serial = 1001;
        QVariant simserial = 418;
        QString w358ver = QStringLiteral("3.2.1");
        QVariant op = QStringLiteral("Anna Rossi");
    };

    // Runs the whole start-up once: log, database with its schema in the test's data folder.
    static void startApplication()
    {
        AppStartup::setIdentity();
        PAppContext::instance();
    }
    static QSqlDatabase db() { return QSqlDatabase::database(); }

    static QSqlQuery run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(db());
        if (!query.prepare(sql))
            qWarning() << "prepare failed:" << sql << query.lastError().text();
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            qWarning() << "exec failed:" << sql << query.lastError().text();
        return query;
    }
    static QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query = run(sql, values);
        return query.next() ? query.value(0) : QVariant();
    }
    static int count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(1) FROM \"%1\"").arg(table)).toInt(); }

    // Empties the file, report and result tables and restarts their ids at 1.
    static void clear()
    {
        run(QStringLiteral("DELETE FROM \"W358REPORTFILE\""));
        run(QStringLiteral("DELETE FROM sqlite_sequence"));
    }
    // Turns the database into one of an earlier version, with the four tables of the schema
    // script and their columns alone (the reports as stored, nothing known of the further
    // files that hold them), and starts the program on it again.
    static bool reopenAsEarlierDatabase()
    {
        const QStringList statements{QStringLiteral("DROP TABLE IF EXISTS \"W358REPORTUNHELD\""),
                                     QStringLiteral("DROP TABLE IF EXISTS \"W358REPORTHOLDER\""),
                                     QStringLiteral("DROP INDEX IF EXISTS W358REPORTFILE_keyfolder_IDX")};
        for (const QString &statement : statements) {
            if (!QSqlQuery(db()).exec(statement))
                return false;
        }
        for (const QString &column : {QStringLiteral("keyfolder"), QStringLiteral("readagain")}) {
            QSqlQuery columns(db());
            bool present = false;
            if (!columns.exec(QStringLiteral("PRAGMA table_info(\"W358REPORTFILE\")")))
                return false;
            while (columns.next())
                present = present || columns.value(1).toString() == column;
            if (present
                && !QSqlQuery(db()).exec(QStringLiteral("ALTER TABLE \"W358REPORTFILE\" DROP COLUMN %1").arg(column)))
                return false;
        }
        return GlobalUtility::initializeEmptyDatabase(db());
    }
    static int addFile(const QString &path, const QVariant &hash = QStringLiteral("0123"))
    {
        return run(QStringLiteral("INSERT INTO \"W358REPORTFILE\" (filepath, hash) VALUES (?, ?)"), {path, hash})
            .lastInsertId()
            .toInt();
    }
    static int addReport(int fileId, const Report &r)
    {
        return run(QStringLiteral("INSERT INTO \"W358REPORT\" (machine, date, \"result\", simserial, partnum, w358ver, "
                                  "operator, reportfile, serial) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {r.machine, r.date, r.result, r.simserial, r.partnum, r.w358ver, r.op, fileId, r.serial})
            .lastInsertId()
            .toInt();
    }
    static void addResult(int reportId, int testId, const QVariant &result)
    {
        run(QStringLiteral("INSERT INTO \"W358REPORTRESULT\" (report, test, \"result\") VALUES (?, ?, ?)"),
            {reportId, testId, result});
    }
};

// While it exists, the application-data folder is one that does not exist, so that every
// connection that getDatabase opens fails; the default connection stays open.
class UnopenableDatabase
{
public:
    UnopenableDatabase()
        : m_name(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(m_name + QStringLiteral(" missing"));
    }
    ~UnopenableDatabase() { QCoreApplication::setApplicationName(m_name); }
    UnopenableDatabase(const UnopenableDatabase &) = delete;
    UnopenableDatabase &operator=(const UnopenableDatabase &) = delete;

private:
    QString m_name;
};
