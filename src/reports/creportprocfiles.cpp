// The per-file task of CReportProc and its operations on the report-file table.
#include "creportproc.h"

#include "creportcounter.h"
#include "creportfileproc.h"
#include "globalutility.h"
#include "reportfilebytes.h"
#include "reportfilekeys.h"
#include "reportholders.h"
#include "reporttables.h"
#include "threadstatements.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

#include <exception>
#include <functional>
#include <vector>

namespace {
// Which failures of an operation also write the "ERROR:" line; every failure signals.
struct ErrorLog {
    bool open;
    bool prepare;
    bool exec;
};

const ErrorLog kLogAll{true, true, true};

void reportDatabaseError(bool log, const char *tag, const QString &error, const QVariant &item)
{
    if (log) {
        if (item.type() == QVariant::Int)
            qDebug() << "[CReportProc]" << tag << "ERROR:" << error << item.toInt();
        else
            qDebug() << "[CReportProc]" << tag << "ERROR:" << error << item.toString();
    }
    GlobalUtility::emitDatabaseError(error);
}

// Opens the connection only when it is closed, so that an open one keeps its settings.
bool ensureOpen(QSqlDatabase &db, const char *tag, const QVariant &item, const ErrorLog &logs)
{
    if (db.isOpen())
        return true;
    if (db.open()) {
        GlobalUtility::applyConnectionPragmas(db);
        return true;
    }
    reportDatabaseError(logs.open, tag, db.lastError().text(), item);
    return false;
}

bool bindAndExec(QSqlQuery &query, const QVariantMap &bindings)
{
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    return query.exec();
}

// Opens the connection when needed, then binds and executes the statement, prepared once per
// thread and connection. A kept statement that no longer runs (its connection was opened
// again meanwhile) is prepared afresh once. The caller finishes the query after use, so that
// no read stays open.
bool runStatement(QSqlQuery &query, QSqlDatabase &db, const QString &statement, const QVariantMap &bindings,
                  const char *tag, const QVariant &item, const ErrorLog &logs = kLogAll)
{
    if (!ensureOpen(db, tag, item, logs))
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool prepared = false;
        query = ThreadStatements::prepared(db, statement, &prepared);
        if (!prepared) {
            reportDatabaseError(logs.prepare, tag, query.lastError().text(), item);
            return false;
        }
        if (bindAndExec(query, bindings))
            return true;
        ThreadStatements::forget(db, statement);
    }
    reportDatabaseError(logs.exec, tag, query.lastError().text(), item);
    return false;
}

// Ends the use of a kept statement when the operation returns.
struct Finished {
    QSqlQuery &query;
    ~Finished() { query.finish(); }
};

QVariantMap byKey(const QString &path)
{
    return {{QStringLiteral(":filepath"), path}};
}

QString selectByKey(const char *columns, const char *condition = "")
{
    return QStringLiteral("SELECT %1 FROM \"%2\" WHERE filepath = :filepath%3")
        .arg(QLatin1String(columns), W358REPORTFILE, QLatin1String(condition));
}

// The counter lives on the GUI thread; the tasks reach it through its event queue. The counts
// of all tasks are gathered here and handed over in batches: one queued call takes every count
// gathered until it runs, so that the GUI thread is woken once per batch instead of once per
// file. Each count still reaches its counter slot, on the GUI thread, in the order counted.
class CountBatch
{
public:
    using Slot = void (CReportCounter::*)(QString);

    static CountBatch &instance()
    {
        static CountBatch *batch = new CountBatch();
        return *batch;
    }

    void add(Slot slot, const QString &path)
    {
        bool post = false;
        {
            QMutexLocker lock(&m_mutex);
            m_counts.push_back({slot, path});
            post = !m_deliveryPending;
            m_deliveryPending = true;
        }
        if (post) {
            CReportCounter *counter = CReportCounter::instance();
            QMetaObject::invokeMethod(counter, [this, counter] { deliver(counter); }, Qt::QueuedConnection);
        }
    }

private:
    struct Count {
        Slot slot;
        QString path;
    };

    void deliver(CReportCounter *counter)
    {
        std::vector<Count> counts;
        {
            QMutexLocker lock(&m_mutex);
            counts.swap(m_counts);
            m_deliveryPending = false;
        }
        for (const Count &count : counts)
            (counter->*count.slot)(count.path);
    }

    QMutex m_mutex;
    std::vector<Count> m_counts;
    bool m_deliveryPending = false;
};

