/*
 * Derives the charge, vacuum, recovery and no-service flags from a flag value. Each setter stores
 * and signals only on a change, and setValue emits valueChanged after all four flags are set.
 */
#include "servicetype.h"

namespace {
// The mask of bits that count as services; bit 8 and above lie outside it.
const int kServiceBits = ServiceType::SERVICETYPE_CHARGE | ServiceType::SERVICETYPE_VACUUM | ServiceType::SERVICETYPE_RECOVERY;
}

ServiceType::ServiceType(QObject *parent)
    : QObject(parent)
{
}

void ServiceType::setValue(int value)
{
    if (m_value == value)
        return;
    m_value = value;
    setIsCharge(value & SERVICETYPE_CHARGE);
    setIsRecovery(value & SERVICETYPE_RECOVERY);
    setIsVacuum(value & SERVICETYPE_VACUUM);
    // Example: 8 sets none of the service flags, so isNoService becomes true; 3 sets charge and
    // vacuum.
    setIsNoService(!(value & kServiceBits));
    Q_EMIT valueChanged();
}

void ServiceType::setIsCharge(bool isCharge)
{
    if (m_isCharge == isCharge)
        return;
    m_isCharge = isCharge;
    Q_EMIT isChargeChanged();
}

void ServiceType::setIsRecovery(bool isRecovery)
{
    if (m_isRecovery == isRecovery)
        return;
    m_isRecovery = isRecovery;
    Q_EMIT isRecoveryChanged();
}

void ServiceType::setIsVacuum(bool isVacuum)
{
    if (m_isVacuum == isVacuum)
        return;
    m_isVacuum = isVacuum;
    Q_EMIT isVacuumChanged();
}

void ServiceType::setIsNoService(bool isNoService)
{
    if (m_isNoService == isNoService)
        return;
    m_isNoService = isNoService;
    Q_EMIT isNoServiceChanged();
}
