#pragma once

#include <QObject>
#include <QSqlDatabase>

// Deletes all report data on the deletion thread: the file table is emptied (its cascades
// empty the report and result tables) and the id sequences start again at 1. The test-name
// catalogue stays.
class CReportDBOps : public QObject
{
    Q_OBJECT

public:
    explicit CReportDBOps(QObject *parent = nullptr);

public Q_SLOTS:
    void deleteAllCReportData();

Q_SIGNALS:
    void deleteAllCReportDataStarted();
    void deleteAllCReportDataFinished();

private:
    static bool runDeletion(QSqlDatabase &db);
};
