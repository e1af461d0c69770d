#include "appstartup.h"
#include "globalutility.h"
#include "pelkologger.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

// What reaches log.txt: the line format, escaping, messages of other threads, a fresh
// file at every start and the fatal message.
class TestPelkoLogger : public QObject
{
    Q_OBJECT

    static QStringList logLines()
    {
        PelkoLogger::instance()->flush();
        QFile file(GlobalUtility::appDataPath() + QStringLiteral("/log.txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static int runChild(const QStringList &args)
    {
        QProcess child;
        child.start(QStringLiteral(PELKO_LOGCHILD), args);
        if (!child.waitForFinished(20000))
            return -1000;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -999;
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppStartup::setIdentity();
        QVERIFY(GlobalUtility::setupAppDataLocation());
        GlobalUtility::instance()->installMessageHandler();
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("DEBUG:abc");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("WARN:abc");
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("CRITICAL:abc");
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral("INFO:abc");
    }
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        switch (type) {
        case QtDebugMsg:
            qDebug("abc");
            break;
        case QtWarningMsg:
            qWarning("abc");
            break;
        case QtCriticalMsg:
            qCritical("abc");
            break;
        case QtInfoMsg:
            qInfo("abc");
            break;
        }
        QCOMPARE(logLines().constLast(), line);
    }

    void unknownTypeWritesNothing()
    {
        qDebug("marker");
        const int before = logLines().size();
        PelkoLogger::instance()->logToFile(static_cast<QtMsgType>(99), QMessageLogContext(), QStringLiteral("ghost"));
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), before);
        QVERIFY(!lines.join('\n').contains(QStringLiteral("ghost")));
    }

    void itemsAreRenderedAsTheDebugStreamDoes()
    {
        qDebug() << "[GlobalUtility]" << "(test)" << "value:" << QStringLiteral("say \"hi\"\\now\n") << true << 42;
        QCOMPARE(logLines().constLast(),
                 QStringLiteral("DEBUG:[GlobalUtility] (test) value: \"say \\\"hi\\\"\\\\now\\n\" true 42"));
    }

    void linesFromWorkerThreads()
    {
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([t] {
                for (int i = 0; i < 50; ++i)
                    qWarning("worker %d line %d", t, i);
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        const QStringList lines = logLines();
        for (int t = 0; t < 4; ++t) {
            int last = -1;
            for (int i = 0; i < 50; ++i) {
                const int at = lines.indexOf(QStringLiteral("WARN:worker %1 line %2").arg(t).arg(i));
                QVERIFY2(at > last, qPrintable(QStringLiteral("worker %1 line %2").arg(t).arg(i)));
                last = at;
            }
        }
    }

    // Bursts that the logger takes in several parts (the threads pause now and then, so
    // parts are taken while they log): no line lost or doubled, each thread's lines in the
    // order it logged them.
    void burstsFromWorkerThreads()
    {
        const int threadCount = 4;
        const int perThread = 2000;
        QList<QThread *> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads << QThread::create([t] {
                for (int i = 0; i < perThread; ++i) {
                    qDebug("burst %d %d", t, i);
                    if (i % 500 == 499)
                        QThread::msleep(30);
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(20000));
            delete thread;
        }
        QVector<int> next(threadCount, 0);
        for (const QString &line : logLines()) {
            if (!line.startsWith(QLatin1String("DEBUG:burst ")))
                continue;
            const QStringList parts = line.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 3);
            const int t = parts.at(1).toInt();
            QVERIFY(t >= 0 && t < threadCount);
            QCOMPARE(parts.at(2).toInt(), next[t]);
            ++next[t];
        }
        QCOMPARE(next, QVector<int>(threadCount, perThread));
    }

    void fileHoldsOnlyTheCurrentRun()
    {
        QCOMPARE(runChild({QStringLiteral("first run")}), 0);
        QCOMPARE(runChild({QStringLiteral("second run")}), 0);
        QFile file(GlobalUtility::appDataPath() + QStringLiteral("/log.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromLocal8Bit(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("DEBUG:\"second run\"")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("first run")));
    }

    void fatalMessageReachesTheFile()
    {
        QVERIFY(runChild({QStringLiteral("--fatal"), QStringLiteral("cannot go on")}) != 0);
        QFile file(GlobalUtility::appDataPath() + QStringLiteral("/log.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("DEBUG:before fatal")), qPrintable(lines.join('\n')));
        QCOMPARE(lines.constLast(), QStringLiteral("FATAL:cannot go on"));
    }
};

QTEST_GUILESS_MAIN(TestPelkoLogger)
#include "tst_pelkologger.moc"
