#pragma once

#include <QObject>

// Placeholder: being written.
class CReportExp : public QObject
{
    Q_OBJECT

public:
    explicit CReportExp(QObject *parent = nullptr);

};
