#include "core/messagecollector.h"
#include "core/specialfiles.h"
#include "creportcounter.h"
#include "creportproc.h"
#include "heldfiletask.h"
#include "pipelinetestdb.h"
#include "reporttables.h"
#include "threadgate.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {
// Opens a gate once a message holding the text is logged, on whichever thread logs it.
class OpenOnMessage
{
public:
    OpenOnMessage(ThreadGate *gate, const QString &text)
    {
        s_gate = gate;
        s_text = text;
        m_previous = qInstallMessageHandler(&OpenOnMessage::handler);
    }
    ~OpenOnMessage()
    {
        qInstallMessageHandler(m_previous);
        s_gate = nullptr;
    }
    OpenOnMessage(const OpenOnMessage &) = delete;
    OpenOnMessage &operator=(const OpenOnMessage &) = delete;

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        if (s_gate && msg.contains(s_text))
            s_gate->open();
    }

    static ThreadGate *s_gate;
    static QString s_text;
    QtMessageHandler m_previous;
};
ThreadGate *OpenOnMessage::s_gate = nullptr;
QString OpenOnMessage::s_text;
}

// The report controller over a real report folder, with its real worker threads, the global
// thread pool and the real database: state sequences of processing, suspension,
// cancellation and restarts, the counters, the folder and date properties, and the states
// of export and deletion.
class TestCReportProc : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<CReportProc> m_proc;
    QStringList m_events;
    // Named pipes in the report folder.
    QStringList m_fifos;

    static QString url(const QString &path) { return QUrl::fromLocalFile(path).toString(); }
    static QVariant setting(const QString &key)
    {
        QSettings settings;
        return settings.value(QStringLiteral("CReportProc/") + key);
    }
    static void setSetting(const QString &key, const QVariant &value)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("CReportProc/") + key, value);
    }
    // A report file made from a fixture, its machine renamed so that every file holds
    // reports of its own.
    void writeReportFile(const QString &relative, const QString &machine,
                         const QString &fixtureName = QStringLiteral("two_reports.txt"))
    {
        QFile in(QStringLiteral(PELKO_TEST_DATA_DIR "/pipeline/") + fixtureName);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QString path = m_folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(in.readAll().replace("W358-LINE-1", machine.toLatin1()));
    }
    void writeCorpus(int files)
    {
        for (int i = 0; i < files; ++i)
            writeReportFile(QStringLiteral("d%1/r%2.txt").arg(i % 7).arg(i), QStringLiteral("T%1").arg(i));
    }
    static int hashedFiles()
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORTFILE\" WHERE hash IS NOT NULL"))
            .toInt();
    }
    static QStringList counters()
    {
        const CReportCounter *c = CReportCounter::instance();
        return {QStringLiteral("found %1").arg(c->foundFiles()), QStringLiteral("new %1").arg(c->newFiles()),
                QStringLiteral("changed %1").arg(c->changedFiles()),
                QStringLiteral("unchanged %1").arg(c->unchangedFiles()),
                QStringLiteral("skipped %1").arg(c->skippedFiles())};
    }

    // A controller on the test's folder whose states and signals are written to m_events.
    CReportProc *makeController()
    {
        m_proc.reset(new CReportProc());
        CReportProc *proc = m_proc.get();
        m_events.clear();
        connect(proc, &CReportProc::processStateChanged, this,
                [this, proc] { m_events << QStringLiteral("state %1").arg(proc->processState()); });
        const QList<QPair<void (CReportProc::*)(), QString>> signalNames{
            {&CReportProc::processingStarted, QStringLiteral("processingStarted")},
            {&CReportProc::processingCancelled, QStringLiteral("processingCancelled")},
            {&CReportProc::processingFinished, QStringLiteral("processingFinished")},
            {&CReportProc::processingPaused, QStringLiteral("processingPaused")},
            {&CReportProc::collectingFileStarted, QStringLiteral("collectingFileStarted")},
            {&CReportProc::collectingFileFinished, QStringLiteral("collectingFileFinished")},
            {&CReportProc::deleteAllDataStarted, QStringLiteral("deleteAllDataStarted")},
            {&CReportProc::deleteAllDataFinished, QStringLiteral("deleteAllDataFinished")},
        };
        for (const auto &entry : signalNames) {
            const QString name = entry.second;
            connect(proc, entry.first, this, [this, name] { m_events << name; });
        }
        connect(proc, &CReportProc::exportStarted, this,
                [this](int type) { m_events << QStringLiteral("exportStarted %1").arg(type); });
        connect(proc, &CReportProc::exportFinished, this,
                [this](int type) { m_events << QStringLiteral("exportFinished %1").arg(type); });
        connect(proc, &CReportProc::exportErrorChanged, this,
                [this, proc] { m_events << QStringLiteral("exportError ") + proc->exportError(); });
        proc->setReportsPath(url(m_folder.path()));
        return proc;
    }
    // What the controller announces for one export of the type.
    static QStringList exportEvents(int type)
    {
        const bool csv = type != CReportExp::EXP_CSV_KPI_RANGE;
        return {QStringLiteral("state %1").arg(csv ? CReportProc::PROC_EXPCSV_START : CReportProc::PROC_EXP_START),
                QStringLiteral("exportStarted %1").arg(type),
                QStringLiteral("state %1").arg(csv ? CReportProc::PROC_EXPCSV_END : CReportProc::PROC_EXP_END),
                QStringLiteral("exportFinished %1").arg(type)};
    }
    // Calls the action once, when the run has been attached to the watcher (the state goes
    // from collecting back to processing).
    void onRunStarted(CReportProc *proc, std::function<void()> action)
    {
        auto *connection = new QMetaObject::Connection;
        *connection = connect(proc, &CReportProc::processStateChanged, this, [proc, connection, action] {
            if (proc->processState() != CReportProc::PROC_PROCESSING || !proc->property("collected").toBool())
                return;
            QObject::disconnect(*connection);
            delete connection;
            action();
        });
        connect(proc, &CReportProc::collectingFileFinished, proc, [proc] { proc->setProperty("collected", true); });
    }
    void waitForFinish(CReportProc *proc)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("processingFinished"))
                                     && proc->processState() == CReportProc::PROC_FINISHED,
                                 30000);
    }

    // Runs the controller over the folder to its end, not cancelled, with its counts in.
    void runToEnd(CReportProc *proc)
    {
        proc->startProcessing();
        waitForFinish(proc);
        QCoreApplication::processEvents();
        QVERIFY(!m_events.contains(QStringLiteral("processingCancelled")));
    }
    // The counters as counters() gives them, nothing changed.
    static QStringList counted(int found, int fresh, int unchanged, int skipped)
    {
        return {QStringLiteral("found %1").arg(found), QStringLiteral("new %1").arg(fresh), QStringLiteral("changed 0"),
                QStringLiteral("unchanged %1").arg(unchanged), QStringLiteral("skipped %1").arg(skipped)};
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
    }
    void cleanup()
    {
        // A task of a failed run that still waits in the open of a pipe is let go.
        for (const QString &fifo : qAsConst(m_fifos)) {
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        m_fifos.clear();
        m_proc.reset();
    }

    // Runs first, while the settings are still empty.
    void freshController()
    {
        CReportProc proc;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(proc.processState(), int(CReportProc::PROC_NOTSTARTED));
        QCOMPARE(proc.progressValue(), 0.0);
        QCOMPARE(proc.totReports(), 0);
        QCOMPARE(proc.totTests(), 0);
        QCOMPARE(proc.reportsPath(), QString());
        QCOMPARE(proc.lastExpKPIFolder(), documents);
        QCOMPARE(proc.lastExpAllFolder(), documents);
        QCOMPARE(proc.lastExpKPIRangeFolder(), documents);
        QVERIFY(!proc.expFromDate().isValid());
        QVERIFY(!proc.expToDate().isValid());

        setSetting(QStringLiteral("reportPath"), QStringLiteral("/data/reports"));
        setSetting(QStringLiteral("lastExpAllfolder"), QStringLiteral("/out/all.csv"));
        setSetting(QStringLiteral("lastxEportFromDate"), QDate(2024, 6, 1));
        CReportProc second;
        QCOMPARE(second.reportsPath(), QStringLiteral("/data/reports"));
        QCOMPARE(second.lastExpAllFolder(), QStringLiteral("/out/all.csv"));
        QCOMPARE(second.expFromDate(), QDate(2024, 6, 1));
        QSettings().remove(QStringLiteral("CReportProc"));
    }

    void reportsPath()
    {
        CReportProc proc;
        QSignalSpy changed(&proc, &CReportProc::reportsPathChanged);
        proc.setReportsPath(QStringLiteral("file:///srv/reports"));
        proc.setReportsPath(QStringLiteral("file:///srv/reports"));
        QCOMPARE(proc.reportsPath(), QStringLiteral("/srv/reports"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(setting(QStringLiteral("reportPath")).toString(), QStringLiteral("/srv/reports"));

        // A text that is no file URL clears the folder.
        proc.setReportsPath(QStringLiteral("C:/reports"));
        QCOMPARE(proc.reportsPath(), QString());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(setting(QStringLiteral("reportPath")).toString(), QString());
    }

    void areSameFolder_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("same folder") << QStringLiteral("file:///srv/Reports") << true;
        QTest::newRow("other case") << QStringLiteral("file:///srv/reports") << false;
        QTest::newRow("encoded blank") << QStringLiteral("file:///srv/Re%20ports") << false;
        QTest::newRow("bare path") << QStringLiteral("/srv/Reports") << false;
    }
    void areSameFolder()
    {
        QFETCH(QString, other);
        QFETCH(bool, same);
        CReportProc proc;
        proc.setReportsPath(QStringLiteral("file:///srv/Reports"));
        QCOMPARE(proc.areSameFolder(other), same);
    }

    void previouslyUsedFolder_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("property");
        QTest::newRow("key figures") << int(CReportProc::EXPORT_KPI_FOLDER) << QStringLiteral("lastExpKPIfolder")
                                     << QByteArray("lastExpKPIFolder");
        QTest::newRow("full export") << int(CReportProc::EXPORT_ALL_FOLDER) << QStringLiteral("lastExpAllfolder")
                                     << QByteArray("lastExpAllFolder");
        QTest::newRow("period") << int(CReportProc::EXPORT_KPI_RANGE_FOLDER) << QStringLiteral("lastExpKPIRangefolder")
                                << QByteArray("lastExpKPIRangeFolder");
    }
    void previouslyUsedFolder()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(QByteArray, property);
        CReportProc proc;
        const QMetaProperty meta = proc.metaObject()->property(proc.metaObject()->indexOfProperty(property));
        QSignalSpy changed(&proc, meta.notifySignal());

        proc.setPreviouslyUsedFolder(QStringLiteral("file:///out/kpi%20files"), CReportProc::ExportFolder(type));
        QCOMPARE(proc.property(property).toString(), QStringLiteral("/out/kpi files"));
        QCOMPARE(setting(key).toString(), QStringLiteral("/out/kpi files"));
        // Written again on every call, signalled only on a change.
        setSetting(key, QStringLiteral("elsewhere"));
        proc.setPreviouslyUsedFolder(QStringLiteral("file:///out/kpi%20files"), CReportProc::ExportFolder(type));
        QCOMPARE(setting(key).toString(), QStringLiteral("/out/kpi files"));
        QCOMPARE(changed.count(), 1);

        // A relative remainder is taken against the current folder.
        proc.setPreviouslyUsedFolder(QStringLiteral("exports"), CReportProc::ExportFolder(type));
        QCOMPARE(proc.property(property).toString(), QDir::current().absoluteFilePath(QStringLiteral("exports")));
        QCOMPARE(changed.count(), 2);
    }

    void unknownExportFolderWritesNothing()
    {
        CReportProc proc;
        QSettings().remove(QStringLiteral("CReportProc"));
        proc.setPreviouslyUsedFolder(QStringLiteral("file:///out"), CReportProc::ExportFolder(3));
        QSettings settings;
        settings.beginGroup(QStringLiteral("CReportProc"));
        QVERIFY(settings.childKeys().isEmpty());
    }

    void exportDates()
    {
        CReportProc proc;
        QSignalSpy from(&proc, &CReportProc::expFromDateChanged);
        QSignalSpy to(&proc, &CReportProc::expToDateChanged);
        proc.setExpFromDate(QDate(2024, 6, 1));
        proc.setExpToDate(QDate(2024, 6, 10));
        QCOMPARE(setting(QStringLiteral("lastxEportFromDate")).toDate(), QDate(2024, 6, 1));
        QCOMPARE(setting(QStringLiteral("lastExportToDate")).toDate(), QDate(2024, 6, 10));
        // The same date again writes and signals nothing.
        setSetting(QStringLiteral("lastxEportFromDate"), QDate(2000, 1, 1));
        proc.setExpFromDate(QDate(2024, 6, 1));
        QCOMPARE(setting(QStringLiteral("lastxEportFromDate")).toDate(), QDate(2000, 1, 1));
        QCOMPARE(from.count(), 1);
        QCOMPARE(to.count(), 1);
    }

    void emptyFolder()
    {
        CReportProc *proc = makeController();
        proc->startProcessing();
        waitForFinish(proc);
        QCOMPARE(m_events, (QStringList{QStringLiteral("state 0"), QStringLiteral("processingStarted"),
                                        QStringLiteral("collectingFileStarted"), QStringLiteral("state 1"),
                                        QStringLiteral("collectingFileFinished"), QStringLiteral("state 12"),
                                        QStringLiteral("processingFinished")}));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
    }

    void someFiles()
    {
        writeCorpus(12);
        CReportProc *proc = makeController();
        MessageCollector messages;
        proc->startProcessing();
        waitForFinish(proc);
        QCOMPARE(m_events, (QStringList{QStringLiteral("state 0"), QStringLiteral("processingStarted"),
                                        QStringLiteral("collectingFileStarted"), QStringLiteral("state 1"),
                                        QStringLiteral("collectingFileFinished"), QStringLiteral("state 0"),
                                        QStringLiteral("state 12"), QStringLiteral("processingFinished")}));
        QCOMPARE(proc->progressValue(), 1.0);
        QCOMPARE(counters(), (QStringList{QStringLiteral("found 12"), QStringLiteral("new 12"), QStringLiteral("changed 0"),
                                          QStringLiteral("unchanged 0"), QStringLiteral("skipped 0")}));
        QCOMPARE(hashedFiles(), 12);
        // Every state change refreshes the totals once.
        QTRY_COMPARE(proc->totReports(), 24);
        QTRY_COMPARE(proc->totTests(), 96);
        QTRY_COMPARE(messages.messages().filter(QStringLiteral("Requested database stats update")).size(), 4);
        // The tasks use their own thread's connection only.
        QCOMPARE(messages.messages().filter(QStringLiteral("does not belong to the calling thread")), QStringList());
    }

    // Found 5: three new (one of which fails), one changed, one unchanged.
    void counters_fiveFiles()
    {
        writeReportFile(QStringLiteral("same.txt"), QStringLiteral("S"));
        writeReportFile(QStringLiteral("changed.txt"), QStringLiteral("C"));
        CReportProc *proc = makeController();
        proc->startProcessing();
        waitForFinish(proc);

        writeReportFile(QStringLiteral("changed.txt"), QStringLiteral("C"), QStringLiteral("two_reports_changed.txt"));
        writeReportFile(QStringLiteral("new/one.txt"), QStringLiteral("N1"));
        writeReportFile(QStringLiteral("new/two.txt"), QStringLiteral("N2"));
        writeReportFile(QStringLiteral("new/broken.txt"), QStringLiteral("N3"), QStringLiteral("two_reports_broken.txt"));
        m_events.clear();
        proc->startProcessing();
        waitForFinish(proc);
        QCOMPARE(counters(), (QStringList{QStringLiteral("found 5"), QStringLiteral("new 3"), QStringLiteral("changed 1"),
                                          QStringLiteral("unchanged 1"), QStringLiteral("skipped 1")}));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 4);
        QCOMPARE(hashedFiles(), 4);
    }

    void suspendAndResume()
    {
        writeCorpus(300);
        CReportProc *proc = makeController();
        onRunStarted(proc, [proc] { proc->suspendProcessing(); });
        proc->startProcessing();
        QTRY_COMPARE(proc->processState(), int(CReportProc::PROC_SUSPENDED));
        QVERIFY(m_events.contains(QStringLiteral("processingPaused")));
        // Files that ran at the suspension end: then no thread of the pool runs a file any
        // more (one that waits for the run to go on gives its place back and is not active).
        QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 30000);
        // No further file starts.
        QCoreApplication::processEvents();
        const int done = hashedFiles();
        const QStringList counted = counters();
        QTest::qWait(500);
        QCOMPARE(hashedFiles(), done);
        QCOMPARE(counters(), counted);
        QVERIFY2(done < 300, qPrintable(QString::number(done)));
        QCOMPARE(proc->processState(), int(CReportProc::PROC_SUSPENDED));

        proc->resumeProcessing();
        QCOMPARE(proc->processState(), int(CReportProc::PROC_PROCESSING));
        waitForFinish(proc);
        QCOMPARE(hashedFiles(), 300);
        QCOMPARE(proc->progressValue(), 1.0);
    }

    void cancel()
    {
        writeCorpus(300);
        CReportProc *proc = makeController();
        onRunStarted(proc, [proc] { proc->cancelProcessing(); });
        proc->startProcessing();
        waitForFinish(proc);
        const int cancelled = m_events.indexOf(QStringLiteral("state 4"));
        QVERIFY(cancelled > 0);
        QCOMPARE(m_events.mid(cancelled), (QStringList{QStringLiteral("state 4"), QStringLiteral("processingCancelled"),
                                                       QStringLiteral("state 12"), QStringLiteral("processingFinished")}));
        // Files not started are neither processed nor counted.
        QCoreApplication::processEvents();
        const int done = hashedFiles();
        QVERIFY2(done < 300, qPrintable(QString::number(done)));
        QCOMPARE(CReportCounter::instance()->newFiles(), done);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), done);
    }

    // A report tree whose folders hold, beside the reports, a named pipe and *.txt links to
    // it, to a socket and to /dev/zero: they are not collected, the run ends with the
    // reports alone counted, and STOP half way ends it as well. A task that waited on the
    // pipe or read the device would hold the run, and with it the page's PAUSE and STOP,
    // for ever; with such entries in every folder some would be under way by then.
    void treeWithPipeSocketAndDevice_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("run to its end") << false;
        QTest::newRow("STOP half way") << true;
    }
    void treeWithPipeSocketAndDevice()
    {
        QFETCH(bool, stop);
        const int reports = 300;
        writeCorpus(reports);
        const QStringList folders = QDir(m_folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot) << QString();
        for (const QString &folder : folders) {
            const QDir dir(m_folder.filePath(folder));
            const auto special = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };
            m_fifos << special("pipe.txt");
            QVERIFY(SpecialFiles::makeFifo(special("pipe.txt")));
            QVERIFY(SpecialFiles::makeSocket(special("socket")));
            QVERIFY(QFile::link(special("pipe.txt"), special("pipelink.txt")));
            QVERIFY(QFile::link(special("socket"), special("socketlink.txt")));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), special("zerolink.txt")));
        }
        QCOMPARE(m_fifos.size(), 8);

        CReportProc *proc = makeController();
        if (stop) {
            connect(CReportCounter::instance(), &CReportCounter::newFilesChanged, proc, [proc, reports] {
                if (CReportCounter::instance()->newFiles() == reports / 2)
                    proc->cancelProcessing();
            });
        }
        proc->startProcessing();
        waitForFinish(proc);
        QCoreApplication::processEvents();
        const CReportCounter *c = CReportCounter::instance();
        QCOMPARE(c->foundFiles(), reports);
        QCOMPARE(c->skippedFiles(), 0);
        QCOMPARE(c->newFiles(), hashedFiles());
        if (stop) {
            const int cancelled = m_events.indexOf(QStringLiteral("state 4"));
            QVERIFY(cancelled > 0);
            QCOMPARE(m_events.mid(cancelled),
                     (QStringList{QStringLiteral("state 4"), QStringLiteral("processingCancelled"),
                                  QStringLiteral("state 12"), QStringLiteral("processingFinished")}));
        } else {
            QCOMPARE(hashedFiles(), reports);
            QCOMPARE(proc->progressValue(), 1.0);
        }
        // Nothing of the run is left on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 30000);
    }

    // Report files too large to be read beside the reports (sparse, so they cost no disk):
    // the run ends as usual on every thread, the reports are stored, and each large file is
    // an error file, counted as skipped, with nothing of it in the database.
    void largeFilesBesideReports()
    {
        writeCorpus(6);
        const qint64 mib = 1024 * 1024;
        const qint64 sizes[] = {1100, 1900, 2047, 1100, 1900, 2047, 1100, 1900};
        for (int i = 0; i < 8; ++i) {
            QFile big(m_folder.filePath(QStringLiteral("d%1/big%2.txt").arg(i % 3).arg(i)));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(sizes[i] * mib));
        }
        CReportProc *proc = makeController();
        MessageCollector messages;
        runToEnd(proc);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(counters(), counted(14, 6, 0, 8));
        QCOMPARE(messages.messages().filter(QStringLiteral("\"the file is too large\"")).size(), 8);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 6);
        QCOMPARE(hashedFiles(), 6);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 12);
    }

    // Tasks that throw, on the pool: each of their files fails alone and counts as skipped,
    // the run goes on to its end with the other files, and the next run stores the files.
    void throwingTasksInARun()
    {
        writeCorpus(12);
        struct HookReset {
            ~HookReset() { CReportProc::setFileTaskHook({}); }
        } hookReset;
        const QStringList throwing{QStringLiteral("d1/r1.txt"), QStringLiteral("d3/r3.txt"), QStringLiteral("d4/r11.txt")};
        CReportProc::setFileTaskHook([throwing](const QString &key) {
            if (throwing.contains(key))
                throw std::runtime_error("thrown by the test");
        });
        CReportProc *proc = makeController();
        MessageCollector messages;
        runToEnd(proc);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(proc->progressValue(), 1.0);
        QCOMPARE(counters(), counted(12, 12, 0, 3));
        QCOMPARE(messages.messages().filter(QStringLiteral("ERROR: processing failed")).size(), 3);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 9);
        QCOMPARE(hashedFiles(), 9);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 18);

        CReportProc::setFileTaskHook({});
        m_events.clear();
        runToEnd(proc);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(counters(), counted(12, 3, 9, 0));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 24);
    }

    // A start during a run stops the old run and, once that run has ended, collects again;
    // the old run's own reports come before the new run's start, none after it.
    void startDuringRun()
    {
        writeCorpus(300);
        CReportProc *proc = makeController();
        onRunStarted(proc, [this, proc] {
            m_events << QStringLiteral("restart");
            proc->startProcessing();
        });
        proc->startProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(m_events.count(QStringLiteral("processingFinished")) == 2
                                     && proc->processState() == CReportProc::PROC_FINISHED,
                                 30000);
        const int restart = m_events.indexOf(QStringLiteral("restart"));
        QCOMPARE(m_events.mid(restart),
                 (QStringList{QStringLiteral("restart"), QStringLiteral("state 4"),
                              QStringLiteral("processingCancelled"), QStringLiteral("state 12"),
                              QStringLiteral("processingFinished"), QStringLiteral("state 0"), QStringLiteral("processingStarted"),
                              QStringLiteral("collectingFileStarted"), QStringLiteral("state 1"),
                              QStringLiteral("collectingFileFinished"), QStringLiteral("state 0"),
                              QStringLiteral("state 12"), QStringLiteral("processingFinished")}));
        QCOMPARE(hashedFiles(), 300);
        const CReportCounter *c = CReportCounter::instance();
        QCOMPARE(c->foundFiles(), 300);
        QCOMPARE(c->newFiles() + c->unchangedFiles(), 300);
        QCOMPARE(c->skippedFiles(), 0);
    }

    // PAUSE while only the run's last file is under way: when that file ends, the run ends
    // as an unpaused one does, and a RESUME or STOP that comes after that changes nothing;
    // one that comes before acts as usual. The database holds every stored file whole.
    void pauseMeetsRunEnd_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("beforeEnd");
        QTest::addColumn<QStringList>("events"); // from the pause on
        const QStringList ended{QStringLiteral("state 12"), QStringLiteral("processingFinished")};
        QTest::newRow("file ends, then RESUME") << false << false << ended;
        QTest::newRow("file ends, then STOP") << true << false << ended;
        QTest::newRow("RESUME, then the file ends") << false << true << QStringList{QStringLiteral("state 0")} + ended;
        QTest::newRow("STOP, then the file ends")
            << true << true
            << QStringList{QStringLiteral("state 4"), QStringLiteral("processingCancelled")} + ended;
    }
    void pauseMeetsRunEnd()
    {
        QFETCH(bool, stop);
        QFETCH(bool, beforeEnd);
        QFETCH(QStringList, events);
        const int files = 6;
        writeCorpus(files);
        HeldFileTask last(files);
        CReportProc *proc = makeController();
        proc->startProcessing();
        QVERIFY(last.waitHeld());
        QTRY_COMPARE(proc->processState(), int(CReportProc::PROC_PROCESSING));
        proc->suspendProcessing();
        QCOMPARE(proc->processState(), int(CReportProc::PROC_SUSPENDED));
        m_events.clear();
        const auto press = [proc, stop] { stop ? proc->cancelProcessing() : proc->resumeProcessing(); };

        if (beforeEnd)
            press();
        last.release();
        // The held file was the last one under way.
        QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 30000);
        if (!beforeEnd)
            press();
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("processingFinished")), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(m_events, events);
        QCOMPARE(proc->processState(), int(CReportProc::PROC_FINISHED));
        // A file stopped in its writes may have been rolled back, no other.
        QVERIFY(hashedFiles() >= (stop && beforeEnd ? files - 1 : files));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), hashedFiles());
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 2 * hashedFiles());
        QTRY_COMPARE(proc->totReports(), 2 * hashedFiles());
    }

    // STOP while a file of the run is under way, then a deletion or a new run: neither
    // starts while that file can still write, and the call returns at once. Once the
    // stopped run has ended, the deletion leaves nothing of it, and the new run stores
    // every file.
    void workAfterStopWaitsForRunEnd_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::newRow("Delete") << true;
        QTest::newRow("Update") << false;
    }
    void workAfterStopWaitsForRunEnd()
    {
        QFETCH(bool, deletion);
        const int files = 40;
        writeCorpus(files);
        HeldFileTask second(2);
        CReportProc *proc = makeController();
        proc->startProcessing();
        QVERIFY(second.waitHeld());
        QTRY_COMPARE(proc->processState(), int(CReportProc::PROC_PROCESSING));
        proc->cancelProcessing();
        QTRY_COMPARE(proc->processState(), int(CReportProc::PROC_CANCELLED));

        m_events.clear();
        if (deletion)
            Q_EMIT proc->requestDeleteAllData();
        else
            proc->startProcessing();
        QVERIFY2(second.isHeld(), "the call waited for the stopped run's file");
        // What the call asked of the workers has reached them once they get to these.
        {
            ThreadGate deleted(proc->findChild<QThread *>(QStringLiteral("ReportDeletion")));
            ThreadGate collected(proc->findChild<QThread *>(QStringLiteral("ReportCollection")));
        }
        QCoreApplication::processEvents();
        QCOMPARE(m_events, QStringList());
        QCOMPARE(proc->processState(), int(CReportProc::PROC_CANCELLED));

        second.release();
        const QStringList ended{QStringLiteral("state 12"), QStringLiteral("processingFinished")};
        if (deletion) {
            QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("deleteAllDataFinished")), 30000);
            QCOMPARE(m_events, ended + QStringList({QStringLiteral("state 10"), QStringLiteral("deleteAllDataStarted"),
                                                    QStringLiteral("state 11"), QStringLiteral("deleteAllDataFinished")}));
            for (const char *table : {"W358REPORTFILE", "W358REPORT", "W358REPORTRESULT"})
                QCOMPARE(PipelineTestDb::count(QLatin1String(table)), 0);
            QTRY_COMPARE(proc->totReports(), 0);
            QTRY_COMPARE(proc->totTests(), 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_events.count(QStringLiteral("processingFinished")) == 2
                                         && proc->processState() == CReportProc::PROC_FINISHED,
                                     30000);
            QCOMPARE(m_events.mid(0, 4), ended + QStringList({QStringLiteral("state 0"), QStringLiteral("processingStarted")}));
            QCoreApplication::processEvents();
            QCOMPARE(hashedFiles(), files);
            QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), files);
            QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 2 * files);
            const CReportCounter *c = CReportCounter::instance();
            QCOMPARE(c->foundFiles(), files);
            QCOMPARE(c->newFiles() + c->unchangedFiles(), files);
            QCOMPARE(c->skippedFiles(), 0);
            QTRY_COMPARE(proc->totReports(), 2 * files);
        }
    }

    void exportStates_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("startState");
        QTest::addColumn<int>("endState");
        QTest::newRow("full dump") << int(CReportExp::EXP_CSV_ALL) << int(CReportProc::PROC_EXPCSV_START)
                                   << int(CReportProc::PROC_EXPCSV_END);
        QTest::newRow("key figures") << int(CReportExp::EXP_CSV_KPI) << int(CReportProc::PROC_EXPCSV_START)
                                     << int(CReportProc::PROC_EXPCSV_END);
        QTest::newRow("period") << int(CReportExp::EXP_CSV_KPI_RANGE) << int(CReportProc::PROC_EXP_START)
                                << int(CReportProc::PROC_EXP_END);
    }
    void exportStates()
    {
        QFETCH(int, type);
        QFETCH(int, startState);
        QFETCH(int, endState);
        QTemporaryDir out;
        CReportProc *proc = makeController();
        const QString target = type == CReportExp::EXP_CSV_ALL ? out.filePath(QStringLiteral("all.csv")) : out.path();
        Q_EMIT proc->exportToFile(type, url(target), QDate(2024, 6, 1), QDate(2024, 6, 10));
        QTRY_COMPARE(m_events.size(), 4);
        QCOMPARE(m_events, (QStringList{QStringLiteral("state %1").arg(startState),
                                        QStringLiteral("exportStarted %1").arg(type),
                                        QStringLiteral("state %1").arg(endState),
                                        QStringLiteral("exportFinished %1").arg(type)}));
        QVERIFY(!QDir(out.path()).entryList(QDir::Files).isEmpty());
    }

    // STOP that arrives once the collection has ended, while its list is on its way: the
    // list starts nothing, and the run ends as a stopped run does.
    void stopAfterCollectionEnded()
    {
        writeCorpus(60);
        CReportProc *proc = makeController();
        QThread *collection = proc->findChild<QThread *>(QStringLiteral("ReportCollection"));
        QVERIFY(collection);
        proc->startProcessing();
        // Returns once the collection thread has left the walk: its list is posted here.
        { ThreadGate walked(collection); }
        proc->cancelProcessing();
        waitForFinish(proc);
        const int collected = m_events.indexOf(QStringLiteral("collectingFileFinished"));
        QVERIFY(collected > 0);
        QCOMPARE(m_events.mid(collected),
                 (QStringList{QStringLiteral("collectingFileFinished"), QStringLiteral("state 4"),
                              QStringLiteral("processingCancelled"), QStringLiteral("state 12"),
                              QStringLiteral("processingFinished")}));
        QCoreApplication::processEvents();
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
        QCOMPARE(CReportCounter::instance()->foundFiles(), 60);
        QCOMPARE(CReportCounter::instance()->newFiles(), 0);
        // A new run goes on as usual.
        proc->startProcessing();
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(QStringLiteral("processingFinished")), 2, 30000);
        QCOMPARE(hashedFiles(), 60);
    }

    // An export or a deletion that ends while a run goes on, held in its writes or paused,
    // gives back the run's state; the export writes its files (a failed one keeps its reason
    // shown with the run's state) and the run ends in full.
    void jobEndsDuringRun_data()
    {
        QTest::addColumn<int>("job"); // an export type, or -1 for the deletion
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("fails"); // the export's folder is missing
        QTest::newRow("full dump, running") << int(CReportExp::EXP_CSV_ALL) << false << false;
        QTest::newRow("key figures, running") << int(CReportExp::EXP_CSV_KPI) << false << false;
        QTest::newRow("period, running") << int(CReportExp::EXP_CSV_KPI_RANGE) << false << false;
        QTest::newRow("period, paused") << int(CReportExp::EXP_CSV_KPI_RANGE) << true << false;
        QTest::newRow("full dump, paused") << int(CReportExp::EXP_CSV_ALL) << true << false;
        QTest::newRow("failed period, paused") << int(CReportExp::EXP_CSV_KPI_RANGE) << true << true;
        QTest::newRow("deletion, paused") << -1 << true << false;
    }
    void jobEndsDuringRun()
    {
        QFETCH(int, job);
        QFETCH(bool, paused);
        QFETCH(bool, fails);
        const int files = 200;
        writeCorpus(files);
        QTemporaryDir out;
        CReportProc *proc = makeController();
        // Running: the files wait for the writers' lock, which the test holds.
        QMutexLocker writes(&reportWriteMutex);
        if (paused)
            writes.unlock();
        bool attached = false;
        onRunStarted(proc, [proc, paused, &attached] {
            attached = true;
            if (paused)
                proc->suspendProcessing();
        });
        proc->startProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(attached, 30000);
        if (paused)
            QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 30000);
        QCoreApplication::processEvents();
        const int runState = paused ? CReportProc::PROC_SUSPENDED : CReportProc::PROC_PROCESSING;
        QCOMPARE(proc->processState(), runState);
        const int doneBefore = hashedFiles();

        m_events.clear();
        QStringList expected;
        if (job < 0) {
            Q_EMIT proc->requestDeleteAllData();
            expected = QStringList{QStringLiteral("state 10"), QStringLiteral("deleteAllDataStarted"),
                                   QStringLiteral("state %1").arg(runState), QStringLiteral("deleteAllDataFinished")};
        } else {
            const QString folder = fails ? out.filePath(QStringLiteral("missing")) : out.path();
            const QString target = job == CReportExp::EXP_CSV_ALL ? folder + QStringLiteral("/all.csv") : folder;
            Q_EMIT proc->exportToFile(job, url(target), QDate(2000, 1, 1), QDate(2100, 1, 1));
            expected = exportEvents(job);
            expected[2] = QStringLiteral("state %1").arg(runState);
            if (fails)
                expected.insert(2, QStringLiteral("exportError No such file or directory"));
        }
        QTRY_COMPARE(m_events.size(), expected.size());
        QCOMPARE(m_events, expected);
        QCOMPARE(proc->processState(), runState);
        const int written = fails ? 0 : job == CReportExp::EXP_CSV_ALL ? 1 : 3;
        if (job >= 0)
            QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), written);

        if (paused)
            proc->resumeProcessing();
        else
            writes.unlock();
        QCOMPARE(proc->processState(), int(CReportProc::PROC_PROCESSING));
        waitForFinish(proc);
        // A deletion removed the files stored before it.
        QCOMPARE(hashedFiles(), job < 0 ? files - doneBefore : files);
    }

    // PAUSE and RESUME act only on a run whose files are under way: not before any run, nor
    // on an ended run, nor during a collection or an export. STOP after a run has ended
    // leaves the ended state as it is.
    void pauseOnlyOnRunThatGoesOn_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("before any run") << QStringLiteral("none");
        QTest::newRow("run ended") << QStringLiteral("ended");
        QTest::newRow("run stopped") << QStringLiteral("stopped");
        QTest::newRow("collecting") << QStringLiteral("collecting");
        QTest::newRow("exporting after a run") << QStringLiteral("exporting");
    }
    void pauseOnlyOnRunThatGoesOn()
    {
        QFETCH(QString, when);
        writeCorpus(20);
        QTemporaryDir out;
        CReportProc *proc = makeController();
        // PAUSE, toggle and RESUME; the states seen after PAUSE and after RESUME (and STOP).
        QVector<int> seen;
        QStringList announced{QStringLiteral("not called")};
        const auto pauseAndResume = [this, proc, &seen, &announced] {
            const int eventsBefore = m_events.size();
            proc->suspendProcessing();
            seen << proc->processState();
            proc->toggleProcessing();
            proc->resumeProcessing();
            seen << proc->processState();
            announced = m_events.mid(eventsBefore);
        };
        if (when != QLatin1String("none") && when != QLatin1String("collecting")) {
            if (when == QLatin1String("stopped"))
                onRunStarted(proc, [proc] { proc->cancelProcessing(); });
            proc->startProcessing();
            waitForFinish(proc);
        }
        std::unique_ptr<ThreadGate> collectionHeld;
        int state = proc->processState();
        if (when == QLatin1String("collecting")) {
            collectionHeld = std::make_unique<ThreadGate>(proc->findChild<QThread *>(QStringLiteral("ReportCollection")));
            proc->startProcessing();
            state = proc->processState();
            pauseAndResume();
            collectionHeld.reset();
            waitForFinish(proc);
            QCOMPARE(hashedFiles(), 20);
        } else if (when == QLatin1String("exporting")) {
            // While the export runs: its start is announced before its end.
            state = CReportProc::PROC_EXPCSV_START;
            connect(proc, &CReportProc::exportStarted, proc, pauseAndResume);
            Q_EMIT proc->exportToFile(CReportExp::EXP_CSV_ALL, url(out.filePath(QStringLiteral("all.csv"))), QDate(),
                                      QDate());
            QTRY_COMPARE(proc->processState(), int(CReportProc::PROC_EXPCSV_END));
        } else {
            const int before = m_events.size();
            pauseAndResume();
            proc->cancelProcessing();
            QCoreApplication::processEvents();
            seen << proc->processState();
            announced = m_events.mid(before);
        }
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen, QVector<int>(seen.size(), state));
        QCOMPARE(announced, QStringList());
    }

    // A failed export: its reason is in exportError before its end state is announced and
    // stays while that state lasts; the next export starts without it, and so does any
    // other state.
    void failedExport_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("full dump") << int(CReportExp::EXP_CSV_ALL);
        QTest::newRow("key figures") << int(CReportExp::EXP_CSV_KPI);
        QTest::newRow("period") << int(CReportExp::EXP_CSV_KPI_RANGE);
    }
    void failedExport()
    {
        QFETCH(int, type);
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("missing"));
        const QString target = type == CReportExp::EXP_CSV_ALL ? folder + QStringLiteral("/all.csv") : folder;
        const QString reason = QStringLiteral("No such file or directory");
        CReportProc *proc = makeController();
        const auto runExport = [&] {
            m_events.clear();
            Q_EMIT proc->exportToFile(type, url(target), QDate(2024, 6, 1), QDate(2024, 6, 10));
            QTRY_VERIFY(m_events.contains(QStringLiteral("exportFinished %1").arg(type)));
        };

        runExport();
        QStringList failed = exportEvents(type);
        failed.insert(2, QStringLiteral("exportError ") + reason);
        QCOMPARE(m_events, failed);
        QCOMPARE(proc->exportError(), reason);

        QVERIFY(QDir().mkpath(folder));
        runExport();
        QCOMPARE(m_events, QStringList{QStringLiteral("exportError ")} + exportEvents(type));
        QCOMPARE(proc->exportError(), QString());

        QVERIFY(QDir(folder).removeRecursively());
        runExport();
        QCOMPARE(proc->exportError(), reason);
        proc->setProcessState(CReportProc::PROC_FINISHED);
        QCOMPARE(proc->exportError(), QString());
    }

    // STOP with a period export queued behind a full dump: it stops the dump before its
    // first row and drops the period export, which writes nothing; a STOP that comes once
    // the dump has ended stops the period export, which is then the one running, before its
    // first row too. Each stopped file holds its header.
    void stopWithQueuedExport_data()
    {
        QTest::addColumn<bool>("dumpEndsFirst");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("dumpLines");
        QTest::addColumn<int>("firstPassLines");
        QTest::addColumn<int>("dropped");

        const QStringList dump = exportEvents(CReportExp::EXP_CSV_ALL);
        const QStringList period = exportEvents(CReportExp::EXP_CSV_KPI_RANGE);
        // Lines with the header; -1: no file.
        QTest::newRow("STOP during the dump") << false << dump << 1 << -1 << 1;
        QTest::newRow("STOP after the dump ended") << true << dump + period << 5 << 1 << 0;
    }
    void stopWithQueuedExport()
    {
        QFETCH(bool, dumpEndsFirst);
        QFETCH(QStringList, events);
        QFETCH(int, dumpLines);
        QFETCH(int, firstPassLines);
        QFETCH(int, dropped);

        const int file = PipelineTestDb::addFile(QStringLiteral("reports.txt"));
        for (int i = 0; i < 4; ++i) {
            PipelineTestDb::Report report;
            report.machine = QStringLiteral("M%1").arg(i);
            report.date = QStringLiteral("2024-06-0%1 10:00:00").arg(i + 1);
            PipelineTestDb::addResult(PipelineTestDb::addReport(file, report), 31, QStringLiteral("POSITIVE"));
        }
        QTemporaryDir out;
        const QString dump = out.filePath(QStringLiteral("all.csv"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
        const QString firstPass = out.filePath(today + QStringLiteral("_kpi_firstpass_rate.csv"));
        const auto lines = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : -1;
        };

        CReportProc *proc = makeController();
        QThread *exportThread = proc->findChild<QThread *>(QStringLiteral("ReportExport"));
        QVERIFY(exportThread);
        MessageCollector messages;
        auto gate = std::make_unique<ThreadGate>(exportThread);
        Q_EMIT proc->exportToFile(CReportExp::EXP_CSV_ALL, url(dump), QDate(), QDate());
        if (dumpEndsFirst) {
            gate->open();
            QTRY_VERIFY(m_events.contains(QStringLiteral("exportFinished 0")));
            gate = std::make_unique<ThreadGate>(exportThread);
        }
        Q_EMIT proc->exportToFile(CReportExp::EXP_CSV_KPI_RANGE, url(out.path()), QDate(2024, 6, 1), QDate(2024, 7, 1));
        proc->cancelProcessing();
        gate->open();

        QTRY_COMPARE(m_events.size(), events.size());
        // Nothing more arrives from the export thread.
        QTest::qWait(200);
        QCOMPARE(m_events, events);
        QCOMPARE(lines(dump), dumpLines);
        QCOMPARE(lines(firstPass), firstPassLines);
        QVERIFY(!QFile::exists(out.filePath(today + QStringLiteral("_kpi_reports_count.csv"))));
        QVERIFY(!QFile::exists(out.filePath(today + QStringLiteral("_kpi_testitem_failure_count.csv"))));
        QCOMPARE(messages.messages().filter(QStringLiteral("queued export dropped")).size(), dropped);
        QCOMPARE(messages.messages().filter(QStringLiteral("STOP requested")).size(), dropped + 1);
        QCOMPARE(proc->processState(), int(dumpEndsFirst ? CReportProc::PROC_EXP_END : CReportProc::PROC_EXPCSV_END));

        // The next export runs in full.
        m_events.clear();
        Q_EMIT proc->exportToFile(CReportExp::EXP_CSV_KPI_RANGE, url(out.path()), QDate(2024, 6, 1), QDate(2024, 7, 1));
        QTRY_COMPARE(m_events, exportEvents(CReportExp::EXP_CSV_KPI_RANGE));
        QCOMPARE(lines(firstPass), 5);
    }

    // A worker thread still busy when the controller goes is waited for until it has
    // ended, also beyond the usual ten seconds, and the controller says so in the log: a
    // thread left running would go on while the process ends.
    void busyWorkerWaitedFor()
    {
        CReportProc *proc = makeController();
        QThread *deletion = proc->findChild<QThread *>(QStringLiteral("ReportDeletion"));
        QVERIFY(deletion);
        std::atomic<bool> ended{false};
        connect(deletion, &QThread::finished, deletion, [&ended] { ended = true; }, Qt::DirectConnection);
        ThreadGate busy(deletion);
        {
            OpenOnMessage whenWaitedOn(&busy, QStringLiteral("[CReportProc] (destructor) WARN: thread \"ReportDeletion\" "
                                                             "still busy after 10000 ms, waiting for it to end"));
            m_proc.reset();
        }
        QVERIFY(ended);
    }

    void deleteAll()
    {
        writeCorpus(5);
        CReportProc *proc = makeController();
        proc->startProcessing();
        waitForFinish(proc);
        QTRY_COMPARE(proc->totReports(), 10);
        m_events.clear();
        Q_EMIT proc->requestDeleteAllData();
        QTRY_COMPARE(m_events.size(), 4);
        QCOMPARE(m_events, (QStringList{QStringLiteral("state 10"), QStringLiteral("deleteAllDataStarted"),
                                        QStringLiteral("state 11"), QStringLiteral("deleteAllDataFinished")}));
        QTRY_COMPARE(proc->totReports(), 0);
        QTRY_COMPARE(proc->totTests(), 0);
    }
};

QTEST_MAIN(TestCReportProc)
#include "tst_creportproc.moc"
