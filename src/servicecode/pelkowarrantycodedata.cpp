#include "pelkowarrantycodedata.h"

PelkoWarrantyCodeData::PelkoWarrantyCodeData(QObject *parent)
    : QObject(parent)
{
}

