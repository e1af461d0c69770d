#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// The keys of the report-file table. A row's filepath is its file's path relative to the
// report folder of the run; the row also records that folder (keyfolder), so that a file keeps
// its row when the report folder changes: before a run uses a key under a new folder, every
// row keyed under another folder takes the key that its file has relative to the new one
// ("../lineA/2023-01/report.txt" for a file of a neighbouring folder, "2024/a.txt" for a file
// of a narrower one). So two folders whose files share relative paths keep separate rows, and
// a file read through a wider or narrower folder is the same file. A row of a database made
// before the folder was recorded is taken to be keyed under the folder of the first run.
class ReportFileKeys
{
public:
    // The folder as it is recorded: absolute, clean, without a trailing separator.
    static QString recordedFolder(const QString &folder);
    // Makes every row keyed under the folder (as recordedFolder gives it). The check costs one
    // indexed query; rows are moved only after a change of folder, under reportWriteMutex
    // (which the caller must not hold), in one transaction. False, with the failing
    // statement's error in *error, when a statement fails; the keys then stay as they were.
    static bool keyUnder(QSqlDatabase &db, const QString &folder, QSqlError *error);
};
