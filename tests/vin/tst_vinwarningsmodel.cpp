/*
 * Tests for the warnings model and its sort/filter proxy, mostly as data-driven QtTest pairs where
 * each `_data` function feeds rows to the test of the same name. The model tests add warnings by
 * code and check the type label, the three counters, their change signals, data per role, headers,
 * role names, and the order of signals on clear. The proxy tests call the toggle slots by name and
 * check the resulting filter pattern, the visible type labels and the three enabled flags. Most
 * tests attach a `QAbstractItemModelTester`, so any inconsistency in model structure fails the
 * test as well.
 */
#include "vinwarningsmodel.h"
#include "vinwarningssortproxymodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The warnings model (the code-type table, the counters and their signals, roles and
// headers) and the type filter with its flags and pattern.
class TestVinWarningsModel : public QObject
{
    Q_OBJECT

private:
    // Reads column 1 (the type label) of each top-level row with role 0, the display role, in view
    // order. Because it takes any model, the same helper reads the source or the filtered proxy.
    static QStringList types(const QAbstractItemModel &model)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, 1), 0).toString();
        return texts;
    }

    // Goes through the property system rather than getters, so it also checks that the three flags
    // are registered as properties. The order is info, warning, error, matching the counter lists
    // used below.
    static QList<bool> flags(const VinWarningsSortProxyModel &proxy)
    {
        return {proxy.property("infosEnabled").toBool(), proxy.property("warningsEnabled").toBool(),
                proxy.property("errorsEnabled").toBool()};
    }

    // One warning of each kind: Info, Warning, Error, Not Defined.
    static void fillMixed(VinWarningsModel &model)
    {
        model.addWarning(QStringLiteral("0"), QStringLiteral("VIN decoded clean"));
        model.addWarning(QStringLiteral("14"), QStringLiteral("Unable to provide information"));
        model.addWarning(QStringLiteral("1"), QStringLiteral("Check Digit does not calculate properly"));
        // "x" is not a number, so it becomes "Not Defined" and is counted by none of the three
        // counters. That leaves the counters at 1, 1, 1 and puts the next added row at index 4.
        model.addWarning(QStringLiteral("x"), QStringLiteral("Unknown remark"));
    }

