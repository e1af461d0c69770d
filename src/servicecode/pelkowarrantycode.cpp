#include "pelkowarrantycode.h"

PelkoWarrantyCode::PelkoWarrantyCode(QObject *parent)
    : QObject(parent)
{
}

