/*
 * Exercises PelkoWarrantyCodeData, a record of version, date, VIN, service and refrigerant flags
 * and two refrigerant amounts, through its accessors, its notify signals and its multi-line text
 * form. The text form reads the unit selected in the shared PAppContext converter at the moment
 * asString is called. Because that unit is global, it is reset to grams before every test function
 * and only changed after a record's fields are set. Each data-driven test pairs a _data table with
 * the function of the same name, which fetches one row at a time.
 */
#include "pappcontext.h"
#include "pelkowarrantycodedata.h"

#include <QSignalSpy>
#include <QtTest>

class TestPelkoWarrantyCodeData : public QObject
{
    Q_OBJECT

    static void setUnit(int unit)
    {
        UnitConv *conv = PAppContext::instance()->unitConv();
        while (conv->selectedUnit() != unit)
            conv->cicleUnits();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The text form converts through the context's unit converter.
        QVERIFY(PAppContext::instance()->unitConv());
    }

    // Unit selection outlives each test, so every test starts from grams, the unit the gram-valued
    // expectations assume.
    void init() { setUnit(UnitConv::UNIT_GRAM); }

    void newRecordIsEmpty()
    {
        PelkoWarrantyCodeData record;
        QVERIFY(record.version().isEmpty() && record.date().isEmpty() && record.vin().isEmpty());
        QCOMPARE(record.serviceType(), 0);
        QCOMPARE(record.refrigerantType(), 0);
        QCOMPARE(record.recovered(), 0.0);
        QCOMPARE(record.charged(), 0.0);
    }

