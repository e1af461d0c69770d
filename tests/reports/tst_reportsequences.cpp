#include "core/threadcapabilities.h"
#include "creportcounter.h"
#include "creportproc.h"
#include "pipelinetestdb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// One report as a file holds it: which simulator line wrote it, its run number on that line
// (machine, date and unit follow from both), and its operator, which a correction changes.
struct Entry {
    int line;
    int number;
    QString op;
    bool operator==(const Entry &other) const { return line == other.line && number == other.number && op == other.op; }
};
using Content = QVector<Entry>;

const QStringList kLines{QStringLiteral("lineA"), QStringLiteral("lineB")};
const QStringList kFolders{QString(), QStringLiteral("lineA"), QStringLiteral("lineB"), QStringLiteral("lineA/sub"),
                           QStringLiteral("lineB/sub")};

QString machineOf(int line)
{
    return QStringLiteral("W358-LINE-") + QLatin1Char(char('A' + line));
}

// The date as the report writes it and as it is stored.
QString reportDate(int number)
{
    const int day = 1 + number / 600;
    const int hour = 1 + (number % 600) / 60;
    const int minute = number % 60;
    return QStringLiteral("6/%1/2024 %2:%3:00 AM").arg(day).arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
}
QString storedDate(int number)
{
    return QStringLiteral("2024-06-%1 %2:%3:00")
        .arg(1 + number / 600, 2, 10, QLatin1Char('0'))
        .arg(1 + (number % 600) / 60, 2, 10, QLatin1Char('0'))
        .arg(number % 60, 2, 10, QLatin1Char('0'));
}
QString identity(const QString &machine, const QString &date)
{
    return machine + QLatin1Char('|') + date;
}
QString identity(const Entry &entry)
{
    return identity(machineOf(entry.line), storedDate(entry.number));
}

QByteArray fileText(const Content &content)
{
    QString text = QStringLiteral("W358 simulator log\n");
    for (const Entry &e : content) {
        text += QStringLiteral("**********************************************\n"
                               "* %1 - Part number: 0501234\n"
                               "Date and time: %2\n"
                               "Simulator serial number: 00417\n"
                               "W358 software version: 3.2.1\n"
                               "Serial number: %3\n"
                               "Name of operator: %4\n"
                               "VISUAL RESULTS\n"
                               "- TOLF filter is present (cod. KRT VB 627): OK\n"
                               "**********************************************\n"
                               "STEPS\n"
                               "10 - New oil, used oil and UV dye cells calibration: PASS\n"
                               "********************************************** POSITIVE RESULT\n")
                    .arg(machineOf(e.line), reportDate(e.number))
                    .arg(2406000000LL + e.number)
                    .arg(e.op);
    }
    return text.toLatin1();
}

// Runs the tasks of every run on one thread that lacks the capabilities that let root open
// any file, so that a locked file (mode 0) cannot be opened there. The thread is joined when
// the test ends, so that what it keeps per thread (its prepared statements) is gone before
// the program closes the connections.
class TaskThread
{
public:
    TaskThread()
        : m_thread([this] { loop(); })
    {
        run([this] { m_dropped = ThreadCapabilities::drop({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}); });
    }
    ~TaskThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool capabilitiesDropped() const { return m_dropped; }
    // Runs the work on the thread and returns when it is done.
    void run(const std::function<void()> &work)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_work = work;
        m_done = false;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_done; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_work; });
            if (!m_work)
                return;
            const std::function<void()> work = std::move(m_work);
            m_work = nullptr;
            lock.unlock();
            work();
            lock.lock();
            m_done = true;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_work;
    bool m_done = false;
    bool m_stop = false;
    bool m_dropped = false;
    std::thread m_thread;
};
}

