/*
 * Tests how UnitConv picks and stores the display unit for gas weights, and how MeasureValue turns
 * a value in grams into text for that unit. The selected unit is kept in QSettings under one key.
 * A UnitConv reads that key when it is built and rewrites it each time cicleUnits moves to the
 * next unit. Each MeasureValue bound to a converter is told of a unit change through
 * strValueChanged. The key is cleared before every test, so each test starts from the default
 * selection.
 */
#include "appstartup.h"
#include "measurevalue.h"
#include "pappcontext.h"
#include "unitconv.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {
// Tests write this key before building a UnitConv to choose its starting unit.
const QString kUnitKey = QStringLiteral("MEASURE_GASWEIGHT_DEFAULT_UNIT");
}

// The display unit of gas weights: conversion texts per unit, the stored selection, the
// cycle and how MeasureValue follows its converter.
class TestUnitConv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any test touches QSettings.
    void initTestCase() { AppStartup::setIdentity(); }
    // Without this, a unit stored by one test or row would become the starting unit of the next.
    void init() { QSettings().remove(kUnitKey); }

    void displayText_data();
    void displayText();
    void storedSelection_data();
    void storedSelection();
    void cycleIsStoredAndReadByNewConverter();
    void cycleNotifiesEveryValue();
    void setValueIgnoresFuzzyEqualValues_data();
    void setValueIgnoresFuzzyEqualValues();
    void defaultValueFollowsContextConverter();
};

void TestUnitConv::displayText_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("grams");
    QTest::addColumn<QString>("text");

    // Grams and ounces show whole numbers, while kilograms and pounds show two decimals. So 1500 g
    // is 1.50 kg, and 1500 × 0.035274 = 52.91 shows as 53 oz.
    QTest::newRow("1500 in g") << int(UnitConv::UNIT_GRAM) << 1500.0 << "1500 g";
    QTest::newRow("1500 in kg") << int(UnitConv::UNIT_KILOGRAM) << 1500.0 << "1.50 kg";
    QTest::newRow("1500 in oz") << int(UnitConv::UNIT_OUNCE) << 1500.0 << "53 oz";
    QTest::newRow("1500 in lb") << int(UnitConv::UNIT_POUND) << 1500.0 << "3.31 lb";
    QTest::newRow("0 in g") << int(UnitConv::UNIT_GRAM) << 0.0 << "0 g";
    QTest::newRow("0 in kg") << int(UnitConv::UNIT_KILOGRAM) << 0.0 << "0.00 kg";
    QTest::newRow("0 in oz") << int(UnitConv::UNIT_OUNCE) << 0.0 << "0 oz";
    QTest::newRow("0 in lb") << int(UnitConv::UNIT_POUND) << 0.0 << "0.00 lb";
    // Negative values keep their sign and round the same way: -500 × 0.035274 = -17.64 gives -18
    // oz.
    QTest::newRow("-500 in g") << int(UnitConv::UNIT_GRAM) << -500.0 << "-500 g";
    QTest::newRow("-500 in kg") << int(UnitConv::UNIT_KILOGRAM) << -500.0 << "-0.50 kg";
    QTest::newRow("-500 in oz") << int(UnitConv::UNIT_OUNCE) << -500.0 << "-18 oz";
    QTest::newRow("-500 in lb") << int(UnitConv::UNIT_POUND) << -500.0 << "-1.10 lb";
    QTest::newRow("999 in g") << int(UnitConv::UNIT_GRAM) << 999.0 << "999 g";
    // Rounding can carry into the next digit: 999 g is 0.999 kg, shown as 1.00.
    QTest::newRow("999 in kg") << int(UnitConv::UNIT_KILOGRAM) << 999.0 << "1.00 kg";
    QTest::newRow("999 in oz") << int(UnitConv::UNIT_OUNCE) << 999.0 << "35 oz";
    QTest::newRow("999 in lb") << int(UnitConv::UNIT_POUND) << 999.0 << "2.20 lb";
    // The factors are the table's constants exactly (0.035274, not 0.03527396).
    QTest::newRow("1460 in oz") << int(UnitConv::UNIT_OUNCE) << 1460.0 << "52 oz";
    QTest::newRow("2683 in lb") << int(UnitConv::UNIT_POUND) << 2683.0 << "5.91 lb";
    // Grouping and decimal point do not follow the user's locale.
    QTest::newRow("1234567 in g") << int(UnitConv::UNIT_GRAM) << 1234567.0 << "1234567 g";
}

