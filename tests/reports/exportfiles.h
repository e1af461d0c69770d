#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QUrl>

// The files of the report exports as the tests give and read them.
namespace ExportFiles {
// A path as the page's file dialogs give it.
inline QString url(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}
// The file's content, or "<missing>".
inline QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// The name of today's key-figure file with the suffix.
inline QString kpiName(const char *suffix)
{
    return QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QLatin1String(suffix) + QStringLiteral(".csv");
}
}
