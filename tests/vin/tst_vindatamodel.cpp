/*
 * Exercises VinDataModel directly and through a VinDataSortProxyModel laid on top of it. Rows
 * enter only through addRow, whose four texts become variable, value and two identifiers, and
 * leave only through clear, which resets the model. Wherever rows change, a
 * QAbstractItemModelTester watches the model or proxy and fails the case on any inconsistent
 * signal or index. The proxy cases attach the proxy before filling the source, so sorting and
 * filtering are checked as rows arrive.
 */
#include "vindatamodel.h"
#include "vindatasortproxymodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The result model (roles by number, header texts, insert and reset signals) and its
// proxy (UTF-16 order of the sort, case-sensitive search on the variable name only).
class TestVinDataModel : public QObject
{
    Q_OBJECT

private:
    using Row = QVector<QString>;

    // Each Row must hold at least four texts, since at() reads indexes 0 to 3. They go to addRow
    // in that order.
    static void fill(VinDataModel &model, const QList<Row> &rows)
    {
        for (const Row &row : rows)
            model.addRow(row.at(0), row.at(1), row.at(2), row.at(3));
    }

    // The proxy's rows as "variable=value" texts, top to bottom.
    static QStringList shown(const QAbstractItemModel &proxy)
    {
        // Reads the display role of columns 0 and 1, so the list shows what a view sees after
        // sorting and filtering.
        QStringList rows;
        for (int row = 0; row < proxy.rowCount(); ++row)
            rows << proxy.data(proxy.index(row, 0)).toString() + QLatin1Char('=')
                    + proxy.data(proxy.index(row, 1)).toString();
        return rows;
    }

    static QList<Row> sampleRows()
    {
        // The rows mix the cases the proxy tests rely on: "Make" and "model" differ in the case of
        // the first letter, "Ärger" starts outside ASCII, "Drive Type" has "Make" only in its
        // value, and two rows have no value identifier.
        return {
            {QStringLiteral("Make"), QStringLiteral("BMW"), QStringLiteral("26"), QStringLiteral("452")},
            {QStringLiteral("model"), QStringLiteral("X3"), QStringLiteral("28"), QStringLiteral("1719")},
            {QStringLiteral("Model Year"), QStringLiteral("2011"), QStringLiteral("29"), QString()},
            {QStringLiteral("Ärger"), QStringLiteral("5,001 - 6,000 lb"), QStringLiteral("25"), QStringLiteral("17")},
            {QStringLiteral("Drive Type"), QStringLiteral("Make of axle"), QStringLiteral("15"), QStringLiteral("3")},
            {QStringLiteral("Doors"), QStringLiteral("4"), QStringLiteral("14"), QString()},
        };
    }

private Q_SLOTS:
    void emptyModel()
    {
        VinDataModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        // The column count does not depend on the rows: it is two even when the model is empty.
        QCOMPARE(model.columnCount(), 2);
        QVERIFY(!model.index(0, 0).isValid());
        QVERIFY(!model.data(model.index(0, 0), 0).isValid());
    }

