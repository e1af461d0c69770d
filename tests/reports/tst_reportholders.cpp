#include "core/messagecollector.h"
#include "core/threadcapabilities.h"
#include "creportcounter.h"
#include "creportfileproc.h"
#include "creportproc.h"
#include "pipelinetestdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {
// One run of the per-file task: the report folder (relative to the test's folder), the files
// written before it (pairs of path and content; an empty content removes the file, as a file
// that is gone by the time it is read), and the files processed, in this order.
struct Run {
    QString folder;
    QStringList writes;
    QStringList order;
    // The database is turned into an earlier version's before the writes (no holder table).
    bool upgrade = false;
    // When not -1, how many of the files the run must find unchanged.
    int unchanged = -1;
};
using Runs = QVector<Run>;
}
Q_DECLARE_METATYPE(Runs)

// A stored report stays while some file holds it, whichever file stored it and whatever order
// the files are read in; an undated report is one of its unit only; a stored file that cannot
// be opened for a run keeps what it stored. Each scenario runs the real per-file task on real
// files and the real database, and after every run the database must hold exactly the reports
// that the files hold, each once with its own values; a further run must change nothing.
class TestReportHolders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Whether the last processing of each file (by path below the test's folder) succeeded.
    QMap<QString, bool> m_lastResult;

    static QString fixtureText(const QString &name)
    {
        QFile f(QStringLiteral(PELKO_TEST_DATA_DIR "/pipeline/") + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // The reports of three_reports.txt (R1, R2, R3 of machine W358-LINE-3), each with its
    // closing result line, index 0 to 2, with each pair (from, to) of edits replaced.
    static QString report(int index, const QStringList &edits = {})
    {
        QStringList reports = fixtureText(QStringLiteral("three_reports.txt")).split(QStringLiteral("RESULT\n"), Qt::SkipEmptyParts);
        QString text = reports.value(index) + QStringLiteral("RESULT\n");
        for (int i = 0; i + 1 < edits.size(); i += 2)
            text.replace(edits.at(i), edits.at(i + 1));
        return text;
    }
    // A run of the machine stamped with the date text, for the unit with the serial number.
    static QString stamped(const QString &date, const QString &serial)
    {
        return report(1, {QStringLiteral("6/4/2024 9:30:00 AM"), date, QStringLiteral("2406000202"), serial});
    }

    void write(const QString &relative, const QString &text)
    {
        const QString path = m_folder.filePath(relative);
        if (text.isEmpty()) {
            QFile::remove(path);
            return;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text.toLatin1()), qint64(text.size()));
    }
    bool process(const QString &relative, const QString &folder)
    {
        const bool ok = CReportProc::processFile(QFileInfo(m_folder.filePath(relative)), m_folder.filePath(folder));
        m_lastResult.insert(relative, ok);
        return ok;
    }
    QStringList filesBelow(const QString &folder) const
    {
        QStringList files;
        QDirIterator it(m_folder.filePath(folder), {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_folder.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // A number as SQLite stores it from the text: 0501234 is 501234.
    static QString stored(const QString &value)
    {
        bool numeric = false;
        const qlonglong number = value.toLongLong(&numeric);
        return numeric ? QString::number(number) : value;
    }
    static QString describe(const QStringList &values, const QStringList &results)
    {
        return values.join(QLatin1Char(' ')) + QStringLiteral(": ") + results.join(QLatin1Char(' '));
    }
    // What the files hold, each report once: a dated report by its machine and date, an
    // undated one by its machine and unit. Files whose last processing failed hold nothing
    // stored, and files that are gone hold nothing.
    QStringList heldReports() const
    {
        QMap<QString, QString> byIdentity;
        for (const QString &relative : filesBelow(QString())) {
            if (!m_lastResult.value(relative, true))
                continue;
            QFile f(m_folder.filePath(relative));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            CReportFileProc parser;
            parser.setPath(f.fileName());
            if (!parser.parseText(CReportFileProc::decodeReportText(f.readAll())))
                continue;
            for (const CReportFileProc::ParsedReport &parsed : parser.parsedReports()) {
                const auto field = [&](const char *key) { return parsed.fields.value(QLatin1String(key)).toString(); };
                const QString date = field("DATE");
                const QString identity = field("MACHINE") + QLatin1Char('|') + date
                    + (date.isEmpty() ? QLatin1Char('|') + field("PARTNUM") + QLatin1Char('|') + field("SERIAL")
                               + QLatin1Char('|') + field("SIMSERIAL")
                                      : QString());
                QStringList results;
                for (auto it = parsed.tests.cbegin(); it != parsed.tests.cend(); ++it)
                    results << it.key() + QLatin1Char('=') + it.value();
                results.sort();
                if (!byIdentity.contains(identity))
                    byIdentity.insert(identity, describe({field("MACHINE"), date, stored(field("SERIAL")),
                                                          stored(field("PARTNUM")), stored(field("SIMSERIAL")),
                                                          field("RESULT"), field("OPERATOR"), field("W358VER")},
                                                         results));
            }
        }
        QStringList reports = byIdentity.values();
        reports.sort();
        return reports;
    }
    // Every stored report with its values and results.
    static QStringList storedReports()
    {
        QSqlQuery query = PipelineTestDb::run(QStringLiteral(
            "SELECT id, machine, date, serial, partnum, simserial, \"result\", operator, w358ver FROM \"W358REPORT\""));
        QStringList reports;
        while (query.next()) {
            QSqlQuery items = PipelineTestDb::run(QStringLiteral("SELECT t.name, r.\"result\" FROM \"W358REPORTRESULT\" r "
                                                                 "JOIN \"W358TESTSNAME\" t ON t.id = r.test WHERE r.report = ?"),
                                                  {query.value(0)});
            QStringList results;
            while (items.next())
                results << items.value(0).toString() + QLatin1Char('=') + items.value(1).toString();
            results.sort();
            QStringList values;
            for (int column = 1; column <= 8; ++column)
                values << query.value(column).toString();
            reports << describe(values, results);
        }
        reports.sort();
        return reports;
    }

    // Every stored report's id by what identifies it: a dated report its machine and date, an
    // undated one also its unit.
    static QMap<QString, int> storedIds()
    {
        QSqlQuery query = PipelineTestDb::run(QStringLiteral(
            "SELECT id, machine || '|' || date || CASE WHEN date = '' THEN '|' || partnum || '|' || serial || '|' "
            "|| simserial ELSE '' END FROM \"W358REPORT\""));
        QMap<QString, int> ids;
        while (query.next())
            ids.insert(query.value(1).toString(), query.value(0).toInt());
        return ids;
    }
    static int unchangedCount()
    {
        QCoreApplication::processEvents();
        return CReportCounter::instance()->unchangedFiles();
    }

    // Runs the scenario, checking the database against the files after every run (a report
    // that stays held keeps its id), then runs once more over every file of the last folder
    // and expects no change.
    void runScenario(const Runs &runs, int reports, int skipped)
    {
        int failed = 0;
        for (int r = 0; r < runs.size(); ++r) {
            const Run &run = runs.at(r);
            if (run.upgrade)
                QVERIFY(PipelineTestDb::reopenAsEarlierDatabase());
            for (int i = 0; i + 1 < run.writes.size(); i += 2)
                write(run.writes.at(i), run.writes.at(i + 1));
            const QMap<QString, int> idsBefore = storedIds();
            unchangedCount();
            CReportCounter::instance()->resetCounters();
            failed = 0;
            for (const QString &file : run.order)
                failed += process(file, run.folder) ? 0 : 1;
            QVERIFY(CReportProc::endRun());
            QCOMPARE(storedReports(), heldReports());
            const QMap<QString, int> idsAfter = storedIds();
            for (auto it = idsBefore.cbegin(); it != idsBefore.cend(); ++it) {
                if (idsAfter.contains(it.key()))
                    QVERIFY2(idsAfter.value(it.key()) == it.value(), qPrintable(QStringLiteral("run %1: %2 got a new id")
                                                                                    .arg(r + 1)
                                                                                    .arg(it.key())));
            }
            if (run.unchanged != -1)
                QCOMPARE(unchangedCount(), run.unchanged);
        }
        QCOMPARE(storedReports().size(), reports);
        QCOMPARE(failed, skipped);

        const QStringList before = storedReports();
        const QMap<QString, int> idsBefore = storedIds();
        const QString folder = runs.last().folder;
        for (const QString &file : filesBelow(folder))
            process(file, folder);
        QVERIFY(CReportProc::endRun());
        QCOMPARE(storedReports(), before);
        QCOMPARE(storedIds(), idsBefore);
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
        m_lastResult.clear();
        // Counts still queued from an earlier case land before the reset.
        QCoreApplication::processEvents();
        CReportCounter::instance()->resetCounters();
    }

    // A report that another file still holds stays when the file that stored it drops it.
    void reportHeldByAnotherFile_data()
    {
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("skipped");

        const QString r1r2 = report(0) + report(1);
        const QString archive = QStringLiteral("archive/2024-06-04.txt");
        const QString current = QStringLiteral("current.txt");
        const QString copy = QStringLiteral("sub/a.txt");
        const QString a = QStringLiteral("a.txt");
        const QString broken = report(2, {QStringLiteral("26a - "), QStringLiteral("26A - ")});
        const Run stored{QString(), {a, r1r2, copy, r1r2}, {a, copy}};

        QTest::newRow("rotation, archive read first")
            << Runs{{QString(), {current, r1r2}, {current}},
                    {QString(), {archive, r1r2, current, report(2)}, {archive, current}}}
            << 3 << 0;
        QTest::newRow("rotation, current file read first")
            << Runs{{QString(), {current, r1r2}, {current}},
                    {QString(), {archive, r1r2, current, report(2)}, {current, archive}}}
            << 3 << 0;
        QTest::newRow("copy kept, first file rewritten") << Runs{stored, {QString(), {a, report(2)}, {a, copy}}} << 3 << 0;
        QTest::newRow("copy kept, first file rewritten, copy read first")
            << Runs{stored, {QString(), {a, report(2)}, {copy, a}}} << 3 << 0;
        QTest::newRow("copy kept, first file fails") << Runs{stored, {QString(), {a, r1r2 + broken}, {a, copy}}} << 2 << 1;
        QTest::newRow("copy kept, first file gone when read") << Runs{stored, {QString(), {a, QString()}, {a, copy}}} << 2 << 1;
        QTest::newRow("copy kept, both rewritten in turn")
            << Runs{stored, {QString(), {a, report(2)}, {a, copy}}, {QString(), {copy, report(1)}, {copy, a}}} << 2 << 0;

        // The file's key changes with the report folder; its edits must still reach its reports.
        const QString edited = report(0, {QStringLiteral("POSITIVE RESULT"), QStringLiteral("NEGATIVE RESULT"),
                                          QStringLiteral("Anna Rossi"), QStringLiteral("Luca Verdi")})
            + report(2);
        const QString inner = QStringLiteral("in/2024/a.txt");
        QTest::newRow("wider report folder, then an edit")
            << Runs{{QStringLiteral("in/2024"), {inner, r1r2}, {inner}},
                    {QStringLiteral("in"), {}, {inner}},
                    {QStringLiteral("in"), {inner, edited}, {inner}}}
            << 2 << 0;
        QTest::newRow("narrower report folder, then an edit")
            << Runs{{QStringLiteral("in"), {inner, r1r2}, {inner}},
                    {QStringLiteral("in/2024"), {}, {inner}},
                    {QStringLiteral("in/2024"), {inner, edited}, {inner}}}
            << 2 << 0;
        // A correction read first from a new file is taken in place, whichever file is read first.
        const QString log = QStringLiteral("sim1.txt");
        const QString rotated = QStringLiteral("sim1.1.txt");
        const QString corrected = report(0) + report(1, {QStringLiteral("Anna Rossi"), QStringLiteral("Luca Verdi")});
        QTest::newRow("rotation, correction in the archive, new log read first")
            << Runs{{QString(), {log, r1r2}, {log}}, {QString(), {rotated, corrected, log, report(2)}, {log, rotated}}}
            << 3 << 0;
        QTest::newRow("rotation, correction in the archive, archive read first")
            << Runs{{QString(), {log, r1r2}, {log}}, {QString(), {rotated, corrected, log, report(2)}, {rotated, log}}}
            << 3 << 0;
        const QString sub = QStringLiteral("in/sub/sim1.txt");
        QTest::newRow("wider report folder and a correction in the same interval")
            << Runs{{QStringLiteral("in/sub"), {sub, r1r2}, {sub}}, {QStringLiteral("in"), {sub, corrected}, {sub}}} << 2 << 0;
        QTest::newRow("narrower report folder and a correction in the same interval")
            << Runs{{QStringLiteral("in"), {sub, r1r2}, {sub}}, {QStringLiteral("in/sub"), {sub, corrected}, {sub}}} << 2 << 0;

        // Two report folders whose files share relative paths keep their own rows and reports;
        // once both are stored, switching between them changes nothing.
        const QString lineA = QStringLiteral("lineA/2023-01/report_000001.txt");
        const QString lineB = QStringLiteral("lineB/2023-01/report_000001.txt");
        const QString machine = QStringLiteral("W358-LINE-3");
        const QString textA = QString(r1r2).replace(machine, QStringLiteral("W358-LINE-A"));
        const QString textB = QString(r1r2 + report(2)).replace(machine, QStringLiteral("W358-LINE-B"));
        const QString folderA = QStringLiteral("lineA");
        const QString folderB = QStringLiteral("lineB");
        QTest::newRow("report folders switched A, B, A, B")
            << Runs{{folderA, {lineA, textA}, {lineA}},
                    {folderB, {lineB, textB}, {lineB}},
                    {folderA, {}, {lineA}, false, 1},
                    {folderB, {}, {lineB}, false, 1}}
            << 5 << 0;
        QTest::newRow("report folder widened over both, then each alone")
            << Runs{{folderA, {lineA, textA}, {lineA}},
                    {QString(), {lineB, textB}, {lineB, lineA}, false, 1},
                    {folderB, {}, {lineB}, false, 1},
                    {folderA, {}, {lineA}, false, 1}}
            << 5 << 0;

        QTest::newRow("wider report folder and a copy at the earlier key")
            << Runs{{QStringLiteral("in/2024"), {inner, r1r2}, {inner}},
                    {QStringLiteral("in"), {QStringLiteral("in/a.txt"), r1r2}, {QStringLiteral("in/a.txt"), inner}},
                    {QStringLiteral("in"), {QStringLiteral("in/a.txt"), report(2)}, {inner, QStringLiteral("in/a.txt")}}}
            << 3 << 0;
    }
    void reportHeldByAnotherFile()
    {
        QFETCH(Runs, runs);
        QFETCH(int, reports);
        QFETCH(int, skipped);
        runScenario(runs, reports, skipped);
    }

    // A file removed from a wider folder keeps its row and reports, also when a file of the
    // same name and content turns up in the narrower report folder of the next run: that one
    // is a file of its own, and the reports that both hold stay while the removed one holds
    // them.
    void fileOutsideTheFolderKeepsItsRow()
    {
        const QString outer = QStringLiteral("in/sim1.txt");
        const QString inner = QStringLiteral("in/sub/sim1.txt");
        write(outer, report(0) + report(1));
        QVERIFY(process(outer, QStringLiteral("in")));
        QVERIFY(QFile::remove(m_folder.filePath(outer)));
        write(inner, report(0) + report(1));
        QVERIFY(process(inner, QStringLiteral("in/sub")));
        QVERIFY(CReportProc::endRun());
        QSqlQuery keys = PipelineTestDb::run(QStringLiteral("SELECT filepath FROM \"W358REPORTFILE\" ORDER BY filepath"));
        QStringList stored;
        while (keys.next())
            stored << keys.value(0).toString();
        QCOMPARE(stored, (QStringList{QStringLiteral("../sim1.txt"), QStringLiteral("sim1.txt")}));

        write(inner, report(0));
        QVERIFY(process(inner, QStringLiteral("in/sub")));
        QVERIFY(CReportProc::endRun());
        QCOMPARE(storedReports().size(), 2);
    }

    // A database of an earlier version, which knew nothing of a report's further holders,
    // reads every stored file once more at its first run, so that a report that a copy holds
    // stays when the file that stored it drops it, in that run or a later one.
    void earlierDatabase_data()
    {
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("skipped");

        const QString log = QStringLiteral("sim1.txt");
        const QString backup = QStringLiteral("sub/backup/sim1.txt");
        const QString all = report(0) + report(1) + report(2);
        const QString cut = report(0) + report(1);
        const Run stored{QString(), {log, all, backup, all}, {log, backup}};
        QTest::newRow("log cut at the upgrade, copy read first")
            << Runs{stored, {QString(), {log, cut}, {backup, log}, true}} << 3 << 0;
        QTest::newRow("log cut at the upgrade, log read first")
            << Runs{stored, {QString(), {log, cut}, {log, backup}, true}} << 3 << 0;
        QTest::newRow("upgrade run reads every file, log cut afterwards")
            << Runs{stored, {QString(), {}, {log, backup}, true, 0}, {QString(), {log, cut}, {log, backup}, false, 1}}
            << 3 << 0;
    }
    void earlierDatabase()
    {
        QFETCH(Runs, runs);
        QFETCH(int, reports);
        QFETCH(int, skipped);
        runScenario(runs, reports, skipped);
    }

    // A stored file of an earlier database that this version rejects when it reads it once
    // more (a test name the catalogue lacks) fails, and keeps its row and reports as they
    // were stored, to be read again at the next run.
    void earlierDatabaseFileNowRejected()
    {
        const QString key = QStringLiteral("r.txt");
        const QString text = report(0) + report(2, {QStringLiteral("26a - "), QStringLiteral("26A - ")});
        write(key, text);
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha256).toHex());
        PipelineTestDb::Report stored;
        stored.machine = QStringLiteral("W358-LINE-3");
        stored.date = QStringLiteral("2024-06-04 08:00:00");
        PipelineTestDb::addReport(PipelineTestDb::addFile(key, hash), stored);
        QVERIFY(PipelineTestDb::reopenAsEarlierDatabase());
        for (int run = 0; run < 2; ++run) {
            unchangedCount();
            CReportCounter::instance()->resetCounters();
            QVERIFY(!process(key, QString()));
            QCOMPARE(unchangedCount(), 0);
            QCOMPARE(CReportCounter::instance()->skippedFiles(), 1);
            QCOMPARE(PipelineTestDb::scalar(QStringLiteral("SELECT hash FROM \"W358REPORTFILE\" WHERE readagain = 1")).toString(),
                     hash);
            QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 1);
        }
    }

    // An empty date is no date: every undated report of a unit is stored, in new and in
    // changed files, and one unit's undated report is stored once.
    void undatedReports_data()
    {
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("skipped");

        const QString r = QStringLiteral("r.txt");
        const auto series = [](const QStringList &dates) {
            QString text;
            for (int i = 0; i < dates.size(); ++i)
                text += stamped(dates.at(i), QStringLiteral("230000000%1").arg(i + 1));
            return text;
        };
        const auto newThenChanged = [&](const QStringList &dates) {
            const QString operatorChanged = series(dates).replace(QStringLiteral("Anna Rossi"), QStringLiteral("Luca Verdi"));
            return Runs{{QString(), {r, series(dates.mid(0, 3))}, {r}}, {QString(), {r, operatorChanged}, {r}}};
        };
        const QStringList european{QStringLiteral("10.03.2024 14:30:00"), QStringLiteral("10.03.2024 14:37:00"),
                                   QStringLiteral("10.03.2024 14:44:00"), QStringLiteral("3/10/2024 2:51:00 PM"),
                                   QStringLiteral("3/10/2024 2:58:00 PM")};
        const QStringList missingHour{QStringLiteral("3/10/2024 2:30:24 AM"), QStringLiteral("3/10/2024 2:37:00 AM"),
                                      QStringLiteral("3/10/2024 2:44:00 AM"), QStringLiteral("3/10/2024 2:51:00 AM"),
                                      QStringLiteral("3/10/2024 3:05:00 AM")};
        const QStringList unreadableTime{QStringLiteral("3/7/2024 25:05:09 PM"), QStringLiteral("3/7/2024 noon"),
                                         QStringLiteral("3/7/2024"), QStringLiteral("3/7/2024 1:5:09 PM")};
        const QStringList repeatedHour{QStringLiteral("11/3/2024 1:10:00 AM"), QStringLiteral("11/3/2024 1:30:24 AM"),
                                       QStringLiteral("11/3/2024 1:50:00 AM"), QStringLiteral("11/3/2024 1:30 AM"),
                                       QStringLiteral("11/3/2024 1:50 AM")};

        QTest::newRow("date in another form, new file") << Runs{{QString(), {r, series(european)}, {r}}} << 5 << 0;
        QTest::newRow("date in another form, changed file") << newThenChanged(european) << 5 << 0;
        QTest::newRow("hour that does not exist, new file") << Runs{{QString(), {r, series(missingHour)}, {r}}} << 5 << 0;
        QTest::newRow("hour that does not exist, changed file") << newThenChanged(missingHour) << 5 << 0;
        QTest::newRow("time that does not read, new file") << Runs{{QString(), {r, series(unreadableTime)}, {r}}} << 4 << 0;
        QTest::newRow("time that does not read, changed file") << newThenChanged(unreadableTime) << 4 << 0;
        QTest::newRow("hour that repeats, new file") << Runs{{QString(), {r, series(repeatedHour)}, {r}}} << 5 << 0;
        QTest::newRow("hour that repeats, changed file") << newThenChanged(repeatedHour) << 5 << 0;

        const QString undated = stamped(QStringLiteral("10.03.2024 14:30:00"), QStringLiteral("2300000001"));
        QTest::newRow("one unit's undated report in two files, the first rewritten")
            << Runs{{QString(), {QStringLiteral("a.txt"), undated + undated, QStringLiteral("b.txt"), undated},
                     {QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
                    {QString(), {QStringLiteral("a.txt"), report(0)}, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}}}
            << 2 << 0;
    }
    void undatedReports()
    {
        QFETCH(Runs, runs);
        QFETCH(int, reports);
        QFETCH(int, skipped);
        runScenario(runs, reports, skipped);
    }

    // A file that cannot be opened for one run (held locked, or gone since it was collected)
    // is an error file: a stored one keeps its row, hash and reports, and the next run that
    // can read it finds it unchanged; a new one gets no row, and is read as new once it can be
    // opened. The file is opened on a thread without the capabilities that let root read it.
    void fileCannotBeOpened_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<bool>("gone");
        QTest::newRow("stored file, locked for the run") << true << false;
        QTest::newRow("stored file, gone when read") << true << true;
        QTest::newRow("new file, locked for the run") << false << false;
        QTest::newRow("new file, gone when read") << false << true;
    }
    void fileCannotBeOpened()
    {
        QFETCH(bool, storedBefore);
        QFETCH(bool, gone);
        const QString key = QStringLiteral("r.txt");
        const QString path = m_folder.filePath(key);
        write(key, report(0) + report(1));
        const auto storedRow = [&] {
            return PipelineTestDb::scalar(QStringLiteral("SELECT hash FROM \"W358REPORTFILE\" WHERE filepath = ?"), {key});
        };
        const auto counts = [] {
            QCoreApplication::processEvents();
            const CReportCounter *c = CReportCounter::instance();
            return QStringList{QString::number(c->newFiles()), QString::number(c->changedFiles()),
                               QString::number(c->unchangedFiles()), QString::number(c->skippedFiles())};
        };
        if (storedBefore) {
            QVERIFY(process(key, QString()));
            counts();
            CReportCounter::instance()->resetCounters();
        }
        const QVariant hashBefore = storedRow();
        const QStringList reportsBefore = storedReports();
        if (gone)
            QVERIFY(QFile::remove(path));
        else
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);

        MessageCollector messages;
        bool dropped = false;
        bool opened = true;
        bool result = false;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            dropped = ThreadCapabilities::drop({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            opened = fd >= 0;
            if (opened)
                ::close(fd);
            result = process(key, QString());
        }));
        thread->start();
        QVERIFY(thread->wait(30000));
        QVERIFY2(dropped, "the thread kept its capabilities");
        QVERIFY2(!opened, "the file could still be opened");

        QVERIFY(!result);
        QCOMPARE(counts(), (QStringList{"0", "0", "0", "1"}));
        const QString reason = gone ? QStringLiteral("No such file or directory") : QStringLiteral("Permission denied");
        QVERIFY(messages.messages().join(QLatin1Char('\n')).contains(
            QStringLiteral("[CReportProc] (processFile) ERROR: cannot read \"%1\" \"%2\"").arg(path, reason)));
        QCOMPARE(storedRow(), hashBefore);
        QCOMPARE(storedReports(), reportsBefore);
        QCOMPARE(storedReports().size(), storedBefore ? 2 : 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), storedBefore ? 1 : 0);

        // Readable again: a stored file is unchanged, a new one is read now.
        CReportCounter::instance()->resetCounters();
        if (gone)
            write(key, report(0) + report(1));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QVERIFY(process(key, QString()));
        const QStringList again = storedBefore ? QStringList{"0", "0", "1", "0"} : QStringList{"1", "0", "0", "0"};
        QCOMPARE(counts(), again);
        QCOMPARE(storedReports(), heldReports());
        QCOMPARE(storedReports().size(), 2);
    }

    // A new file whose path is too long to open is an error file with its reason, and gets no
    // row. The folders are made and removed one level at a time, as no whole path opens.
    void newFileWithTooLongPath()
    {
        const QByteArray level(200, 'd');
        const int levels = PATH_MAX / level.size() + 1;
        QString path = m_folder.path();
        int dir = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(dir >= 0);
        for (int i = 0; i < levels; ++i) {
            QVERIFY(::mkdirat(dir, level.constData(), 0755) == 0);
            const int next = ::openat(dir, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(dir);
            dir = next;
            QVERIFY(dir >= 0);
            path += QLatin1Char('/') + QString::fromLatin1(level);
        }
        const QByteArray text = (report(0) + report(1)).toLatin1();
        const int file = ::openat(dir, "r.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool written = file >= 0 && ::write(file, text.constData(), size_t(text.size())) == text.size();
        if (file >= 0)
            ::close(file);
        ::close(dir);
        path += QStringLiteral("/r.txt");

        MessageCollector messages;
        const bool result = written && CReportProc::processFile(QFileInfo(path), m_folder.path());

        // Removed level by level from the innermost, each through the descriptor of its parent.
        for (int depth = levels; depth >= 0; --depth) {
            int parent = ::open(QFile::encodeName(m_folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (int i = 0; i < depth && parent >= 0; ++i) {
                const int next = ::openat(parent, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::close(parent);
                parent = next;
            }
            if (parent < 0)
                continue;
            if (depth == levels)
                ::unlinkat(parent, "r.txt", 0);
            else
                ::unlinkat(parent, level.constData(), AT_REMOVEDIR);
            ::close(parent);
        }
        QVERIFY(written);
        QVERIFY(!result);
        QCOMPARE(unchangedCount(), 0);
        QCOMPARE(CReportCounter::instance()->newFiles(), 0);
        QCOMPARE(CReportCounter::instance()->skippedFiles(), 1);
        QVERIFY(messages.messages().join(QLatin1Char('\n')).contains(
            QStringLiteral("[CReportProc] (processFile) ERROR: cannot read \"%1\" \"File name too long\"").arg(path)));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 0);
    }
};

QTEST_MAIN(TestReportHolders)
#include "tst_reportholders.moc"
