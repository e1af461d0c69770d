#include "refrigeranttype.h"

RefrigerantType::RefrigerantType(QObject *parent)
    : QObject(parent)
{
}

