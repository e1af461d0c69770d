#pragma once

#include <QDir>
#include <QString>

#include <unistd.h>

// Whether the comparison program with the given process id holds an unnamed file (made with
// O_TMPFILE) open in the folder: its report while it is written.
inline bool unnamedFileOpenIn(qint64 pid, const QString &folder)
{
    const QString prefix = QDir(folder).canonicalPath() + QStringLiteral("/#");
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &entry : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(entry)).constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QString name = QFile::decodeName(QByteArray(target, int(length)));
        if (name.startsWith(prefix) && name.endsWith(QLatin1String(" (deleted)")))
            return true;
    }
    return false;
}

// Whether the program is writing the report in the folder: under a temporary name beside
// the report, or as an unnamed file where the file system allows it.
inline bool writesReportIn(qint64 pid, const QString &folder, const QString &reportName)
{
    return !QDir(folder).entryList({reportName + QStringLiteral(".*.tmp")}, QDir::Files).isEmpty()
        || unnamedFileOpenIn(pid, folder);
}
