#include "threadstatements.h"

#include <QHash>
#include <QPair>

namespace {
using Key = QPair<QString, QString>; // connection name, statement
thread_local QHash<Key, QSqlQuery> t_statements;
}

QSqlQuery ThreadStatements::prepared(QSqlDatabase &db, const QString &sql, bool *ok)
{
    const Key key(db.connectionName(), sql);
    const auto found = t_statements.constFind(key);
    if (found != t_statements.constEnd()) {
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
