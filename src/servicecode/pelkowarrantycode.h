#pragma once

#include <QObject>

// Placeholder: being written.
class PelkoWarrantyCode : public QObject
{
    Q_OBJECT

public:
    explicit PelkoWarrantyCode(QObject *parent = nullptr);

};
