#pragma once

#include "globalutility.h"
#include "pelkologger.h"
#include "qmltestsetup.h"

#include <QDesktopServices>
#include <QFile>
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

// Reads the program's log file as written so far.
class LogReader : public QObject
{
    Q_OBJECT

public:
    // Lines of log.txt that begin with the given text, after the logger wrote what is queued.
    Q_INVOKABLE int countLines(const QString &start) const
    {
        PelkoLogger::instance()->flush();
        QFile file(GlobalUtility::appDataPath() + QStringLiteral("/log.txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return -1;
        int count = 0;
        while (!file.atEnd()) {
            if (QString::fromUtf8(file.readLine()).startsWith(start))
                ++count;
        }
        return count;
    }
};

// The shared test set-up plus the URL recorder and the log reader, published to the
// documents as urlRecorder and logReader.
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
        engine->rootContext()->setContextProperty(QStringLiteral("logReader"), &m_logReader);
    }

private:
    UrlOpenRecorder m_recorder;
    LogReader m_logReader;
};
