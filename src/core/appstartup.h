#pragma once

#include <QStringList>
#include <QUrl>

class QTranslator;

// The program's start-up and shutdown around the QML engine: identity, translation,
// style, type registration, loading the main document and the exit code.
class AppStartup
{
public:
    static const char *const organizationDomain;

    // Application name, version, organisation name and domain.
    static void setIdentity();
    // Installs the first catalogue that loads for the given interface languages (most
    // preferred first); returns the catalogue's file name, or empty when none loads.
    static QString installTranslation(QTranslator *translator, const QStringList &uiLanguages);
    // Runs the whole program on the given main document; returns the exit code.
    static int run(int argc, char *argv[], const QUrl &mainUrl = QUrl(QStringLiteral("qrc:/main.qml")));
    // Cancels report processing and waits for it; runs when the event loop has ended.
    static void shutdown();
};
