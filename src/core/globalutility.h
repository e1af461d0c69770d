#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class QThread;

// Process-wide services of the application core: the application-data folder, copying a
// file with its ".hash" companion into it, per-thread database connections, file digests
// and the schema installation. Owns the logger thread.
class GlobalUtility : public QObject
{
    Q_OBJECT

public:
    static GlobalUtility *instance();

    static QString appDataPath();
    static QString databasePath();
    // Why a file about to be written at the path must not be: the path names the program's
    // database file or one of SQLite's companions of it ("-wal", "-shm", "-journal"), by any
    // spelling (FileIdentity). Empty when it names none of them.
    static QString databaseWriteRefusal(const QString &path);
    static bool setupAppDataLocation();
    static bool copyToAppData(const QString &sourcePath, const QString &destSubfolder, bool checkHash);

    // The calling thread's own connection, (re)opened with foreign keys on and WAL journal.
    static QSqlDatabase getDatabase();
    // Name of the calling thread's connection: "thread_" + the thread object's address in hex.
    static QString threadConnectionName();
    // Runs the schema script when the settings say first install or the report tables are
    // missing; all or nothing. Then makes sure the lookup indexes and the table of a stored
    // report's further holders exist.
    static bool initializeEmptyDatabase(QSqlDatabase db);
    static void applyConnectionPragmas(QSqlDatabase &db);
    // Emits PAppContext::databaseError while a context exists; a worker that fails after
    // the context has gone reports nothing rather than starting a new one.
    static void emitDatabaseError(const QString &error);
    // One CSV field: enclosed in double quotes, inner quotes doubled, when it holds the
    // separator, a double quote or a line break, so that it stays one field; else as is.
    static QString csvField(const QString &text, QChar separator);

    void installMessageHandler();
    QByteArray getFileHash(const QString &filePath, QCryptographicHash::Algorithm algorithm) const;
    // The same digest of bytes already read, for a caller that reads the file once for all
    // it makes of it.
    QByteArray getBytesHash(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm) const;

private:
    explicit GlobalUtility(QObject *parent = nullptr);
    static void configureSqlite();
    static bool reportTablesPresent(QSqlDatabase &db);
    static bool runSchemaScript(QSqlDatabase &db);
    static bool createReportIndexes(QSqlDatabase &db);

    QThread *m_loggerThread;
};
