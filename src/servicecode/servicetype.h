#pragma once

#include <QObject>

// Placeholder: being written.
class ServiceType : public QObject
{
    Q_OBJECT

public:
    explicit ServiceType(QObject *parent = nullptr);

};
