/*
 * Keeps the display unit chosen for each measure type, starting from the stored choice. A measure
 * is formatted by multiplying its value with the factor from grams and appending the unit's short
 * name, using that unit's number of decimals.
 */
#include "unitconv.h"

#include "measurevalue.h"

namespace {
const QString kUnitKey = QStringLiteral("MEASURE_GASWEIGHT_DEFAULT_UNIT");
}

UnitConv::UnitConv(QObject *parent)
    : QObject(parent)
{
    bool ok = false;
    const int stored = m_settings.value(kUnitKey).toInt(&ok);
    // A stored value that is missing, not a number or zero falls back to grams.
    m_selection.insert(MEASURE_GASWEIGHT, ok && stored != 0 ? stored : UNIT_GRAM);

    m_names = {{UNIT_GRAM, QStringLiteral("g")},
               {UNIT_KILOGRAM, QStringLiteral("kg")},
               {UNIT_OUNCE, QStringLiteral("oz")},
               {UNIT_POUND, QStringLiteral("lb")}};
    m_decimals = {{UNIT_GRAM, 0}, {UNIT_KILOGRAM, 2}, {UNIT_OUNCE, 0}, {UNIT_POUND, 2}};
    m_gramFactors = {{UNIT_GRAM, 1.0}, {UNIT_KILOGRAM, 0.001}, {UNIT_OUNCE, 0.035274}, {UNIT_POUND, 0.00220462}};
}

double UnitConv::factor(int measureType, int fromUnit, int toUnit) const
{
    // Gas weights are stored in grams: the table holds the factors from grams.
    Q_UNUSED(measureType)
    Q_UNUSED(fromUnit)
    return m_gramFactors.value(toUnit, 0.0);
}

void UnitConv::convert(MeasureValue *measure)
{
    if (!measure)
        return;
    const int unit = m_selection.value(measure->type());
    const double x = measure->value() * factor(measure->type(), measure->defaultUnit(), unit);
    // For example, a value of 1500 with kilograms selected gives 1500 × 0.001 = 1.5, which is
    // shown as "1.50 kg".
    measure->setStrValue(QString::number(x, 'f', m_decimals.value(unit)) + QLatin1Char(' ') + m_names.value(unit));
}

void UnitConv::cicleUnits()
{
    // Units cycle through 1 to 4; after pound (4) comes 5 % 5 = 0, which wraps to gram. The new
    // choice is stored at once.
    int next = (m_selection.value(MEASURE_GASWEIGHT) + 1) % 5;
    if (next == 0)
        next = UNIT_GRAM;
    m_selection.insert(MEASURE_GASWEIGHT, next);
    m_settings.setValue(kUnitKey, next);
    Q_EMIT unitsCicled();
}
