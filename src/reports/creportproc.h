#pragma once

#include "creportdbops.h"
#include "creportdbstats.h"
#include "creportexp.h"
#include "fileglobberworker.h"
#include "runwatcher.h"

#include <QDate>
#include <QFileInfo>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Controller of the report processor. Collects the report files below the report folder
// on the collection thread, runs the per-file task once per file on the global thread
// pool and follows that run (start, progress, suspension, cancellation, end); forwards
// export, statistics and delete-all requests to their workers on their own threads; keeps
// one state value for all of it and the folders and dates the page remembers. A run lasts
// until its last file's task has ended, stopped or not; a new run or a deletion asked for
// while a stopped run's files still write starts once that run has ended, and nothing on
// the GUI thread waits for it.
class CReportProc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString reportsPath READ reportsPath WRITE setReportsPath NOTIFY reportsPathChanged FINAL)
    Q_PROPERTY(int processState READ processState WRITE setProcessState NOTIFY processStateChanged FINAL)
    Q_PROPERTY(double progressValue READ progressValue WRITE setProgressValue NOTIFY progressValueChanged FINAL)
    Q_PROPERTY(int totReports READ totReports NOTIFY totReportsChanged FINAL)
    Q_PROPERTY(int totTests READ totTests NOTIFY totTestsChanged FINAL)
    Q_PROPERTY(QString lastExpKPIFolder READ lastExpKPIFolder NOTIFY lastExpKPIFolderChanged FINAL)
    Q_PROPERTY(QString lastExpAllFolder READ lastExpAllFolder NOTIFY lastExpAllFolderChanged FINAL)
    Q_PROPERTY(QString lastExpKPIRangeFolder READ lastExpKPIRangeFolder NOTIFY lastExpKPIRangeFolderChanged FINAL)
    Q_PROPERTY(QDate expFromDate READ expFromDate WRITE setExpFromDate NOTIFY expFromDateChanged FINAL)
    Q_PROPERTY(QDate expToDate READ expToDate WRITE setExpToDate NOTIFY expToDateChanged FINAL)
    // Why the last export failed, while processState is that export's end (or the state of
    // the run that went on meanwhile, until the run's state changes); empty otherwise (also
    // after a stopped export, which has not failed).
    Q_PROPERTY(QString exportError READ exportError NOTIFY exportErrorChanged FINAL)

