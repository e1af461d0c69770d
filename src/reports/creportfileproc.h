#pragma once

#include <QObject>

// Placeholder: being written.
class CReportFileProc : public QObject
{
    Q_OBJECT

public:
    explicit CReportFileProc(QObject *parent = nullptr);

};
