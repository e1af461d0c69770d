#include "creportproc.h"

#include "creportcounter.h"

#include <QDebug>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QtConcurrent>

namespace {
const QString kSettingsGroup = QStringLiteral("CReportProc");
const QString kReportPathKey = QStringLiteral("reportPath");
const QString kLastExpKPIFolderKey = QStringLiteral("lastExpKPIfolder");
const QString kLastExpAllFolderKey = QStringLiteral("lastExpAllfolder");
const QString kLastExpKPIRangeFolderKey = QStringLiteral("lastExpKPIRangefolder");
const QString kExpFromDateKey = QStringLiteral("lastxEportFromDate");
const QString kExpToDateKey = QStringLiteral("lastExportToDate");
const QString kReportFilter = QStringLiteral("*.txt");
const int kThreadWaitMs = 10000;

QVariant readSetting(const QString &key, const QVariant &defaultValue)
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    const QVariant value = settings.value(key, defaultValue);
    settings.endGroup();
    return value;
}

void writeSetting(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(key, value);
    settings.endGroup();
}

// One task of a run: the per-file task with the run's report folder and stop.
struct FileTask {
    using result_type = bool;
    QString folder;
    std::shared_ptr<const std::atomic_bool> stop;
    bool operator()(const QFileInfo &file) const { return CReportProc::processFile(file, folder, stop.get()); }
};
}

CReportProc::CReportProc(QObject *parent)
    : QObject(parent)
    , m_fileGlobber(new FileGlobberWorker())
    , m_exporter(new CReportExp())
    , m_statistics(new CReportDBStats())
    , m_deletion(new CReportDBOps())
{
    qRegisterMetaType<QVector<QFileInfo>>();
    readSettings();
    makeConnections();
    startWorkerThreads();
}

CReportProc::~CReportProc()
{
    stopWorkerThreads();
}

// A worker still busy when the controller goes (the program quits) is stopped as STOP stops
// it, the collection after its current item and the export at once, and waited for; the
// statistics and a deletion are waited for. A thread that is still busy after the usual
// wait is waited for all the same: left running, it would go on while the process ends, on
// objects that are being destroyed.
void CReportProc::stopWorkerThreads()
{
    Q_EMIT stopFileGlobbing();
    Q_EMIT stopExport();
    const QPair<QThread *, QObject *> workers[] = {{m_collectionThread, m_fileGlobber},
                                                   {m_statisticsThread, m_statistics},
                                                   {m_exportThread, m_exporter},
                                                   {m_deletionThread, m_deletion}};
    for (const auto &worker : workers)
        worker.first->exit(0);
    for (const auto &worker : workers) {
        if (!worker.first->wait(kThreadWaitMs)) {
            qDebug() << "[CReportProc]" << "(destructor)" << "WARN: thread" << worker.first->objectName()
                     << "still busy after" << kThreadWaitMs << "ms, waiting for it to end";
            worker.first->wait();
        }
        delete worker.second;
    }
}

void CReportProc::readSettings()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    m_reportsPath = readSetting(kReportPathKey, QString()).toString();
    m_lastExpAllFolder = readSetting(kLastExpAllFolderKey, documents).toString();
    m_lastExpKPIFolder = readSetting(kLastExpKPIFolderKey, documents).toString();
    m_lastExpKPIRangeFolder = readSetting(kLastExpKPIRangeFolderKey, documents).toString();
    m_expFromDate = readSetting(kExpFromDateKey, QDate()).toDate();
    m_expToDate = readSetting(kExpToDateKey, QDate()).toDate();
}

