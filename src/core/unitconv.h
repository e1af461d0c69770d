#pragma once

#include <QHash>
#include <QObject>
#include <QSettings>

class MeasureValue;

// The user's display unit for gas weights (g, kg, oz, lb), cycled by the "U/M" button and
// kept in the settings store; turns a MeasureValue into its display text.
class UnitConv : public QObject
{
    Q_OBJECT

public:
    enum MeasureType { MEASURE_GASWEIGHT = 1 };
    Q_ENUM(MeasureType)
    enum Unit { UNIT_GRAM = 1, UNIT_KILOGRAM = 2, UNIT_OUNCE = 3, UNIT_POUND = 4 };
    Q_ENUM(Unit)

    explicit UnitConv(QObject *parent = nullptr);

    Q_INVOKABLE void convert(MeasureValue *measure);
    Q_INVOKABLE void cicleUnits();

    int selectedUnit(int measureType = MEASURE_GASWEIGHT) const { return m_selection.value(measureType); }

Q_SIGNALS:
    void unitsCicled();

private:
    double factor(int measureType, int fromUnit, int toUnit) const;

    QHash<int, int> m_selection;
    QHash<int, QString> m_names;
    QHash<int, int> m_decimals;
    QHash<int, double> m_gramFactors;
    QSettings m_settings;
};
