/*
 * Tests RefrigerantType, an int value with two derived flags. In the rows shown, isR134yf is true
 * exactly when the value has the 8 bit set, and isR134a is its opposite after setValue. The tests
 * also cover the order of change signals and a flag setter that leaves the value alone.
 */
#include "refrigeranttype.h"

#include <QSignalSpy>
#include <QtTest>

class TestRefrigerantType : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flags_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("r1234yf");
        // 8, 13 and 24 all carry the 8 bit; 0, 7 and 16 do not.
        QTest::newRow("0") << 0 << false;
        QTest::newRow("8") << 8 << true;
        QTest::newRow("13") << 13 << true;
        QTest::newRow("24") << 24 << true;
        QTest::newRow("7") << 7 << false;
        QTest::newRow("16") << 16 << false;
    }

    void flags()
    {
        QFETCH(int, value);
        QFETCH(bool, r1234yf);
        RefrigerantType type;
        type.setValue(value);
        QCOMPARE(type.isR134yf(), r1234yf);
        QCOMPARE(type.isR134a(), !r1234yf);
    }

    void initialState()
    {
        RefrigerantType type;
        QCOMPARE(type.value(), 0);
        QVERIFY(type.isR134a());
        QVERIFY(!type.isR134yf());
        QSignalSpy value(&type, &RefrigerantType::valueChanged);
        type.setValue(0);
        QCOMPARE(value.count(), 0);
    }

    void signalsOfSetValue()
    {
        RefrigerantType type;
        QStringList names;
        // The lambdas record the order in which the signals fire.
        connect(&type, &RefrigerantType::isR134yfChanged, this, [&] { names << "r1234yf"; });
        connect(&type, &RefrigerantType::isR134aChanged, this, [&] { names << "r134a"; });
        connect(&type, &RefrigerantType::valueChanged, this, [&] { names << "value"; });
        type.setValue(8);
        // Crossing the 8 bit emits both flag signals before valueChanged.
        QCOMPARE(names, QStringList({"r1234yf", "r134a", "value"}));
        names.clear();
        type.setValue(9);
        // Going from 8 to 9 keeps the 8 bit, so only the value signal fires.
        QCOMPARE(names, QStringList({"value"}));
    }

    void flagSetterLeavesValue()
    {
        RefrigerantType type;
        type.setValue(8);
        QSignalSpy flag(&type, &RefrigerantType::isR134aChanged);
        // setIsR134a sets the flag alone: the value stays 8 and isR134yf stays true, so both flags
        // can be true at once; the repeat emits nothing.
        type.setIsR134a(true);
        type.setIsR134a(true);
        QCOMPARE(flag.count(), 1);
        QCOMPARE(type.value(), 8);
        QVERIFY(type.isR134yf());
    }
};

// No event loop is needed, so no application object is created.
QTEST_APPLESS_MAIN(TestRefrigerantType)
#include "tst_refrigeranttype.moc"
