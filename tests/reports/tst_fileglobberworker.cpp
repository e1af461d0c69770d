#include "core/specialfiles.h"
#include "fileglobberworker.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// A thread that is ended when the test function leaves, also on a failed check.
struct WorkerThread : QThread {
    ~WorkerThread() override
    {
        quit();
        wait();
    }
};

// The walk over a report folder: which entries are listed, what is announced, the stop.
class TestFileGlobberWorker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void touch(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    }
    static QStringList relativeNames(const QDir &root, const QVector<QFileInfo> &files)
    {
        QStringList names;
        for (const QFileInfo &info : files)
            names << root.relativeFilePath(info.absoluteFilePath());
        names.sort();
        return names;
    }
    static QVector<QFileInfo> listOf(const QSignalSpy &spy, int index)
    {
        return spy.at(index).at(0).value<QVector<QFileInfo>>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        touch(QStringLiteral("a.txt"));
        touch(QStringLiteral("b.TXT"));
        touch(QStringLiteral("c.log"));
        touch(QStringLiteral("sub/d.txt"));
        touch(QStringLiteral("sub/deeper/e.Txt"));
        touch(QStringLiteral("x.txt/inside.txt"));
        touch(QStringLiteral(".hidden.txt"));
        touch(QStringLiteral(".hiddendir/f.txt"));
        QTemporaryDir *outside = new QTemporaryDir();
        outside->setAutoRemove(true);
        connect(this, &QObject::destroyed, [outside] { delete outside; });
        QFile g(outside->filePath(QStringLiteral("g.txt")));
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.close();
        QVERIFY(QFile::link(outside->path(), m_dir.filePath(QStringLiteral("linkdir"))));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("a.txt")), m_dir.filePath(QStringLiteral("sub/alias.txt"))));

        // Names that are no regular files, bare and behind links named like reports; a
        // link to a regular file beside them is taken.
        touch(QStringLiteral("special/report.txt"));
        const auto special = [this](const char *name) { return m_dir.filePath(QStringLiteral("special/") + name); };
        QVERIFY(SpecialFiles::makeFifo(special("pipe.txt")));
        QVERIFY(SpecialFiles::makeSocket(special("socket")));
        QVERIFY(QFile::link(special("pipe.txt"), special("pipelink.txt")));
        QVERIFY(QFile::link(special("socket"), special("socketlink.txt")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), special("zerolink.txt")));
        QVERIFY(QFile::link(special("report.txt"), special("reportlink.txt")));
        QVERIFY(QFile::link(special("missing.txt"), special("dangling.txt")));
    }

    void walk_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("tree") << QString() << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.TXT"),
                                                          QStringLiteral("special/report.txt"),
                                                          QStringLiteral("special/reportlink.txt"),
                                                          QStringLiteral("sub/alias.txt"), QStringLiteral("sub/d.txt"),
                                                          QStringLiteral("sub/deeper/e.Txt"),
                                                          QStringLiteral("x.txt/inside.txt")};
        QTest::newRow("subfolder") << QStringLiteral("sub/deeper") << QStringList{QStringLiteral("sub/deeper/e.Txt")};
        // Only regular files, links followed: a pipe, a socket or a device behind a *.txt
        // link is left out as a bare pipe is (the task would wait on it for ever).
        QTest::newRow("links to a pipe, a socket and a device")
            << QStringLiteral("special")
            << QStringList{QStringLiteral("special/report.txt"), QStringLiteral("special/reportlink.txt")};
        QTest::newRow("missing folder") << QStringLiteral("nothing-here") << QStringList();
        QTest::newRow("folder without matches") << QStringLiteral(".hiddendir/none") << QStringList();
    }
    void walk()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, expected);

        FileGlobberWorker worker;
        QSignalSpy found(&worker, &FileGlobberWorker::foundFile);
        QSignalSpy lists(&worker, &FileGlobberWorker::fileList);
        worker.doWork(m_dir.filePath(folder), {QStringLiteral("*.txt")});

        QCOMPARE(lists.count(), 1);
        const QDir root(m_dir.path());
        QCOMPARE(relativeNames(root, listOf(lists, 0)), expected);
        QStringList announced;
        for (const QList<QVariant> &args : found)
            announced << root.relativeFilePath(args.at(0).toString());
        announced.sort();
        QCOMPARE(announced, expected);
    }

    // A stop that lands while a file is handled: that file is still announced, the walk
    // ends with an empty list, and the next walk starts afresh.
    void stopDuringWalk()
    {
        WorkerThread thread;
        FileGlobberWorker worker;
        worker.moveToThread(&thread);
        thread.start();
        QSignalSpy found(&worker, &FileGlobberWorker::foundFile);
        QSignalSpy lists(&worker, &FileGlobberWorker::fileList);
        connect(
            &worker, &FileGlobberWorker::foundFile, &worker,
            [&worker, &found](const QString &) {
                if (found.count() == 1)
                    QMetaObject::invokeMethod(&worker, &FileGlobberWorker::requestStop, Qt::QueuedConnection);
            },
            Qt::DirectConnection);

        const QStringList filters{QStringLiteral("*.txt")};
        QMetaObject::invokeMethod(&worker, "doWork", Qt::QueuedConnection, Q_ARG(QString, m_dir.path()),
                                  Q_ARG(QStringList, filters));
        QTRY_COMPARE(lists.count(), 1);
        QCOMPARE(found.count(), 2);
        QVERIFY(listOf(lists, 0).isEmpty());

        QMetaObject::invokeMethod(&worker, "doWork", Qt::QueuedConnection, Q_ARG(QString, m_dir.filePath("sub")),
                                  Q_ARG(QStringList, filters));
        QTRY_COMPARE(lists.count(), 2);
        QCOMPARE(listOf(lists, 1).size(), 3);
    }

    // A walk request delivered while a walk runs (the walk processes pending events) runs
    // after it, not inside it; a stop that follows that request stops the running walk and
    // drops the waiting one, which lists nothing.
    void requestDuringWalk_data()
    {
        QTest::addColumn<bool>("stopAfterSecond");
        QTest::addColumn<QStringList>("expected");
        const QString found = QStringLiteral("found");
        QTest::newRow("second walk runs after the first")
            << false
            << (QStringList{found, found, found, found, found, found, found, found, QStringLiteral("list 8"), found,
                            found, found, QStringLiteral("list 3")});
        QTest::newRow("a later stop ends the first walk and drops the second")
            << true << (QStringList{found, found, QStringLiteral("list 0")});
    }
    void requestDuringWalk()
    {
        QFETCH(bool, stopAfterSecond);
        QFETCH(QStringList, expected);

        FileGlobberWorker worker;
        QStringList events;
        connect(&worker, &FileGlobberWorker::fileList, this,
                [&events](const QVector<QFileInfo> &files) { events << QStringLiteral("list %1").arg(files.size()); });
        bool posted = false;
        connect(&worker, &FileGlobberWorker::foundFile, this, [&](const QString &) {
            events << QStringLiteral("found");
            if (posted)
                return;
            posted = true;
            QMetaObject::invokeMethod(&worker, "doWork", Qt::QueuedConnection, Q_ARG(QString, m_dir.filePath("sub")),
                                      Q_ARG(QStringList, QStringList{QStringLiteral("*.txt")}));
            if (stopAfterSecond)
                QMetaObject::invokeMethod(&worker, &FileGlobberWorker::requestStop, Qt::QueuedConnection);
        });
        worker.doWork(m_dir.path(), {QStringLiteral("*.txt")});
        QCoreApplication::processEvents();
        QCOMPARE(events, expected);
    }
};

QTEST_GUILESS_MAIN(TestFileGlobberWorker)
#include "tst_fileglobberworker.moc"
