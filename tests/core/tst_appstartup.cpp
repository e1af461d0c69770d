/*
 * Tests AppStartup: the application identity it sets, which translation catalogue
 * installTranslation picks from a list of preferred languages, and the exit code of run when the
 * main document fails to load. QTEST_APPLESS_MAIN creates no application object, so translation
 * builds its own QCoreApplication from a writable local argv, and run is handed such arguments
 * too.
 */
#include "appstartup.h"
#include "globalutility.h"
#include "pappcontext.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

// Identity, the choice of translation catalogue, and the exit code when the main
// document cannot be created.
class TestAppStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity()
    {
        AppStartup::setIdentity();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("PELKO Tools"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2024.06.10-release"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("PELKO GmbH"));
        QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
    }

    void translation_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("installed");
        // German is passed over and US English taken, the same as with US English alone; where no
        // listed language has a catalogue, the returned name is empty.
        QTest::newRow("German then US English") << QStringList{QStringLiteral("de-DE"), QStringLiteral("en-US")}
                                                << QStringLiteral("PELKO_WarrantyCode_en_US");
        QTest::newRow("US English") << QStringList{QStringLiteral("en-US")} << QStringLiteral("PELKO_WarrantyCode_en_US");
        QTest::newRow("French only") << QStringList{QStringLiteral("fr-FR")} << QString();
        QTest::newRow("no languages") << QStringList{} << QString();
    }
    void translation()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, installed);
        int argc = 1;
        char name[] = "tst_appstartup";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        QTranslator translator;
        QCOMPARE(AppStartup::installTranslation(&translator, languages), installed);
        QCOMPARE(translator.isEmpty(), true); // the catalogue holds no messages
        // With an empty catalogue installed, a lookup falls back to its source text.
        QCOMPARE(QCoreApplication::translate("QObject", "Decode Service Code"), QStringLiteral("Decode Service Code"));
    }

    void brokenMainDocumentExitsWithMinusOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("main.qml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is not valid QML, so creating the main document from it fails.
        file.write("import QtQuick 2.12\nItem { this is not QML }\n");
        file.close();

        int argc = 1;
        char name[] = "tst_appstartup";
        char *argv[] = {name, nullptr};
        QCOMPARE(AppStartup::run(argc, argv, QUrl::fromLocalFile(path)), -1);

        // The shutdown step still created the context, with its start-up work.
        QVERIFY(PAppContext::exists());
        // Both files lie under the application data location, so their presence shows that the
        // start-up work ran although the document failed.
        QVERIFY(QFile::exists(GlobalUtility::appDataPath() + QStringLiteral("/log.txt")));
        QVERIFY(QFile::exists(GlobalUtility::databasePath()));
    }
};

QTEST_APPLESS_MAIN(TestAppStartup)
#include "tst_appstartup.moc"
