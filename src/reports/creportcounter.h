#pragma once

#include <QObject>

// Placeholder: being written.
class CReportCounter : public QObject
{
    Q_OBJECT

public:
    explicit CReportCounter(QObject *parent = nullptr);
    static CReportCounter *instance();
};
