#pragma once

#include "core/pathspelling.h"
#include "globalutility.h"
#include "qmltestsetup.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// SQLite files for the comparison page tests, made below one temporary folder.
class CompareFiles : public QObject
{
    Q_OBJECT

public:
    // A database with one table of unit rows, the first row's charge given; as a
    // file URL.
    Q_INVOKABLE QString makeDatabase(const QString &name, double charge)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pagefixture"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral("CREATE TABLE units (id INTEGER PRIMARY KEY, name TEXT, charge REAL)"));
                query.prepare(QStringLiteral("INSERT INTO units VALUES (1, 'R-134a unit', ?)"));
                query.addBindValue(charge);
                query.exec();
                query.exec(QStringLiteral("INSERT INTO units VALUES (2, 'R-1234yf unit', 0.95)"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pagefixture"));
        return QUrl::fromLocalFile(path).toString();
    }

    // The URL of a file in the folder that need not exist.
    Q_INVOKABLE QString fileUrl(const QString &name) const { return QUrl::fromLocalFile(m_dir.filePath(name)).toString(); }
    Q_INVOKABLE QString localPath(const QString &name) const { return m_dir.filePath(name); }
    Q_INVOKABLE bool exists(const QString &path) const { return QFile::exists(path); }
    Q_INVOKABLE void remove(const QString &path) const { QFile::remove(path); }

    // The installed comparison program, and the URL of one spelling of its path (see
    // PathSpelling; a link goes into the folder), which stands until dropSpelling().
    Q_INVOKABLE QString programPath() const
    {
        return GlobalUtility::appDataPath() + QStringLiteral("/tools/vyt-dbcompare.exe");
    }
    Q_INVOKABLE QString programSpelling(const QString &kind)
    {
        m_spelling.reset();
        m_spelling = std::make_unique<PathSpelling>(kind, programPath(), m_dir.filePath(QStringLiteral("link.xlsx")));
        return m_spelling->valid() ? m_spelling->url() : QString();
    }
    Q_INVOKABLE void dropSpelling() { m_spelling.reset(); }
    Q_INVOKABLE QString digest(const QString &path) const
    {
        return QString::fromLatin1(PathSpelling::contents({path}).first());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PathSpelling> m_spelling;
};

// The shared test set-up plus the files, published to the documents as compareFiles.
class DBComparePageTestSetup : public QmlTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("compareFiles"), &m_files);
    }

private:
    CompareFiles m_files;
};
