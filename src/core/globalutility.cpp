#include "globalutility.h"

#include "fileidentity.h"
#include "pappcontext.h"
#include "pelkologger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <openssl/evp.h>
#ifdef PELKO_SYSTEM_SQLITE
#include <sqlite3.h>
#endif

#include <cstdlib>
#include <memory>

namespace {
const QString kFirstInstallKey = QStringLiteral("firstinstall");
const QString kSchemaResource = QStringLiteral(":/create_tables.sql");

// Columns of the report-file table added after the schema script: the report folder under
// which the row's filepath was keyed (NULL in a database made before it: the row is then taken
// to be keyed under the folder of the next run), and whether the file is to be read once more
// although unchanged (set for every stored file when the holder table comes into a database
// that did not have it, so that the files that hold a report besides the one it is stored
// under are recorded). Each is added at start-up when it is missing.
const char *const kReportFileColumns[][2] = {
    {"keyfolder", "ALTER TABLE \"W358REPORTFILE\" ADD COLUMN keyfolder TEXT"},
    {"readagain", "ALTER TABLE \"W358REPORTFILE\" ADD COLUMN readagain INTEGER NOT NULL DEFAULT 0"},
};

// Lookup indexes that the report writer, the update path and the cascading deletes need, the
// table of the files that hold a stored report besides the one it is stored under, and the
// table of the reports that no file is known to hold any more (kept until the end of the run,
// for a file read later in it); created at every start so that databases made before them
// get them too.
const char *const kReportIndexes[] = {
    "CREATE INDEX IF NOT EXISTS W358REPORT_machine_date_IDX ON \"W358REPORT\" (machine, date)",
    "CREATE INDEX IF NOT EXISTS W358REPORT_reportfile_IDX ON \"W358REPORT\" (reportfile)",
    "CREATE INDEX IF NOT EXISTS W358REPORTRESULT_report_IDX ON \"W358REPORTRESULT\" (report)",
    "CREATE INDEX IF NOT EXISTS W358REPORTFILE_hash_IDX ON \"W358REPORTFILE\" (hash)",
    "CREATE INDEX IF NOT EXISTS W358REPORTFILE_keyfolder_IDX ON \"W358REPORTFILE\" (keyfolder)",
    "CREATE TABLE IF NOT EXISTS \"W358REPORTHOLDER\" (\n"
    "\treport INTEGER NOT NULL,\n"
    "\treportfile INTEGER NOT NULL,\n"
    "\tCONSTRAINT W358REPORTHOLDER_PK PRIMARY KEY (report, reportfile),\n"
    "\tCONSTRAINT W358REPORTHOLDER_W358REPORT_FK FOREIGN KEY (report) REFERENCES W358REPORT(id) ON DELETE CASCADE,\n"
    "\tCONSTRAINT W358REPORTHOLDER_W358REPORTFILE_FK FOREIGN KEY (reportfile) REFERENCES W358REPORTFILE(id) "
    "ON DELETE CASCADE\n"
    ") WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS W358REPORTHOLDER_reportfile_IDX ON \"W358REPORTHOLDER\" (reportfile)",
    "CREATE TABLE IF NOT EXISTS \"W358REPORTUNHELD\" (\n"
    "\treport INTEGER NOT NULL PRIMARY KEY,\n"
    "\tCONSTRAINT W358REPORTUNHELD_W358REPORT_FK FOREIGN KEY (report) REFERENCES W358REPORT(id) ON DELETE CASCADE\n"
    ")",
};

void flushLogAtExit()
{
    PelkoLogger::instance()->flush();
}
}

GlobalUtility::GlobalUtility(QObject *parent)
    : QObject(parent)
    , m_loggerThread(new QThread(this))
{
    configureSqlite();
    m_loggerThread->setObjectName(QStringLiteral("PelkoLogger"));
    PelkoLogger::instance()->moveToThread(m_loggerThread);
    m_loggerThread->start(QThread::InheritPriority);
    // The logger thread is never stopped; hand its buffer to the file when the
    // application object goes away and again when the process exits.
    qAddPostRoutine(flushLogAtExit);
    std::atexit(flushLogAtExit);
}

// SQLite counts its memory use under one process-wide mutex, taken on every allocation and
// release; the report threads, each on its own connection, then wait for one another there.
// The program reads no such figures, so the counting is switched off. This must happen before
// the first connection opens (later it is refused, and everything stays as it was), which the
// application context ensures by creating this object first.
void GlobalUtility::configureSqlite()
{
#ifdef PELKO_SYSTEM_SQLITE
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
#endif
}

