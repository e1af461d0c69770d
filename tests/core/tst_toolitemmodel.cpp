/*
 * Tests ToolItemModel as a flat list through Qt's model API. The fill helper appends numbered tool
 * records, and each test builds its own model, so nothing carries over between rows or tests. Each
 * data-driven test has a _data function that adds columns and named rows, and a body that reads
 * them back with QFETCH.
 */
#include "toolitemmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The tool list: index validity, role values by number and the insertion signals.
class TestToolItemModel : public QObject
{
    Q_OBJECT

private:
    // Numbering restarts at 0 on each call, so a second call repeats names already present. Record
    // i carries i in its name, description, page and both icon URLs.
    static void fill(ToolItemModel &model, int rows)
    {
        for (int i = 0; i < rows; ++i)
            model.addTool(QStringLiteral("Tool %1").arg(i), QStringLiteral("Description %1").arg(i),
                          QStringLiteral("qrc:/Pages/Page%1.qml").arg(i), QUrl(QStringLiteral("qrc:/icon%1.svg").arg(i)),
                          QUrl(QStringLiteral("qrc:/icon%1_pressed.svg").arg(i)));
    }

private Q_SLOTS:
    void emptyModel()
    {
        ToolItemModel model;
        // While the tester lives it checks the model's structural consistency. QtTest mode turns
        // any breach into a failure of the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        const QModelIndex index = model.index(0, 0);
        QVERIFY(!index.isValid());
        // Asking data of an invalid index yields an empty QVariant and does not fail.
        QVERIFY(!model.data(index, ToolItemModel::NameRole).isValid());
    }

    void indexValidity_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("valid");
        // With three rows and five columns, valid indexes span rows 0 to 2 and columns 0 to 4. The
        // failing rows probe one step past each edge.
        QTest::newRow("last cell") << 2 << 4 << true;
        QTest::newRow("first cell") << 0 << 0 << true;
        QTest::newRow("column past end") << 2 << 5 << false;
        QTest::newRow("row past end") << 3 << 0 << false;
        QTest::newRow("negative row") << -1 << 0 << false;
        QTest::newRow("negative column") << 0 << -1 << false;
    }
    void indexValidity()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, valid);
        ToolItemModel model;
        fill(model, 3);
        QCOMPARE(model.index(row, column).isValid(), valid);
        // The parent of every index is invalid, so the model is one level deep.
        QVERIFY(!model.parent(model.index(0, 0)).isValid());
    }

    void dataByRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        // Roles are given by number, so these rows pin the role numbering as well as the values.
        // Row 1 of the filled model is record 1.
        QTest::newRow("name") << 0 << QVariant(QStringLiteral("Tool 1"));
        QTest::newRow("description") << 1 << QVariant(QStringLiteral("Description 1"));
        QTest::newRow("icon") << 2 << QVariant(QUrl(QStringLiteral("qrc:/icon1.svg")));
        QTest::newRow("iconPressed") << 3 << QVariant(QUrl(QStringLiteral("qrc:/icon1_pressed.svg")));
        QTest::newRow("page") << 4 << QVariant(QStringLiteral("qrc:/Pages/Page1.qml"));
        // A role past the last one, and Qt::UserRole, both give an empty QVariant.
        QTest::newRow("role 5") << 5 << QVariant();
        QTest::newRow("user role") << int(Qt::UserRole) << QVariant();
    }
    void dataByRole()
    {
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        ToolItemModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model, 3);
        // Every column of a row gives the same record.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(model.data(model.index(1, column), role), expected);
    }

    void roleNames()
    {
        ToolItemModel model;
        const QHash<int, QByteArray> names = model.roleNames();
        const QHash<int, QByteArray> expected{{0, "name"}, {1, "description"}, {2, "icon"}, {3, "iconPressed"}, {4, "page"}};
        QCOMPARE(names, expected);
    }

    void addToolSignalsInsertion()
    {
        ToolItemModel model;
        fill(model, 2);
        QSignalSpy about(&model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // This appends a second "Tool 0" after two rows. It must announce exactly one insertion,
        // with an invalid (top-level) parent and first and last both row 2, and it must accept the
        // duplicate name.
        fill(model, 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(about.count(), 1);
        QVERIFY(!inserted.at(0).at(0).toModelIndex().isValid());
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);
        QCOMPARE(model.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestToolItemModel)
#include "tst_toolitemmodel.moc"
