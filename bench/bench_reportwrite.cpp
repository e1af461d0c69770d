// Parse-and-write benchmark of the report data layer: files per second and result rows per
// second through CReportFileProc::processFile for 1, 2, 4 and 8 threads, with 0, 20,000 and
// 100,000 reports already stored, for new files (insert mode) and then for the changed
// variant of the same corpus (update mode). Runs in a temporary application-data folder.
//
//   bench_reportwrite [--files N] [--sizes 0,20000,100000] [--threads 1,2,4,8] [--seed S]

#include "appstartup.h"
#include "creportfileproc.h"
#include "globalutility.h"
#include "pappcontext.h"
#include "reporttables.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <cstdio>

#ifdef PELKO_BENCH_COMMIT_HOOK
#include <sqlite3.h>
#endif

namespace {

// One corpus file, matched between the two generated variants by its relative path (`key`); `id`
// stays -1 until addFileRows gives it a W358REPORTFILE row, and processFile, storedRows and
// removeCorpus all use that id.
struct CorpusFile {
    QString path;    // variant 0
    QString changed; // variant 1, empty when the same as variant 0
    QString key;
    int id = -1;
};

// Figures of one pass as printRow shows them; commitsPerWrittenFile stays -1 unless the commit
// hook is built in and at least one file succeeded, and a negative value leaves the commits column
// out.
struct RunFigures {
    int files = 0;
    int failed = 0;
    qint64 rows = 0;
    double seconds = 0;
    double commitsPerWrittenFile = -1;
};

// Commits counted by countCommit across every connection the hook is installed on; runPass zeroes
// it before each pass, so it holds that pass's commits only.
std::atomic<qint64> g_commits{0};

#ifdef PELKO_BENCH_COMMIT_HOOK
int countCommit(void *)
{
    // Relaxed order is enough because the count is read only after blockingMap has joined every
    // task. Returning 0 lets SQLite go ahead with the commit; a non-zero value would turn it into
    // a rollback.
    g_commits.fetch_add(1, std::memory_order_relaxed);
    return 0;
}
#endif

void watchCommits(QSqlDatabase &db)
{
#ifdef PELKO_BENCH_COMMIT_HOOK
    const QVariant handle = db.driver()->handle();
    // Only a QSQLITE connection exposes its handle as "sqlite3*"; any other driver gets no hook,
    // and the commits column then shows nothing useful.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        sqlite3_commit_hook(*static_cast<sqlite3 *const *>(handle.data()), countCommit, nullptr);
#else
    Q_UNUSED(db)
#endif
}

bool exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    // Reported on stdout, which stays open after main sends stderr to /dev/null.
    fprintf(stdout, "SQL failed: %s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

qint64 scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    // Gives -1 when the query fails or returns no row, so callers can tell that apart from a count
    // of 0.
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

QList<int> intList(const QString &text)
{
    QList<int> values;
    // Parts that are not numbers become 0; empty parts, as in "1,,4", are dropped.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values << part.toInt();
    return values;
}

bool generate(const QString &dir, int files, int seed, int variant)
{
    QProcess gen;
    gen.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    gen.start(QStringLiteral("python3"),
              {QStringLiteral(PELKO_SOURCE_DIR "/bench/gen_corpus.py"), dir, QString::number(files), QStringLiteral("--seed"),
               QString::number(seed), QStringLiteral("--variant"), QString::number(variant)});
    // Waits with no time-out; false if python3 cannot start, crashes or exits non-zero, and main
    // then ends with 1.
    return gen.waitForFinished(-1) && gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0;
}

QVector<CorpusFile> loadCorpus(const QString &dir0, const QString &dir1)
{
    QVector<CorpusFile> corpus;
    // Only variant 0 is walked; the same relative path is looked up under dir1.
    QDirIterator it(dir0, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        CorpusFile file;
        file.path = it.next();
        file.key = QDir(dir0).relativeFilePath(file.path);
        const QString other = dir1 + QLatin1Char('/') + file.key;
        QFile a(file.path);
        QFile b(other);
        // changed stays empty when either file cannot be opened or both hold the same bytes, so
        // such files never enter update mode.
        if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() != b.readAll())
            file.changed = other;
        corpus.append(file);
    }
    // Sorted by key so that every run processes the files in the same order, whatever order the
    // directory walk gives.
    std::sort(corpus.begin(), corpus.end(), [](const CorpusFile &x, const CorpusFile &y) { return x.key < y.key; });
    return corpus;
}

// Grows the database to `reports` stored reports of about 96 results each, three reports per
// file, with machine names and dates that never meet the corpus's.
bool prefill(QSqlDatabase &db, qint64 reports)
{
    const qint64 have = scalar(db, QStringLiteral("SELECT COUNT(*) FROM W358REPORT"));
    // Sizes only grow: a database already at or above the target is left as it is, since main
    // calls this with each size in turn on the same database.
    if (have >= reports)
        return true;
    QElapsedTimer timer;
    timer.start();
    const qint64 firstFile = scalar(db, QStringLiteral("SELECT IFNULL(MAX(id), 0) FROM W358REPORTFILE")) + 1;
    // Rounds up to whole files of three reports: going from 0 to 20000 reports gives (20000 + 2) /
    // 3 = 6667 files, the last holding two.
    const qint64 files = (reports - have + 2) / 3;
    const QString fileRows = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
        "INSERT INTO W358REPORTFILE (id, filepath, hash) SELECT %2 + i, 'prefill/' || (%2 + i) || '.txt', "
        "'prefill-' || (%2 + i) FROM n").arg(files).arg(firstFile);
    // i runs from have to reports - 1, so exactly the missing reports are added; report i goes to
    // file firstFile + (i - have) / 3, machine PREFILL-(i % 12), and a date 5·i minutes after the
    // start of 2015.
    const QString reportRows = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %2) "
        "INSERT INTO W358REPORT (machine, date, \"result\", simserial, partnum, w358ver, operator, reportfile, serial) "
        "SELECT 'PREFILL-' || (i % 12), datetime('2015-01-01', '+' || (i * 5) || ' minutes'), "
        "CASE WHEN i % 9 = 0 THEN 'NEGATIVE' ELSE 'POSITIVE' END, 400 + i % 12, 501234, '3.2.1', 'Anna Rossi', "
        "%3 + (i - %1) / 3, 1900000000 + i FROM n").arg(have).arg(reports).arg(firstFile);
    // Only the reports just added get results (reportfile >= firstFile): one for every test name
    // except those whose id matches the report's id modulo 25.
    const QString resultRows = QStringLiteral(
        "INSERT INTO W358REPORTRESULT (report, test, \"result\") SELECT r.id, t.id, "
        "CASE WHEN t.id <= 30 THEN 'OK' ELSE 'PASS' END FROM W358REPORT r JOIN W358TESTSNAME t "
        "WHERE r.reportfile >= %1 AND t.id % 25 <> r.id % 25").arg(firstFile);
    // The && chain stops at the first failing statement, skipping the rest and the COMMIT.
    const bool ok = exec(db, QStringLiteral("BEGIN")) && exec(db, fileRows) && exec(db, reportRows) && exec(db, resultRows)
        && exec(db, QStringLiteral("COMMIT"));
    fprintf(stdout, "prefill to %lld reports (%lld result rows): %.1f s\n", reports,
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")), timer.elapsed() / 1000.0);
    return ok;
}

