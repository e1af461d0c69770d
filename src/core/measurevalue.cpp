/*
 * Holds one amount and asks its converter to rewrite the display text whenever the amount changes
 * or the converter emits unitsCicled, so strValue follows both.
 */
#include "measurevalue.h"

#include "pappcontext.h"


MeasureValue::MeasureValue(QObject *parent, int type)
    : MeasureValue(PAppContext::instance()->unitConv(), parent, type)
{
}

MeasureValue::MeasureValue(UnitConv *converter, QObject *parent, int type)
    : QObject(parent)
    , m_type(type)
    , m_converter(converter)
{
    // Only gas weights get a default unit; every other type keeps 0.
    if (m_type == UnitConv::MEASURE_GASWEIGHT)
        m_defaultUnit = UnitConv::UNIT_GRAM;
    attach();
}

void MeasureValue::attach()
{
    if (m_converter)
        connect(m_converter, &UnitConv::unitsCicled, this, &MeasureValue::reconvert);
    connect(this, &MeasureValue::valueChanged, this, &MeasureValue::reconvert);
    // Converts once at construction, so strValue holds text before any change.
    reconvert();
}

void MeasureValue::reconvert()
{
    // m_converter is a QPointer, so once the converter is destroyed this check skips conversion.
    if (m_converter)
        m_converter->convert(this);
}

void MeasureValue::setValue(double value)
{
    if (qFuzzyCompare(m_value, value))
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

void MeasureValue::setStrValue(const QString &text)
{
    m_strValue = text;
    Q_EMIT strValueChanged();
}