GlobalUtility *GlobalUtility::instance()
{
    static GlobalUtility *utility = new GlobalUtility();
    return utility;
}

void GlobalUtility::installMessageHandler()
{
    qInstallMessageHandler(PelkoLogger::messageHandler);
}

QString GlobalUtility::appDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString GlobalUtility::databasePath()
{
    return appDataPath() + QStringLiteral("/tooldb.db");
}

QString GlobalUtility::databaseWriteRefusal(const QString &path)
{
    const QString database = databasePath();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (FileIdentity::same(path, database + suffix))
            return QStringLiteral("Is the program's own database file %1, which must not be overwritten")
                .arg(QFileInfo(database + suffix).fileName());
    }
    return QString();
}

bool GlobalUtility::setupAppDataLocation()
{
    const QString path = appDataPath();
    qDebug() << "[GlobalUtility]" << "(setupAppDataLocation)" << "Appdata path:" << path;
    if (QDir(path).exists())
        return true;
    qDebug() << "[GlobalUtility]" << "(setupAppDataLocation)" << "CREATING" << path;
    if (QDir().mkpath(path))
        return true;
    qDebug() << "[GlobalUtility]" << "(setupAppDataLocation)" << "ERROR: creating" << path << "failed";
    return false;
}

namespace {
// Replaces both destination files by copies of the sources; returns (file ok, hash ok).
// The hash file names the version of the file beside it, so it is copied only once the
// file itself is in place: when the old file cannot be replaced (a program that runs on
// Windows), no hash file is left to say the new version is installed, and the next call
// writes both again.
QPair<bool, bool> copyPair(const QString &source, const QString &dest, const QString &sourceHash, const QString &destHash,
                           bool logDeletions)
{
    if (QFile::exists(dest)) {
        const bool removed = QFile::remove(dest);
        if (logDeletions)
            qDebug() << removed;
    }
    if (QFile::exists(destHash)) {
        const bool removed = QFile::remove(destHash);
        if (logDeletions)
            qDebug() << removed;
    }
    const bool fileCopied = QFile::copy(source, dest);
    return {fileCopied, fileCopied && QFile::copy(sourceHash, destHash)};
}

bool firstLinesDiffer(const QString &destHash, const QString &sourceHash, bool *readable)
{
    QFile dest(destHash);
    QFile source(sourceHash);
    *readable = dest.open(QIODevice::ReadOnly | QIODevice::Text) && source.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!*readable)
        return false;
    QTextStream destStream(&dest);
    QTextStream sourceStream(&source);
    return destStream.readLine() != sourceStream.readLine();
}

// Whether the installed file's content is no longer what its hash file says: where the hash
// file's first line is a SHA-256 digest in hexadecimal (as the build writes it), the file's
// own digest must equal it. A first line of another form names a version only, and says
// nothing of the content.
bool contentDiffersFromHash(const QString &file, const QString &hashFile)
{
    QFile hash(hashFile);
    if (!hash.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray line = hash.readLine().trimmed().toLower();
    const QByteArray digest = QByteArray::fromHex(line);
    if (digest.size() != 32 || digest.toHex() != line)
        return false;
    QFile installed(file);
    QCryptographicHash content(QCryptographicHash::Sha256);
    // A file that cannot be read is not known to be damaged, and stays.
    if (!installed.open(QIODevice::ReadOnly) || !content.addData(&installed))
        return false;
    return content.result() != digest;
}
}

