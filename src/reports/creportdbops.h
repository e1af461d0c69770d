#pragma once

#include <QObject>

// Placeholder: being written.
class CReportDBOps : public QObject
{
    Q_OBJECT

public:
    explicit CReportDBOps(QObject *parent = nullptr);

};