void TestUnitConv::displayText()
{
    QFETCH(int, unit);
    QFETCH(double, grams);
    QFETCH(QString, text);

    // German formatting writes a decimal comma and groups thousands, so any text built with the
    // default locale would fail these rows.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The unit is stored before the converter is built, because the converter takes its unit from
    // settings when it is constructed.
    QSettings().setValue(kUnitKey, unit);
    UnitConv converter;
    MeasureValue measure(&converter, nullptr);
    measure.setValue(grams);
    // The locale is restored before QCOMPARE, which returns from the function on failure. This way
    // a failing row does not leave the German default in place for the rows after it.
    QLocale::setDefault(QLocale::c());

    QCOMPARE(measure.strValue(), text);
}

void TestUnitConv::storedSelection_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("zeroText");

    // A missing, zero or non-numeric stored value falls back to grams. A number stored as text
    // still counts, so "4" selects pounds.
    QTest::newRow("missing") << QVariant() << int(UnitConv::UNIT_GRAM) << "0 g";
    QTest::newRow("zero") << QVariant(0) << int(UnitConv::UNIT_GRAM) << "0 g";
    QTest::newRow("not a number") << QVariant(QStringLiteral("kg")) << int(UnitConv::UNIT_GRAM) << "0 g";
    QTest::newRow("ounce") << QVariant(3) << int(UnitConv::UNIT_OUNCE) << "0 oz";
    QTest::newRow("pound as text") << QVariant(QStringLiteral("4")) << int(UnitConv::UNIT_POUND) << "0.00 lb";
}

void TestUnitConv::storedSelection()
{
    QFETCH(QVariant, stored);
    QFETCH(int, selection);
    QFETCH(QString, zeroText);

    if (stored.isValid())
        QSettings().setValue(kUnitKey, stored);
    UnitConv converter;
    const MeasureValue measure(&converter, nullptr);

    QCOMPARE(converter.selectedUnit(), selection);
    // A new value reads 0 in the selected unit, never an empty text.
    QCOMPARE(measure.strValue(), zeroText);
}

void TestUnitConv::cycleIsStoredAndReadByNewConverter()
{
    UnitConv converter;
    QSignalSpy cycled(&converter, &UnitConv::unitsCicled);
    // Starting from grams, the cycle goes through kilograms, ounces and pounds, and after four
    // steps it is back at grams.
    const QList<int> expected{UnitConv::UNIT_KILOGRAM, UnitConv::UNIT_OUNCE, UnitConv::UNIT_POUND, UnitConv::UNIT_GRAM};

    for (int i = 0; i < expected.size(); ++i) {
        converter.cicleUnits();
        QCOMPARE(cycled.count(), i + 1);
        QCOMPARE(converter.selectedUnit(), expected.at(i));
        // Each step is written to settings at once, so a converter built right afterwards reads
        // the new unit.
        QCOMPARE(QSettings().value(kUnitKey).toInt(), expected.at(i));
        const UnitConv restarted;
        QCOMPARE(restarted.selectedUnit(), expected.at(i));
    }
}

