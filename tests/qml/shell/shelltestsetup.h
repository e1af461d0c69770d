#pragma once

#include "qmltestsetup.h"

#include <QDesktopServices>
#include <QQmlContext>
#include <QUrl>

// Records the web addresses that the program asks the desktop to open, so that a test
// can follow a link without starting a browser.
class UrlOpenRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastUrl READ lastUrl NOTIFY urlOpened)

public:
    QString lastUrl() const { return m_lastUrl; }

public Q_SLOTS:
    void openUrl(const QUrl &url)
    {
        m_lastUrl = url.toString();
        Q_EMIT urlOpened();
    }

Q_SIGNALS:
    void urlOpened();

private:
    QString m_lastUrl;
};

// The shared test set-up plus the URL recorder, published to the documents as urlRecorder.
class ShellTestSetup : public QmlTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_recorder, "openUrl");
        engine->rootContext()->setContextProperty(QStringLiteral("urlRecorder"), &m_recorder);
    }

private:
    UrlOpenRecorder m_recorder;
};
