#pragma once

#include <QObject>

// Placeholder: being written.
class RefrigerantType : public QObject
{
    Q_OBJECT

public:
    explicit RefrigerantType(QObject *parent = nullptr);

};
