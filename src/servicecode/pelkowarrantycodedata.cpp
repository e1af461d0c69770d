/*
 * Holds the fields of one decoded code as notifying properties and renders them as text. The
 * setters store and signal only on a difference, and the amounts pass through storeGrams into
 * whole-gram ints. asString turns the flag values into names through fresh ServiceType and
 * RefrigerantType objects and the amounts into text through a MeasureValue on the application's
 * unit converter, then fills the seven-line template.
 */
#include "pelkowarrantycodedata.h"

#include "measurevalue.h"
#include "pappcontext.h"
#include "refrigeranttype.h"
#include "servicetype.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {
// The markers are filled in this order: version, date, recovered, charged, VIN, service list,
// refrigerant.
const QString kTextTemplate = QStringLiteral("Code Version: %1\nDate: %2\nRecovered Refrigerant: %3\n"
                                             "Charged Refrigerant: %4\nVIN (Last 5): %5\nService Type: %6\n"
                                             "Refrigerant Type: %7");

// A parentless measure is built for each amount, so nothing outlives the call.
QString gasWeightText(UnitConv *converter, double grams)
{
    // The measure converts itself on construction and on every change of its value.
    MeasureValue measure(converter, nullptr);
    measure.setValue(grams);
    return measure.strValue();
}
}

PelkoWarrantyCodeData::PelkoWarrantyCodeData(QObject *parent)
    : QObject(parent)
{
}

void PelkoWarrantyCodeData::setVersion(const QString &version)
{
    if (m_version == version)
        return;
    m_version = version;
    Q_EMIT versionChanged();
}

void PelkoWarrantyCodeData::setDate(const QString &date)
{
    if (m_date == date)
        return;
    m_date = date;
    Q_EMIT dateChanged();
}

void PelkoWarrantyCodeData::setServiceType(int serviceType)
{
    if (m_serviceType == serviceType)
        return;
    m_serviceType = serviceType;
    Q_EMIT serviceTypeChanged();
}

void PelkoWarrantyCodeData::setVin(const QString &vin)
{
    if (m_vin == vin)
        return;
    m_vin = vin;
    Q_EMIT vinChanged();
}

bool PelkoWarrantyCodeData::storeGrams(int &held, double value)
{
    // Fuzzy equality skips the store; otherwise the value is stored truncated and true is
    // returned, so 12.9 on a held 0 stores 12.
    if (qFuzzyCompare(double(held), value))
        return false;
    // Truncate toward zero; values outside int (or NaN, from a script) are clamped to 0 or
    // the nearest bound instead of converting them undefinedly.
    const double whole = std::trunc(value);
    // trunc keeps NaN, and every comparison with NaN is false, so this test must come before the
    // bounds checks.
    if (std::isnan(whole))
        held = 0;
    else if (whole >= double(std::numeric_limits<int>::max()))
        held = std::numeric_limits<int>::max();
    else if (whole <= double(std::numeric_limits<int>::min()))
        held = std::numeric_limits<int>::min();
    else
        held = int(whole);
    return true;
}

void PelkoWarrantyCodeData::setRecovered(double recovered)
{
    if (storeGrams(m_recovered, recovered))
        Q_EMIT recoveredChanged();
}

void PelkoWarrantyCodeData::setCharged(double charged)
{
    if (storeGrams(m_charged, charged))
        Q_EMIT chargedChanged();
}

void PelkoWarrantyCodeData::setRefrigerantType(int refrigerantType)
{
    if (m_refrigerantType == refrigerantType)
        return;
    m_refrigerantType = refrigerantType;
    Q_EMIT refrigerantTypeChanged();
}

QString PelkoWarrantyCodeData::serviceList() const
{
    // A fresh ServiceType already has isNoService true, matching value 0, so setValue(0) returning
    // early still yields "No Service".
    ServiceType type;
    type.setValue(m_serviceType);
    QStringList names;
    if (type.isNoService())
        names << QStringLiteral("No Service");
    if (type.isCharge())
        names << QStringLiteral("Charge");
    if (type.isVacuum())
        names << QStringLiteral("Vacuum");
    if (type.isRecovery())
        names << QStringLiteral("Recovery");
    // Names keep a fixed order and are joined without spaces: flags 5 give "Charge,Recovery",
    // flags 8 give "No Service".
    return names.join(QLatin1Char(','));
}

QString PelkoWarrantyCodeData::refrigerantName() const
{
    RefrigerantType type;
    // The flags start opposite and setValue keeps them opposite, so exactly one name results: 8 or
    // 9 give "R-1234yf", 0 gives "R-134a".
    type.setValue(m_refrigerantType);
    QStringList names;
    if (type.isR134yf())
        names << QStringLiteral("R-1234yf");
    if (type.isR134a())
        names << QStringLiteral("R-134a");
    return names.join(QLatin1Char(','));
}

QString PelkoWarrantyCodeData::asString() const
{
    // The application context and its converter are dereferenced here, so they must exist when the
    // text is asked for.
    UnitConv *converter = PAppContext::instance()->unitConv();
    // The multi-argument form fills all markers in one pass, so a value that itself holds
    // a marker such as "%1" is not replaced again.
    return kTextTemplate.arg(m_version, m_date, gasWeightText(converter, m_recovered), gasWeightText(converter, m_charged),
                             m_vin, serviceList(), refrigerantName());
}
