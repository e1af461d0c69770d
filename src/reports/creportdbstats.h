#pragma once

#include <QObject>

// Placeholder: being written.
class CReportDBStats : public QObject
{
    Q_OBJECT

public:
    explicit CReportDBStats(QObject *parent = nullptr);

};
