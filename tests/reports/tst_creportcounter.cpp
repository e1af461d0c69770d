/*
 * Checks the process-wide report counter through its five per-kind slots and change signals. init
 * zeroes the counts before each test, and values reads all five in a fixed order that the data
 * table's index column relies on. Signals are watched with spies, with a slot that records signal
 * names, or with a lambda that records the emitting thread. The last test feeds the counter from
 * thread-pool workers, whose queued calls land only once QTRY_COMPARE runs the test thread's event
 * loop.
 */
#include "creportcounter.h"
#include "creportfileproc.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

// The five file counters: each slot counts its own number, the reset announces all five,
// and updates sent from many threads at once all arrive, on the counter's thread.
class TestCReportCounter : public QObject
{
    Q_OBJECT

private:
    // Order is new, changed, found, unchanged, skipped; the index column of
    // slotCountsItsOwnNumber_data points into this vector, so reordering it breaks those rows.
    static QVector<int> values(const CReportCounter *c)
    {
        return {c->newFiles(), c->changedFiles(), c->foundFiles(), c->unchangedFiles(), c->skippedFiles()};
    }

private Q_SLOTS:
    // The singleton keeps its counts between test functions, so without this reset the totals from
    // an earlier test would add to the expected ones.
    void init() { CReportCounter::instance()->resetCounters(); }

    void singleton()
    {
        QCOMPARE(CReportCounter::instance(), CReportCounter::instance());
        // updatesFromManyThreads expects every change signal to come from this thread, so the
        // counter must live here.
        QCOMPARE(CReportCounter::instance()->thread(), QThread::currentThread());
        QVERIFY(!CReportCounter::instance()->parent());
    }

    void slotCountsItsOwnNumber_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("newFile") << QByteArray("newFile") << 0 << QByteArray(SIGNAL(newFilesChanged()));
        QTest::newRow("changedFile") << QByteArray("changedFile") << 1 << QByteArray(SIGNAL(changedFilesChanged()));
        QTest::newRow("foundFile") << QByteArray("foundFile") << 2 << QByteArray(SIGNAL(foundFilesChanged()));
        QTest::newRow("unchangedFile") << QByteArray("unchangedFile") << 3 << QByteArray(SIGNAL(unchangedFilesChanged()));
        QTest::newRow("skippedFile") << QByteArray("skippedFile") << 4 << QByteArray(SIGNAL(skippedFilesChanged()));
    }
    void slotCountsItsOwnNumber()
    {
        QFETCH(QByteArray, slot);
        QFETCH(int, index);
        QFETCH(QByteArray, signal);
        CReportCounter *counter = CReportCounter::instance();
        QSignalSpy own(counter, signal.constData());
        // Shows whether a slot other than newFile also announces new files: 3 emissions are
        // expected in the newFile row and none in the four others.
        QSignalSpy others(counter, SIGNAL(newFilesChanged()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(QMetaObject::invokeMethod(counter, slot.constData(), Q_ARG(QString, QStringLiteral("/r/x.txt"))));
        QVector<int> expected(5, 0);
        expected[index] = 3;
        QCOMPARE(values(counter), expected);
        QCOMPARE(own.count(), 3);
        QCOMPARE(others.count(), index == 0 ? 3 : 0);
    }

    void resetAnnouncesAllFive()
    {
        CReportCounter *counter = CReportCounter::instance();
        // Two counts are made non-zero first. The second resetCounters call then starts from all
        // zeros and must still emit all five signals, so a reset announces counts that do not
        // change as well.
        counter->newFile(QString());
        counter->skippedFile(QString());
        const QMetaObject *meta = counter->metaObject();
        for (const char *name : {"newFilesChanged", "changedFilesChanged", "foundFilesChanged", "skippedFilesChanged",
                                 "unchangedFilesChanged"}) {
            const QMetaMethod signal = meta->method(meta->indexOfSignal(QByteArray(name) + "()"));
            connect(counter, signal, this, metaObject()->method(metaObject()->indexOfSlot("recordSignal()")));
        }
        // Cleared after connecting, so only the two resets are recorded: five names each, in the
        // order new, changed, found, skipped, unchanged.
        m_order.clear();
        counter->resetCounters();
        counter->resetCounters();
        disconnect(counter, nullptr, this, nullptr);
        QCOMPARE(values(counter), QVector<int>(5, 0));
        const QStringList once{"newFilesChanged", "changedFilesChanged", "foundFilesChanged", "skippedFilesChanged",
                               "unchangedFilesChanged"};
        QCOMPARE(m_order, once + once);
    }

    // Pool threads feed the counter the way the pipeline does: parser objects announce files
    // by their signals, tasks queue calls to skippedFile and unchangedFile, the collector
    // signals foundFile. Every update runs on the counter's thread and none is lost.
    void updatesFromManyThreads()
    {
        CReportCounter *counter = CReportCounter::instance();
        QSet<QThread *> changeThreads;
        QMutex guard;
        // With DirectConnection this lambda runs on whichever thread emits, so the set collects
        // the emitting threads; the mutex guards it should that be a pool thread.
        const auto record = [&] {
            QMutexLocker lock(&guard);
            changeThreads.insert(QThread::currentThread());
        };
        for (auto signal : {&CReportCounter::newFilesChanged, &CReportCounter::changedFilesChanged,
                            &CReportCounter::foundFilesChanged, &CReportCounter::unchangedFilesChanged,
                            &CReportCounter::skippedFilesChanged})
            connect(counter, signal, this, record, Qt::DirectConnection);

        const int perKind = 400;
        QVector<int> items(perKind * 4);
        std::iota(items.begin(), items.end(), 0);
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        // Items with i % 4 == 0 create a file processor whose signals reach the counter, split
        // evenly by i % 8 == 0 into the 200 new and 200 changed files expected. Remainders 1, 2
        // and 3 queue skippedFile, unchangedFile and foundFile, 400 each.
        QtConcurrent::blockingMap(items, [counter](int i) {
            const QString path = QStringLiteral("/r/%1.txt").arg(i);
            switch (i % 4) {
            case 0: {
                CReportFileProc proc;
                proc.setPath(path);
                proc.setUpdate(i % 8 == 0);
                break;
            }
            case 1:
                QMetaObject::invokeMethod(counter, "skippedFile", Qt::QueuedConnection, Q_ARG(QString, path));
                break;
            case 2:
                QMetaObject::invokeMethod(counter, "unchangedFile", Qt::QueuedConnection, Q_ARG(QString, path));
                break;
            default:
                QMetaObject::invokeMethod(counter, "foundFile", Qt::QueuedConnection, Q_ARG(QString, path));
            }
        });
        // Nothing has been counted on the pool threads themselves.
        QCOMPARE(values(counter), QVector<int>(5, 0));
        QTRY_COMPARE(values(counter), (QVector<int>{perKind / 2, perKind / 2, perKind, perKind, perKind}));
        // The lambda holds local variables by reference, so it is disconnected before they go out
        // of scope.
        disconnect(counter, nullptr, this, nullptr);
        QCOMPARE(changeThreads, QSet<QThread *>{QThread::currentThread()});
    }

public Q_SLOTS:
    void recordSignal()
    {
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        m_order << QString::fromLatin1(signal.name());
    }

private:
    QStringList m_order;
};

QTEST_GUILESS_MAIN(TestCReportCounter)
#include "tst_creportcounter.moc"