// Random sequences of what users do between runs (append to the simulator's log, copy a file,
// rotate the log, correct a report, cut an aborted report, delete a file, lock a file for one
// run, widen, narrow or switch the report folder, and upgrade from a database that did not
// know a report's further holders), each run done by the real per-file task on real files
// and the real database. After every run the database must hold what a model of the files
// says: each report that a file read holds (files removed, outside the folder or locked keep
// what was read of them) stored once, with the operator of the file read last that held it,
// a report that stays held keeping its id, every file's row keyed by its path relative to the
// report folder. A last run over unchanged files must change nothing. The seeds make every
// sequence repeatable.
class TestReportSequences : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // One thread for every run, as the pool's threads outlive the runs.
    std::unique_ptr<TaskThread> m_tasks;
    QRandomGenerator m_random;
    QStringList m_history;
    // The model: what each file holds now, and what the database read of it last.
    QMap<QString, Content> m_files;
    QMap<QString, Content> m_read;
    QSet<QString> m_readAgain;
    QSet<QString> m_locked;
    QMap<QString, QString> m_lastOperator;
    QMap<QString, int> m_ids;
    QString m_folder;
    int m_counter = 0;

    QString absolute(const QString &relative) const { return m_root.filePath(relative); }
    QString history() const { return m_history.join(QStringLiteral("; ")); }
    int bounded(int n) { return int(m_random.bounded(quint32(n))); }

    void writeFile(const QString &relative, const Content &content)
    {
        QDir().mkpath(QFileInfo(absolute(relative)).absolutePath());
        QFile f(absolute(relative));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray text = fileText(content);
        QCOMPARE(f.write(text), qint64(text.size()));
        m_files.insert(relative, content);
    }
    QString logOf(int line) const { return kLines.at(line) + QStringLiteral("/sim1.txt"); }
    QString anyFile()
    {
        const QStringList files = m_files.keys();
        return files.isEmpty() ? QString() : files.at(bounded(files.size()));
    }
    bool below(const QString &relative) const
    {
        return m_folder.isEmpty() || relative.startsWith(m_folder + QLatin1Char('/'));
    }

    // One user action between runs; copySources are the files copied since the last run,
    // which stay (a copy of a file removed before the run would be taken as that file moved).
    void act(QSet<QString> *copySources, bool upgradeInterval)
    {
        const int action = bounded(upgradeInterval ? 5 : 8);
        const QString file = anyFile();
        if (action == 0 || file.isEmpty()) {
            const int line = bounded(kLines.size());
            Content log = m_files.value(logOf(line));
            log.append({line, ++m_counter, QStringLiteral("Anna Rossi")});
            m_history << QStringLiteral("append to ") + logOf(line);
            writeFile(logOf(line), log);
        } else if (action == 1) {
            const QString copy = file.section(QLatin1Char('/'), 0, 0) + QStringLiteral("/sub/backup%1/c%1_").arg(++m_counter)
                + QFileInfo(file).fileName();
            m_history << QStringLiteral("copy %1 to %2").arg(file, copy);
            copySources->insert(file);
            writeFile(copy, m_files.value(file));
        } else if (action == 2) {
            const int line = bounded(kLines.size());
            if (!m_files.contains(logOf(line)))
                return;
            const QString archive = kLines.at(line) + QStringLiteral("/sim1.%1.txt").arg(++m_counter);
            m_history << QStringLiteral("rotate %1 to %2").arg(logOf(line), archive);
            QVERIFY(QFile::rename(absolute(logOf(line)), absolute(archive)));
            m_files.insert(archive, m_files.take(logOf(line)));
            writeFile(logOf(line), {{line, ++m_counter, QStringLiteral("Anna Rossi")}});
        } else if (action == 3 || action == 4) {
            Content content = m_files.value(file);
            if (content.isEmpty())
                return;
            if (action == 3) {
                const int at = bounded(content.size());
                content[at].op = QStringLiteral("Operator %1").arg(++m_counter);
                m_history << QStringLiteral("correct report %1 of %2").arg(content.at(at).number).arg(file);
            } else {
                m_history << QStringLiteral("cut report %1 of %2").arg(content.last().number).arg(file);
                content.removeLast();
            }
            writeFile(file, content);
        } else if (action == 5) {
            if (copySources->contains(file))
                return;
            m_history << QStringLiteral("delete ") + file;
            QVERIFY(QFile::remove(absolute(file)));
            m_files.remove(file);
        } else if (action == 6) {
            m_history << QStringLiteral("lock ") + file;
            QVERIFY(::chmod(QFile::encodeName(absolute(file)).constData(), 0) == 0);
            m_locked.insert(file);
        } else {
            m_folder = kFolders.at(bounded(kFolders.size()));
            m_history << QStringLiteral("report folder \"%1\"").arg(m_folder);
        }
    }

    // The database of an earlier version, when every file read so far will be read again in
    // the next run (a file that is gone or outside the folder could not tell its holders).
    bool upgrade()
    {
        for (auto it = m_read.cbegin(); it != m_read.cend(); ++it) {
            if (!m_files.contains(it.key()) || !below(it.key()))
                return false;
        }
        m_history << QStringLiteral("upgrade");
        if (!PipelineTestDb::reopenAsEarlierDatabase())
            return false;
        m_readAgain = QSet<QString>(m_read.keyBegin(), m_read.keyEnd());
        return true;
    }

    QStringList collected() const
    {
        QStringList files;
        QDirIterator it(absolute(m_folder), {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_root.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // One run over the files below the folder, in a random order, and the model's account of it.
    int runOnce(TaskThread &tasks)
    {
        QStringList order = collected();
        std::shuffle(order.begin(), order.end(), m_random);
        QVector<char> results(order.size(), 0);
        const QString folder = absolute(m_folder);
        tasks.run([&] {
            for (int i = 0; i < order.size(); ++i)
                results[i] = CReportProc::processFile(QFileInfo(absolute(order.at(i))), folder) ? 1 : 0;
            CReportProc::endRun();
        });
        int unchanged = 0;
        for (int i = 0; i < order.size(); ++i) {
            const QString &file = order.at(i);
            const bool locked = m_locked.contains(file);
            if (bool(results.at(i)) == locked) {
                QTest::qFail(qPrintable(QStringLiteral("%1 %2: %3").arg(file, locked ? "was read" : "failed", history())),
                             __FILE__, __LINE__);
                return -1;
            }
            if (locked)
                continue;
            const bool read = !m_read.contains(file) || !(m_read.value(file) == m_files.value(file))
                || m_readAgain.contains(file);
            unchanged += read ? 0 : 1;
            m_read.insert(file, m_files.value(file));
            m_readAgain.remove(file);
            if (read) {
                for (const Entry &e : m_files.value(file))
                    m_lastOperator.insert(identity(e), e.op);
            }
        }
        for (const QString &file : qAsConst(m_locked))
            ::chmod(QFile::encodeName(absolute(file)).constData(), 0644);
        m_locked.clear();
        return order.isEmpty() ? -2 : unchanged;
    }

    // The database against the model after a run.
    void check(bool keyed)
    {
        QSet<QString> held;
        for (const Content &content : qAsConst(m_read)) {
            for (const Entry &e : content)
                held.insert(identity(e));
        }
        for (auto it = m_lastOperator.begin(); it != m_lastOperator.end();)
            it = held.contains(it.key()) ? it + 1 : m_lastOperator.erase(it);

        QMap<QString, int> ids;
        QMap<QString, QString> operators;
        QSqlQuery reports = PipelineTestDb::run(QStringLiteral(
            "SELECT r.id, r.machine, r.date, r.operator, (SELECT count(*) FROM \"W358REPORTRESULT\" t WHERE t.report = r.id) "
            "FROM \"W358REPORT\" r"));
        int rows = 0;
        while (reports.next()) {
            ++rows;
            const QString id = identity(reports.value(1).toString(), reports.value(2).toString());
            ids.insert(id, reports.value(0).toInt());
            operators.insert(id, reports.value(3).toString());
            QVERIFY2(reports.value(4).toInt() == 2, qPrintable(id + QStringLiteral(" results; ") + history()));
        }
        QVERIFY2(rows == ids.size(), qPrintable(QStringLiteral("a report stored twice; ") + history()));
        QVERIFY2(QSet<QString>(ids.keyBegin(), ids.keyEnd()) == held,
                 qPrintable(QStringLiteral("stored %1, held %2; ").arg(ids.size()).arg(held.size()) + history()));
        QVERIFY2(operators == m_lastOperator, qPrintable(QStringLiteral("operators; ") + history()));
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it) {
            if (ids.contains(it.key()))
                QVERIFY2(ids.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" new id; ") + history()));
        }
        m_ids = ids;
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTUNHELD")), 0);

        QSqlQuery files = PipelineTestDb::run(QStringLiteral("SELECT filepath FROM \"W358REPORTFILE\""));
        QStringList keys;
        while (files.next())
            keys << files.value(0).toString();
        keys.sort();
        QStringList expected;
        for (auto it = m_read.cbegin(); it != m_read.cend(); ++it)
            expected << (keyed ? QDir(absolute(m_folder)).relativeFilePath(absolute(it.key())) : QString());
        expected.sort();
        if (!keyed)
            QCOMPARE(keys.size(), expected.size());
        else
            QVERIFY2(keys == expected, qPrintable(keys.join(QLatin1Char(',')) + QStringLiteral("; ") + history()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        PipelineTestDb::startApplication();
        QVERIFY(m_root.isValid());
        m_tasks.reset(new TaskThread());
        QVERIFY(m_tasks->capabilitiesDropped());
    }
    void cleanupTestCase() { m_tasks.reset(); }

    void sequences_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 16; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void sequences()
    {
        QFETCH(quint32, seed);
        PipelineTestDb::clear();
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(m_root.path());
        m_random.seed(seed);
        m_history.clear();
        m_files.clear();
        m_read.clear();
        m_readAgain.clear();
        m_locked.clear();
        m_lastOperator.clear();
        m_ids.clear();
        m_folder.clear();

        for (int interval = 0; interval < 12; ++interval) {
            const bool upgradeInterval = interval > 0 && bounded(6) == 0 && upgrade();
            QSet<QString> copySources;
            const int actions = 1 + bounded(3);
            for (int a = 0; a < actions; ++a)
                act(&copySources, upgradeInterval);
            m_history << QStringLiteral("run");
            const int unchanged = runOnce(*m_tasks);
            QVERIFY(unchanged != -1);
            check(unchanged != -2);
            if (QTest::currentTestFailed())
                return;
        }

        // Nothing changed: every file is unchanged and the database stays as it is.
        const QMap<QString, int> ids = m_ids;
        const QStringList files = collected();
        QCoreApplication::processEvents();
        CReportCounter::instance()->resetCounters();
        m_history << QStringLiteral("run");
        const int unchanged = runOnce(*m_tasks);
        QCOMPARE(unchanged, files.isEmpty() ? -2 : files.size());
        QCoreApplication::processEvents();
        QCOMPARE(CReportCounter::instance()->unchangedFiles(), files.size());
        check(!files.isEmpty());
        QCOMPARE(m_ids, ids);
    }
};

QTEST_MAIN(TestReportSequences)
#include "tst_reportsequences.moc"