    // One row per property, each with a value that differs from the default so the first write
    // counts as a change.
    void setterSignalsOnlyOnChange_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("version") << QByteArray("version") << QVariant("0");
        QTest::newRow("date") << QByteArray("date") << QVariant("06/10/2024");
        QTest::newRow("serviceType") << QByteArray("serviceType") << QVariant(13);
        QTest::newRow("vin") << QByteArray("vin") << QVariant("4B7KX");
        QTest::newRow("recovered") << QByteArray("recovered") << QVariant(1250.0);
        QTest::newRow("charged") << QByteArray("charged") << QVariant(1180.0);
        QTest::newRow("refrigerantType") << QByteArray("refrigerantType") << QVariant(8);
    }

    void setterSignalsOnlyOnChange()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        PelkoWarrantyCodeData record;
        // Looks the property up by name at run time so one test body covers every row; the spy
        // watches that property's notify signal.
        const QMetaProperty meta = record.metaObject()->property(record.metaObject()->indexOfProperty(property));
        QSignalSpy spy(&record, meta.notifySignal());
        QVERIFY(record.setProperty(property, value));
        // The second, identical write must still succeed yet emit nothing, leaving exactly one
        // signal.
        QVERIFY(record.setProperty(property, value));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(record.property(property), value);
    }

    void amountsTruncateToGrams_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("held");
        QTest::addColumn<int>("signalsForTwoCalls");
        // The held amount is truncated toward zero, yet the expected count of 2 means each call
        // with a fractional value emits. A whole value emits only on its first call, and zero,
        // matching the default, never emits.
        QTest::newRow("12.7 stays different from 12") << 12.7 << 12.0 << 2;
        QTest::newRow("-3.9 truncates toward zero") << -3.9 << -3.0 << 2;
        QTest::newRow("whole grams") << 1250.0 << 1250.0 << 1;
        QTest::newRow("zero") << 0.0 << 0.0 << 0;
        // 1e300 is held as the largest int, 2147483647, rather than overflowing.
        QTest::newRow("far outside int") << 1e300 << 2147483647.0 << 2;
    }

    void amountsTruncateToGrams()
    {
        QFETCH(double, value);
        QFETCH(double, held);
        QFETCH(int, signalsForTwoCalls);
        PelkoWarrantyCodeData record;
        QSignalSpy recovered(&record, &PelkoWarrantyCodeData::recoveredChanged);
        QSignalSpy charged(&record, &PelkoWarrantyCodeData::chargedChanged);
        // Each setter is called twice with the same value so the spies count signals for a repeat.
        for (int i = 0; i < 2; ++i) {
            record.setRecovered(value);
            record.setCharged(value);
        }
        QCOMPARE(record.recovered(), held);
        QCOMPARE(record.charged(), held);
        QCOMPARE(recovered.count(), signalsForTwoCalls);
        QCOMPARE(charged.count(), signalsForTwoCalls);
    }

    void asString_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("recovered");
        QTest::addColumn<double>("charged");
        QTest::addColumn<QString>("vin");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");

        // Flags 13 drive both type lines here: Charge,Recovery and R-1234yf.
        QTest::newRow("example") << "0" << "06/10/2024" << 1250.0 << 1180.0 << "4B7KX" << 13 << int(UnitConv::UNIT_GRAM)
                                 << "Code Version: 0\nDate: 06/10/2024\nRecovered Refrigerant: 1250 g\n"
                                    "Charged Refrigerant: 1180 g\nVIN (Last 5): 4B7KX\nService Type: Charge,Recovery\n"
                                    "Refrigerant Type: R-1234yf";
        QTest::newRow("empty record") << "" << "" << 0.0 << 0.0 << "" << 0 << int(UnitConv::UNIT_GRAM)
                                      << "Code Version: \nDate: \nRecovered Refrigerant: 0 g\nCharged Refrigerant: 0 g\n"
                                         "VIN (Last 5): \nService Type: No Service\nRefrigerant Type: R-134a";
        // 32767 g shown as 32.77 kg traces a two-decimal rounding of 32.767 kg; flags 7 list three
        // services but still give R-134a.
        QTest::newRow("flags 7 in kilograms")
            << "0" << "" << 1250.0 << 32767.0 << "YYYYY" << 7 << int(UnitConv::UNIT_KILOGRAM)
            << "Code Version: 0\nDate: \nRecovered Refrigerant: 1.25 kg\nCharged Refrigerant: 32.77 kg\n"
               "VIN (Last 5): YYYYY\nService Type: Charge,Vacuum,Recovery\nRefrigerant Type: R-134a";
        // 1250 g is shown as 44 oz, whole ounces; flags 16 sets none of the bits the other rows
        // use, so No Service and R-134a.
        QTest::newRow("flags 16 in ounces")
            << "0" << "01/01/2000" << 1250.0 << 0.0 << "00000" << 16 << int(UnitConv::UNIT_OUNCE)
            << "Code Version: 0\nDate: 01/01/2000\nRecovered Refrigerant: 44 oz\nCharged Refrigerant: 0 oz\n"
               "VIN (Last 5): 00000\nService Type: No Service\nRefrigerant Type: R-134a";
        // Argument markers inside values are printed literally, not replaced by later fields.
        QTest::newRow("markers in values stay") << "%2" << "%1" << 1.0 << 2.0 << "%7" << 10 << int(UnitConv::UNIT_GRAM)
                                                << "Code Version: %2\nDate: %1\nRecovered Refrigerant: 1 g\n"
                                                   "Charged Refrigerant: 2 g\nVIN (Last 5): %7\nService Type: Vacuum\n"
                                                   "Refrigerant Type: R-1234yf";
    }

    void asString()
    {
        QFETCH(QString, version);
        QFETCH(QString, date);
        QFETCH(double, recovered);
        QFETCH(double, charged);
        QFETCH(QString, vin);
        QFETCH(int, flags);
        QFETCH(int, unit);
        PelkoWarrantyCodeData record;
        record.setVersion(version);
        record.setDate(date);
        record.setRecovered(recovered);
        record.setCharged(charged);
        record.setVin(vin);
        // The same flags value goes to both setters, so each row checks both type lines.
        record.setServiceType(flags);
        record.setRefrigerantType(flags);
        // Set after the fields so the unit affects only the text form.
        setUnit(unit);
        QTEST(record.asString(), "text");
    }

    // Relies on init having selected grams; two cicleUnits steps go gram, kilogram, ounce, and the
    // same stored 1250 is reformatted each time.
    void asStringFollowsTheUnit()
    {
        PelkoWarrantyCodeData record;
        record.setRecovered(1250);
        QVERIFY(record.asString().contains("Recovered Refrigerant: 1250 g\n"));
        PAppContext::instance()->unitConv()->cicleUnits();
        QVERIFY(record.asString().contains("Recovered Refrigerant: 1.25 kg\n"));
        PAppContext::instance()->unitConv()->cicleUnits();
        QVERIFY(record.asString().contains("Recovered Refrigerant: 44 oz\n"));
    }
};

QTEST_MAIN(TestPelkoWarrantyCodeData)
#include "tst_pelkowarrantycodedata.moc"