bool addFileRows(QSqlDatabase &db, QVector<CorpusFile> &corpus)
{
    QSqlQuery insert(db);
    // Bare file rows holding only the path under corpus/; lastInsertId gives the id that
    // processFile is later handed.
    insert.prepare(QStringLiteral("INSERT INTO \"") + W358REPORTFILE + QStringLiteral("\" (filepath) VALUES (:filepath)"));
    for (CorpusFile &file : corpus) {
        insert.bindValue(QStringLiteral(":filepath"), QStringLiteral("corpus/") + file.key);
        if (!insert.exec())
            return false;
        file.id = insert.lastInsertId().toInt();
    }
    return true;
}

// Result rows stored for the given files: after a pass, the rows that the pass wrote.
qint64 storedRows(QSqlDatabase &db, const QVector<CorpusFile> &files)
{
    QStringList ids;
    for (const CorpusFile &file : files)
        ids << QString::number(file.id);
    // Counts through the report table, since a result row reaches its file only through its
    // report.
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT r JOIN W358REPORT p ON p.id = r.report "
                                     "WHERE p.reportfile IN (%1)").arg(ids.join(QLatin1Char(','))));
}

// Reading and parsing alone (no database, no lock), for comparison with the full path.
RunFigures runParse(const QVector<CorpusFile> &files, int threads)
{
    // Sets the global pool that QtConcurrent::blockingMap runs on, so the thread limit is the same
    // as in runPass.
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    std::atomic<int> failed{0};
    std::atomic<qint64> results{0};
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(files, [&](const CorpusFile &file) {
        QFile in(file.path);
        CReportFileProc proc;
        proc.setPath(file.path);
        // A file that cannot be opened or parsed counts as failed; whatever reports it did parse
        // still add to the row count.
        if (!in.open(QIODevice::ReadOnly) || !proc.parseText(CReportFileProc::decodeReportText(in.readAll())))
            failed.fetch_add(1);
        for (const CReportFileProc::ParsedReport &report : proc.parsedReports())
            results.fetch_add(report.tests.size());
    });
    RunFigures figures;
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.files = files.size();
    figures.failed = failed;
    figures.rows = results;
    return figures;
}

