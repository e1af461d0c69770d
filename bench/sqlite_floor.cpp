// The floor the report processing is measured against: the same report files, reports and
// results as a processed database holds, inserted into a new database with plain SQLite and
// prepared statements, one transaction per file (file row, its reports, their results, the
// file's hash), with the schema, indexes and connection settings of the program.
//
//   sqlite_floor <processed tooldb.db> <new database> <create_tables.sql>
//
// Prints: floor files=N reports=N results=N seconds=S

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
// One column value as read, bound back with its own type.
struct Value {
    // One of SQLite's fundamental type codes; only the member matching it is filled.
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};

struct Report {
    std::vector<Value> columns; // machine, date, result, simserial, partnum, w358ver, operator, serial
    std::vector<Value> results; // test, result; two per result row
};

struct File {
    Value path;
    Value hash;
    std::vector<Report> reports;
};

Value readValue(sqlite3_stmt *stmt, int column)
{
    Value v;
    v.type = sqlite3_column_type(stmt, column);
    // Text and blobs are both read through sqlite3_column_text and kept as text; copying into
    // std::string keeps the value after the statement steps on.
    if (v.type == SQLITE_INTEGER)
        v.integer = sqlite3_column_int64(stmt, column);
    else if (v.type == SQLITE_FLOAT)
        v.real = sqlite3_column_double(stmt, column);
    else if (v.type != SQLITE_NULL)
        v.text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return v;
}

void bind(sqlite3_stmt *stmt, int index, const Value &v)
{
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(stmt, index, v.integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(stmt, index, v.real);
        break;
    case SQLITE_NULL:
        sqlite3_bind_null(stmt, index);
        break;
    default:
        // With SQLITE_STATIC, SQLite keeps only the pointer, so v.text must stay alive until the
        // statement is stepped; the loaded files live for the whole of main.
        sqlite3_bind_text(stmt, index, v.text.c_str(), int(v.text.size()), SQLITE_STATIC);
    }
}

bool check(sqlite3 *db, int rc, const char *what)
{
    // SQLITE_ROW and SQLITE_DONE count as success too, so one check covers prepare, exec and step
    // results.
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    // On failure the SQL text is printed and the returned statement is null.
    check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), sql);
    return stmt;
}

bool step(sqlite3 *db, sqlite3_stmt *stmt, const char *what)
{
    const bool ok = check(db, sqlite3_step(stmt), what);
    // Reset and cleared after every step, so the next row binds from scratch and any parameter
    // left unbound is NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

std::vector<File> load(sqlite3 *source, size_t *reports, size_t *results)
{
    std::vector<File> files;
    // fileIndex maps a source file id to its index in files; reportIndex maps a source report id
    // to its file's index and its position in that file's reports.
    std::map<sqlite3_int64, size_t> fileIndex;
    std::map<sqlite3_int64, std::pair<size_t, size_t>> reportIndex;
    // Read in id order so that the new database gets the rows in the same order they were first
    // written.
    sqlite3_stmt *stmt = prepare(source, "SELECT id, filepath, hash FROM W358REPORTFILE ORDER BY id");
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        fileIndex[sqlite3_column_int64(stmt, 0)] = files.size();
        files.push_back({readValue(stmt, 1), readValue(stmt, 2), {}});
    }
    sqlite3_finalize(stmt);
    stmt = prepare(source, "SELECT id, reportfile, machine, date, \"result\", simserial, partnum, w358ver, operator, "
                           "serial FROM W358REPORT ORDER BY id");
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        File &file = files[fileIndex[sqlite3_column_int64(stmt, 1)]];
        Report report;
        for (int c = 2; c < 10; ++c)
            report.columns.push_back(readValue(stmt, c));
        reportIndex[sqlite3_column_int64(stmt, 0)] = {fileIndex[sqlite3_column_int64(stmt, 1)], file.reports.size()};
        file.reports.push_back(report);
        // The counters are only incremented, so the caller starts them at 0.
        ++*reports;
    }
    sqlite3_finalize(stmt);
    stmt = prepare(source, "SELECT report, test, \"result\" FROM W358REPORTRESULT ORDER BY id");
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Each result is appended to its report as two values, test then result.
        const auto at = reportIndex[sqlite3_column_int64(stmt, 0)];
        Report &report = files[at.first].reports[at.second];
        report.results.push_back(readValue(stmt, 1));
        report.results.push_back(readValue(stmt, 2));
        ++*results;
    }
    sqlite3_finalize(stmt);
    return files;
}

