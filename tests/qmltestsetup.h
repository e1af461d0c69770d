#pragma once

#include "appstartup.h"
#include "qmlregistration.h"
#include "qmlwarningguard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>

// Set-up object of the Qt Quick test runners: the program's identity, style and the real
// AppTools module, so that test documents see what the program's documents see. Test
// documents import the program's folders from the resources, e.g. import "qrc:/Components".
// Every warning that names a QML document of the program or of the test fails the run
// (QmlWarningGuard). The documents see primarySelection: whether the platform has the
// primary selection that a middle click pastes (X11 has, Windows and offscreen have not),
// and editRuns: how many random edit sequences a test runs, from PELKO_EDIT_RUNS (0 when
// unset: the test's own number).
class QmlTestSetup : public QObject
{
    Q_OBJECT

public:
    // Every event of the GUI thread gives the warning check its chance to get back on top
    // of the message handlers. The runner shows each document's window before its tests
    // begin: from then on, every test function that starts does so too.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QmlWarningGuard::attach();
        if (event->type() == QEvent::Show || event->type() == QEvent::Expose) {
            if (auto *view = qobject_cast<QQuickView *>(watched))
                watchTestFunctions(view);
        }
        return QObject::eventFilter(watched, event);
    }

public Q_SLOTS:
    void applicationAvailable()
    {
        QmlWarningGuard::install();
        QCoreApplication::instance()->installEventFilter(this);
        AppStartup::setIdentity();
        QQuickStyle::setStyle(QStringLiteral("Universal"));
        QmlRegistration::registerTypes();
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty(QStringLiteral("primarySelection"),
                                                  QGuiApplication::clipboard()->supportsSelection());
        engine->rootContext()->setContextProperty(QStringLiteral("editRuns"),
                                                  qEnvironmentVariableIntValue("PELKO_EDIT_RUNS"));
        QmlWarningGuard::attach();
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                QmlWarningGuard::engineWarning(warning);
        });
    }
    void cleanupTestCase()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        QmlWarningGuard::finish();
    }

private Q_SLOTS:
    void testFunctionStarts() { QmlWarningGuard::attach(); }

private:
    // The test results of the document announce each test function by name.
    void watchTestFunctions(QQuickView *view)
    {
        if (!view->rootObject())
            return;
        const QList<QObject *> objects = view->rootObject()->findChildren<QObject *>();
        for (QObject *object : objects) {
            if (qstrcmp(object->metaObject()->className(), "QuickTestResult") == 0)
                connect(object, SIGNAL(functionNameChanged()), this, SLOT(testFunctionStarts()), Qt::UniqueConnection);
        }
    }
};
