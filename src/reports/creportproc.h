#pragma once

#include <QObject>

// Placeholder: being written.
class CReportProc : public QObject
{
    Q_OBJECT

public:
    explicit CReportProc(QObject *parent = nullptr);
    void blockingCancelProcessing();
};
