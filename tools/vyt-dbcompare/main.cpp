// vyt-dbcompare.exe -d DB1 -c DB2 -o REPORT
// Compares two SQLite databases and writes the differences as an .xlsx workbook.
#include "commandline.h"
#include "databasecomparer.h"
#include "reportwriter.h"
#include "sqlitedatabase.h"
#include "utf8arguments.h"

#include <iostream>

namespace {

// Prints the failure's message to standard error, after the program's name, and returns the
// failure's code as the exit status.
int fail(const Failure &failure)
{
    std::cerr << "vyt-dbcompare: " << failure.message << std::endl;
    return static_cast<int>(failure.code);
}

} // namespace

int main(int argc, char *argv[])
{
    Failure failure;
    const Utf8Arguments utf8(argc, argv);
    CommandLine arguments;
    if (!arguments.parse(utf8.count(), utf8.values(), failure))
        return fail(failure);

    SqliteDatabase db1("DB1");
    SqliteDatabase db2("DB2");
    ReportWriter report(arguments.reportPath(), arguments.db1Path(), arguments.db2Path());
    // The order matters: DB1 opens before DB2, and the report's target is checked before begin()
    // creates the pending file, so a failure in any earlier step never reaches begin().
    if (!db1.open(arguments.db1Path(), failure) || !db2.open(arguments.db2Path(), failure) || !report.checkTarget(failure)
        || !report.begin(failure))
        return fail(failure);

    std::cout << "Comparing " << arguments.db1Path() << " (DB1) with " << arguments.db2Path() << " (DB2)" << std::endl;
    DatabaseComparer comparer(db1, db2, std::cout);
    // finish() runs only after the comparison succeeds; on either failure the writer is destroyed
    // unfinished, and its workbook is dropped unwritten.
    if (!comparer.run(report, failure) || !report.finish(failure))
        return fail(failure);
    std::cout << "Report written: " << arguments.reportPath() << std::endl;
    return 0;
}
