#include "sqlitedatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Finalizes a prepared statement when it goes out of scope.
struct StatementGuard {
    sqlite3_stmt *statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

bool isNotADatabase(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

} // namespace

SqliteDatabase::SqliteDatabase(std::string label)
    : m_label(std::move(label))
{
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close(m_handle);
}

std::string SqliteDatabase::quotedIdentifier(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string SqliteDatabase::errorText() const
{
    return m_handle ? sqlite3_errmsg(m_handle) : "out of memory";
}

bool SqliteDatabase::checkFile(const std::string &path, Failure &failure) const
{
    const std::string what = m_label + " '" + path + "'";
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    if (!fs::exists(status))
        return failure.set(ExitCode::InputUnreadable, what + " does not exist");
    if (fs::is_directory(status))
        return failure.set(ExitCode::InputUnreadable, what + " is a folder, not a database file");
    errno = 0;
    FILE *probe = std::fopen(path.c_str(), "rb");
    if (!probe)
        return failure.set(ExitCode::InputUnreadable, what + " cannot be read: " + std::strerror(errno));
    std::fclose(probe);
    return true;
}

bool SqliteDatabase::open(const std::string &path, Failure &failure)
{
    m_path = path;
    if (!checkFile(path, failure))
        return false;
    const int result = sqlite3_open_v2(path.c_str(), &m_handle, SQLITE_OPEN_READONLY, nullptr);
    if (result != SQLITE_OK)
        return failure.set(ExitCode::InputUnreadable, m_label + " '" + path + "' cannot be opened: " + errorText());
    sqlite3_busy_timeout(m_handle, 5000);
    return loadTables(failure);
}

bool SqliteDatabase::loadTables(Failure &failure)
{
    // Reading the schema is the first access to the file's content: a file that is not a
    // database fails here.
    static const char sql[] =
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
    StatementGuard query;
    int result = sqlite3_prepare_v2(m_handle, sql, -1, &query.statement, nullptr);
    while (result == SQLITE_OK && (result = sqlite3_step(query.statement)) == SQLITE_ROW) {
        TableSchema table;
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(query.statement, 0));
        table.name.assign(name ? name : "", static_cast<size_t>(sqlite3_column_bytes(query.statement, 0)));
        m_tables.push_back(std::move(table));
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(m_handle);
        if (isNotADatabase(code))
            return failure.set(ExitCode::NotADatabase, m_label + " '" + m_path + "' is not an SQLite database (" + errorText() + ")");
        return failure.set(ExitCode::InputUnreadable, m_label + " '" + m_path + "' cannot be read: " + errorText());
    }
    for (TableSchema &table : m_tables) {
        if (!loadColumns(table, failure))
            return false;
    }
    return true;
}

bool SqliteDatabase::loadColumns(TableSchema &table, Failure &failure)
{
    StatementGuard query;
    int result = sqlite3_prepare_v2(m_handle, "SELECT name, type, pk FROM pragma_table_info(?1)", -1, &query.statement, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_bind_text(query.statement, 1, table.name.data(), static_cast<int>(table.name.size()), SQLITE_TRANSIENT);
    while (result == SQLITE_OK && (result = sqlite3_step(query.statement)) == SQLITE_ROW) {
        ColumnInfo column;
        column.name = SqlValue::fromColumn(query.statement, 0).displayText();
        const SqlValue type = SqlValue::fromColumn(query.statement, 1);
        column.declaredType = type.isNull() ? std::string() : type.displayText();
        column.primaryKeyPosition = sqlite3_column_int(query.statement, 2);
        table.columns.push_back(std::move(column));
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE)
        return failure.set(ExitCode::ReadFailed, "the columns of table '" + table.name + "' in " + m_label + " cannot be read: " + errorText());
    return true;
}

bool SqliteDatabase::readRows(const std::string &table, const std::vector<std::string> &columns,
                              std::vector<SqlRow> &rows, Failure &failure) const
{
    std::string sql = "SELECT ";
    if (columns.empty())
        sql += "1";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + quotedIdentifier(columns[i]);
    sql += " FROM \"main\"." + quotedIdentifier(table);

    StatementGuard query;
    int result = sqlite3_prepare_v2(m_handle, sql.c_str(), static_cast<int>(sql.size()), &query.statement, nullptr);
    while (result == SQLITE_OK && (result = sqlite3_step(query.statement)) == SQLITE_ROW) {
        SqlRow row;
        row.reserve(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            row.push_back(SqlValue::fromColumn(query.statement, static_cast<int>(i)));
        rows.push_back(std::move(row));
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE)
        return failure.set(ExitCode::ReadFailed, "table '" + table + "' in " + m_label + " cannot be read: " + errorText());
    return true;
}