public:
    enum State {
        PROC_PROCESSING = 0,
        PROC_GLOBBING = 1,
        PROC_SAVING_DATA = 2,
        PROC_SUSPENDED = 3,
        PROC_CANCELLED = 4,
        PROC_NOTSTARTED = 5,
        PROC_EXP_START = 6,
        PROC_EXP_END = 7,
        PROC_EXPCSV_START = 8,
        PROC_EXPCSV_END = 9,
        PROC_DEL_ALL_START = 10,
        PROC_DEL_ALL_END = 11,
        PROC_FINISHED = 12,
    };
    Q_ENUM(State)

    enum ExportFolder {
        EXPORT_KPI_FOLDER = 0,
        EXPORT_ALL_FOLDER = 1,
        EXPORT_KPI_RANGE_FOLDER = 2,
    };
    Q_ENUM(ExportFolder)

    explicit CReportProc(QObject *parent = nullptr);
    ~CReportProc() override;

    QString reportsPath() const { return m_reportsPath; }
    int processState() const { return m_processState; }
    double progressValue() const { return m_progressValue; }
    int totReports() const { return m_totReports; }
    int totTests() const { return m_totTests; }
    QString lastExpKPIFolder() const { return m_lastExpKPIFolder; }
    QString lastExpAllFolder() const { return m_lastExpAllFolder; }
    QString lastExpKPIRangeFolder() const { return m_lastExpKPIRangeFolder; }
    QDate expFromDate() const { return m_expFromDate; }
    QDate expToDate() const { return m_expToDate; }
    QString exportError() const { return m_exportError; }

    void setReportsPath(const QString &folderUrl);
    void setProcessState(int state);
    void setProgressValue(double value);
    void setExpFromDate(const QDate &date);
    void setExpToDate(const QDate &date);

    Q_INVOKABLE void startProcessing();
    Q_INVOKABLE void suspendProcessing();
    Q_INVOKABLE void resumeProcessing();
    Q_INVOKABLE void toggleProcessing();
    Q_INVOKABLE void cancelProcessing();
    Q_INVOKABLE void blockingCancelProcessing();
    Q_INVOKABLE bool areSameFolder(QString path2);
    Q_INVOKABLE void setPreviouslyUsedFolder(QString filepath, CReportProc::ExportFolder type);

    void doProcessing(QVector<QFileInfo> files);

    // The per-file task: hashes the file, decides from its row in the file table whether it
    // is new, changed or unchanged, has a new or changed file parsed and written, and stores
    // its hash in the same transaction (or removes its row when it fails, passing the reports
    // that other files hold to them). A file that cannot be opened counts as failed: a stored
    // one is left as stored, a new one gets no row. A stored file marked to be read once more
    // (a database that gained the holder table) is read as a changed one. The key of the file
    // is its path relative to reportsFolder; rows keyed under another folder are moved to
    // their keys under this one first (ReportFileKeys), and a new key that is the same file's
    // key below an earlier, wider or narrower, folder takes over that file's row.
    // Whatever the work throws fails that file alone: it is logged and counted as skipped, its
    // transaction rolled back, and false returned.
    // A run's stop: once stop is set, the file's work ends before its next report and is
    // rolled back (nothing of it stored, the row of a stored file kept as it was, the file
    // not counted, as one that the stop came before), so that the next run reads it whole.
    static bool processFile(const QFileInfo &file, const QString &reportsFolder, const std::atomic_bool *stop = nullptr);
    // The end of a run that went through all its files: the reports that the files read in
    // it no longer hold, and that no file holds, go (a stopped run leaves them for the next).
    static bool endRun();

    // A seam for tests: when set, the per-file task calls it with the file's key inside the
    // file's transaction, once its reports are written and before its hash is stored. Set it
    // only while no run goes on.
    using FileTaskHook = std::function<void(const QString &key)>;
    static void setFileTaskHook(FileTaskHook hook);
    // A seam for tests: when set, the per-file task calls it each time the file's work asks
    // whether the run is stopped (before each report, while parsing and again while writing),
    // with the file's key, the number of that question for the file (from 1) and the stop
    // flag about to be read. Set it only while no run goes on.
    using StopCheckHook = std::function<void(const QString &key, int asked, const std::atomic_bool &stop)>;
    static void setStopCheckHook(StopCheckHook hook);

    // Database operations on the report-file table, with the calling thread's connection.
    static bool isFileInDb(const QString &path, QSqlDatabase db);
    static int insertFileToDB(const QString &path, QSqlDatabase db);
    static int getIdOfFileDB(const QString &path, QSqlDatabase db);
    static int wasFileProcessed(const QString &path, QSqlDatabase db);
    static bool hasFileChanged(const QString &path, const QString &hash, QSqlDatabase db);
    static bool updateHashOfFile(const QString &path, const QString &hash, QSqlDatabase db);
    static bool deleteFileOfDB(int id, QSqlDatabase db);

Q_SIGNALS:
    void processStateChanged();
    void processingStarted();
    void processingCancelled();
    void processingFinished();
    void processingPaused();
    void collectingFileStarted();
    void collectingFileFinished();
    void reportsPathChanged();
    void totReportsChanged();
    void totTestsChanged();
    void progressValueChanged();
    void resetCounters();
    void exportStarted(int type);
    void exportFinished(int type);
    void exportToFile(int exptype, QString path, QDate dateFrom, QDate dateTo);
    void stopExport();
    void startFileGlobbing(QString path, QStringList filters);
    void stopFileGlobbing();
    void requestStatUpdate();
    void requestDeleteAllData();
    void deleteAllDataStarted();
    void deleteAllDataFinished();
    void lastExpKPIFolderChanged();
    void lastExpAllFolderChanged();
    void lastExpKPIRangeFolderChanged();
    void expFromDateChanged();
    void expToDateChanged();
    void exportErrorChanged();