bool createSchema(sqlite3 *db, const char *scriptPath)
{
    std::ifstream in(scriptPath);
    std::stringstream text;
    text << in.rdbuf();
    // The indexes are appended to the script; if the script cannot be read, only these statements
    // run, fail on the missing tables, and check returns false.
    const std::string script = text.str() + ";"
        "CREATE INDEX IF NOT EXISTS W358REPORT_machine_date_IDX ON \"W358REPORT\" (machine, date);"
        "CREATE INDEX IF NOT EXISTS W358REPORT_reportfile_IDX ON \"W358REPORT\" (reportfile);"
        "CREATE INDEX IF NOT EXISTS W358REPORTRESULT_report_IDX ON \"W358REPORTRESULT\" (report);";
    return !script.empty() && check(db, sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), "schema");
}
}

int main(int argc, char *argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: sqlite_floor <processed tooldb.db> <new database> <create_tables.sql>\n");
        return 2;
    }
    sqlite3 *source = nullptr;
    sqlite3 *db = nullptr;
    // The processed database is opened read-only; the new one is created if it does not exist.
    if (sqlite3_open_v2(argv[1], &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_open(argv[2], &db) != SQLITE_OK)
        return 1;
    size_t reports = 0;
    size_t results = 0;
    const std::vector<File> files = load(source, &reports, &results);
    sqlite3_close(source);

    // Foreign keys are on, so each report and result insert is checked against its parent row.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    // Waits up to 5000 ms on a locked database instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    if (!createSchema(db, argv[3]))
        return 1;
    sqlite3_stmt *insertFile = prepare(db, "INSERT INTO \"W358REPORTFILE\" (filepath) VALUES (?)");
    sqlite3_stmt *insertReport = prepare(db, "INSERT INTO \"W358REPORT\" (machine, date, \"result\", simserial, partnum, "
                                             "w358ver, operator, serial, reportfile) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *insertResult = prepare(db, "INSERT INTO \"W358REPORTRESULT\" (report, test, \"result\") VALUES (?, ?, ?)");
    sqlite3_stmt *updateHash = prepare(db, "UPDATE \"W358REPORTFILE\" SET hash = ? WHERE filepath = ?");

    // Only the insert loop is timed, not loading or schema creation.
    const auto start = std::chrono::steady_clock::now();
    for (const File &file : files) {
        // IMMEDIATE takes the write lock at the start of each file's transaction.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bind(insertFile, 1, file.path);
        bool ok = step(db, insertFile, "file");
        // The file row's id, read before its reports are inserted, becomes their reportfile
        // column.
        const sqlite3_int64 fileId = sqlite3_last_insert_rowid(db);
        for (const Report &report : file.reports) {
            for (size_t c = 0; c < report.columns.size(); ++c)
                bind(insertReport, int(c) + 1, report.columns[c]);
            sqlite3_bind_int64(insertReport, 9, fileId);
            ok = ok && step(db, insertReport, "report");
            const sqlite3_int64 reportId = sqlite3_last_insert_rowid(db);
            // Steps through the flattened pairs; after a failure ok stays false and the later
            // steps are skipped.
            for (size_t r = 0; r + 1 < report.results.size(); r += 2) {
                sqlite3_bind_int64(insertResult, 1, reportId);
                bind(insertResult, 2, report.results[r]);
                bind(insertResult, 3, report.results[r + 1]);
                ok = ok && step(db, insertResult, "result");
            }
        }
        bind(updateHash, 1, file.hash);
        bind(updateHash, 2, file.path);
        ok = ok && step(db, updateHash, "hash");
        // A file with any failed step is rolled back whole, but the loop goes on and the file
        // still counts in the printed totals.
        sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (sqlite3_stmt *stmt : {insertFile, insertReport, insertResult, updateHash})
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    printf("floor files=%zu reports=%zu results=%zu seconds=%.3f\n", files.size(), reports, results, seconds);
    return 0;
}
