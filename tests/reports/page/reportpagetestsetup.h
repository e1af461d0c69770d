#pragma once

#include "creportcounter.h"
#include "qmltestsetup.h"
#include "reportcorpus.h"

#include <QHash>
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

// Raises the file counter's numbers as a run over millions of files does, without the files:
// the counter's own slots, each change announced once at the end.
class CounterFill : public QObject
{
    Q_OBJECT

public:
    // Adds n to the counter whose slot is named (foundFile, newFile, changedFile,
    // unchangedFile, skippedFile); false for another name.
    Q_INVOKABLE bool add(const QString &slot, int n) const
    {
        using Slot = void (CReportCounter::*)(QString);
        static const QHash<QString, Slot> counters = {
            { QStringLiteral("foundFile"), &CReportCounter::foundFile },
            { QStringLiteral("newFile"), &CReportCounter::newFile },
            { QStringLiteral("changedFile"), &CReportCounter::changedFile },
            { QStringLiteral("unchangedFile"), &CReportCounter::unchangedFile },
            { QStringLiteral("skippedFile"), &CReportCounter::skippedFile },
        };
        const Slot count = counters.value(slot, nullptr);
        if (!count)
            return false;
        CReportCounter *counter = CReportCounter::instance();
        const bool blocked = counter->blockSignals(true);
        for (int i = 1; i < n; ++i)
            (counter->*count)(QString());
        counter->blockSignals(blocked);
        if (n > 0)
            (counter->*count)(QString());
        return true;
    }
};

// The shared test set-up plus the report folders, published to the documents as corpus,
// the thread pool, published as threadPool, and the counter fill, published as counterFill.
class ReportPageTestSetup : public QmlTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("corpus"), &m_corpus);
        engine->rootContext()->setContextProperty(QStringLiteral("threadPool"), &m_threadPool);
        engine->rootContext()->setContextProperty(QStringLiteral("counterFill"), &m_counterFill);
    }

private:
    ReportCorpus m_corpus;
    ThreadPoolView m_threadPool;
    CounterFill m_counterFill;
};
