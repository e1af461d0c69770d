#pragma once

#include <QMutex>
#include <QString>

// The one process-wide, non-recursive mutex of every writer of the report tables: the
// report writer (CReportFileProc, which holds it once for a whole file and its transaction)
// and the report-file row's insert, hash update and delete. A holder keeps it from its first
// statement to its return and never takes it twice. Readers and the deletion of all report
// data do not take it.
extern QMutex reportWriteMutex;

// Names of the report tables, shared by every statement on them. Statements built at run
// time write a table name in double quotes: "SELECT ... FROM \"" + W358REPORT + "\" ...".
extern const QString W358REPORTFILE;
extern const QString W358REPORT;
extern const QString W358REPORTRESULT;
extern const QString W358TESTSNAME;
// The files that hold a stored report besides the one it is stored under (its reportfile),
// so that the report stays while any of them holds it.
extern const QString W358REPORTHOLDER;
// The reports that the file they are stored under no longer holds and that no other file is
// known to hold: kept until the run ends, for a file read later in the run that holds them.
extern const QString W358REPORTUNHELD;

// The same names gathered, for code that prefers ReportTables::W358REPORT.
namespace ReportTables {
using ::reportWriteMutex;
using ::W358REPORTFILE;
using ::W358REPORT;
using ::W358REPORTRESULT;
using ::W358TESTSNAME;
using ::W358REPORTHOLDER;
using ::W358REPORTUNHELD;
}
