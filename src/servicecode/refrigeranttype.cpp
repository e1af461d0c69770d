/*
 * Derives two opposite refrigerant flags from a flag value; each setter emits only when its own
 * stored state changes.
 */
#include "refrigeranttype.h"

RefrigerantType::RefrigerantType(QObject *parent)
    : QObject(parent)
{
}

void RefrigerantType::setValue(int value)
{
    if (m_value == value)
        return;
    m_value = value;
    // Only bit 8 counts: 9 and 8 give R-1234yf, 7 gives R-134a.
    const bool r1234yf = value & REFR_R1234YF;
    setIsR134yf(r1234yf);
    setIsR134a(!r1234yf);
    Q_EMIT valueChanged();
}

void RefrigerantType::setIsR134yf(bool isR134yf)
{
    if (m_isR134yf == isR134yf)
        return;
    m_isR134yf = isR134yf;
    Q_EMIT isR134yfChanged();
}

void RefrigerantType::setIsR134a(bool isR134a)
{
    if (m_isR134a == isR134a)
        return;
    m_isR134a = isR134a;
    Q_EMIT isR134aChanged();
}
