#include "core/messagecollector.h"
#include "core/specialfiles.h"
#include "creportcounter.h"
#include "creportproc.h"
#include "globalutility.h"
#include "pipelinetestdb.h"
#include "reportfilebytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

namespace {
// Replaces a file whole, again and again and without a pause, on a thread of its own, as a
// program that saves into the report folder does: each new version is written beside the
// file and renamed over it, alternating between two contents. Stops when destroyed.
class FileReplacer
{
public:
    FileReplacer(const QString &path, const QByteArray &first, const QByteArray &second)
        : m_path(QFile::encodeName(path))
        , m_next(QFile::encodeName(path + QStringLiteral(".next")))
        , m_versions{first, second}
        , m_thread([this] { run(); })
    {
    }
    ~FileReplacer()
    {
        m_stop = true;
        m_thread.join();
    }
    FileReplacer(const FileReplacer &) = delete;
    FileReplacer &operator=(const FileReplacer &) = delete;

    // How many times the file has been replaced so far.
    quint64 replaced() const { return m_replaced.load(); }
    bool failed() const { return m_failed.load(); }

private:
    void run()
    {
        for (quint64 i = 1; !m_stop; ++i) {
            const QByteArray &content = m_versions[i % 2];
            const int fd = ::open(m_next.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool written = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
            if (fd >= 0)
                ::close(fd);
            if (!written || ::rename(m_next.constData(), m_path.constData()) != 0) {
                m_failed = true;
                return;
            }
            ++m_replaced;
        }
    }

    const QByteArray m_path;
    const QByteArray m_next;
    const QByteArray m_versions[2];
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<quint64> m_replaced{0};
    std::thread m_thread;
};

// Runs the work on a thread of its own and waits up to twenty seconds for it to end; true
// when it did. Work still waiting then in the open of the named pipe is let go by a writer
// that opens the pipe and closes it again, so that a test that fails still ends; work that
// reads a device for ever is left behind.
bool endsInTime(const std::function<void()> &work, const QString &fifo)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    if (thread->wait(20000))
        return true;
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    if (!thread->wait(20000))
        thread.release();
    return false;
}
}

// The per-file task: the decision between new, changed and unchanged files, the rollback of
// a failing file, the stored hash and the file's key, on the real database.
class TestCReportProcFile : public QObject
{
    Q_OBJECT

    // RowWithEmptyHash: a file that could not be read, as an earlier version stored it.
    enum Before { NoRow, RowWithoutHash, RowWithEmptyHash, Processed };

    QTemporaryDir m_folder;

