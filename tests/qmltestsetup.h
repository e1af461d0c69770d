#pragma once

#include "appstartup.h"
#include "qmlregistration.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickStyle>

// Set-up object of the Qt Quick test runners: the program's identity, style and the real
// AppTools module, so that test documents see what the program's documents see. Test
// documents import the program's folders from the resources, e.g. import "qrc:/Components".
class QmlTestSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        AppStartup::setIdentity();
        QQuickStyle::setStyle(QStringLiteral("Universal"));
        QmlRegistration::registerTypes();
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};
