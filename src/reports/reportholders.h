#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QVector>

// The files that hold a stored report besides the one it is stored under (the report's
// reportfile), in the table W358REPORTHOLDER. A file whose report is already stored from
// another file (the same machine, date, part number, serial number and simulator serial
// number) is recorded there instead of storing the report twice; when the file that
// the report is stored under drops it (an update, a failed file's removal), the report
// passes to one of the files that still hold it instead of going. Each report is stored
// once, so counting the report table counts every report once.
//
// A report that the file it is stored under drops while no other file is known to hold it
// is not removed at once but marked unheld (W358REPORTUNHELD): a file read later in the same
// run may hold it (the archive of a rotated log read after the new log), and then takes it
// over with its id. The reports still unheld when a run has read all its files go.
//
// The operations run on the caller's connection, inside the caller's transaction and under
// reportWriteMutex, which the caller holds; none takes it. Each returns false when a
// statement fails, with that statement's error in *error.
class ReportHolders
{
public:
    // Records that the file holds the report as well (nothing when it is recorded already).
    static bool add(QSqlDatabase &db, qint64 reportId, int fileId, QSqlError *error);
    // The file stops holding the report, which it is not stored under.
    static bool remove(QSqlDatabase &db, qint64 reportId, int fileId, QSqlError *error);
    // The file that the report is stored under drops it: when another file holds it, the
    // report is stored under that file from now on and *newFile is that file's id; otherwise
    // *newFile is -1 and the report is the caller's to remove.
    static bool handOver(QSqlDatabase &db, qint64 reportId, int *newFile, QSqlError *error);
    // Before the file's row goes: every report stored under the file that another file
    // holds passes to that file.
    static bool handOverAllOf(QSqlDatabase &db, int fileId, QSqlError *error);
    // The file that the report is stored under has dropped it and no other file holds it.
    static bool markUnheld(QSqlDatabase &db, qint64 reportId, QSqlError *error);
    // The report is held again (by the file that takes its values now).
    static bool release(QSqlDatabase &db, qint64 reportId, QSqlError *error);
    // A file takes over an unheld report: it is stored under that file from now on.
    static bool takeOver(QSqlDatabase &db, qint64 reportId, int fileId, QSqlError *error);
    // Removes every unheld report with its results; *removed is how many went.
    static bool removeUnheld(QSqlDatabase &db, int *removed, QSqlError *error);
    // The reports that the file holds without being stored under it.
    static bool heldBy(QSqlDatabase &db, int fileId, QVector<qint64> *reportIds, QSqlError *error);
};
