#pragma once

#include "creportcounter.h"
#include "heldfiletask.h"
#include "qmltestsetup.h"
#include "reportcorpus.h"
#include "reporttables.h"
#include "threadgate.h"

#include <QHash>
#include <QMutex>
#include <QQmlContext>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

#include <memory>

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

// The rows of the report tables, as the program's own connection reads them.
class DatabaseView : public QObject
{
    Q_OBJECT

public:
    // The number of rows of the table; -1 when it cannot be counted.
    Q_INVOKABLE int rowCount(const QString &table) const
    {
        QSqlQuery query(QSqlDatabase::database());
        if (!query.exec(QStringLiteral("SELECT COUNT(1) FROM \"%1\"").arg(table)) || !query.next())
            return -1;
        return query.value(0).toInt();
    }
};

// Holds a run where a test needs it, through the real threads: the report writers' lock,
// which every file of a run takes to store its reports, one file held inside its writes,
// and the collection thread, whose walk waits behind a gate until the test lets it go.
class RunGate : public QObject
{
    Q_OBJECT

public:
    ~RunGate() override { releaseWrites(); }

    // The files of a run wait to store their reports until releaseWrites.
    Q_INVOKABLE void holdWrites()
    {
        if (!m_writesHeld)
            reportWriteMutex.lock();
        m_writesHeld = true;
    }
    Q_INVOKABLE void releaseWrites()
    {
        if (m_writesHeld)
            reportWriteMutex.unlock();
        m_writesHeld = false;
    }

    // The file of the next run that stores its reports as the n-th is held in its writes
    // until releaseFile; waitFileHeld returns once it is (false if it did not come).
    Q_INVOKABLE void holdFile(int nth) { m_heldFile = std::make_unique<HeldFileTask>(nth); }
    Q_INVOKABLE bool waitFileHeld() { return m_heldFile && m_heldFile->waitHeld(); }
    Q_INVOKABLE void releaseFile()
    {
        if (m_heldFile)
            m_heldFile->release();
    }
    // Lets the held file go and waits for the pool, once no run goes on.
    Q_INVOKABLE void dropFileHold() { m_heldFile.reset(); }

    // The controller's next collection waits to start until walkToEnd.
    Q_INVOKABLE void holdCollection(QObject *controller)
    {
        m_collection = controller->findChild<QThread *>(QStringLiteral("ReportCollection"));
        if (m_collection)
            m_collectionHeld = std::make_unique<ThreadGate>(m_collection);
    }
    // Lets the held collection go and returns once its walk has ended, without handling an
    // event here: its list of files is then on its way to the controller, not yet there.
    Q_INVOKABLE bool walkToEnd()
    {
        if (!m_collectionHeld)
            return false;
        m_collectionHeld.reset();
        ThreadGate walked(m_collection);
        return true;
    }
    Q_INVOKABLE void releaseCollection() { m_collectionHeld.reset(); }

private:
    bool m_writesHeld = false;
    QThread *m_collection = nullptr;
    std::unique_ptr<ThreadGate> m_collectionHeld;
    std::unique_ptr<HeldFileTask> m_heldFile;
};

// The shared test set-up plus the report folders, published to the documents as corpus,
// the thread pool, published as threadPool, the counter fill, published as counterFill, and
// the run gate, published as runGate, and the database view, published as database.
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
        engine->rootContext()->setContextProperty(QStringLiteral("runGate"), &m_runGate);
        engine->rootContext()->setContextProperty(QStringLiteral("database"), &m_database);
    }

private:
    ReportCorpus m_corpus;
    ThreadPoolView m_threadPool;
    CounterFill m_counterFill;
    RunGate m_runGate;
    DatabaseView m_database;
};