    void dataByRole_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        const QVariant invalid;
        // Role 0 is the display role and follows the column. Roles 1 to 4 give the same field in
        // either column, as the next rows show.
        QTest::newRow("display of column 0") << 0 << 0 << 0 << QVariant(QStringLiteral("w"));
        QTest::newRow("display of column 1") << 0 << 1 << 0 << QVariant(QStringLiteral("x"));
        QTest::newRow("variable in column 1") << 0 << 1 << 1 << QVariant(QStringLiteral("w"));
        QTest::newRow("value in column 0") << 0 << 0 << 2 << QVariant(QStringLiteral("x"));
        QTest::newRow("variableId") << 0 << 0 << 3 << QVariant(QStringLiteral("y"));
        QTest::newRow("valueId") << 0 << 0 << 4 << QVariant(QStringLiteral("z"));
        // Only roles 0 to 4 carry data. Role 5 and Qt::UserRole give an invalid QVariant on a
        // valid index.
        QTest::newRow("role 5") << 0 << 0 << 5 << invalid;
        QTest::newRow("user role") << 0 << 0 << int(Qt::UserRole) << invalid;
        // Column 2, row 1 of a one-row model, and row -1 give no valid index at all.
        QTest::newRow("column 2") << 0 << 2 << 0 << invalid;
        QTest::newRow("row 1") << 1 << 0 << 0 << invalid;
        QTest::newRow("negative row") << -1 << 0 << 0 << invalid;
    }
    void dataByRole()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        VinDataModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addRow(QStringLiteral("w"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
        const QModelIndex index = model.index(row, column);
        // A valid index exists only for row 0 in column 0 or 1. For example, "role 5" uses row 0
        // and column 0, so its index is valid though its data is not.
        QCOMPARE(index.isValid(), expected.isValid() || (row == 0 && column < 2));
        const QVariant value = model.data(index, role);
        QCOMPARE(value, expected);
        // Every field comes back as a QString, not as some other type that merely converts to the
        // same text.
        if (value.isValid())
            QCOMPARE(value.userType(), int(QMetaType::QString));
        // An index of another model gives nothing either.
        VinDataModel other;
        other.addRow(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"));
        // Row 0, column 0 exists in both models, so the only difference is which model the index
        // belongs to.
        QVERIFY(!model.data(other.index(0, 0), 0).isValid());
    }

    void headerTexts_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        // The text depends on the section alone. Orientation and role are not looked at, so a
        // vertical tool tip for section 0 still reads "Variable name".
        QTest::newRow("0 vertical tool tip") << 0 << int(Qt::Vertical) << int(Qt::ToolTipRole)
                                            << QVariant(QStringLiteral("Variable name"));
        QTest::newRow("0 horizontal display") << 0 << int(Qt::Horizontal) << 0 << QVariant(QStringLiteral("Variable name"));
        QTest::newRow("1 horizontal display") << 1 << int(Qt::Horizontal) << 0 << QVariant(QStringLiteral("Value"));
        QTest::newRow("1 vertical user role") << 1 << int(Qt::Vertical) << int(Qt::UserRole) << QVariant(QStringLiteral("Value"));
        // Sections other than 0 and 1 give an invalid QVariant.
        QTest::newRow("2 horizontal display") << 2 << int(Qt::Horizontal) << 0 << QVariant();
        QTest::newRow("-1 horizontal display") << -1 << int(Qt::Horizontal) << 0 << QVariant();
    }
    void headerTexts()
    {
        QFETCH(int, section);
        QFETCH(int, orientation);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        VinDataModel model;
        QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), expected);
    }

    void roleNames()
    {
        VinDataModel model;
        // The hash is compared whole: exactly these five roles, with role 0 named display, and no
        // further names.
        const QHash<int, QByteArray> expected{
            {0, "display"}, {1, "variable"}, {2, "value"}, {3, "variableId"}, {4, "valueId"}};
        QCOMPARE(model.roleNames(), expected);
    }

    void insertAndResetSignals_data()
    {
        QTest::addColumn<int>("rowsBefore");
        QTest::newRow("empty") << 0;
        QTest::newRow("three rows") << 3;
    }
    void insertAndResetSignals()
    {
        QFETCH(int, rowsBefore);
        VinDataModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // mid(0, 0) gives no rows and mid(0, 3) the first three, so the new row lands at index 0
        // or 3.
        fill(model, sampleRows().mid(0, rowsBefore));

        QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // addRow appends. This is one insertion under the invalid root, whose first and last row
        // both equal the row count before it.
        model.addRow(QStringLiteral("Doors"), QStringLiteral("4"), QStringLiteral("14"), QString());
        for (QSignalSpy *spy : {&aboutToInsert, &inserted}) {
            QCOMPARE(spy->count(), 1);
            QVERIFY(!spy->first().at(0).toModelIndex().isValid());
            QCOMPARE(spy->first().at(1).toInt(), rowsBefore);
            QCOMPARE(spy->first().at(2).toInt(), rowsBefore);
        }
        QCOMPARE(model.data(model.index(rowsBefore, 0), 0).toString(), QStringLiteral("Doors"));

        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // clear resets rather than removes, so views get modelAboutToBeReset and modelReset, not
        // removal signals.
        model.clear();
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 2);
        // A second clear on an empty model still emits a reset.
        model.clear();
        QCOMPARE(reset.count(), 2);
    }

    void proxySort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Code-unit order: upper-case letters before lower-case ones, "Ä" (U+00C4) after both.
        QTest::newRow("variable descending")
            << 0 << 1
            << QStringList{QStringLiteral("Ärger=5,001 - 6,000 lb"), QStringLiteral("model=X3"),
                           QStringLiteral("Model Year=2011"), QStringLiteral("Make=BMW"), QStringLiteral("Drive Type=Make of axle"),
                           QStringLiteral("Doors=4")};
        // Traced: "Doors" comes before "Drive Type" because o (U+006F) is below r (U+0072). "Model
        // Year" comes before "model" because M is U+004D and m is U+006D.
        QTest::newRow("variable ascending")
            << 0 << 0
            << QStringList{QStringLiteral("Doors=4"), QStringLiteral("Drive Type=Make of axle"), QStringLiteral("Make=BMW"),
                           QStringLiteral("Model Year=2011"), QStringLiteral("model=X3"),
                           QStringLiteral("Ärger=5,001 - 6,000 lb")};
        // Values sort as text, not as numbers. "2011" comes before "4" because 2 is below 4, and
        // every value that starts with a digit comes before B, M and X.
        QTest::newRow("value ascending")
            << 1 << 0
            << QStringList{QStringLiteral("Model Year=2011"), QStringLiteral("Doors=4"), QStringLiteral("Ärger=5,001 - 6,000 lb"),
                           QStringLiteral("Make=BMW"), QStringLiteral("Drive Type=Make of axle"), QStringLiteral("model=X3")};
    }
    void proxySort()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        VinDataModel model;
        VinDataSortProxyModel proxy;
        proxy.setSourceModel(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model, sampleRows());
        // Called as the page calls it: through the meta-object, with the order as a number.
        QVERIFY(QMetaObject::invokeMethod(&proxy, "sort", Q_ARG(int, column), Q_ARG(Qt::SortOrder, Qt::SortOrder(order))));
        QCOMPARE(shown(proxy), expected);
    }

    void proxySearch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        // With no sort column set, the proxy keeps the source order, which is the order addRow was
        // called in.
        QTest::newRow("empty pattern shows all") << QString()
                                                 << QStringList{QStringLiteral("Make=BMW"), QStringLiteral("model=X3"),
                                                                QStringLiteral("Model Year=2011"),
                                                                QStringLiteral("Ärger=5,001 - 6,000 lb"),
                                                                QStringLiteral("Drive Type=Make of axle"), QStringLiteral("Doors=4")};
        // "Make" is also in a value, which does not count.
        QTest::newRow("word in variable names only") << QStringLiteral("Make") << QStringList{QStringLiteral("Make=BMW")};
        // "model" with a lower-case m does not match, so only "Model Year" remains.
        QTest::newRow("letter case counts") << QStringLiteral("Model")
                                            << QStringList{QStringLiteral("Model Year=2011")};
        // The pattern is a regular expression: ^ anchors it at the start of the variable name.
        QTest::newRow("regular expression") << QStringLiteral("^D")
                                            << QStringList{QStringLiteral("Drive Type=Make of axle"), QStringLiteral("Doors=4")};
        // "BMW" appears only as a value, so no row passes.
        QTest::newRow("nothing matches") << QStringLiteral("BMW") << QStringList();
    }
    void proxySearch()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        VinDataModel model;
        VinDataSortProxyModel proxy;
        proxy.setSourceModel(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model, sampleRows());
        // The filter setter is reached by name, so it must stay callable through the meta-object.
        QVERIFY(QMetaObject::invokeMethod(&proxy, "setFilterRegExp", Q_ARG(QString, pattern)));
        QCOMPARE(shown(proxy), expected);
    }

    void rowsAddedWhileSortedAndFiltered()
    {
        VinDataModel model;
        VinDataSortProxyModel proxy;
        proxy.setSourceModel(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Sort and pattern are set while the source is still empty. Rows added afterwards must be
        // placed and filtered as they arrive.
        proxy.sort(0, Qt::DescendingOrder);
        proxy.setFilterRegExp(QStringLiteral("Type"));
        fill(model, sampleRows());
        model.addRow(QStringLiteral("Body Type"), QStringLiteral("SUV"), QStringLiteral("5"), QString());
        model.addRow(QStringLiteral("Fuel Type"), QStringLiteral("Gasoline"), QStringLiteral("24"), QString());
        // "Engine" has "Type" only in its value and stays hidden. Of the three names that contain
        // "Type", descending order gives Fuel, Drive, Body.
        model.addRow(QStringLiteral("Engine"), QStringLiteral("Type N55"), QStringLiteral("18"), QString());
        QCOMPARE(shown(proxy), (QStringList{QStringLiteral("Fuel Type=Gasoline"), QStringLiteral("Drive Type=Make of axle"),
                                            QStringLiteral("Body Type=SUV")}));
        // A new result keeps the sort and the pattern.
        model.clear();
        model.addRow(QStringLiteral("A Type"), QStringLiteral("1"), QString(), QString());
        model.addRow(QStringLiteral("Z Type"), QStringLiteral("2"), QString(), QString());
        // Z before A shows the descending order survived the reset.
        QCOMPARE(shown(proxy), (QStringList{QStringLiteral("Z Type=2"), QStringLiteral("A Type=1")}));
    }
};

QTEST_GUILESS_MAIN(TestVinDataModel)
#include "tst_vindatamodel.moc"
