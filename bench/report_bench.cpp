// Runs the real report controller headless, as the program does (its own application-data
// folder from the environment, its worker threads, the global thread pool), for one job per
// call, and prints its figures:
//
//   report_bench <report folder>          one processing pass; ends with the line
//       files=N new=N changed=N unchanged=N skipped=N reports=N results=N seconds=S
//   report_bench --export-all <file>      the full dump:     export_all seconds=S
//   report_bench --export-kpi <folder>    key figures:       export_kpi seconds=S
//       (an export that fails prints its reason on standard error and exits with 1)
//   report_bench --delete-all             delete all data:   delete_all seconds=S
//
// Options: --threads N limits the global thread pool; --stop-after S presses STOP S seconds
// into a processing pass and adds stop_seconds=S, the time from STOP to the run's end, to its
// line. Every job also prints peak_rss_kb=N (the process's peak resident memory) on the line
// before its last.

#include "appstartup.h"
#include "creportcounter.h"
#include "creportproc.h"
#include "pappcontext.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {
qint64 count(const char *table)
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(QStringLiteral("SELECT COUNT(1) FROM \"%1\"").arg(QLatin1String(table))) && query.next()
        ? query.value(0).toLongLong()
        : -1;
}

long peakRssKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Starts the job once the event loop runs and returns its wall time when `end` is signalled.
template<typename Signal>
double timeJob(CReportProc *proc, Signal end, const std::function<void()> &start)
{
    QElapsedTimer timer;
    QObject::connect(proc, end, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QTimer::singleShot(0, qApp, [&] {
        timer.start();
        start();
    });
    qApp->exec();
    return timer.nsecsElapsed() / 1e9;
}

int usage()
{
    fprintf(stderr,
            "usage: report_bench [--threads N] [--stop-after S] <report folder> | --export-all <file> | --export-kpi <folder> | "
            "--delete-all\n");
    return 2;
}
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppStartup::setIdentity();
    QGuiApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    const int threadsAt = args.indexOf(QStringLiteral("--threads"));
    if (threadsAt >= 0 && threadsAt + 1 < args.size()) {
        QThreadPool::globalInstance()->setMaxThreadCount(args.at(threadsAt + 1).toInt());
        args.erase(args.begin() + threadsAt, args.begin() + threadsAt + 2);
    }
    double stopAfter = -1;
    const int stopAt = args.indexOf(QStringLiteral("--stop-after"));
    if (stopAt >= 0 && stopAt + 1 < args.size()) {
        stopAfter = args.at(stopAt + 1).toDouble();
        args.erase(args.begin() + stopAt, args.begin() + stopAt + 2);
    }
    if (args.isEmpty())
        return usage();

    PAppContext *context = PAppContext::instance();
    CReportProc *proc = context->reportsProc();
    const QString mode = args.first();
    const auto fileUrl = [](const QString &path) { return QUrl::fromLocalFile(QDir().absoluteFilePath(path)).toString(); };
    QString last;

    if (mode == QLatin1String("--export-all") || mode == QLatin1String("--export-kpi")) {
        if (args.size() < 2)
            return usage();
        const bool all = mode == QLatin1String("--export-all");
        const int type = all ? CReportExp::EXP_CSV_ALL : CReportExp::EXP_CSV_KPI;
        const QString target = fileUrl(args.at(1));
        const double seconds = timeJob(proc, &CReportProc::exportFinished,
                                       [&] { Q_EMIT proc->exportToFile(type, target, QDate(), QDate()); });
        last = QStringLiteral("%1 seconds=%2").arg(all ? QStringLiteral("export_all") : QStringLiteral("export_kpi"))
                   .arg(seconds, 0, 'f', 3);
    } else if (mode == QLatin1String("--delete-all")) {
        const double seconds =
            timeJob(proc, &CReportProc::deleteAllDataFinished, [&] { Q_EMIT proc->requestDeleteAllData(); });
        last = QStringLiteral("delete_all seconds=%1").arg(seconds, 0, 'f', 3);
    } else if (!mode.startsWith(QLatin1String("--"))) {
        proc->setReportsPath(fileUrl(mode));
        QElapsedTimer sinceStop;
        if (stopAfter >= 0)
            QTimer::singleShot(int(stopAfter * 1000), proc, [&] {
                sinceStop.start();
                proc->cancelProcessing();
            });
        const double seconds = timeJob(proc, &CReportProc::processingFinished, [&] { proc->startProcessing(); });
        const QString stopped =
            sinceStop.isValid() ? QStringLiteral(" stop_seconds=%1").arg(sinceStop.nsecsElapsed() / 1e9, 0, 'f', 3) : QString();
        const CReportCounter *c = CReportCounter::instance();
        last = QStringLiteral("files=%1 new=%2 changed=%3 unchanged=%4 skipped=%5 reports=%6 results=%7 seconds=%8")
                   .arg(c->foundFiles())
                   .arg(c->newFiles())
                   .arg(c->changedFiles())
                   .arg(c->unchangedFiles())
                   .arg(c->skippedFiles())
                   .arg(count("W358REPORT"))
                   .arg(count("W358REPORTRESULT"))
                   .arg(seconds, 0, 'f', 3)
            + stopped;
    } else {
        return usage();
    }

    const QString exportError = proc->exportError();
    proc->blockingCancelProcessing();
    delete context;
    printf("peak_rss_kb=%ld\n%s\n", peakRssKb(), qPrintable(last));
    if (!exportError.isEmpty()) {
        fprintf(stderr, "report_bench: the export failed: %s\n", qPrintable(exportError));
        return 1;
    }
    return 0;
}