bool GlobalUtility::copyToAppData(const QString &sourcePath, const QString &destSubfolder, bool checkHash)
{
    const QString appData = appDataPath();
    if (!QDir(appData).mkpath(destSubfolder))
        return false;

    const QFileInfo sourceInfo(sourcePath);
    const QString baseName = sourceInfo.completeBaseName();
    const QString destDir = QDir::cleanPath(appData + QLatin1Char('/') + destSubfolder);
    const QString destFile = destDir + QLatin1Char('/') + sourceInfo.fileName();
    const QString sourceHash = sourceInfo.path() + QLatin1Char('/') + baseName + QStringLiteral(".hash");
    const QString destHash = destDir + QLatin1Char('/') + baseName + QStringLiteral(".hash");

    qDebug() << "[GlobalUtility]" << "(copyToAppData)" << "processing file" << sourceInfo.fileName();

    if (!checkHash) {
        qDebug() << "[GlobalUtility](copyToAppData)" << "checkHash not requested";
        const auto result = copyPair(sourcePath, destFile, sourceHash, destHash, false);
        qDebug() << "[GlobalUtility]" << "(copyToAppData)" << "result:" << result.first << result.second << ":"
                 << (result.first && result.second);
        return result.first && result.second;
    }

    if (QFile::exists(destHash) && QFile::exists(destFile)) {
        bool readable = false;
        const bool differ = firstLinesDiffer(destHash, sourceHash, &readable);
        if (readable)
            qDebug() << "[GlobalUtility]" << "(copyToAppData)" << "hashCheck result:" << differ;
        // An installed file damaged since (overwritten by an export, say) heals as a
        // deleted one does.
        const bool damaged = readable && !differ && contentDiffersFromHash(destFile, destHash);
        if (damaged)
            qDebug() << "[GlobalUtility]" << "(copyToAppData)"
                     << "WARN: installed file does not match its hash file -> writeToDisk set to true";
        if (!differ && !damaged) {
            qDebug() << "[GlobalUtility]" << "(copyToAppData)" << "files are unchanged";
            return true;
        }
    } else {
        qDebug() << "[GlobalUtility]" << "(copyToAppData)" << "files not exists on disk -> writeToDisk set to true";
    }

    qDebug() << "[GlobalUtility]" << "(copyToAppData)" << "Writing file to disk";
    const auto result = copyPair(sourcePath, destFile, sourceHash, destHash, true);
    const QFile::Permissions perms = QFile::Permissions(0x7111);
    qDebug() << QFile::setPermissions(destFile, perms);
    qDebug() << QFile::setPermissions(destHash, perms);
    qDebug() << "[GlobalUtility]" << "(copyToAppData)" << "Writing file to disk result:" << result.first << result.second
             << ":" << (result.first && result.second);
    return result.first && result.second;
}

namespace {
// Per-thread scratch of the SHA-256 digest: one read buffer and one digest context, made on
// the thread's first file and reused for every later one, so that a file costs no allocation.
class Sha256Scratch
{
public:
    static constexpr int kBlockSize = 1 << 20;

    Sha256Scratch()
        : m_buffer(new char[kBlockSize])
        , m_context(EVP_MD_CTX_new())
    {
    }
    ~Sha256Scratch() { EVP_MD_CTX_free(m_context); }
    Sha256Scratch(const Sha256Scratch &) = delete;
    Sha256Scratch &operator=(const Sha256Scratch &) = delete;

    static Sha256Scratch &forThisThread()
    {
        thread_local Sha256Scratch scratch;
        return scratch;
    }

    // The digest of the rest of the file; empty when a read fails.
    QByteArray digest(QFile &file)
    {
        if (!begin())
            return QByteArray();
        for (;;) {
            const qint64 n = file.read(m_buffer.get(), kBlockSize);
            if (n < 0)
                return QByteArray();
            if (n == 0)
                break;
            if (!EVP_DigestUpdate(m_context, m_buffer.get(), size_t(n)))
                return QByteArray();
        }
        return end();
    }

    // The digest of bytes in memory.
    QByteArray digest(const QByteArray &bytes)
    {
        if (!begin() || !EVP_DigestUpdate(m_context, bytes.constData(), size_t(bytes.size())))
            return QByteArray();
        return end();
    }

private:
    bool begin() { return m_context && EVP_DigestInit_ex(m_context, sha256(), nullptr); }

    QByteArray end()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!EVP_DigestFinal_ex(m_context, digest, &length))
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(digest), int(length));
    }

    // With OpenSSL 3 the implementation is looked up once for the process: a lookup on every
    // file would take a lock that all report threads share.
    static const EVP_MD *sha256()
    {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
        static EVP_MD *const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        if (fetched)
            return fetched;
#endif
        return EVP_sha256();
    }

    std::unique_ptr<char[]> m_buffer;
    EVP_MD_CTX *m_context;
};

QByteArray qtDigest(QFile &file, QCryptographicHash::Algorithm algorithm)
{
    QCryptographicHash hash(algorithm);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(block.constData(), static_cast<int>(n));
    }
    return hash.result();
}
}

// SHA-256, the digest of every report file, goes through OpenSSL, which is many times faster
// than Qt's own; the other algorithms stay with Qt.
QByteArray GlobalUtility::getFileHash(const QString &filePath, QCryptographicHash::Algorithm algorithm) const
{
    QFile file(filePath);
    // Unbuffered: the blocks are read straight into the digest's buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    if (algorithm == QCryptographicHash::Sha256)
        return Sha256Scratch::forThisThread().digest(file);
    return qtDigest(file, algorithm);
}

QByteArray GlobalUtility::getBytesHash(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm) const
{
    if (algorithm == QCryptographicHash::Sha256)
        return Sha256Scratch::forThisThread().digest(bytes);
    return QCryptographicHash::hash(bytes, algorithm);
}

