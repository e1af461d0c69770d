/*
 * Tests PAppContext under the build type this test was compiled for, given as
 * PELKO_EXPECTED_BUILD_TYPE and compared with the one GlobalFlags reports. The first call to
 * instance() does the start-up work that startUpWork checks, and later slots reuse that same
 * object, so the slots rely on running in order within one process. The QML slots register the
 * types and reach the AppContext singleton and the VinDecode type through components built in
 * memory.
 */
#include "globalflags.h"
#include "globalutility.h"
#include "appstartup.h"
#include "pappcontext.h"
#include "qmlregistration.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

// The context under one tool set (this test is built once per build type): start-up
// work, the tools listed, and one context shared by native code and QML.
class TestPAppContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppStartup::setIdentity(); }

    // The build type compiled into this test must match the one the application reports.
    void buildType() { QCOMPARE(GlobalFlags::instance()->buildType(), int(PELKO_EXPECTED_BUILD_TYPE)); }

    void startUpWork()
    {
        PAppContext *context = PAppContext::instance();
        QVERIFY(context);
        // A second call returns the same object rather than a new context.
        QCOMPARE(PAppContext::instance(), context);
        QVERIFY(QFile::exists(GlobalUtility::appDataPath() + QStringLiteral("/log.txt")));
        QVERIFY(QFile::exists(GlobalUtility::databasePath()));
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM W358TESTSNAME")));
        QVERIFY(query.next());
        // Start-up fills the W358TESTSNAME table with 100 rows.
        QCOMPARE(query.value(0).toInt(), 100);
        // After start-up, the firstinstall setting reads false.
        QCOMPARE(QSettings().value(QStringLiteral("firstinstall")).toBool(), false);
        QVERIFY(context->unitConv());
        QVERIFY(context->reportsProc());
        QVERIFY(context->clipboard());
        QVERIFY(context->warrantyCode());
        QCOMPARE(context->reportsCounter(), CReportCounter::instance());
    }

    void vinDecoderForBuildType()
    {
        PAppContext *context = PAppContext::instance();
        // Only the CUSTOMER build has no VIN decoder.
        const bool expected = PELKO_EXPECTED_BUILD_TYPE != GlobalFlags::CUSTOMER;
        QCOMPARE(context->vinDecode() != nullptr, expected);
        // The vinDecode property, read by name, must give the same pointer as the getter, which is
        // what QML sees.
        QCOMPARE(context->property("vinDecode").value<VinDecode *>(), context->vinDecode());
        if (expected)
            QCOMPARE(context->vinDecode()->parent(), context);
    }

    void toolsForBuildType()
    {
        // The expected order: the service-code decoder always, three more tools outside CUSTOMER
        // builds, and the test tool last in TEST builds.
        QStringList expected{QStringLiteral("Decode Service Code")};
        if (PELKO_EXPECTED_BUILD_TYPE != GlobalFlags::CUSTOMER)
            expected << QStringLiteral("W358 Reports Processor") << QStringLiteral("AC Database compare")
                     << QStringLiteral("VIN Decode");
        if (PELKO_EXPECTED_BUILD_TYPE == GlobalFlags::TEST)
            expected << QStringLiteral("Test Tool");

        const ToolItemModel *model = PAppContext::instance()->toolsModel();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row, 0), ToolItemModel::NameRole).toString();
        QCOMPARE(names, expected);
        // In a TEST build, the test tool sits at row 4, after the four other tools.
        if (PELKO_EXPECTED_BUILD_TYPE == GlobalFlags::TEST)
            QCOMPARE(model->data(model->index(4, 0), ToolItemModel::IconRole).toUrl(),
                     QUrl(QStringLiteral("qrc:/Images/Icons/process.png")));
    }

    void qmlSeesTheSameContext()
    {
        QmlRegistration::registerTypes();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.12\nimport AppTools 1.0\n"
                          "QtObject { property var ctx: AppContext; property int tools: AppContext.toolsModel.rowCount();\n"
                          "  property var vin: AppContext.vinDecode }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // ctx, tools and vin must all resolve to this process's one context, not to a second one
        // made for the engine.
        QCOMPARE(object->property("ctx").value<QObject *>(), PAppContext::instance());
        QCOMPARE(object->property("tools").toInt(), PAppContext::instance()->toolsModel()->rowCount());
        QCOMPARE(object->property("vin").value<QObject *>(), PAppContext::instance()->vinDecode());
        // The engine owns the singleton: keep this process's context alive for the next tests.
        QQmlEngine::setObjectOwnership(PAppContext::instance(), QQmlEngine::CppOwnership);
    }

    void vinDecodeIsUncreatable()
    {
        QmlRegistration::registerTypes();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Instantiating VinDecode in QML must fail, with the reason text checked below.
        component.setData("import QtQuick 2.12\nimport AppTools 1.0\nVinDecode {}", QUrl());
        QVERIFY(component.isError());
        QVERIFY2(component.errorString().contains(QStringLiteral("register the VinDecode class to qml")),
                 qPrintable(component.errorString()));
    }
};

QTEST_MAIN(TestPAppContext)
#include "tst_pappcontext.moc"