void CReportProc::makeConnections()
{
    CReportCounter *counter = CReportCounter::instance();
    FileGlobberWorker *globber = m_fileGlobber;
    CReportExp *exporter = m_exporter;
    CReportDBStats *statistics = m_statistics;
    CReportDBOps *deletion = m_deletion;
    const auto queued = Qt::QueuedConnection;

    connect(&m_watcher, &QFutureWatcher<bool>::finished, this, &CReportProc::finished);
    connect(this, &CReportProc::processingStarted, this, &CReportProc::setProcessStartedState);
    connect(this, &CReportProc::processingFinished, this, &CReportProc::setProcessFinishedState);
    connect(&m_watcher, &QFutureWatcher<bool>::canceled, this, &CReportProc::setProcessCancelledState);
    // The run's start report is held back while the run is paused: coming after a PAUSE, it
    // does not undo the suspension, which lasts until RESUME or the run's end.
    connect(&m_watcher, &QFutureWatcher<bool>::started, this, [this] {
        if (m_processState != PROC_SUSPENDED)
            setProcessStartedState();
    });
    connect(&m_watcher, &QFutureWatcher<bool>::progressValueChanged, this, &CReportProc::updateProgressValue);
    connect(this, &CReportProc::startFileGlobbing, globber, &FileGlobberWorker::doWork, queued);
    connect(this, &CReportProc::stopFileGlobbing, globber, &FileGlobberWorker::requestStop, queued);
    connect(globber, &FileGlobberWorker::fileList, this, &CReportProc::doProcessing, queued);
    connect(this, &CReportProc::resetCounters, counter, &CReportCounter::resetCounters);
    connect(globber, &FileGlobberWorker::foundFile, counter, &CReportCounter::foundFile);
    connect(this, &CReportProc::exportToFile, exporter, &CReportExp::exportTo, queued);
    connect(exporter, &CReportExp::exportStarted, this, &CReportProc::setProcessStartedExpState, queued);
    connect(exporter, &CReportExp::exportFinished, this, &CReportProc::setProcessFinishedExpState, queued);
    // Direct: the stop reaches the export at once, also within a statement that sorts or
    // groups before its first row (the exporter takes it from any thread).
    connect(this, &CReportProc::stopExport, exporter, &CReportExp::requestStop, Qt::DirectConnection);
    connect(this, &CReportProc::processStateChanged, statistics, &CReportDBStats::requestUpdate, queued);
    connect(this, &CReportProc::requestStatUpdate, statistics, &CReportDBStats::requestUpdate, queued);
    connect(statistics, &CReportDBStats::totReportsChanged, this, &CReportProc::setTotReports, queued);
    connect(statistics, &CReportDBStats::totTestsChanged, this, &CReportProc::setTotTests, queued);
    // The deletion goes through the controller, which holds it while a stopped run ends.
    connect(this, &CReportProc::requestDeleteAllData, this, &CReportProc::forwardDeleteRequest);
    connect(deletion, &CReportDBOps::deleteAllCReportDataStarted, this, &CReportProc::setProcessDeleteStartedState,
            queued);
    connect(deletion, &CReportDBOps::deleteAllCReportDataFinished, this, &CReportProc::setProcessDeleteFinishedState,
            queued);
    // The reason of a failed export arrives just before its end.
    connect(exporter, &CReportExp::exportFailed, this, &CReportProc::setExportFailure, queued);
}

void CReportProc::startWorkerThreads()
{
    const auto start = [this](QObject *worker, const QString &name) {
        auto *thread = new QThread(this);
        thread->setObjectName(name);
        worker->moveToThread(thread);
        thread->start(QThread::InheritPriority);
        return thread;
    };
    m_collectionThread = start(m_fileGlobber, QStringLiteral("ReportCollection"));
    m_exportThread = start(m_exporter, QStringLiteral("ReportExport"));
    m_statisticsThread = start(m_statistics, QStringLiteral("ReportStatistics"));
    m_deletionThread = start(m_deletion, QStringLiteral("ReportDeletion"));
}

void CReportProc::startProcessing()
{
    // A run that has not ended is stopped, and the new one starts when its last file has
    // ended: its files would otherwise write beside the new run's, and a wait here would
    // hold the window meanwhile.
    if (m_runActive) {
        qDebug() << "[CReportProc]" << "(startProcessing)" << "stopping the active run first, path:" << m_reportsPath;
        m_restartHeld = true;
        stopRun();
        return;
    }
    m_runActive = true;
    m_collecting = true;
    m_runStopped = false;
    Q_EMIT resetCounters();
    qDebug() << "[CReportProc]" << "(startProcessing)" << "started processing, path:" << m_reportsPath;
    Q_EMIT processingStarted();
    qDebug() << "[CReportProc]" << "(startProcessing)" << "globbing files, path:" << m_reportsPath;
    Q_EMIT collectingFileStarted();
    m_runFolder = m_reportsPath;
    Q_EMIT startFileGlobbing(m_reportsPath, QStringList{kReportFilter});
    enterRunState(PROC_GLOBBING);
}

void CReportProc::doProcessing(QVector<QFileInfo> files)
{
    qDebug() << "[CReportProc]" << "(doProcessing)" << "finished globbing files:" << files.size() << ","
             << "path:" << m_reportsPath;
    Q_EMIT collectingFileFinished();
    m_collecting = false;
    // STOP came while the list was on its way (the collection had ended already, or it was
    // stopped): the run starts nothing and ends as a stopped run does.
    if (m_runStopped) {
        setProcessCancelledState();
        finished();
        return;
    }
    if (files.isEmpty()) {
        finished();
        return;
    }
    // The run starts at 0 at once: its own first report is held back while it is paused.
    setProgressValue(0.0);
    m_runStop = std::make_shared<std::atomic_bool>(false);
    m_watcher.setFuture(QtConcurrent::mapped(files, FileTask{m_runFolder, m_runStop}));
}

void CReportProc::finished()
{
    qDebug() << "[CReportProc]" << "(finished)" << "Finished processing";
    if (!m_runStopped)
        endRun();
    Q_EMIT processingFinished();
    startHeldWork();
}