void countFile(CountBatch::Slot slot, const QString &path)
{
    CountBatch::instance().add(slot, path);
}

// What the task needs to know of the file's row, read with one statement.
struct FileRow {
    bool isNew = true;
    int id = -1;
    int processed = -1;
    bool changed = false;
    // Stored and unchanged, but to be read once more (its holders are not known).
    bool readAgain = false;
};

// Reads the file's row in one statement, with the decision that the separate lookups give:
// new when there is no row, processed when its hash is set, changed when that hash differs.
// Returns false, having reported nothing, when the statement cannot run; the caller then
// takes the separate lookups, which report their failures.
bool readFileRow(const QString &key, const QString &hash, QSqlDatabase &db, FileRow *row)
{
    if (!db.isOpen())
        return false;
    const QString statement = selectByKey("id, hash, readagain");
    bool prepared = false;
    QSqlQuery query = ThreadStatements::prepared(db, statement, &prepared);
    const Finished done{query};
    if (!prepared)
        return false;
    if (!bindAndExec(query, byKey(key))) {
        ThreadStatements::forget(db, statement);
        return false;
    }
    *row = FileRow();
    if (!query.next())
        return true;
    row->isNew = false;
    row->id = query.value(0).toInt();
    const QVariant stored = query.value(1);
    if (!stored.isNull()) {
        row->processed = row->id;
        row->changed = stored.toString() != hash;
        row->readAgain = !row->changed && query.value(2).toInt() != 0;
    }
    return true;
}

// The thread's connection, opened only when it is not open yet: reopening it for every file
// would cost an open and its set-up per file.
QSqlDatabase threadConnection()
{
    const QString name = GlobalUtility::threadConnectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid() && db.isOpen())
            return db;
    }
    return GlobalUtility::getDatabase();
}

// The row insert alone, for a caller that already holds the writers' mutex: the key and the
// report folder it is relative to (NULL when not known).
int insertFileRow(const QString &path, const QVariant &keyFolder, QSqlDatabase db)
{
    QSqlQuery query(db);
    const Finished done{query};
    if (!runStatement(query, db,
                      QStringLiteral("INSERT INTO \"%1\" (filepath, keyfolder) VALUES (:filepath, :keyfolder)")
                          .arg(W358REPORTFILE),
                      {{QStringLiteral(":filepath"), path}, {QStringLiteral(":keyfolder"), keyFolder}}, "(insertFileToDB)",
                      path))
        return -1;
    return query.lastInsertId().toInt();
}

// Whether two keys name one file relative to two report folders, one inside the other:
// a.txt below in/2024 is 2024/a.txt below in.
bool keysOfOneFile(const QString &key, const QString &other)
{
    return key.endsWith(QLatin1Char('/') + other) || other.endsWith(QLatin1Char('/') + key);
}

// A file met under a new key may be stored already under an earlier key of its own (a row
// of an earlier database, keyed under a wider or narrower folder than the one it is now taken
// to be keyed under, or a file moved within the folder). It is taken to be that file when a
// stored row holds the same content under such a key and nothing lies at that key below the
// current folder; the row then takes the new key, so that the file's later edits reach the
// reports stored under it. A key that leads out of the folder names a file whose place is
// known, never this one. Of several such rows the one with the longest key is taken. Returns
// the earlier key, or the empty text when there is none or the row could not take the new key.
QString takeOverEarlierKey(const QString &key, const QString &hash, const QString &folder, QSqlDatabase &db)
{
    if (hash.isEmpty() || !db.isOpen())
        return QString();
    int id = -1;
    QString earlier;
    {
        const QString statement = QStringLiteral("SELECT id, filepath FROM \"%1\" WHERE hash = :hash").arg(W358REPORTFILE);
        bool prepared = false;
        QSqlQuery query = ThreadStatements::prepared(db, statement, &prepared);
        const Finished done{query};
        if (!prepared || !bindAndExec(query, {{QStringLiteral(":hash"), hash}})) {
            ThreadStatements::forget(db, statement);
            return QString();
        }
        while (query.next()) {
            const QString candidate = query.value(1).toString();
            const bool outside = candidate.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(candidate);
            if (!outside && candidate.size() > earlier.size() && keysOfOneFile(key, candidate)
                && !QFileInfo::exists(QDir(folder).filePath(candidate))) {
                id = query.value(0).toInt();
                earlier = candidate;
            }
        }
    }
    if (id == -1)
        return QString();
    QMutexLocker lock(&reportWriteMutex);
    QSqlQuery move(db);
    const Finished done{move};
    const QString statement =
        QStringLiteral("UPDATE \"%1\" SET filepath = :filepath WHERE id = :id AND filepath = :earlier AND hash = :hash")
            .arg(W358REPORTFILE);
    const QVariantMap bindings{{QStringLiteral(":filepath"), key},
                               {QStringLiteral(":id"), id},
                               {QStringLiteral(":earlier"), earlier},
                               {QStringLiteral(":hash"), hash}};
    if (!runStatement(move, db, statement, bindings, "(processFile)", key) || move.numRowsAffected() != 1)
        return QString();
    return earlier;
}

