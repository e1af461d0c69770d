#pragma once

#include "globalutility.h"
#include "pipelinetestdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

// While it exists, the application-data folder is another one that holds a copy of the
// test's database, made consistent by the database itself, so that every connection that
// getDatabase opens meanwhile opens the copy; the default connection stays on the original.
// The copy can be damaged, or locked as another program holds it.
class DatabaseCopy
{
public:
    DatabaseCopy()
        : m_name(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(m_name + QStringLiteral(" copy"));
        m_folder = GlobalUtility::appDataPath();
        QDir(m_folder).removeRecursively();
        // Made by the default connection, which stays on the original.
        m_made = QDir().mkpath(m_folder)
            && PipelineTestDb::run(QStringLiteral("VACUUM INTO ?"), {path()}).lastError().type() == QSqlError::NoError;
    }
    ~DatabaseCopy()
    {
        if (m_holder.isValid()) {
            m_holder.close();
            m_holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(holderName());
        }
        QCoreApplication::setApplicationName(m_name);
        if (m_folder.endsWith(QLatin1String(" copy")))
            QDir(m_folder).removeRecursively();
    }
    DatabaseCopy(const DatabaseCopy &) = delete;
    DatabaseCopy &operator=(const DatabaseCopy &) = delete;

    bool isMade() const { return m_made && QFile::exists(path()); }
    QString path() const { return m_folder + QStringLiteral("/tooldb.db"); }

    // Overwrites every page but the first, which holds the schema, so that the tables are
    // found and every read of them fails as on a damaged disk.
    bool damage() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadWrite) || file.size() <= 2 * 4096)
            return false;
        const QByteArray header = file.read(100);
        const int pageSize = (uchar(header.at(16)) << 8) | uchar(header.at(17));
        return file.seek(pageSize) && file.write(QByteArray(int(file.size() - pageSize), 'Z')) == file.size() - pageSize;
    }

    // Held by another connection as a program holds it that has begun an exclusive
    // transaction in exclusive locking mode: no other connection may read it meanwhile.
    bool lock()
    {
        m_holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName());
        m_holder.setDatabaseName(path());
        if (!m_holder.open())
            return false;
        QSqlQuery query(m_holder);
        return query.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")) && query.exec(QStringLiteral("BEGIN EXCLUSIVE"))
            && query.exec(QStringLiteral("UPDATE \"W358REPORT\" SET machine = machine"));
    }

private:
    static QString holderName() { return QStringLiteral("database copy holder"); }

    QString m_name;
    QString m_folder;
    bool m_made = false;
    QSqlDatabase m_holder;
};