void CReportProc::startHeldWork()
{
    if (m_deletionHeld) {
        m_deletionHeld = false;
        forwardDeleteRequest();
    }
    if (m_restartHeld) {
        m_restartHeld = false;
        startProcessing();
    }
}

void CReportProc::forwardDeleteRequest()
{
    // The files of a stopped run may still write: deleting now would leave what they store
    // after the deletion.
    if (m_runActive && m_runStopped) {
        qDebug() << "[CReportProc]" << "(forwardDeleteRequest)" << "deletion waits for the stopped run to end";
        m_deletionHeld = true;
        return;
    }
    QMetaObject::invokeMethod(m_deletion, &CReportDBOps::deleteAllCReportData, Qt::QueuedConnection);
}

void CReportProc::suspendProcessing()
{
    qDebug() << "[CReportProc]" << "(suspendProcessing)" << "called";
    if (!runGoesOn())
        return;
    m_watcher.pause();
    setProcessSuspendedState();
}

void CReportProc::resumeProcessing()
{
    qDebug() << "[CReportProc]" << "(resumeProcessing)" << "called";
    if (!runGoesOn())
        return;
    m_watcher.resume();
    setProcessStartedState();
}

void CReportProc::toggleProcessing()
{
    qDebug() << "[CReportProc]" << "(toggleProcessing)" << "called";
    if (!runGoesOn())
        return;
    m_watcher.togglePaused();
}

void CReportProc::cancelProcessing()
{
    qDebug() << "[CReportProc]" << "(cancelProcessing)" << "called";
    // STOP also drops a new run that waited for this one to end.
    m_restartHeld = false;
    Q_EMIT stopExport();
    stopRun();
}

void CReportProc::stopRun()
{
    m_runStopped = m_runActive;
    Q_EMIT stopFileGlobbing();
    // Only a run whose files are still under way is cancelled: an ended one (also one whose
    // end is on its way) would report a cancellation after its end.
    if (m_runActive && !m_collecting && !m_watcher.future().isFinished())
        m_watcher.cancel();
    stopRunTasks();
}

void CReportProc::blockingCancelProcessing()
{
    qDebug() << "[CReportProc]" << "(blockingCancelProcessing)" << "called";
    m_runStopped = m_runActive;
    Q_EMIT stopFileGlobbing();
    m_watcher.cancel();
    stopRunTasks();
    m_watcher.waitForFinished();
}

// The files that run end before their next report, so that the run ends in moments also
// while a large file is read. Only once the run has been cancelled: a run whose last file
// ended before it would report its end before its cancellation.
void CReportProc::stopRunTasks()
{
    if (m_runStop)
        m_runStop->store(true);
}

void CReportProc::setProcessState(int state)
{
    changeState(state, QString());
}

void CReportProc::changeState(int state, const QString &exportError)
{
    // The failure is in place before the state that shows it is announced.
    if (exportError != m_exportError) {
        m_exportError = exportError;
        Q_EMIT exportErrorChanged();
    }
    if (state == m_processState)
        return;
    m_processState = state;
    Q_EMIT processStateChanged();
}

int CReportProc::runState() const
{
    if (!m_runActive)
        return -1;
    if (m_collecting)
        return PROC_GLOBBING;
    if (m_runStopped)
        return PROC_CANCELLED;
    return m_watcher.isPaused() ? PROC_SUSPENDED : PROC_PROCESSING;
}

bool CReportProc::runGoesOn() const
{
    return m_runActive && !m_collecting && !m_runStopped && m_watcher.isRunning();
}

void CReportProc::enterRunState(int state)
{
    if (m_exportType < 0 && !m_deleting)
        setProcessState(state);
}

int CReportProc::stateAfterJob(int endState) const
{
    if (m_exportType >= 0)
        return exportState(m_exportType, true);
    if (m_deleting)
        return PROC_DEL_ALL_START;
    const int run = runState();
    return run >= 0 ? run : endState;
}

int CReportProc::exportState(int type, bool start)
{
    const bool csv = type == CReportExp::EXP_CSV_ALL || type == CReportExp::EXP_CSV_KPI;
    if (start)
        return csv ? PROC_EXPCSV_START : PROC_EXP_START;
    return csv ? PROC_EXPCSV_END : PROC_EXP_END;
}

void CReportProc::setProcessStartedState()
{
    qDebug() << "[CReportProc]" << "(setProcessStartedState)" << "QFutureWatcher Started";
    enterRunState(PROC_PROCESSING);
}

void CReportProc::setProcessFinishedState()
{
    qDebug() << "[CReportProc]" << "(setProcessFinishedState)" << "QFutureWatcher finished";
    m_runActive = false;
    m_collecting = false;
    m_runStopped = false;
    enterRunState(PROC_FINISHED);
}

