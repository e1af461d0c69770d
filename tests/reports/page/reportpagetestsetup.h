#pragma once

#include "qmltestsetup.h"
#include "reportcorpus.h"

#include <QQmlContext>
#include <QThreadPool>

// The global thread pool, on which the report files are processed, as the documents see it.
class ThreadPoolView : public QObject
{
    Q_OBJECT

public:
    // The pool's threads that run a task; a thread of a suspended run that waits to go on
    // has given its place back and does not count.
    Q_INVOKABLE int activeThreadCount() const { return QThreadPool::globalInstance()->activeThreadCount(); }
};

// The shared test set-up plus the report folders, published to the documents as corpus,
// and the thread pool, published as threadPool.
class ReportPageTestSetup : public QmlTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("corpus"), &m_corpus);
        engine->rootContext()->setContextProperty(QStringLiteral("threadPool"), &m_threadPool);
    }

private:
    ReportCorpus m_corpus;
    ThreadPoolView m_threadPool;
};