private Q_SLOTS:
    void finished();
    void setProcessStartedState();
    void setProcessFinishedState();
    void setProcessCancelledState();
    void setProcessSuspendedState();
    void updateProgressValue(int newProgress);
    void setProcessStartedExpState(int type);
    void setProcessFinishedExpState(int type);
    void setTotReports(int reports);
    void setTotTests(int tests);
    void setProcessDeleteStartedState();
    void setProcessDeleteFinishedState();
    void setExportFailure(int type, const QString &reason);
    // The page's request to delete all data: passed to the deletion worker, or held while
    // a stopped run's files still write.
    void forwardDeleteRequest();

private:
    void readSettings();
    void makeConnections();
    void startWorkerThreads();
    void stopWorkerThreads();
    void stopRunTasks();
    // Enters the state with the export failure that goes with it (empty for any state but
    // the end of a failed export).
    void changeState(int state, const QString &exportError);
    // The state of the run that goes on (collecting, processing, suspended or stopped), or
    // -1 when none does.
    int runState() const;
    // Whether a run has its files on the pool and has not been stopped, so that it can be
    // paused and resumed.
    bool runGoesOn() const;
    // Enters a state that the run reports; while an export or a deletion runs, that one's
    // state stays shown and the run's state follows once it has ended.
    void enterRunState(int state);
    // The state to show when an export or a deletion has ended: the one still running, else
    // the run's, else the given end state.
    int stateAfterJob(int endState) const;
    // The state of an export of the type while it runs or once it has ended.
    static int exportState(int type, bool start);
    // Stops the run, if one is active: its collection and the files not yet started.
    void stopRun();
    // Starts what waited for the end of a stopped run: the deletion, then the new run.
    void startHeldWork();
    static QString localPathOfUrl(const QString &url);
    static bool processOneFile(const QFileInfo &file, const QString &reportsFolder, const std::atomic_bool *stop);

    QString m_reportsPath;
    RunWatcher m_watcher;
    int m_processState = PROC_NOTSTARTED;
    double m_progressValue = 0.0;
    QThread *m_collectionThread = nullptr;
    QThread *m_exportThread = nullptr;
    QThread *m_deletionThread = nullptr;
    QThread *m_statisticsThread = nullptr;
    // Owned without a parent; destroyed after their thread has ended.
    FileGlobberWorker *m_fileGlobber;
    CReportExp *m_exporter;
    CReportDBStats *m_statistics;
    CReportDBOps *m_deletion;
    int m_totReports = 0;
    int m_totTests = 0;
    QString m_lastExpKPIFolder;
    QString m_lastExpAllFolder;
    QString m_lastExpKPIRangeFolder;
    QDate m_expFromDate;
    QDate m_expToDate;
    // The report folder of the current run, taken when the run was started, so that the
    // pool threads never read reportsPath while the page may change it.
    QString m_runFolder;
    // The stop of the run on the pool, shared with its tasks, which read it between reports.
    std::shared_ptr<std::atomic_bool> m_runStop;
    // What runs besides the report run: the type of the running export (-1: none) and
    // whether a deletion runs.
    int m_exportType = -1;
    bool m_deleting = false;
    // The run from startProcessing until its end was announced: collecting while its file
    // list is awaited, stopped once STOP was pressed for it.
    bool m_runActive = false;
    bool m_collecting = false;
    bool m_runStopped = false;
    // Work asked for while a stopped run's files could still write: a deletion and a new
    // run, started when that run has ended.
    bool m_deletionHeld = false;
    bool m_restartHeld = false;
    QString m_exportError;
    // The reason of the running export's failure, announced just before its end.
    QString m_pendingExportError;
};
