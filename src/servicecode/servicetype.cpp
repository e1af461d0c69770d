#include "servicetype.h"

ServiceType::ServiceType(QObject *parent)
    : QObject(parent)
{
}

