#pragma once

#include <QObject>

// Placeholder: being written.
class PelkoWarrantyCodeData : public QObject
{
    Q_OBJECT

public:
    explicit PelkoWarrantyCodeData(QObject *parent = nullptr);

};