void CReportProc::setProcessCancelledState()
{
    qDebug() << "[CReportProc]" << "(setProcessCancelledState)" << "QFutureWatcher Cancelled";
    enterRunState(PROC_CANCELLED);
    Q_EMIT processingCancelled();
}

void CReportProc::setProcessSuspendedState()
{
    qDebug() << "[CReportProc]" << "(setProcessSuspendedState)" << "QFutureWatcher Suspended";
    enterRunState(PROC_SUSPENDED);
    Q_EMIT processingPaused();
}

void CReportProc::setProcessStartedExpState(int type)
{
    m_exportType = type;
    m_pendingExportError.clear();
    setProcessState(exportState(type, true));
    Q_EMIT exportStarted(type);
}

void CReportProc::setExportFailure(int type, const QString &reason)
{
    Q_UNUSED(type)
    m_pendingExportError = reason;
}

void CReportProc::setProcessFinishedExpState(int type)
{
    m_exportType = -1;
    // A run that went on meanwhile is shown again, with the failure of the export if any.
    changeState(stateAfterJob(exportState(type, false)), m_pendingExportError);
    m_pendingExportError.clear();
    Q_EMIT exportFinished(type);
}

void CReportProc::setProcessDeleteStartedState()
{
    m_deleting = true;
    if (m_exportType < 0)
        setProcessState(PROC_DEL_ALL_START);
    Q_EMIT deleteAllDataStarted();
}

void CReportProc::setProcessDeleteFinishedState()
{
    m_deleting = false;
    setProcessState(stateAfterJob(PROC_DEL_ALL_END));
    Q_EMIT deleteAllDataFinished();
}

void CReportProc::updateProgressValue(int newProgress)
{
    const int maximum = m_watcher.progressMaximum();
    setProgressValue(maximum > 0 ? double(newProgress) / double(maximum) : 0.0);
}

void CReportProc::setProgressValue(double value)
{
    if (qFuzzyCompare(value, m_progressValue))
        return;
    m_progressValue = value;
    Q_EMIT progressValueChanged();
}

void CReportProc::setTotReports(int reports)
{
    if (reports == m_totReports)
        return;
    m_totReports = reports;
    Q_EMIT totReportsChanged();
}

void CReportProc::setTotTests(int tests)
{
    if (tests == m_totTests)
        return;
    m_totTests = tests;
    Q_EMIT totTestsChanged();
}

QString CReportProc::localPathOfUrl(const QString &url)
{
    return QUrl(url, QUrl::TolerantMode).toLocalFile();
}

void CReportProc::setReportsPath(const QString &folderUrl)
{
    const QString path = localPathOfUrl(folderUrl);
    if (path == m_reportsPath)
        return;
    m_reportsPath = path;
    writeSetting(kReportPathKey, m_reportsPath);
    Q_EMIT reportsPathChanged();
}

bool CReportProc::areSameFolder(QString path2)
{
    return localPathOfUrl(path2) == m_reportsPath;
}

void CReportProc::setPreviouslyUsedFolder(QString filepath, CReportProc::ExportFolder type)
{
    // A file URL gives its local path the platform's way; other text is taken as a path.
    const QString local = filepath.startsWith(QLatin1String("file:")) ? localPathOfUrl(filepath) : filepath;
    const QString path = QDir(local).absolutePath();
    QString *property = nullptr;
    void (CReportProc::*changed)() = nullptr;
    QString key;
    switch (type) {
    case EXPORT_KPI_FOLDER:
        property = &m_lastExpKPIFolder;
        changed = &CReportProc::lastExpKPIFolderChanged;
        key = kLastExpKPIFolderKey;
        break;
    case EXPORT_ALL_FOLDER:
        property = &m_lastExpAllFolder;
        changed = &CReportProc::lastExpAllFolderChanged;
        key = kLastExpAllFolderKey;
        break;
    case EXPORT_KPI_RANGE_FOLDER:
        property = &m_lastExpKPIRangeFolder;
        changed = &CReportProc::lastExpKPIRangeFolderChanged;
        key = kLastExpKPIRangeFolderKey;
        break;
    default:
        return;
    }
    writeSetting(key, path);
    if (*property != path) {
        *property = path;
        Q_EMIT(this->*changed)();
    }
}

void CReportProc::setExpFromDate(const QDate &date)
{
    if (date == m_expFromDate)
        return;
    m_expFromDate = date;
    writeSetting(kExpFromDateKey, m_expFromDate);
    Q_EMIT expFromDateChanged();
}

void CReportProc::setExpToDate(const QDate &date)
{
    if (date == m_expToDate)
        return;
    m_expToDate = date;
    writeSetting(kExpToDateKey, m_expToDate);
    Q_EMIT expToDateChanged();
}