QString GlobalUtility::threadConnectionName()
{
    return QStringLiteral("thread_")
        + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
}

void GlobalUtility::applyConnectionPragmas(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL;"));
}

QSqlDatabase GlobalUtility::getDatabase()
{
    const QString name = threadConnectionName();
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        db = QSqlDatabase::database(name, false);
        if (!db.isValid()) {
            // Left behind by a thread object that was destroyed without its clean-up
            // (a new thread object at the same address): start afresh.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A thread object that ends takes its connection with it, so that a later thread
        // object at the same address never inherits it.
        QObject::connect(QThread::currentThread(), &QObject::destroyed, [name] { QSqlDatabase::removeDatabase(name); });
    }
    db.setDatabaseName(databasePath());
    if (db.open())
        applyConnectionPragmas(db);
    else
        emitDatabaseError(db.lastError().text());
    return db;
}

void GlobalUtility::emitDatabaseError(const QString &error)
{
    if (!PAppContext::exists())
        return;
    // Off the application's thread instance() never creates a context; it is null only if
    // the last one went away in between.
    if (PAppContext *context = PAppContext::instance())
        Q_EMIT context->databaseError(error);
}

QString GlobalUtility::csvField(const QString &text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool GlobalUtility::reportTablesPresent(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                   "('W358REPORTFILE', 'W358REPORT', 'W358REPORTRESULT', 'W358TESTSNAME')"))
        || !query.next())
        return false;
    return query.value(0).toInt() == 4;
}

bool GlobalUtility::runSchemaScript(QSqlDatabase &db)
{
    QFile script(kSchemaResource);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)" << "ERROR:" << script.errorString();
        return false;
    }
    const QString text = QString::fromUtf8(script.readAll());

    // All or nothing: a script that fails half way leaves no table behind, so the next
    // start can run it again from the top.
    QSqlQuery query(db);
    if (!db.transaction()) {
        qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)" << "ERROR:" << db.lastError().text();
        return false;
    }
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString statement = part.trimmed();
        if (statement.isEmpty())
            continue;
        if (!query.exec(statement)) {
            qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)" << "ERROR:" << query.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)" << "ERROR:" << db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

namespace {
bool runUpgradeStatement(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)" << "ERROR:" << query.lastError().text();
    return false;
}

bool hasColumn(QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        return false;
    while (query.next()) {
        if (query.value(1).toString() == column)
            return true;
    }
    return false;
}

bool tablePresent(QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    return query.exec() && query.next() && query.value(0).toInt() == 1;
}

// The columns, tables and indexes added since the schema script, and for a database that gains
// the holder table every stored file marked to be read once more.
bool upgradeReportTables(QSqlDatabase &db)
{
    const bool holdersKnown = tablePresent(db, QStringLiteral("W358REPORTHOLDER"));
    QSqlQuery query(db);
    for (const auto &column : kReportFileColumns) {
        if (!hasColumn(db, QStringLiteral("W358REPORTFILE"), QLatin1String(column[0]))
            && !runUpgradeStatement(query, QString::fromLatin1(column[1])))
            return false;
    }
    for (const char *statement : kReportIndexes) {
        if (!runUpgradeStatement(query, QString::fromLatin1(statement)))
            return false;
    }
    if (holdersKnown)
        return true;
    qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)"
             << "every stored report file is read once more at the next run, for the files that hold its reports";
    return runUpgradeStatement(query, QStringLiteral("UPDATE \"W358REPORTFILE\" SET readagain = 1"));
}
}

// All in one transaction: a database whose upgrade stops part way gets it whole at the next
// start, and never the holder table without the marks that make its files read again.
bool GlobalUtility::createReportIndexes(QSqlDatabase &db)
{
    if (!db.transaction()) {
        qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)" << "ERROR:" << db.lastError().text();
        return false;
    }
    if (upgradeReportTables(db) && db.commit())
        return true;
    qDebug() << "[GlobalUtility]" << "(initializeEmptyDatabase)" << "ERROR:" << db.lastError().text();
    db.rollback();
    return false;
}

bool GlobalUtility::initializeEmptyDatabase(QSqlDatabase db)
{
    // The tables are installed whenever they are missing, also when the database file was
    // deleted after the first start; an installed schema clears the first-install flag.
    QSettings settings;
    const bool firstInstall = settings.value(kFirstInstallKey, true).toBool();
    if (!reportTablesPresent(db) && !runSchemaScript(db))
        return false;
    if (firstInstall)
        settings.setValue(kFirstInstallKey, false);
    return createReportIndexes(db);
}