// One pass over the files on a pool of `threads` threads, as the per-file tasks run them.
RunFigures runPass(QSqlDatabase &db, const QVector<CorpusFile> &files, int threads, bool update)
{
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    g_commits = 0;
    std::atomic<int> failed{0};
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(files, [&](const CorpusFile &file) {
        // Each task fetches a connection and installs the commit hook on it before processFile
        // runs.
        QSqlDatabase connection = GlobalUtility::getDatabase();
        watchCommits(connection);
        CReportFileProc proc;
        // Update mode reads variant 1 of the file but hands processFile the same id that the
        // insert pass used.
        proc.setPath(update ? file.changed : file.path);
        proc.setDatabase(connection);
        proc.setUpdate(update);
        if (!proc.processFile(file.id))
            failed.fetch_add(1);
    });
    RunFigures figures;
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.files = files.size();
    figures.failed = failed;
    // Counted after the pass on the main connection; in update mode only the changed files are
    // counted.
    figures.rows = storedRows(db, files);
#ifdef PELKO_BENCH_COMMIT_HOOK
    // Commits are divided by the files that succeeded; when every file failed the value stays -1.
    if (figures.files > figures.failed)
        figures.commitsPerWrittenFile = double(g_commits) / (figures.files - figures.failed);
#endif
    return figures;
}

void printRow(qint64 stored, int threads, const char *mode, const RunFigures &f)
{
    // ms/file is thread time per file: 400 files in 2 s on 4 threads gives 1000 × 2 × 4 / 400 = 20
    // ms, alongside 200 files/s.
    fprintf(stdout, "%9lld %7d  %-6s %6d %6d %9lld %8.2f %10.1f %12.0f %10.2f", stored, threads, mode, f.files, f.failed,
            f.rows, f.seconds, f.files / f.seconds, f.rows / f.seconds, 1000.0 * f.seconds * threads / f.files);
    if (f.commitsPerWrittenFile >= 0)
        fprintf(stdout, " %8.2f", f.commitsPerWrittenFile);
    fprintf(stdout, "\n");
    // Flushed so each row shows up at once even when stdout goes to a pipe or a file.
    fflush(stdout);
}