private Q_SLOTS:
    void codeTypes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        // Expected counters in the order info, warning, error.
        QTest::addColumn<QList<int>>("counts");
        const QString error = QStringLiteral("Error");
        const QString warning = QStringLiteral("Warning");
        const QString info = QStringLiteral("Info");
        const QList<int> oneError{0, 0, 1};
        const QList<int> oneWarning{0, 1, 0};
        const QList<int> oneInfo{1, 0, 0};
        for (const char *code : {"1", "5", "6", "8", "11"})
            QTest::newRow(code) << QString::fromLatin1(code) << error << oneError;
        for (const char *code : {"4", "7", "9", "10", "12", "14", "400"})
            QTest::newRow(code) << QString::fromLatin1(code) << warning << oneWarning;
        for (const char *code : {"0", "2", "3"})
            QTest::newRow(code) << QString::fromLatin1(code) << info << oneInfo;
        // Numbers missing from the table are information.
        for (const char *code : {"13", "15", "-1", "401"})
            QTest::newRow(code) << QString::fromLatin1(code) << info << oneInfo;
        // Blanks around the number do not stop it being read as 5, an error. Column 0 still shows
        // " 5 " with its blanks, as the comparison against `code` below requires.
        QTest::newRow("blanks around a number") << QStringLiteral(" 5 ") << error << oneError;
        // A code that is not a number gets "Not Defined" and moves no counter, giving {0, 0, 0}.
        QTest::newRow("letters") << QStringLiteral("E1") << QStringLiteral("Not Defined") << QList<int>{0, 0, 0};
        QTest::newRow("empty") << QString() << QStringLiteral("Not Defined") << QList<int>{0, 0, 0};
    }
    void codeTypes()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(QList<int>, counts);
        VinWarningsModel model;
        // With the QtTest reporting mode, structural errors found in the model are reported as
        // test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy infoChanged(&model, &VinWarningsModel::infoCountChanged);
        QSignalSpy warningChanged(&model, &VinWarningsModel::warningCountChanged);
        QSignalSpy errorChanged(&model, &VinWarningsModel::errorCountChanged);
        model.addWarning(code, QStringLiteral("message"));

        QCOMPARE(model.rowCount(), 1);
        // Column 0 returns the code exactly as it was passed in.
        QCOMPARE(model.data(model.index(0, 0), 0).toString(), code);
        QCOMPARE(model.data(model.index(0, 1), 0).toString(), type);
        QCOMPARE(model.data(model.index(0, 2), 0).toString(), QStringLiteral("message"));
        QCOMPARE((QList<int>{model.infoCount(), model.warningCount(), model.errorCount()}), counts);
        // Every update signals all three counters, changed or not.
        QCOMPARE(infoChanged.count(), 1);
        QCOMPARE(warningChanged.count(), 1);
        QCOMPARE(errorChanged.count(), 1);
    }

    void dataByRole_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        // The row's three columns, which role 3 is expected to return together as one
        // `QVector<QString>`.
        const QVector<QString> row{QStringLiteral("400"), QStringLiteral("Warning"), QStringLiteral("Invalid character")};
        QTest::newRow("display column 0") << 0 << 0 << QVariant(row.at(0));
        QTest::newRow("display column 1") << 1 << 0 << QVariant(row.at(1));
        QTest::newRow("display column 2") << 2 << 0 << QVariant(row.at(2));
        // Roles 1 and 2 return the code and the type whatever the column, so column 2 with role 1
        // still gives "400".
        QTest::newRow("code in column 2") << 2 << 1 << QVariant(row.at(0));
        QTest::newRow("type in column 0") << 0 << 2 << QVariant(row.at(1));
        QTest::newRow("row") << 0 << 3 << QVariant::fromValue(row);
        // Role 4 is past the model's roles and column 3 is past its columns; both give an invalid
        // `QVariant`.
        QTest::newRow("role 4") << 0 << 4 << QVariant();
        QTest::newRow("column 3") << 3 << 0 << QVariant();
    }
    void dataByRole()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        VinWarningsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addWarning(QStringLiteral("400"), QStringLiteral("Invalid character"));
        const QVariant value = model.data(model.index(0, column), role);
        // Comparing the type ids first makes a wrong variant type fail as such. A
        // `QVector<QString>` is then compared through its extracted contents rather than through
        // `QVariant` equality.
        QCOMPARE(value.userType(), expected.userType());
        if (expected.userType() == qMetaTypeId<QVector<QString>>())
            QCOMPARE(value.value<QVector<QString>>(), expected.value<QVector<QString>>());
        else
            QCOMPARE(value, expected);
        // Only one warning was added, so row 1 does not exist.
        QVERIFY(!model.index(1, 0).isValid());
    }

    void headerTextsAndRoleNames()
    {
        VinWarningsModel model;
        QCOMPARE(model.columnCount(), 3);
        // Section 0 gives "Code" even for the vertical orientation and the tooltip role.
        QCOMPARE(model.headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("Code"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, 0).toString(), QStringLiteral("Type"));
        QCOMPARE(model.headerData(2, Qt::Horizontal, 0).toString(), QStringLiteral("Message"));
        QVERIFY(!model.headerData(3, Qt::Horizontal, 0).isValid());
        // The hash is compared whole, so no other role may be exposed.
        const QHash<int, QByteArray> expected{{0, "display"}, {1, "code"}, {2, "type"}, {3, "row"}};
        QCOMPARE(model.roleNames(), expected);
    }

    void countersAndClear()
    {
        VinWarningsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The duplicate "4" counts twice and "abc" counts in no counter. That gives 5 rows against
        // counters of 1, 2 and 1.
        for (const char *code : {"0", "1", "4", "4", "abc"})
            model.addWarning(QString::fromLatin1(code), QStringLiteral("m"));
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.infoCount(), 1);
        QCOMPARE(model.warningCount(), 2);
        QCOMPARE(model.errorCount(), 1);
        QCOMPARE(model.property("warningCount").toInt(), 2);

        // The reset comes before the three counter signals.
        QStringList order;
        // The lambdas are direct connections, so entries are recorded in the order the signals are
        // emitted inside `clear()`.
        connect(&model, &QAbstractItemModel::modelReset, [&order]() { order << QStringLiteral("reset"); });
        connect(&model, &VinWarningsModel::infoCountChanged, [&order]() { order << QStringLiteral("info"); });
        connect(&model, &VinWarningsModel::warningCountChanged, [&order]() { order << QStringLiteral("warning"); });
        connect(&model, &VinWarningsModel::errorCountChanged, [&order]() { order << QStringLiteral("error"); });
        model.clear();
        QCOMPARE(order, (QStringList{QStringLiteral("reset"), QStringLiteral("info"), QStringLiteral("warning"),
                                     QStringLiteral("error")}));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE((QList<int>{model.infoCount(), model.warningCount(), model.errorCount()}), (QList<int>{0, 0, 0}));
    }

    void insertSignals()
    {
        VinWarningsModel model;
        fillMixed(model);
        // The spy is attached after `fillMixed`, so it only sees the fifth insertion.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.addWarning(QStringLiteral("2"), QStringLiteral("m"));
        QCOMPARE(inserted.count(), 1);
        // An invalid parent with first and last both 4 means one top-level row appended after the
        // four existing ones.
        QVERIFY(!inserted.first().at(0).toModelIndex().isValid());
        QCOMPARE(inserted.first().at(1).toInt(), 4);
        QCOMPARE(inserted.first().at(2).toInt(), 4);
    }

    void typeFilter_data()
    {
        // Slot names, invoked in order on the proxy.
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<bool>>("enabled");
        const QString info = QStringLiteral("Info");
        const QString warning = QStringLiteral("Warning");
        const QString error = QStringLiteral("Error");
        // With nothing toggled the pattern is empty and all four rows, "Not Defined" included,
        // pass.
        QTest::newRow("fresh proxy") << QStringList() << QString()
                                     << QStringList{info, warning, error, QStringLiteral("Not Defined")}
                                     << QList<bool>{true, true, true};
        // The pattern joins the enabled type labels with "|" in the order Info, Warning, Error.
        QTest::newRow("infos hidden") << QStringList{QStringLiteral("toggleInfos")} << QStringLiteral("Warning|Error")
                                      << QStringList{warning, error} << QList<bool>{false, true, true};
        // Once a pattern is set, "Not Defined" rows stay hidden.
        QTest::newRow("infos shown again")
            << QStringList{QStringLiteral("toggleInfos"), QStringLiteral("toggleInfos")} << QStringLiteral("Info|Warning|Error")
            << QStringList{info, warning, error} << QList<bool>{true, true, true};
        QTest::newRow("errors only")
            << QStringList{QStringLiteral("toggleInfos"), QStringLiteral("toggleWarnings")} << QStringLiteral("Error")
            << QStringList{error} << QList<bool>{false, false, true};
        QTest::newRow("warnings hidden") << QStringList{QStringLiteral("toggleWarnings")} << QStringLiteral("Info|Error")
                                         << QStringList{info, error} << QList<bool>{true, false, true};
        // With all three disabled the pattern is "$^", which matches none of the non-empty type
        // labels, so no row passes.
        QTest::newRow("all hidden")
            << QStringList{QStringLiteral("toggleInfos"), QStringLiteral("toggleWarnings"), QStringLiteral("toggleErrors")}
            << QStringLiteral("$^") << QStringList() << QList<bool>{false, false, false};
    }
    void typeFilter()
    {
        QFETCH(QStringList, toggles);
        QFETCH(QString, pattern);
        QFETCH(QStringList, shown);
        QFETCH(QList<bool>, enabled);
        VinWarningsModel model;
        VinWarningsSortProxyModel proxy;
        proxy.setSourceModel(&model);
        // The tester watches the proxy, so the filter changes made by the toggles are checked for
        // consistency as well.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The rows are filled after the source is set, so the proxy receives them as insertions.
        fillMixed(model);
        for (const QString &toggle : toggles) {
            // Each toggle is expected to log exactly one such debug line. `ignoreMessage` keeps
            // that line out of the test output and makes QtTest report it if it is never logged.
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[VINWARNINGSSORTPROXYMODEL\\] "
                                                                               "\\(updateRegexFilter\\) setting filter to \".*\"$")));
            // `invokeMethod` returns false for an unknown slot name, so a mistyped toggle in the
            // data fails here.
            QVERIFY(QMetaObject::invokeMethod(&proxy, toggle.toLatin1().constData()));
        }
        QCOMPARE(proxy.filterRegExp().pattern(), pattern);
        QCOMPARE(types(proxy), shown);
        QCOMPARE(flags(proxy), enabled);
        // The source keeps its rows and counters.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE((QList<int>{model.infoCount(), model.warningCount(), model.errorCount()}), (QList<int>{1, 1, 1}));
    }

    void flagSignals()
    {
        VinWarningsSortProxyModel proxy;
        QSignalSpy infos(&proxy, &VinWarningsSortProxyModel::infosEnabledChanged);
        QSignalSpy warnings(&proxy, &VinWarningsSortProxyModel::warningsEnabledChanged);
        QSignalSpy errors(&proxy, &VinWarningsSortProxyModel::errorsEnabledChanged);
        // Each toggle emits only its own flag's signal.
        proxy.toggleWarnings();
        QCOMPARE(infos.count(), 0);
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(errors.count(), 0);
        proxy.toggleErrors();
        proxy.toggleErrors();
        // Two toggles emit twice and return the flag to true, so the signal fires on every toggle,
        // not only on a net change.
        QCOMPARE(errors.count(), 2);
        QCOMPARE(flags(proxy), (QList<bool>{true, false, true}));
        // Checks that the property's notify signal is the one spied on above.
        const QMetaObject *meta = proxy.metaObject();
        QCOMPARE(meta->property(meta->indexOfProperty("infosEnabled")).notifySignal().name(),
                 QByteArray("infosEnabledChanged"));
    }

    void warningAddedWhileFiltered()
    {
        VinWarningsModel model;
        VinWarningsSortProxyModel proxy;
        proxy.setSourceModel(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The filter is set before any row exists, so each new row is filtered as it is inserted.
        proxy.toggleErrors();
        model.addWarning(QStringLiteral("5"), QStringLiteral("hidden error"));
        model.addWarning(QStringLiteral("7"), QStringLiteral("shown warning"));
        // Hidden even though nothing else excludes it: once a pattern is set, a "Not Defined" row
        // does not match.
        model.addWarning(QStringLiteral(""), QStringLiteral("hidden undefined"));
        QCOMPARE(types(proxy), QStringList{QStringLiteral("Warning")});
    }
};

// Runs the tests with a `QCoreApplication`. The moc include that follows is needed because the
// QObject class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestVinWarningsModel)
#include "tst_vinwarningsmodel.moc"
