#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "unitconv.h"

// One amount (a gas weight in grams) whose display text follows the user's unit.
class MeasureValue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged FINAL)
    Q_PROPERTY(int type READ type NOTIFY typeChanged FINAL)
    Q_PROPERTY(int defaultUnit READ defaultUnit NOTIFY defaultUnitChanged FINAL)
    Q_PROPERTY(QString strValue READ strValue NOTIFY strValueChanged FINAL)

public:
    // Attaches to the application context's converter.
    explicit MeasureValue(QObject *parent = nullptr, int type = UnitConv::MEASURE_GASWEIGHT);
    // Attaches to the given converter (native callers that hold one already).
    MeasureValue(UnitConv *converter, QObject *parent, int type = UnitConv::MEASURE_GASWEIGHT);

    double value() const { return m_value; }
    int type() const { return m_type; }
    int defaultUnit() const { return m_defaultUnit; }
    QString strValue() const { return m_strValue; }

    void setValue(double value);
    void setStrValue(const QString &text);

Q_SIGNALS:
    void valueChanged();
    void typeChanged();
    void defaultUnitChanged();
    void strValueChanged();

private:
    void attach();
    void reconvert();

    double m_value = 0.0;
    int m_type;
    int m_defaultUnit = 0;
    QString m_strValue;
    QPointer<UnitConv> m_converter;
};
