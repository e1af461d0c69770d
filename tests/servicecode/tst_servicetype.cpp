/*
 * Checks how ServiceType turns an integer into four flags and which change signals setValue and
 * the flag setters emit. Each case builds its own object. record() hooks every change signal of
 * one object, applies a new value and returns the signal names in the order they arrived, so both
 * the set of signals and their order are compared. The data tables trace each low bit alone and in
 * combination.
 */
#include "servicetype.h"

#include <QSignalSpy>
#include <QtTest>

class TestServiceType : public QObject
{
    Q_OBJECT

    static QStringList record(ServiceType &type, int value)
    {
        QStringList names;
        // The lambdas capture names by reference and run inside setValue, so the list is complete
        // when setValue returns.
        QObject::connect(&type, &ServiceType::isChargeChanged, [&] { names << "charge"; });
        QObject::connect(&type, &ServiceType::isRecoveryChanged, [&] { names << "recovery"; });
        QObject::connect(&type, &ServiceType::isVacuumChanged, [&] { names << "vacuum"; });
        QObject::connect(&type, &ServiceType::isNoServiceChanged, [&] { names << "noService"; });
        QObject::connect(&type, &ServiceType::valueChanged, [&] { names << "value"; });
        type.setValue(value);
        // This drops every connection of type, so no lambda can touch the local list after it is
        // gone.
        type.disconnect();
        return names;
    }

private Q_SLOTS:
    void initialState()
    {
        ServiceType type;
        QCOMPARE(type.value(), 0);
        QVERIFY(type.isNoService());
        QVERIFY(!type.isCharge() && !type.isRecovery() && !type.isVacuum());
    }

    void flags_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("charge");
        QTest::addColumn<bool>("vacuum");
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<bool>("noService");
        // Bits 1, 2 and 4 each set one flag. A value with none of them, such as 8 or 16, counts as
        // no service whatever higher bits it holds.
        QTest::newRow("charge") << 1 << true << false << false << false;
        QTest::newRow("vacuum") << 2 << false << true << false << false;
        QTest::newRow("recovery") << 4 << false << false << true << false;
        QTest::newRow("all three") << 7 << true << true << true << false;
        QTest::newRow("refrigerant bit only") << 8 << false << false << false << true;
        // 13 is 8 + 4 + 1: charge and recovery are set, and bit 8 does not make it no service.
        QTest::newRow("13") << 13 << true << false << true << false;
        QTest::newRow("unused bit only") << 16 << false << false << false << true;
        QTest::newRow("every bit") << 31 << true << true << true << false;
    }

    void flags()
    {
        QFETCH(int, value);
        ServiceType type;
        type.setValue(value);
        QCOMPARE(type.value(), value);
        QTEST(type.isCharge(), "charge");
        QTEST(type.isVacuum(), "vacuum");
        QTEST(type.isRecovery(), "recovery");
        QTEST(type.isNoService(), "noService");
    }

    void signalsOfSetValue_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("emitted");
        // Charge and recovery drop and noService rises; vacuum stays false and is not reported.
        // The value signal always comes last.
        QTest::newRow("13 to 16") << 13 << 16 << QStringList {"charge", "recovery", "noService", "value"};
        QTest::newRow("0 to 0") << 0 << 0 << QStringList {};
        QTest::newRow("0 to 7") << 0 << 7 << QStringList {"charge", "recovery", "vacuum", "noService", "value"};
        QTest::newRow("0 to 8: flags unchanged") << 0 << 8 << QStringList {"value"};
        // 5 and 13 share bits 1 and 4, so only the value differs.
        QTest::newRow("5 to 13") << 5 << 13 << QStringList {"value"};
    }

    void signalsOfSetValue()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        ServiceType type;
        type.setValue(from);
        QTEST(record(type, to), "emitted");
    }

    void flagSetterLeavesValue()
    {
        ServiceType type;
        type.setValue(13);
        QSignalSpy value(&type, &ServiceType::valueChanged);
        QSignalSpy charge(&type, &ServiceType::isChargeChanged);
        type.setIsCharge(false);
        type.setIsCharge(false);
        // The second identical call emits nothing.
        QCOMPARE(charge.count(), 1);
        QCOMPARE(type.value(), 13);
        QVERIFY(type.isRecovery());
        // The held value is ignored, so the derived flag is not restored.
        type.setValue(13);
        QVERIFY(!type.isCharge());
        // Neither the flag setter nor a setValue with the same number emitted a value signal.
        QCOMPARE(value.count(), 0);
    }
};

QTEST_APPLESS_MAIN(TestServiceType)
#include "tst_servicetype.moc"