// The outcomes that need no parsing: a new key that is an earlier key's file, and a file
// whose hash is the stored one (also one stored with the empty hash by an earlier version,
// when it could not be read), are unchanged, unless the file is to be read once more. True
// when the file is settled so, with the task's result.
bool settledUnread(const FileRow &row, const QString &key, const QString &hash, const QString &absolute,
                   const QString &folder, QSqlDatabase &db, bool *result)
{
    const QString earlier = row.isNew ? takeOverEarlierKey(key, hash, folder, db) : QString();
    if (!earlier.isEmpty())
        qDebug() << "[CReportProc]" << "(processFile)" << "KEY CHANGED from" << earlier << "to" << key;
    if (earlier.isEmpty() && (row.processed == -1 || row.changed || row.readAgain))
        return false;
    qDebug() << "[CReportProc]" << "(processFile)" << "NOT CHANGED" << absolute;
    countFile(&CReportCounter::unchangedFile, key);
    *result = true;
    return true;
}

// Announces a file that was read as new or changed once its work has ended, also by an
// exception (before the task counts it as skipped), unless it was stopped part way: such a
// file is left as a file that the stop came before, neither stored nor counted.
struct AnnounceReadFile {
    CReportFileProc &proc;
    ~AnnounceReadFile()
    {
        if (proc.stopped())
            return;
        try {
            proc.announceFile();
        } catch (...) {
        }
    }
};

void rollBack(QSqlDatabase &db)
{
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

// Runs the work in one transaction under the writers' mutex, and commits it, or rolls it back
// when the work fails (a failure that it gives in *error is reported here; one it has
// reported itself leaves *error empty) or the commit fails.
bool inWriteTransaction(QSqlDatabase &db, const char *tag, const QVariant &item, const ErrorLog &logs,
                        const std::function<bool(QSqlQuery &, QSqlError *)> &work)
{
    QMutexLocker lock(&reportWriteMutex);
    QSqlQuery query(db);
    const Finished done{query};
    if (!runStatement(query, db, QStringLiteral("BEGIN IMMEDIATE"), {}, tag, item, logs))
        return false;
    QSqlError error;
    bool ok = work(query, &error);
    if (!ok && error.isValid())
        reportDatabaseError(true, tag, error.text(), item);
    ok = ok && runStatement(query, db, QStringLiteral("COMMIT"), {}, tag, item, logs);
    if (!ok)
        rollBack(db);
    return ok;
}

// The hash statement alone, for a caller that already holds the writers' mutex. The file has
// been read, so it is not to be read again.
bool storeHash(const QString &path, const QString &hash, QSqlDatabase db)
{
    QSqlQuery query(db);
    const Finished done{query};
    return runStatement(query, db,
                        QStringLiteral("UPDATE \"%1\" SET hash = :hash, readagain = 0  WHERE filepath = :filepath")
                            .arg(W358REPORTFILE),
                        {{QStringLiteral(":filepath"), path}, {QStringLiteral(":hash"), hash}}, "(updateHashOfFile)",
                        path);
}
}

namespace {
CReportProc::FileTaskHook &fileTaskHook()
{
    static CReportProc::FileTaskHook *const hook = new CReportProc::FileTaskHook();
    return *hook;
}

// A task that threw: the file fails alone, as a skipped file. Its transaction was rolled back,
// so the database holds what it held before. Nothing is thrown from here.
void failedByException(const QFileInfo &file, const QString &reportsFolder, const char *what)
{
    try {
        const QString absolute = file.absoluteFilePath();
        qDebug() << "[CReportProc]" << "(processFile)" << "ERROR: processing failed" << absolute
                 << QString::fromLocal8Bit(what);
        countFile(&CReportCounter::skippedFile, QDir(reportsFolder).relativeFilePath(absolute));
    } catch (...) {
    }
}
}