void TestUnitConv::cycleNotifiesEveryValue()
{
    UnitConv converter;
    MeasureValue charged(&converter, nullptr);
    MeasureValue recovered(&converter, nullptr);
    charged.setValue(1500);
    recovered.setValue(-500);
    // The spies are made after setValue, so they count only the emissions caused by cycling.
    QSignalSpy chargedSpy(&charged, &MeasureValue::strValueChanged);
    QSignalSpy recoveredSpy(&recovered, &MeasureValue::strValueChanged);

    const QStringList chargedTexts{"1.50 kg", "53 oz", "3.31 lb", "1500 g"};
    const QStringList recoveredTexts{"-0.50 kg", "-18 oz", "-1.10 lb", "-500 g"};
    for (int i = 0; i < chargedTexts.size(); ++i) {
        converter.cicleUnits();
        QCOMPARE(chargedSpy.count(), i + 1);
        QCOMPARE(recoveredSpy.count(), i + 1);
        QCOMPARE(charged.strValue(), chargedTexts.at(i));
        QCOMPARE(recovered.strValue(), recoveredTexts.at(i));
    }

    // A value that is gone no longer listens; the others still do.
    {
        MeasureValue temporary(&converter, nullptr);
    }
    converter.cicleUnits();
    // Five is the four cycles above plus this one.
    QCOMPARE(chargedSpy.count(), chargedTexts.size() + 1);
}

void TestUnitConv::setValueIgnoresFuzzyEqualValues_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("text");

    QTest::newRow("same value twice") << 1500.0 << 1500.0 << 1 << "1500 g";
    // Adding 0.000000001 to 1500 is a relative difference of about 6.7e-13, under the 1e-12 bound,
    // so the second call emits nothing. A hundredth more is far over that bound.
    QTest::newRow("within 1e-12 relative") << 1500.0 << 1500.000000001 << 1 << "1500 g";
    // The second change is emitted even though the text, rounded to whole grams, stays 1500 g.
    QTest::newRow("a hundredth more") << 1500.0 << 1500.01 << 2 << "1500 g";
    QTest::newRow("back to zero") << 1500.0 << 0.0 << 2 << "0 g";
    // A new value already holds zero, so setting zero again emits nothing. By contrast, 1e-300
    // counts as a change yet still reads 0 g.
    QTest::newRow("zero to zero") << 0.0 << 0.0 << 0 << "0 g";
    QTest::newRow("zero to tiny") << 0.0 << 1e-300 << 1 << "0 g";
    QTest::newRow("to 1501") << 1500.0 << 1501.0 << 2 << "1501 g";
}

void TestUnitConv::setValueIgnoresFuzzyEqualValues()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, changes);
    QFETCH(QString, text);

    UnitConv converter;
    MeasureValue measure(&converter, nullptr);
    QSignalSpy valueSpy(&measure, &MeasureValue::valueChanged);
    measure.setValue(first);
    measure.setValue(second);

    // The count includes the first setValue, which changes the value from its starting zero.
    QCOMPARE(valueSpy.count(), changes);
    QCOMPARE(measure.strValue(), text);
}

void TestUnitConv::defaultValueFollowsContextConverter()
{
    // The test does not assume which unit the context's converter holds. It looks up each expected
    // text by that converter's current selection.
    UnitConv *converter = PAppContext::instance()->unitConv();
    QVERIFY(converter);
    // Built without a converter, this value binds to the context's converter, as the single
    // strValueChanged after cycling that converter shows.
    MeasureValue measure;
    QCOMPARE(measure.type(), int(UnitConv::MEASURE_GASWEIGHT));
    QCOMPARE(measure.defaultUnit(), int(UnitConv::UNIT_GRAM));
    measure.setValue(1500);

    const QHash<int, QString> texts{{UnitConv::UNIT_GRAM, "1500 g"},
                                    {UnitConv::UNIT_KILOGRAM, "1.50 kg"},
                                    {UnitConv::UNIT_OUNCE, "53 oz"},
                                    {UnitConv::UNIT_POUND, "3.31 lb"}};
    QCOMPARE(measure.strValue(), texts.value(converter->selectedUnit()));
    QSignalSpy spy(&measure, &MeasureValue::strValueChanged);
    converter->cicleUnits();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(measure.strValue(), texts.value(converter->selectedUnit()));
}

QTEST_MAIN(TestUnitConv)
#include "tst_unitconv.moc"
