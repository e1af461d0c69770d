#pragma once

#include "qmltestsetup.h"
#include "vindecode.h"
#include "vinloopback.h"
#include "vintestserver.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Files of the page tests: where the CSV exports go and what they hold.
class TestFiles : public QObject
{
    Q_OBJECT

public:
    // The file URL of a file in the test's own folder, as a save dialog would give it.
    Q_INVOKABLE QString url(const QString &name) const
    {
        return QUrl::fromLocalFile(m_dir.filePath(name)).toString();
    }
    Q_INVOKABLE QString localPath(const QString &name) const { return m_dir.filePath(name); }
    Q_INVOKABLE bool exists(const QString &name) const { return QFile::exists(m_dir.filePath(name)); }
    Q_INVOKABLE bool makeFolder(const QString &name) const { return QDir(m_dir.path()).mkpath(name); }
    // The file's bytes as UTF-8 text, or "<missing>" when it cannot be read.
    Q_INVOKABLE QString read(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return QString::fromUtf8(file.readAll());
    }

private:
    QTemporaryDir m_dir;
};

// The replies of a decoder that are still there: none once every request has delivered
// its outcome or has been ended.
class ReplyCounter : public QObject
{
    Q_OBJECT

public:
    explicit ReplyCounter(QObject *owner)
        : m_owner(owner)
    {
    }
    Q_INVOKABLE int count() const { return m_owner->findChildren<QNetworkReply *>().size(); }

private:
    QObject *m_owner;
};

// The shared test set-up plus a local HTTPS server that the client trusts and a VIN
// decoder pointed at it, published to the documents as vinServer and testVinDecode, the
// decoder's replies as vinReplies, and the export folder as testFiles. PELKO_SHOT_DIR, when set, is published as shotDir: the
// screenshot case then saves its pictures there.
class VinPageTestSetup : public QmlTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        if (!VinTestServer::trustTestCertificate())
            qFatal("the test certificate could not be trusted");
        m_server = std::make_unique<VinTestServer>();
        if (!m_server->start())
            qFatal("the local HTTPS server did not start");
        m_vinDecode = std::make_unique<VinDecode>(nullptr, m_server->baseUrl());
        if (!makeLoopbackAccessibleBelow(m_vinDecode.get()))
            qFatal("the VIN decoder has no request object");
        m_replies = std::make_unique<ReplyCounter>(m_vinDecode.get());
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("vinServer"), m_server.get());
        context->setContextProperty(QStringLiteral("testVinDecode"), m_vinDecode.get());
        context->setContextProperty(QStringLiteral("vinReplies"), m_replies.get());
        context->setContextProperty(QStringLiteral("testFiles"), &m_files);
        context->setContextProperty(QStringLiteral("shotDir"), qEnvironmentVariable("PELKO_SHOT_DIR"));
    }

private:
    std::unique_ptr<VinTestServer> m_server;
    std::unique_ptr<VinDecode> m_vinDecode;
    std::unique_ptr<ReplyCounter> m_replies;
    TestFiles m_files;
};
