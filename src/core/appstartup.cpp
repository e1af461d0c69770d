#include "appstartup.h"

#include "pappcontext.h"
#include "qmlregistration.h"
#include "signalquitter.h"
#include "standardstreams.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTranslator>

#include <memory>

const char *const AppStartup::organizationDomain = "https://www.pelko.example";

void AppStartup::setIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("PELKO Tools"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2024.06.10-release"));
    QCoreApplication::setOrganizationName(QStringLiteral("PELKO GmbH"));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
}

QString AppStartup::installTranslation(QTranslator *translator, const QStringList &uiLanguages)
{
    for (const QString &language : uiLanguages) {
        const QString baseName = QStringLiteral("PELKO_WarrantyCode_") + QLocale(language).name();
        if (translator->load(QStringLiteral(":/i18n/") + baseName)) {
            QCoreApplication::installTranslator(translator);
            return baseName;
        }
    }
    return QString();
}

void AppStartup::shutdown()
{
    if (CReportProc *proc = PAppContext::instance()->reportsProc())
        proc->blockingCancelProcessing();
}

int AppStartup::run(int argc, char *argv[], const QUrl &mainUrl)
{
    // Before anything opens a file or a socket: a closed standard stream would lend its
    // number to the first one.
    StandardStreams::fillClosed();
    // Before the first message: the console may be gone already.
    SignalQuitter::ignoreClosedConsole();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    setIdentity();

    auto app = std::make_unique<QGuiApplication>(argc, argv);
    // SIGTERM, SIGINT and SIGHUP quit the event loop as closing the window does. Owned by the
    // application object, so that it watches until the log has been handed to the file.
    new SignalQuitter(app.get());
    auto translator = std::make_unique<QTranslator>();
    installTranslation(translator.get(), QLocale::system().uiLanguages());

    QQuickStyle::setStyle(QStringLiteral("Universal"));
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QmlRegistration::registerTypes();

    QObject::connect(
        engine.get(), &QQmlApplicationEngine::objectCreated, app.get(),
        [mainUrl](QObject *object, const QUrl &url) {
            if (!object && url == mainUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, app.get(), &AppStartup::shutdown, Qt::DirectConnection);

    engine->load(mainUrl);
    const int exitCode = app->exec();

    engine.reset();
    translator.reset();
    app.reset();
    return exitCode;
}