void CReportProc::setFileTaskHook(FileTaskHook hook)
{
    fileTaskHook() = std::move(hook);
}

namespace {
CReportProc::StopCheckHook &stopCheckHook()
{
    static CReportProc::StopCheckHook *const hook = new CReportProc::StopCheckHook();
    return *hook;
}

// The question the file's work asks before each report: one load of the run's flag.
CReportFileProc::StopCheck runStopCheck(const QString &key, const std::atomic_bool *stop)
{
    static const std::atomic_bool neverStopped{false};
    const std::atomic_bool &flag = stop ? *stop : neverStopped;
    if (!stopCheckHook())
        return [&flag] { return flag.load(std::memory_order_relaxed); };
    auto asked = std::make_shared<int>(0);
    return [key, &flag, asked] {
        stopCheckHook()(key, ++*asked, flag);
        return flag.load(std::memory_order_relaxed);
    };
}
}

void CReportProc::setStopCheckHook(StopCheckHook hook)
{
    stopCheckHook() = std::move(hook);
}

bool CReportProc::processFile(const QFileInfo &file, const QString &reportsFolder, const std::atomic_bool *stop)
{
    // No exception leaves a task: on the pool it would end the whole run, and the program.
    try {
        return processOneFile(file, reportsFolder, stop);
    } catch (const std::exception &error) {
        failedByException(file, reportsFolder, error.what());
    } catch (...) {
        failedByException(file, reportsFolder, "unknown exception");
    }
    return false;
}

bool CReportProc::processOneFile(const QFileInfo &file, const QString &reportsFolder, const std::atomic_bool *stop)
{
    const QString absolute = file.absoluteFilePath();
    if (file.fileName().isEmpty()) {
        countFile(&CReportCounter::skippedFile, absolute);
        return false;
    }
    const QString key = QDir(reportsFolder).relativeFilePath(absolute);
    qDebug() << "[CReportProc]" << "(processFile)" << "Processing file" << absolute;
    // Read once: the hash and the reports are made of the same bytes, whatever happens to
    // the file meanwhile. What cannot be opened (no permission, a path too long, gone since
    // it was collected, held locked by the program that writes it) or is no regular file by
    // now is not read and counts as failed: nothing is stored for it, and a stored file keeps
    // its row, hash and reports, so that the next run that can read it reads it as before.
    const ReportFileBytes content = ReportFileBytes::read(absolute);
    if (content.status() != ReportFileBytes::FILE_READ) {
        qDebug() << "[CReportProc]" << "(processFile)" << "ERROR: cannot read" << absolute << content.reason();
        countFile(&CReportCounter::skippedFile, key);
        return false;
    }
    const QByteArray digest = GlobalUtility::instance()->getBytesHash(content.bytes(), QCryptographicHash::Sha256);
    const QString hash = QString::fromLatin1(digest.toHex());
    qDebug() << "[CReportProc]" << "(processFile)" << "HASH of" << key << hash;

    QSqlDatabase db = threadConnection();
    const QString keyFolder = ReportFileKeys::recordedFolder(reportsFolder);
    QSqlError keyError;
    if (ensureOpen(db, "(processFile)", key, kLogAll) && !ReportFileKeys::keyUnder(db, keyFolder, &keyError))
        reportDatabaseError(true, "(processFile)", keyError.text(), key);
    FileRow row;
    if (!readFileRow(key, hash, db, &row)) {
        row.isNew = isFileInDb(key, db);
        row.id = row.isNew ? -1 : getIdOfFileDB(key, db);
        // A new file has no row yet, so it is neither processed nor changed.
        row.processed = row.isNew ? -1 : wasFileProcessed(key, db);
        row.changed = !row.isNew && hasFileChanged(key, hash, db);
    }
    const bool isNew = row.isNew;
    const int fileId = row.id;
    bool result = false;
    if (settledUnread(row, key, hash, absolute, reportsFolder, db, &result))
        return result;

    CReportFileProc fileProc;
    fileProc.setPath(absolute);
    fileProc.setContent(content.bytes());
    fileProc.setDatabase(db);
    // A file read once more is read as a changed one: its reports take its values, and the
    // reports it holds that are stored under other files are recorded.
    fileProc.setUpdateMode(row.changed || row.readAgain);
    fileProc.setStopCheck(runStopCheck(key, stop));
    // A new file's row, its reports and its hash land in one transaction, or none of them:
    // a failed new file leaves nothing, a failed changed file has its row removed, and a
    // failed file that was only read once more stays as stored, to be read again next time.
    const CReportFileProc::FileIdStep fileIdStep = [&key, &keyFolder, fileId, isNew](QSqlDatabase &fileDb) {
        return isNew ? insertFileRow(key, keyFolder, fileDb) : fileId;
    };
    const CReportFileProc::TransactionStep hashStep = [&key, &hash](QSqlDatabase &fileDb) {
        if (fileTaskHook())
            fileTaskHook()(key);
        return storeHash(key, hash, fileDb);
    };
    const AnnounceReadFile announce{fileProc};
    if (fileProc.processFile(fileIdStep, hashStep))
        return true;
    // Stopped part way: rolled back as a killed run is, the row as it was, and not counted.
    if (fileProc.stopped())
        return false;
    qDebug() << "[CReportProc]" << "(processFile)" << "ERROR: an error occurred rolling back" << key;
    if (!isNew && (row.changed || row.processed == -1))
        deleteFileOfDB(fileId, db);
    countFile(&CReportCounter::skippedFile, key);
    return false;
}

