#pragma once

#include <QObject>
#include <QSqlDatabase>

// Counts the reports and the test-item results in the database, on the statistics thread,
// for the totals that the report page shows.
class CReportDBStats : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int totReports READ totReports NOTIFY totReportsChanged FINAL)
    Q_PROPERTY(int totTests READ totTests NOTIFY totTestsChanged FINAL)

public:
    explicit CReportDBStats(QObject *parent = nullptr);

    int totReports() const { return m_totReports; }
    int totTests() const { return m_totTests; }

public Q_SLOTS:
    void requestUpdate();

Q_SIGNALS:
    void totReportsChanged(int reports);
    void totTestsChanged(int reports);

private:
    static bool countRows(QSqlDatabase &db, const QString &table, int *count);

    int m_totReports = 0;
    int m_totTests = 0;
};
