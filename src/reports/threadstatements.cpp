#include "threadstatements.h"

#include <QHash>
#include <QPair>
#include <QSqlResult>

namespace {
using Key = QPair<QString, QString>; // connection name, statement
thread_local QHash<Key, QSqlQuery> t_statements;

// A kept statement is usable while it belongs to db's driver and is not finalized: closing
// a connection finalizes its statements, and a connection name can be added again for
// another database.
bool usable(const QSqlQuery &query, const QSqlDatabase &db)
{
    if (query.driver() != db.driver() || !query.result())
        return false;
    const QVariant handle = query.result()->handle();
    return handle.isValid() && *static_cast<void *const *>(handle.constData()) != nullptr;
}
}

QSqlQuery ThreadStatements::prepared(QSqlDatabase &db, const QString &sql, bool *ok)
{
    const Key key(db.connectionName(), sql);
    const auto found = t_statements.constFind(key);
    if (found != t_statements.constEnd() && usable(*found, db)) {
        *ok = true;
        return *found;
    }
    QSqlQuery query(db);
    *ok = query.prepare(sql);
    if (*ok)
        t_statements.insert(key, query);
    return query;
}

void ThreadStatements::forget(QSqlDatabase &db, const QString &sql)
{
    t_statements.remove(Key(db.connectionName(), sql));
}