// Removes the corpus's rows again (through the cascades) so that every run starts from the
// same database size; prints how long the deletion of a file's rows takes.
bool removeCorpus(QSqlDatabase &db, qint64 stored, int threads, const QVector<CorpusFile> &corpus)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM \"") + W358REPORTFILE + QStringLiteral("\" WHERE id = :id"));
    for (const CorpusFile &file : corpus) {
        remove.bindValue(QStringLiteral(":id"), file.id);
        // The first failed delete stops the removal and main then ends with 1.
        if (!remove.exec())
            return false;
    }
    fprintf(stdout, "%9lld %7d  delete %6d %29s %10.2f ms/file\n", stored, threads, corpus.size(), "",
            timer.nsecsElapsed() / 1e6 / corpus.size());
    // False unless the report count is back to exactly `stored`, so a pass that left rows behind
    // stops the benchmark.
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM W358REPORT")) == stored;
}
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    // Set before setIdentity and the application object, so the program's data and settings
    // folders resolve inside the temporary directory, which is removed when main returns.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    AppStartup::setIdentity();
    QCoreApplication app(argc, argv);

    const QStringList args = app.arguments();
    const auto option = [&](const char *name, const char *fallback) {
        const int at = args.indexOf(QString::fromLatin1(name));
        // A flag given last, with no value after it, falls back to the default.
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString::fromLatin1(fallback);
    };
    const int fileCount = option("--files", "400").toInt();
    const QList<int> sizes = intList(option("--sizes", "0,20000,100000"));
    const QList<int> threadCounts = intList(option("--threads", "1,2,4,8"));
    const int seed = option("--seed", "358").toInt();

    const QString dir0 = home.filePath(QStringLiteral("corpus0"));
    const QString dir1 = home.filePath(QStringLiteral("corpus1"));
    if (!generate(dir0, fileCount, seed, 0) || !generate(dir1, fileCount, seed, 1))
        return 1;
    QVector<CorpusFile> corpus = loadCorpus(dir0, dir1);
    // A lambda rather than a copy made once, so each call picks up the ids that addFileRows has
    // just written into corpus.
    const auto changedFiles = [&corpus] {
        QVector<CorpusFile> changed;
        for (const CorpusFile &file : qAsConst(corpus))
            if (!file.changed.isEmpty())
                changed.append(file);
        return changed;
    };

    // The whole start-up, with its log; the parser's log lines are part of the measured path,
    // the console copy of them is not.
    PAppContext::instance();
    // stderr goes to /dev/null only after PAppContext::instance(), so start-up messages still
    // reach the console.
    if (!freopen("/dev/null", "w", stderr))
        return 1;
    QSqlDatabase db = GlobalUtility::getDatabase();
    fprintf(stdout, "corpus: %d files, %d of them changed in variant 1; %d hardware threads\n", corpus.size(),
            changedFiles().size(), QThread::idealThreadCount());
    fprintf(stdout, "%9s %7s  %-6s %6s %6s %9s %8s %10s %12s %10s %8s\n", "stored", "threads", "mode", "files", "failed",
            "rows", "seconds", "files/s", "rows/s", "ms/file", "commits");

    for (const int stored : sizes) {
        if (!prefill(db, stored))
            return 1;
        for (const int threads : threadCounts) {
            // New file rows are added for every thread count because removeCorpus deleted the
            // previous ones; their ids therefore differ from run to run.
            if (!addFileRows(db, corpus))
                return 1;
            // The parse-only row is printed once per thread count, with the first size only, since
            // parsing does not touch the database.
            if (stored == sizes.first())
                printRow(stored, threads, "parse", runParse(corpus, threads));
            printRow(stored, threads, "insert", runPass(db, corpus, threads, false));
            printRow(stored, threads, "update", runPass(db, changedFiles(), threads, true));
            if (!removeCorpus(db, stored, threads, corpus))
                return 1;
        }
    }
    return 0;
}
