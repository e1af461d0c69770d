#include "reportfilekeys.h"

#include "reporttables.h"
#include "threadstatements.h"

#include <QDir>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

namespace {
struct Rekey {
    int id;
    QString key;
};

QString quoted(const QString &table)
{
    return QLatin1Char('"') + table + QLatin1Char('"');
}

// Whether some row is keyed under another folder, or under none recorded. The two ranges
// let the keyfolder index answer it.
bool otherFolderKeyed(QSqlDatabase &db, const QString &folder, bool *found, QSqlError *error)
{
    static const QString sql = QStringLiteral("SELECT 1 FROM ") + quoted(W358REPORTFILE)
        + QStringLiteral(" WHERE keyfolder IS NULL OR keyfolder < :folder OR keyfolder > :folder LIMIT 1");
    bool prepared = false;
    QSqlQuery query = ThreadStatements::prepared(db, sql, &prepared);
    if (prepared) {
        query.bindValue(QStringLiteral(":folder"), folder);
        prepared = query.exec();
    }
    if (!prepared) {
        *error = query.lastError();
        ThreadStatements::forget(db, sql);
        return false;
    }
    *found = query.next();
    query.finish();
    return true;
}

bool exec(QSqlQuery &query, const QString &sql, const QVariantList &values, QSqlError *error)
{
    bool ok = query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok)
        *error = query.lastError();
    return ok;
}

// The rows keyed under another folder with the keys of their files under this one.
bool keysUnder(QSqlDatabase &db, const QString &folder, QVector<Rekey> *moves, QSqlError *error)
{
    QSqlQuery query(db);
    if (!exec(query,
              QStringLiteral("SELECT id, filepath, keyfolder FROM ") + quoted(W358REPORTFILE)
                  + QStringLiteral(" WHERE keyfolder < ? OR keyfolder > ?"),
              {folder, folder}, error))
        return false;
    const QDir target(folder);
    while (query.next()) {
        const QString file = QDir::cleanPath(QDir(query.value(2).toString()).absoluteFilePath(query.value(1).toString()));
        moves->append({query.value(0).toInt(), target.relativeFilePath(file)});
    }
    return true;
}

// Every move in two steps, through a key that no file has, so that two rows that swap keys
// never meet at one key of the unique index.
bool moveAll(QSqlDatabase &db, const QString &folder, QSqlError *error)
{
    QSqlQuery query(db);
    const QString table = quoted(W358REPORTFILE);
    if (!exec(query, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET keyfolder = ? WHERE keyfolder IS NULL"),
              {folder}, error))
        return false;
    QVector<Rekey> moves;
    if (!keysUnder(db, folder, &moves, error))
        return false;
    const QString move = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET filepath = ?, keyfolder = ? WHERE id = ?");
    for (const Rekey &row : qAsConst(moves)) {
        if (!exec(query, move, {QStringLiteral("\n%1").arg(row.id), folder, row.id}, error))
            return false;
    }
    for (const Rekey &row : qAsConst(moves)) {
        if (!exec(query, move, {row.key, folder, row.id}, error))
            return false;
    }
    return true;
}
}

QString ReportFileKeys::recordedFolder(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

bool ReportFileKeys::keyUnder(QSqlDatabase &db, const QString &folder, QSqlError *error)
{
    bool other = false;
    if (!otherFolderKeyed(db, folder, &other, error))
        return false;
    if (!other)
        return true;
    QMutexLocker lock(&reportWriteMutex);
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = control.lastError();
        return false;
    }
    // Another task of the run may have moved them meanwhile.
    bool ok = otherFolderKeyed(db, folder, &other, error) && (!other || moveAll(db, folder, error));
    if (ok && control.exec(QStringLiteral("COMMIT")))
        return true;
    if (ok)
        *error = control.lastError();
    control.exec(QStringLiteral("ROLLBACK"));
    return false;
}