    static QString fixture(const QString &name)
    {
        return QStringLiteral(PELKO_TEST_DATA_DIR "/pipeline/") + name;
    }
    // Puts the fixture's content at path, or removes the file when name is empty.
    static void place(const QString &name, const QString &path)
    {
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!name.isEmpty())
            QVERIFY(QFile::copy(fixture(name), path));
    }
    bool process(const QString &path) { return CReportProc::processFile(QFileInfo(path), m_folder.path()); }
    static QStringList counts()
    {
        QCoreApplication::processEvents();
        const CReportCounter *c = CReportCounter::instance();
        return {QStringLiteral("new %1").arg(c->newFiles()), QStringLiteral("changed %1").arg(c->changedFiles()),
                QStringLiteral("unchanged %1").arg(c->unchangedFiles()),
                QStringLiteral("skipped %1").arg(c->skippedFiles())};
    }
    static QString sha256(const QString &name)
    {
        QFile f(fixture(name));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    static QVariant storedHash(const QString &key)
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT hash FROM \"W358REPORTFILE\" WHERE filepath = ?"), {key});
    }
    static int rows(const QString &key)
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORTFILE\" WHERE filepath = ?"), {key})
            .toInt();
    }
    static QString fixtureText(const QString &name)
    {
        QFile f(fixture(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    static void writeText(const QString &path, const QString &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text.toLatin1()), qint64(text.size()));
    }
    // The reports of a fixture's text, each with its closing result line.
    static QStringList reportsOf(const QString &text)
    {
        QStringList reports = text.split(QStringLiteral("RESULT\n"), Qt::SkipEmptyParts);
        for (QString &report : reports)
            report += QStringLiteral("RESULT\n");
        return reports;
    }
    // The fixture's report `index` with each pair (from, to) of `edits` replaced in it.
    static QString editedReport(const QString &fixtureName, int index, const QStringList &edits)
    {
        QString report = reportsOf(fixtureText(fixtureName)).value(index);
        for (int i = 0; i + 1 < edits.size(); i += 2)
            report.replace(edits.at(i), edits.at(i + 1));
        return report;
    }
    // Every stored report, by date and file, as "origin file date sn= pn= sim= result operator
    // version results N: test=result ...": origin is the label of its id in `labels`, or "new".
    static QStringList storedReports(const QHash<qint64, QString> &labels)
    {
        QSqlQuery query = PipelineTestDb::run(QStringLiteral(
            "SELECT r.id, f.filepath, r.date, r.serial, r.partnum, r.simserial, r.\"result\", r.operator, r.w358ver "
            "FROM \"W358REPORT\" r JOIN \"W358REPORTFILE\" f ON f.id = r.reportfile ORDER BY r.date, f.filepath"));
        QStringList reports;
        while (query.next()) {
            const qint64 id = query.value(0).toLongLong();
            QSqlQuery results = PipelineTestDb::run(
                QStringLiteral("SELECT test, \"result\" FROM \"W358REPORTRESULT\" WHERE report = ? ORDER BY test"), {id});
            QStringList items;
            while (results.next())
                items << results.value(0).toString() + QLatin1Char('=') + results.value(1).toString();
            reports << QStringLiteral("%1 %2 %3 sn=%4 pn=%5 sim=%6 %7 %8 %9 results %10: %11")
                           .arg(labels.value(id, QStringLiteral("new")), query.value(1).toString(),
                                query.value(2).toString(), query.value(3).toString(), query.value(4).toString(),
                                query.value(5).toString(), query.value(6).toString(), query.value(7).toString(),
                                query.value(8).toString())
                           .arg(items.size())
                           .arg(items.join(QLatin1Char(' ')));
        }
        return reports;
    }
    // The machines of the reports stored for the key, by date.
    static QStringList machinesOf(const QString &key)
    {
        QSqlQuery query = PipelineTestDb::run(QStringLiteral("SELECT r.machine FROM \"W358REPORT\" r JOIN \"W358REPORTFILE\" f "
                                                             "ON f.id = r.reportfile WHERE f.filepath = ? ORDER BY r.date"),
                                              {key});
        QStringList machines;
        while (query.next())
            machines << query.value(0).toString();
        return machines;
    }
    static int resultsOf(const QString &key)
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORTRESULT\" t JOIN \"W358REPORT\" r ON "
                                                     "r.id = t.report JOIN \"W358REPORTFILE\" f ON f.id = r.reportfile "
                                                     "WHERE f.filepath = ?"),
                                      {key})
            .toInt();
    }
    static QList<qint64> reportIds()
    {
        QList<qint64> ids;
        QSqlQuery query = PipelineTestDb::run(QStringLiteral("SELECT id FROM \"W358REPORT\" ORDER BY date"));
        while (query.next())
            ids << query.value(0).toLongLong();
        return ids;
    }

    // The reports of three_reports.txt as storedReports gives them when they were stored
    // from r.txt (with no labels).
    static QStringList threeStored()
    {
        const QString head = QStringLiteral("new r.txt 2024-06-04 ");
        const QString unit = QStringLiteral(" pn=501234 sim=417 ");
        return {head + "08:00:00 sn=2406000201" + unit + "POSITIVE Anna Rossi 3.2.1 results 4: 1=OK 11=OK 31=PASS 36=PASS",
                head + "09:30:00 sn=2406000202" + unit + "NEGATIVE Anna Rossi 3.2.1 results 3: 1=OK 31=FAIL 34=PASS",
                head + "11:15:00 sn=2406000203" + unit + "POSITIVE Anna Rossi 3.2.1 results 4: 11=OK 31=PASS 62=PASS 63=PASS"};
    }
    // The report as far as the line that starts with lastLine: a run that stopped there.
    static QString stoppedAfter(const QString &report, const QString &lastLine)
    {
        const int at = report.indexOf(QLatin1Char('\n') + lastLine);
        return at < 0 ? QString() : report.left(report.indexOf(QLatin1Char('\n'), at + 1) + 1);
    }
    // Stores earlier from r.txt first when it is given, then now: the database then holds
    // exactly the reports stored (and, when given, of the machines), counted as a new or
    // changed file, and the next run finds the file unchanged and leaves everything so.
    void storeAndCheck(const QString &earlier, const QString &now, const QStringList &stored,
                       const QStringList &machines = QStringList())
    {
        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        if (!earlier.isEmpty()) {
            writeText(path, earlier);
            QVERIFY(process(path));
            counts();
            CReportCounter::instance()->resetCounters();
        }
        writeText(path, now);
        QVERIFY(process(path));
        // The run ends: what the file no longer holds, and no other file holds, goes.
        QVERIFY(CReportProc::endRun());
        const bool changed = !earlier.isEmpty();
        QCOMPARE(counts(), (QStringList{QStringLiteral("new %1").arg(changed ? 0 : 1),
                                        QStringLiteral("changed %1").arg(changed ? 1 : 0), QStringLiteral("unchanged 0"),
                                        QStringLiteral("skipped 0")}));
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(storedReports({}), stored);
            if (!machines.isEmpty())
                QCOMPARE(machinesOf(QStringLiteral("r.txt")), machines);
            QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")), resultsOf(QStringLiteral("r.txt")));
            if (run == 0) {
                QVERIFY(process(path));
                QCOMPARE(counts().at(2), QStringLiteral("unchanged 1"));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        PipelineTestDb::startApplication();
        QVERIFY(m_folder.isValid());
    }
    void init()
    {
        PipelineTestDb::clear();
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        CReportCounter::instance()->resetCounters();
    }

    void decision_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("counted");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("rowKept");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("results");

        const QString good = QStringLiteral("two_reports.txt");
        const QString changed = QStringLiteral("two_reports_changed.txt");
        const QString broken = QStringLiteral("two_reports_broken.txt");
        const QString rollback = QStringLiteral("(processFile) ERROR: an error occurred rolling back \"r.txt\"");
        const QString notChanged = QStringLiteral("(processFile) NOT CHANGED");
        const auto counted = [](int n, int c, int u, int s) {
            return QStringList{QStringLiteral("new %1").arg(n), QStringLiteral("changed %1").arg(c),
                               QStringLiteral("unchanged %1").arg(u), QStringLiteral("skipped %1").arg(s)};
        };

        QTest::newRow("new file") << int(NoRow) << QString() << good << true << counted(1, 0, 0, 0) << QString() << true
                                  << 2 << 8;
        QTest::newRow("unchanged file") << int(Processed) << good << good << true << counted(0, 0, 1, 0) << notChanged
                                        << true << 2 << 8;
        QTest::newRow("one changed byte") << int(Processed) << good << changed << true << counted(0, 1, 0, 0)
                                          << QString() << true << 2 << 8;
        QTest::newRow("row without hash") << int(RowWithoutHash) << QString() << good << true << counted(1, 0, 0, 0)
                                          << QString() << true << 2 << 8;
        QTest::newRow("failing new file") << int(NoRow) << QString() << broken << false << counted(1, 0, 0, 1)
                                          << rollback << false << 0 << 0;
        QTest::newRow("failing changed file") << int(Processed) << good << broken << false << counted(0, 1, 0, 1)
                                              << rollback << false << 0 << 0;
        // A file that cannot be opened fails, and a new one gets no row.
        const QString unreadable = QStringLiteral("(processFile) ERROR: cannot read");
        QTest::newRow("unreadable file") << int(NoRow) << QString() << QString() << false << counted(0, 0, 0, 1)
                                         << unreadable << false << 0 << 0;
        QTest::newRow("unreadable file stored with the empty hash")
            << int(RowWithEmptyHash) << QString() << QString() << false << counted(0, 0, 0, 1) << unreadable << true << 0
            << 0;
    }
    void decision()
    {
        QFETCH(int, before);
        QFETCH(QString, earlier);
        QFETCH(QString, now);
        QFETCH(bool, result);
        QFETCH(QStringList, counted);
        QFETCH(QString, log);
        QFETCH(bool, rowKept);
        QFETCH(int, reports);
        QFETCH(int, results);

        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        const QString key = QStringLiteral("r.txt");
        if (before == RowWithoutHash)
            PipelineTestDb::addFile(key, QVariant(QVariant::String));
        if (before == RowWithEmptyHash)
            PipelineTestDb::addFile(key, QStringLiteral(""));
        if (before == Processed) {
            place(earlier, path);
            QVERIFY(process(path));
            counts();
            CReportCounter::instance()->resetCounters();
        }
        place(now, path);

        MessageCollector messages;
        QCOMPARE(process(path), result);
        QCOMPARE(counts(), counted);
        if (!log.isEmpty())
            QVERIFY2(messages.messages().join('\n').contains(log), qPrintable(log));

        QCOMPARE(rows(key), rowKept ? 1 : 0);
        if (rowKept) {
            // The hash of what was read, the empty text for an unreadable file; never NULL.
            const QVariant hash = storedHash(key);
            QVERIFY(!hash.isNull());
            QCOMPARE(hash.toString(), now.isEmpty() ? QString() : sha256(now));
        }
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), reports);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")), results);
        if (now.endsWith(QLatin1String("_changed.txt"))) {
            QCOMPARE(PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORT\" WHERE operator = ?"),
                                            {QStringLiteral("Anna Rosso")})
                         .toInt(),
                     2);
        }
    }

    // A stored file, corrected and processed again in update mode, leaves exactly the reports
    // it now holds: a report found by its identifying values keeps its id and takes the new
    // values and results, one not found is stored new, one no longer in the file is removed.
    // The file's first run stores R1, R2 and R3; another file, when given, runs in between.
    void correctedFile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("stored");

        const QString three = QStringLiteral("three_reports.txt");
        const QStringList reports = reportsOf(fixtureText(three));
        QCOMPARE(reports.size(), 3);
        const auto with = [&](int index, const QStringList &edits) {
            QStringList all = reports;
            all[index] = editedReport(three, index, edits);
            return all.join(QString());
        };
        // A run of another unit on the same machine, at the given time.
        const auto run = [&](const QString &time, const QString &serial, const QString &op) {
            return editedReport(three, 1, {QStringLiteral("9:30:00 AM"), time, QStringLiteral("2406000202"), serial,
                                           QStringLiteral("Anna Rossi"), op});
        };
        const QString r1 = QStringLiteral("R1 r.txt 2024-06-04 08:00:00 sn=2406000201 pn=501234 sim=417 POSITIVE "
                                          "Anna Rossi 3.2.1 results 4: 1=OK 11=OK 31=PASS 36=PASS");
        const QString r2 = QStringLiteral("R2 r.txt 2024-06-04 09:30:00 sn=2406000202 pn=501234 sim=417 NEGATIVE "
                                          "Anna Rossi 3.2.1 results 3: 1=OK 31=FAIL 34=PASS");
        const QString r3 = QStringLiteral("R3 r.txt 2024-06-04 11:15:00 sn=2406000203 pn=501234 sim=417 POSITIVE "
                                          "Anna Rossi 3.2.1 results 4: 11=OK 31=PASS 62=PASS 63=PASS");
        const auto changed = [](QString row, const QStringList &edits) {
            for (int i = 0; i + 1 < edits.size(); i += 2)
                row.replace(edits.at(i), edits.at(i + 1));
            return row;
        };
        const QString newR2 = changed(r2, {QStringLiteral("R2 "), QStringLiteral("new ")});

        QTest::newRow("serial corrected")
            << QString() << with(1, {QStringLiteral("Serial number: 2406000202"), QStringLiteral("Serial number: 2406000212")})
            << true << QStringList{r1, changed(newR2, {QStringLiteral("sn=2406000202"), QStringLiteral("sn=2406000212")}), r3};
        QTest::newRow("part number corrected")
            << QString() << with(1, {QStringLiteral("Part number: 0501234"), QStringLiteral("Part number: 0501235")})
            << true << QStringList{r1, changed(newR2, {QStringLiteral("pn=501234"), QStringLiteral("pn=501235")}), r3};
        QTest::newRow("simulator serial corrected")
            << QString() << with(1, {QStringLiteral("number: 00417"), QStringLiteral("number: 00419")}) << true
            << QStringList{r1, changed(newR2, {QStringLiteral("sim=417"), QStringLiteral("sim=419")}), r3};
        QTest::newRow("date corrected")
            << QString() << with(1, {QStringLiteral("9:30:00 AM"), QStringLiteral("9:35:00 AM")}) << true
            << QStringList{r1, changed(newR2, {QStringLiteral("09:30:00"), QStringLiteral("09:35:00")}), r3};
        QTest::newRow("report removed") << QString() << reports.at(0) + reports.at(2) << true << QStringList{r1, r3};
        QTest::newRow("every report removed") << QString() << QString() << true << QStringList();
        QTest::newRow("report appended")
            << QString() << reports.join(QString()) + run(QStringLiteral("1:00:00 PM"), QStringLiteral("2406000204"),
                                                          QStringLiteral("Marco Bianchi"))
            << true
            << QStringList{r1, r2, r3,
                           changed(newR2, {QStringLiteral("09:30:00"), QStringLiteral("13:00:00"),
                                           QStringLiteral("sn=2406000202"), QStringLiteral("sn=2406000204"),
                                           QStringLiteral("Anna Rossi"), QStringLiteral("Marco Bianchi")})};
        QTest::newRow("00417 written as 417, values updated in place")
            << QString()
            << with(1, {QStringLiteral("number: 00417"), QStringLiteral("number: 417"), QStringLiteral("Anna Rossi"),
                        QStringLiteral("Marco Bianchi"), QStringLiteral("version: 3.2.1"), QStringLiteral("version: 3.2.2"),
                        QStringLiteral("switch test: PASS"), QStringLiteral("switch test: FAIL"),
                        QStringLiteral("NEGATIVE RESULT"), QStringLiteral("POSITIVE RESULT")})
            << true
            << QStringList{r1,
                           changed(r2, {QStringLiteral("NEGATIVE Anna Rossi 3.2.1"), QStringLiteral("POSITIVE Marco Bianchi 3.2.2"),
                                        QStringLiteral("34=PASS"), QStringLiteral("34=FAIL")}),
                           r3};

        // Reports of other files keep their rule: the first stored copy of a machine's run wins.
        const QString other = QStringLiteral("O1 other.txt 2024-06-04 %1 sn=2406000299 pn=501234 sim=417 NEGATIVE "
                                             "Luca Verdi 3.2.1 results 3: 1=OK 31=FAIL 34=PASS");
        QTest::newRow("date corrected onto another file's run")
            << run(QStringLiteral("9:35:00 AM"), QStringLiteral("2406000299"), QStringLiteral("Luca Verdi"))
            << with(1, {QStringLiteral("9:30:00 AM"), QStringLiteral("9:35:00 AM")}) << true
            << QStringList{r1, other.arg(QStringLiteral("09:35:00")), r3};
        QTest::newRow("serial corrected, later copy in another file")
            << run(QStringLiteral("9:30:00 AM"), QStringLiteral("2406000299"), QStringLiteral("Luca Verdi"))
            << with(1, {QStringLiteral("Serial number: 2406000202"), QStringLiteral("Serial number: 2406000212")})
            << true << QStringList{r1, changed(newR2, {QStringLiteral("sn=2406000202"), QStringLiteral("sn=2406000212")}), r3};
        QTest::newRow("appended run held by another file")
            << run(QStringLiteral("1:00:00 PM"), QStringLiteral("2406000299"), QStringLiteral("Luca Verdi"))
            << reports.join(QString()) + run(QStringLiteral("1:00:00 PM"), QStringLiteral("2406000204"),
                                             QStringLiteral("Marco Bianchi"))
            << true << QStringList{r1, r2, r3, other.arg(QStringLiteral("13:00:00"))};

        // A failure part way rolls the whole file back; the task then removes the file.
        QTest::newRow("failure in the middle")
            << run(QStringLiteral("2:00:00 PM"), QStringLiteral("2406000299"), QStringLiteral("Luca Verdi"))
            << editedReport(three, 1, {QStringLiteral("2406000202"), QStringLiteral("2406000212")})
                + editedReport(three, 2, {QStringLiteral("26a - "), QStringLiteral("26A - ")})
            << false << QStringList{other.arg(QStringLiteral("14:00:00"))};
    }
    void correctedFile()
    {
        QFETCH(QString, other);
        QFETCH(QString, edited);
        QFETCH(bool, ok);
        QFETCH(QStringList, stored);

        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        place(QStringLiteral("three_reports.txt"), path);
        QVERIFY(process(path));
        QHash<qint64, QString> labels;
        const QList<qint64> first = reportIds();
        QCOMPARE(first.size(), 3);
        for (int i = 0; i < first.size(); ++i)
            labels.insert(first.at(i), QStringLiteral("R%1").arg(i + 1));
        if (!other.isEmpty()) {
            writeText(m_folder.filePath(QStringLiteral("other.txt")), other);
            QVERIFY(process(m_folder.filePath(QStringLiteral("other.txt"))));
            for (const qint64 id : reportIds())
                if (!labels.contains(id))
                    labels.insert(id, QStringLiteral("O1"));
        }
        counts();
        CReportCounter::instance()->resetCounters();

        writeText(path, edited);
        QCOMPARE(process(path), ok);
        QVERIFY(CReportProc::endRun());
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 0"), QStringLiteral("changed 1"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped %1").arg(ok ? 0 : 1)}));
        QCOMPARE(storedReports(labels), stored);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")),
                 PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORTRESULT\" t JOIN \"W358REPORT\" r "
                                                       "ON r.id = t.report"))
                     .toInt());
        if (ok) {
            // The next run finds the file unchanged and leaves it so.
            QVERIFY(process(path));
            QCOMPARE(counts().at(2), QStringLiteral("unchanged 1"));
            QCOMPARE(storedReports(labels), stored);
        }
    }

    // A run that stopped part way (no final result) between the reports of three_reports.txt,
    // in a new and in a changed file: it ends where the next report begins and is left out
    // alone; every other report is stored once with its own fields.
    void stoppedRun_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("stored");
        const QStringList r = reportsOf(fixtureText(QStringLiteral("three_reports.txt")));
        QCOMPARE(r.size(), 3);
        const QStringList s = threeStored();
        const QString firstPhase = QStringLiteral("10 - New oil");
        const QString retest = QString(r.at(2)).replace(QStringLiteral("Anna Rossi"), QStringLiteral("Luca Verdi"));
        const QString retestStored = QString(s.at(2)).replace(QStringLiteral("Anna Rossi"), QStringLiteral("Luca Verdi"));
        const QString secondAgain = QString(r.at(1))
                                        .replace(QStringLiteral("9:30:00"), QStringLiteral("9:40:00"))
                                        .replace(QStringLiteral("2406000202"), QStringLiteral("2406000212"));

        QTest::newRow("stopped after its first phase, retest by Luca Verdi")
            << QString() << r.at(0) + stoppedAfter(r.at(1), firstPhase) + retest << QStringList{s.at(0), retestStored};
        QTest::newRow("stopped in its visual checks")
            << QString() << r.at(0) + stoppedAfter(r.at(1), QStringLiteral("- TOLF")) + r.at(2)
            << QStringList{s.at(0), s.at(2)};
        QTest::newRow("stopped after its header")
            << QString() << r.at(0) + stoppedAfter(r.at(1), QStringLiteral("Name of operator")) + r.at(2)
            << QStringList{s.at(0), s.at(2)};
        QTest::newRow("first stopped") << QString() << stoppedAfter(r.at(0), firstPhase) + r.at(1) + r.at(2)
                                       << QStringList{s.at(1), s.at(2)};
        QTest::newRow("two stopped in a row")
            << QString()
            << r.at(0) + stoppedAfter(r.at(1), firstPhase) + stoppedAfter(secondAgain, QStringLiteral("STEPS")) + r.at(2)
            << QStringList{s.at(0), s.at(2)};
        QTest::newRow("next report without its row of stars")
            << QString() << r.at(0) + stoppedAfter(r.at(1), firstPhase) + r.at(2).mid(r.at(2).indexOf('\n') + 1)
            << QStringList{s.at(0), s.at(2)};
        QTest::newRow("changed file: stopped run and retest appended")
            << r.at(0) << r.at(0) + stoppedAfter(r.at(1), firstPhase) + retest << QStringList{s.at(0), retestStored};
        QTest::newRow("changed file: a stored report now stopped")
            << r.join(QString()) << r.at(0) + stoppedAfter(r.at(1), firstPhase) + r.at(2)
            << QStringList{s.at(0), s.at(2)};
    }
    void stoppedRun()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, now);
        QFETCH(QStringList, stored);
        MessageCollector messages;
        storeAndCheck(earlier, now, stored);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(messages.messages().join('\n').contains(QStringLiteral("ERROR: missing result on a report of")));
    }

    // A value that holds "FASI" or "STEPS" before the phase section (a name, a result) starts
    // no section: the section starts at the line that begins with its title. In a new and in
    // a changed file, every report is stored once with its own fields.
    void phaseTitleInValue_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("machines");
        const QString three = QStringLiteral("three_reports.txt");
        const QStringList r = reportsOf(fixtureText(three));
        const QStringList s = threeStored();
        const QString line3 = QStringLiteral("W358-LINE-3");
        const QStringList lines{line3, line3, line3};
        // The file with the edits in report index, and the stored reports with theirs.
        const auto file = [&](int index, const QStringList &edits) {
            QStringList all = r;
            all[index] = editedReport(three, index, edits);
            return all.join(QString());
        };
        const auto stored = [&](int index, const QString &from, const QString &to) {
            QStringList all = s;
            all[index].replace(from, to);
            return all;
        };
        const QString fasino = file(1, {QStringLiteral("Anna Rossi"), QStringLiteral("MARCO FASINO")});
        const QStringList fasinoStored = stored(1, QStringLiteral("Anna Rossi"), QStringLiteral("MARCO FASINO"));

        QTest::newRow("operator MARCO FASINO") << QString() << fasino << fasinoStored << lines;
        QTest::newRow("machine holding STEPS")
            << QString() << file(1, {line3, QStringLiteral("W358-STEPS-3")}) << s
            << QStringList{line3, QStringLiteral("W358-STEPS-3"), line3};
        QTest::newRow("part number holding FASI")
            << QString() << file(0, {QStringLiteral("Part number: 0501234"), QStringLiteral("Part number: FASI-0501234")})
            << stored(0, QStringLiteral("pn=501234"), QStringLiteral("pn=FASI-0501234")) << lines;
        QTest::newRow("visual result holding STEPS")
            << QString() << file(2, {QStringLiteral("(LQ-7250): OK"), QStringLiteral("(LQ-7250): OK, STEPS 2-4")})
            << stored(2, QStringLiteral("11=OK"), QStringLiteral("11=OK, STEPS 2-4")) << lines;
        QTest::newRow("FASI title, operator holding STEPS")
            << QString()
            << file(1, {QStringLiteral("STEPS\n"), QStringLiteral("FASI\n"), QStringLiteral("Anna Rossi"),
                        QStringLiteral("Anna STEPSON")})
            << stored(1, QStringLiteral("Anna Rossi"), QStringLiteral("Anna STEPSON")) << lines;
        QTest::newRow("changed file: operator corrected to MARCO FASINO")
            << r.join(QString()) << fasino << fasinoStored << lines;
    }
    void phaseTitleInValue()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, now);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, machines);
        storeAndCheck(earlier, now, stored, machines);
    }

    // A report file larger than the limit is not read: an error file ("the file is too
    // large"), counted as skipped, the database as it was. The files are sparse (no disk
    // cost); a stored file grows by zeros after its reports.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<bool>("read");
        const qint64 limit = ReportFileBytes::kMaxFileBytes;
        const qint64 mib = 1024 * 1024;
        QTest::newRow("at the limit") << limit << false << true;
        QTest::newRow("one byte over the limit") << limit + 1 << false << false;
        QTest::newRow("1100M") << 1100 * mib << false << false;
        QTest::newRow("1900M") << 1900 * mib << false << false;
        QTest::newRow("2047M") << 2047 * mib << false << false;
        QTest::newRow("stored file grown one byte over the limit") << limit + 1 << true << false;
        QTest::newRow("stored file grown to 2047M") << 2047 * mib << true << false;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, storedBefore);
        QFETCH(bool, read);
        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        const QString key = QStringLiteral("r.txt");
        if (storedBefore) {
            place(QStringLiteral("two_reports.txt"), path);
            QVERIFY(process(path));
            counts();
            CReportCounter::instance()->resetCounters();
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(size));
        }

        MessageCollector messages;
        QCOMPARE(process(path), read);
        const QString tooLarge = QStringLiteral("[CReportProc] (processFile) ERROR: cannot read \"%1\" \"the file is too large\"")
                                     .arg(path);
        QCOMPARE(messages.contains(tooLarge), !read);
        QCOMPARE(counts(), (QStringList{QStringLiteral("new %1").arg(read ? 1 : 0), QStringLiteral("changed 0"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped %1").arg(read ? 0 : 1)}));
        QCOMPARE(rows(key), read || storedBefore ? 1 : 0);
        if (read) {
            const QByteArray zeros(int(size), '\0');
            QCOMPARE(storedHash(key).toString(),
                     QString::fromLatin1(QCryptographicHash::hash(zeros, QCryptographicHash::Sha256).toHex()));
        }
        if (storedBefore)
            QCOMPARE(storedHash(key).toString(), sha256(QStringLiteral("two_reports.txt")));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), storedBefore ? 2 : 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")), storedBefore ? 8 : 0);
    }

    // Whatever a task throws (here from inside the file's transaction, once its reports are
    // written) fails that file alone: logged, counted as skipped, its transaction rolled back
    // so that the database holds what it held before, and the thread's connection goes on
    // with the next file. The next run processes the file.
    void throwingTask_data()
    {
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<QString>("reason");
        QTest::newRow("runtime_error, new file") << "runtime_error" << false << "thrown by the test";
        QTest::newRow("runtime_error, changed file") << "runtime_error" << true << "thrown by the test";
        QTest::newRow("bad_alloc, changed file") << "bad_alloc" << true << "std::bad_alloc";
        QTest::newRow("no std::exception, new file") << "int" << false << "unknown exception";
    }
    void throwingTask()
    {
        QFETCH(QString, thrown);
        QFETCH(bool, storedBefore);
        QFETCH(QString, reason);
        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        const QString other = m_folder.filePath(QStringLiteral("other.txt"));
        if (storedBefore) {
            place(QStringLiteral("two_reports.txt"), path);
            QVERIFY(process(path));
            counts();
            CReportCounter::instance()->resetCounters();
        }
        place(QStringLiteral("two_reports_changed.txt"), path);
        writeText(other, fixtureText(QStringLiteral("two_reports.txt")).replace(QStringLiteral("W358-LINE-1"),
                                                                               QStringLiteral("W358-LINE-9")));
        struct HookReset {
            ~HookReset() { CReportProc::setFileTaskHook({}); }
        } hookReset;
        CReportProc::setFileTaskHook([thrown](const QString &key) {
            if (key != QLatin1String("r.txt"))
                return;
            if (thrown == QLatin1String("bad_alloc"))
                throw std::bad_alloc();
            if (thrown == QLatin1String("int"))
                throw 7;
            throw std::runtime_error("thrown by the test");
        });

        MessageCollector messages;
        QVERIFY(!process(path));
        QVERIFY(process(other));
        QVERIFY(messages.contains(
            QStringLiteral("[CReportProc] (processFile) ERROR: processing failed \"%1\" \"%2\"").arg(path, reason)));
        QCOMPARE(counts(), (QStringList{QStringLiteral("new %1").arg(storedBefore ? 1 : 2),
                                        QStringLiteral("changed %1").arg(storedBefore ? 1 : 0), QStringLiteral("unchanged 0"),
                                        QStringLiteral("skipped 1")}));
        QCOMPARE(rows(QStringLiteral("r.txt")), storedBefore ? 1 : 0);
        if (storedBefore)
            QCOMPARE(storedHash(QStringLiteral("r.txt")).toString(), sha256(QStringLiteral("two_reports.txt")));
        QCOMPARE(PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORT\" WHERE operator = ?"),
                                        {QStringLiteral("Anna Rosso")})
                     .toInt(),
                 0);
        QCOMPARE(machinesOf(QStringLiteral("r.txt")).size(), storedBefore ? 2 : 0);
        QCOMPARE(machinesOf(QStringLiteral("other.txt")), (QStringList{"W358-LINE-9", "W358-LINE-9"}));

        CReportProc::setFileTaskHook({});
        QVERIFY(process(path));
        QCOMPARE(storedHash(QStringLiteral("r.txt")).toString(), sha256(QStringLiteral("two_reports_changed.txt")));
        QCOMPARE(machinesOf(QStringLiteral("r.txt")), (QStringList{"W358-LINE-1", "W358-LINE-1"}));
    }

    // The key is the path relative to the report folder; equal names in two folders are two
    // files, and a report already stored from the first is not stored again.
    void keys()
    {
        const QStringList relative{QStringLiteral("r.txt"), QStringLiteral("line1/2024/r.txt"),
                                   QStringLiteral("line2/r.txt")};
        for (const QString &name : relative) {
            place(QStringLiteral("two_reports.txt"), m_folder.filePath(name));
            QVERIFY(process(m_folder.filePath(name)));
        }
        QSqlQuery query = PipelineTestDb::run(QStringLiteral("SELECT filepath, hash FROM \"W358REPORTFILE\" ORDER BY id"));
        QStringList keys;
        while (query.next()) {
            keys << query.value(0).toString();
            QCOMPARE(query.value(1).toString(), sha256(QStringLiteral("two_reports.txt")));
        }
        QCOMPARE(keys, relative);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 2);
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 3"), QStringLiteral("changed 0"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped 0")}));
    }

    // The task keeps its statements prepared; a connection opened again in between (which
    // ends them) costs nothing but preparing them anew.
    void connectionOpenedAgain()
    {
        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        place(QStringLiteral("two_reports.txt"), path);
        QVERIFY(process(path));
        QSignalSpy errors(PAppContext::instance(), &PAppContext::databaseError);
        QVERIFY(GlobalUtility::getDatabase().isOpen());
        place(QStringLiteral("two_reports_changed.txt"), path);
        QVERIFY(process(path));
        QVERIFY(process(path));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 1"), QStringLiteral("changed 1"),
                                        QStringLiteral("unchanged 1"), QStringLiteral("skipped 0")}));
        QCOMPARE(storedHash(QStringLiteral("r.txt")).toString(), sha256(QStringLiteral("two_reports_changed.txt")));
    }

    // A file table that cannot be read: each lookup of the task reports its failure as
    // before (its log line and its signal), and the file ends as skipped.
    void fileTableUnreadable()
    {
        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        place(QStringLiteral("two_reports.txt"), path);
        PipelineTestDb::run(QStringLiteral("ALTER TABLE \"W358REPORTFILE\" RENAME TO away"));
        QSignalSpy errors(PAppContext::instance(), &PAppContext::databaseError);
        MessageCollector messages;
        const bool processed = process(path);
        PipelineTestDb::run(QStringLiteral("ALTER TABLE away RENAME TO \"W358REPORTFILE\""));
        QVERIFY(!processed);
        const QStringList lines = messages.messages();
        for (const char *tag : {"(isFileInDb)", "(getIdOfFileDB)", "(wasFileProcessed)", "(hasFileChanged)"}) {
            const QString head = QStringLiteral("[CReportProc] %1 ERROR:").arg(QLatin1String(tag));
            QCOMPARE(lines.filter(head).size(), 1);
        }
        QVERIFY(errors.count() >= 4);
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 1"), QStringLiteral("changed 0"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped 1")}));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 0);
    }

    // A collected file that is no regular file any more when the task reads it (here made
    // so beforehand): it is opened without waiting and refused, and counts as an error file;
    // the database stays as it was, with the reports of a file stored before.
    void notRegularWhenRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("storedBefore");
        const QStringList kinds{QStringLiteral("named pipe"), QStringLiteral("link to a named pipe"),
                                QStringLiteral("socket"),     QStringLiteral("link to a socket"),
                                QStringLiteral("folder"),     QStringLiteral("link to /dev/zero")};
        for (const QString &kind : kinds)
            QTest::newRow(qPrintable(kind)) << kind << false;
        QTest::newRow("stored file, now a named pipe") << QStringLiteral("named pipe") << true;
        QTest::newRow("stored file, now a link to /dev/zero") << QStringLiteral("link to /dev/zero") << true;
    }
    void notRegularWhenRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, storedBefore);

        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        const QString fifo = kind.startsWith(QLatin1String("link")) ? m_folder.filePath(QStringLiteral("pipe")) : path;
        const QString socket = kind.startsWith(QLatin1String("link")) ? m_folder.filePath(QStringLiteral("socket")) : path;
        if (storedBefore) {
            place(QStringLiteral("two_reports.txt"), path);
            QVERIFY(process(path));
            counts();
            CReportCounter::instance()->resetCounters();
        }
        QVERIFY(QFile::remove(path) || !storedBefore);
        if (kind.contains(QLatin1String("named pipe")))
            QVERIFY(SpecialFiles::makeFifo(fifo));
        if (kind.contains(QLatin1String("socket")))
            QVERIFY(SpecialFiles::makeSocket(socket));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        if (kind.startsWith(QLatin1String("link")))
            QVERIFY(QFile::link(kind.endsWith(QLatin1String("/dev/zero")) ? QStringLiteral("/dev/zero")
                                    : kind.endsWith(QLatin1String("pipe"))  ? fifo
                                                                            : socket,
                                path));

        bool result = true;
        QVERIFY2(endsInTime([&] { result = process(path); }, fifo), "the task still waits on the file");
        QVERIFY(!result);
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 0"), QStringLiteral("changed 0"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped 1")}));
        QCOMPARE(rows(QStringLiteral("r.txt")), storedBefore ? 1 : 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), storedBefore ? 2 : 0);
        if (storedBefore)
            QCOMPARE(storedHash(QStringLiteral("r.txt")).toString(), sha256(QStringLiteral("two_reports.txt")));
    }

    // A file replaced whole again and again while the task runs: whatever version the task
    // read, the database holds that version's hash with exactly that version's reports. The
    // task runs until it has overlapped a replacement often enough that reading the file
    // twice (once for the hash, once for the reports) would have been caught; every run is
    // checked.
    void replacedWhileRead_data()
    {
        QTest::addColumn<bool>("rowKept");
        QTest::newRow("new file every time") << false;
        QTest::newRow("stored file, changed or unchanged") << true;
    }
    void replacedWhileRead()
    {
        QFETCH(bool, rowKept);
        const int overlapsWanted = 200;
        const int attemptsAllowed = 20000;

        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        const QString key = QStringLiteral("r.txt");
        const QStringList machines{QStringLiteral("SWAP-A"), QStringLiteral("SWAP-B")};
        QByteArray versions[2];
        QString hashes[2];
        for (int v = 0; v < 2; ++v) {
            versions[v] = fixtureText(QStringLiteral("two_reports.txt")).replace(QStringLiteral("W358-LINE-1"), machines.at(v)).toLatin1();
            hashes[v] = QString::fromLatin1(QCryptographicHash::hash(versions[v], QCryptographicHash::Sha256).toHex());
        }
        writeText(path, QString::fromLatin1(versions[0]));

        int overlaps = 0;
        int attempts = 0;
        {
            FileReplacer replacer(path, versions[0], versions[1]);
            for (; overlaps < overlapsWanted && attempts < attemptsAllowed && !replacer.failed(); ++attempts) {
                if (!rowKept)
                    PipelineTestDb::clear();
                const quint64 before = replacer.replaced();
                QVERIFY(process(path));
                if (replacer.replaced() != before)
                    ++overlaps;
                QVERIFY(CReportProc::endRun()); // each attempt is a run of its own

                const QString stored = storedHash(key).toString();
                const int version = hashes[0] == stored ? 0 : hashes[1] == stored ? 1 : -1;
                QVERIFY2(version != -1, qPrintable(QStringLiteral("run %1: stored hash %2").arg(attempts).arg(stored)));
                const QStringList expected{machines.at(version), machines.at(version)};
                const QStringList found = machinesOf(key);
                QVERIFY2(found == expected, qPrintable(QStringLiteral("run %1: hash of %2, reports of %3")
                                                           .arg(attempts)
                                                           .arg(machines.at(version), found.join(QLatin1Char(' ')))));
                QCOMPARE(resultsOf(key), 8);
            }
            QVERIFY(!replacer.failed());
        }
        counts();
        QVERIFY2(overlaps == overlapsWanted,
                 qPrintable(QStringLiteral("only %1 of %2 runs overlapped a replacement").arg(overlaps).arg(attempts)));
    }

    void emptyFileName()
    {
        const QFileInfo noName(m_folder.path() + QStringLiteral("/"));
        QVERIFY(noName.fileName().isEmpty());
        QVERIFY(!CReportProc::processFile(noName, m_folder.path()));
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 0"), QStringLiteral("changed 0"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped 1")}));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
    }
};

QTEST_MAIN(TestCReportProcFile)
#include "tst_creportprocfile.moc"