bool CReportProc::isFileInDb(const QString &path, QSqlDatabase db)
{
    QSqlQuery query(db);
    const Finished done{query};
    if (!runStatement(query, db, selectByKey("COUNT(1)"), byKey(path), "(isFileInDb)", path, {false, true, false}))
        return false;
    return query.next() && query.value(0).toInt() < 1;
}

int CReportProc::insertFileToDB(const QString &path, QSqlDatabase db)
{
    QMutexLocker lock(&reportWriteMutex);
    return insertFileRow(path, QVariant(QVariant::String), db);
}

bool CReportProc::endRun()
{
    int removed = 0;
    QSqlDatabase db = threadConnection();
    if (!inWriteTransaction(db, "(endRun)", QString(), kLogAll, [&db, &removed](QSqlQuery &, QSqlError *error) {
            return ReportHolders::removeUnheld(db, &removed, error);
        }))
        return false;
    if (removed > 0)
        qDebug() << "[CReportProc]" << "(endRun)" << "Removed" << removed << "reports that no file holds any more";
    return true;
}

int CReportProc::getIdOfFileDB(const QString &path, QSqlDatabase db)
{
    QSqlQuery query(db);
    const Finished done{query};
    if (!runStatement(query, db, selectByKey("id"), byKey(path), "(getIdOfFileDB)", path))
        return -1;
    return query.next() ? query.value(0).toInt() : -1;
}

int CReportProc::wasFileProcessed(const QString &path, QSqlDatabase db)
{
    QSqlQuery query(db);
    const Finished done{query};
    if (!runStatement(query, db, selectByKey("id", " AND hash IS NOT NULL"), byKey(path), "(wasFileProcessed)", path,
                      {false, true, false}))
        return -1;
    return query.next() ? query.value(0).toInt() : -1;
}

bool CReportProc::hasFileChanged(const QString &path, const QString &hash, QSqlDatabase db)
{
    QSqlQuery query(db);
    const Finished done{query};
    if (!runStatement(query, db, selectByKey("filepath, hash", " AND hash IS NOT NULL"), byKey(path),
                      "(hasFileChanged)", path))
        return false;
    return query.next() && query.value(1).toString() != hash;
}

bool CReportProc::updateHashOfFile(const QString &path, const QString &hash, QSqlDatabase db)
{
    QMutexLocker lock(&reportWriteMutex);
    return storeHash(path, hash, db);
}

// The reports stored under the file that other files hold pass to them first; the others go
// with the row, through the cascade. Both in one transaction.
bool CReportProc::deleteFileOfDB(int id, QSqlDatabase db)
{
    static const char tag[] = "(deleteFileOfDB)";
    const ErrorLog logs{true, false, true};
    return inWriteTransaction(db, tag, id, logs, [&](QSqlQuery &query, QSqlError *error) {
        if (!ReportHolders::handOverAllOf(db, id, error))
            return false;
        if (runStatement(query, db, QStringLiteral("DELETE FROM \"%1\" WHERE id = :id").arg(W358REPORTFILE),
                         {{QStringLiteral(":id"), id}}, tag, id, logs))
            return true;
        *error = QSqlError(); // reported already
        return false;
    });
}
