#include "sqlitedatabase.h"

#include "rowcursor.h"
#include "rowvalues.h"
#include "sortkey.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Finalizes a prepared statement when it goes out of scope.
struct StatementGuard {
    sqlite3_stmt *statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

// The name under which text is compared by its UTF-8 bytes in a database that stores its
// text as UTF-16, where BINARY would compare UTF-16 bytes.
const char utf8Collation[] = "vyt_utf8_bytes";

extern "C" int compareUtf8Bytes(void *, int size1, const void *text1, int size2, const void *text2)
{
    const int common = size1 < size2 ? size1 : size2;
    const int result = common > 0 ? std::memcmp(text1, text2, static_cast<size_t>(common)) : 0;
    return result != 0 ? result : size1 - size2;
}

std::string selectList(const std::vector<std::string> &columns)
{
    std::string list;
    for (size_t i = 0; i < columns.size(); ++i)
        list += (i ? ", " : "") + SqliteDatabase::quotedIdentifier(columns[i]);
    return list.empty() ? std::string("1") : list;
}

#ifdef _WIN32
// What a path that is no regular file names instead.
std::string notRegularText(const fs::file_status &status)
{
    return fs::is_directory(status) ? "is a folder" : "is no regular file";
}
#else
// What a path that is no regular file names instead: a folder, a pipe, a socket, a device.
std::string notRegularText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a pipe";
    if (S_ISSOCK(mode))
        return "is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    return "is no regular file";
}
#endif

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
#ifdef _WIN32
    std::error_code error;
    // Paths are UTF-8 on every platform; u8path keeps them so on Windows too.
    const fs::path file = fs::u8path(path);
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status))
        return failure.set(ExitCode::InputUnreadable, what + " does not exist");
    if (!fs::is_regular_file(status))
        return failure.set(ExitCode::InputUnreadable, what + " " + notRegularText(status) + ", not a database file");
    errno = 0;
    const std::ifstream probe(file, std::ios::binary);
    if (!probe)
        return failure.set(ExitCode::InputUnreadable, what + " cannot be read: " + std::strerror(errno));
    return true;
#else
    // Without waiting: the open of a named pipe that no one writes returns at once, and on
    // a regular file O_NONBLOCK changes nothing. Links are followed.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0) {
        const int error = errno;
        // A socket, for one, cannot be opened at all.
        if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return failure.set(ExitCode::InputUnreadable, what + " " + notRegularText(status.st_mode) + ", not a database file");
        if (error == ENOENT)
            return failure.set(ExitCode::InputUnreadable, what + " does not exist");
        return failure.set(ExitCode::InputUnreadable, what + " cannot be read: " + std::strerror(error));
    }
    const bool known = ::fstat(descriptor, &status) == 0;
    const int error = errno;
    ::close(descriptor);
    if (!known)
        return failure.set(ExitCode::InputUnreadable, what + " cannot be read: " + std::strerror(error));
    if (!S_ISREG(status.st_mode))
        return failure.set(ExitCode::InputUnreadable, what + " " + notRegularText(status.st_mode) + ", not a database file");
    return true;
#endif
}

bool SqliteDatabase::open(const std::string &path, Failure &failure)
{
    m_path = path;
    if (!checkFile(path, failure))
        return false;
    // Before SQLite's first use: no counting of its memory, which would lock a mutex at
    // every allocation. Later calls are refused by SQLite and change nothing.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    const int result = sqlite3_open_v2(path.c_str(), &m_handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK)
        return failure.set(ExitCode::InputUnreadable, m_label + " '" + path + "' cannot be opened: " + errorText());
    sqlite3_busy_timeout(m_handle, 5000);
    if (!SortKey::registerFunctions(m_handle) || !RowValues::registerFunction(m_handle))
        return failure.set(ExitCode::InputUnreadable, m_label + " '" + path + "' cannot be opened: " + errorText());
    return loadTables(failure) && chooseTextOrder(failure);
}

bool SqliteDatabase::chooseTextOrder(Failure &failure)
{
    StatementGuard query;
    int result = sqlite3_prepare_v2(m_handle, "PRAGMA encoding", -1, &query.statement, nullptr);
    if (result == SQLITE_OK && (result = sqlite3_step(query.statement)) == SQLITE_ROW) {
        if (SqlValue::fromColumn(query.statement, 0).displayText() == "UTF-8")
            return true;
        result = sqlite3_create_collation_v2(m_handle, utf8Collation, SQLITE_UTF8, nullptr, compareUtf8Bytes, nullptr);
        if (result == SQLITE_OK) {
            m_textCollation = utf8Collation;
            return true;
        }
    }
    return failure.set(ExitCode::InputUnreadable, m_label + " '" + m_path + "' cannot be read: " + errorText());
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
    // Generated columns are columns of the table, as SELECT * gives them; the hidden columns
    // of a virtual table (hidden 1) are not.
    static const char sql[] = "SELECT name, type, pk FROM pragma_table_xinfo(?1, 'main') WHERE hidden <> 1 ORDER BY cid";
    StatementGuard query;
    int result = sqlite3_prepare_v2(m_handle, sql, -1, &query.statement, nullptr);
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

std::string SqliteDatabase::orderedColumn(const std::string &column) const
{
    return quotedIdentifier(column) + " COLLATE " + m_textCollation;
}

bool SqliteDatabase::startCursor(const std::string &table, const std::string &sql, size_t columns, size_t groupedBy,
                                 RowCursor &cursor, Failure &failure) const
{
    return cursor.start(m_handle, sql, columns, groupedBy, "table '" + table + "' in " + m_label, failure);
}

bool SqliteDatabase::readRows(const std::string &table, const std::vector<std::string> &columns, RowCursor &cursor,
                              Failure &failure) const
{
    const std::string sql = "SELECT " + selectList(columns) + " FROM \"main\"." + quotedIdentifier(table);
    return startCursor(table, sql, columns.size(), 0, cursor, failure);
}

std::string SqliteDatabase::keyOrderQuery(const std::string &table, const std::vector<std::string> &columns,
                                          const std::vector<size_t> &key) const
{
    std::string order;
    for (size_t index : key)
        order += (order.empty() ? "" : ", ") + orderedColumn(columns[index]);
    return "SELECT " + selectList(columns) + " FROM \"main\"." + quotedIdentifier(table) + " ORDER BY " + order;
}

bool SqliteDatabase::readRowsByKey(const std::string &table, const std::vector<std::string> &columns,
                                   const std::vector<size_t> &key, RowCursor &cursor, Failure &failure) const
{
    return startCursor(table, keyOrderQuery(table, columns, key), columns.size(), 0, cursor, failure);
}

bool SqliteDatabase::sortsByKey(const std::string &table, const std::vector<std::string> &columns,
                                const std::vector<size_t> &key) const
{
    // The program that SQLite makes of the query opens a sorter (or a temporary table) when
    // no index gives the rows in that order.
    const std::string sql = "EXPLAIN " + keyOrderQuery(table, columns, key);
    StatementGuard query;
    if (sqlite3_prepare_v2(m_handle, sql.c_str(), static_cast<int>(sql.size()), &query.statement, nullptr) != SQLITE_OK)
        return false; // reading the rows fails with the reason
    while (sqlite3_step(query.statement) == SQLITE_ROW) {
        const std::string operation = SqlValue::fromColumn(query.statement, 1).displayText();
        if (operation == "SorterOpen" || operation == "OpenEphemeral")
            return true;
    }
    return false;
}

std::vector<std::string> SqliteDatabase::quotedColumns(const std::vector<std::string> &columns)
{
    std::vector<std::string> quoted;
    for (const std::string &column : columns)
        quoted.push_back(quotedIdentifier(column));
    return quoted;
}

bool SqliteDatabase::readSortedTerms(const std::string &table, const std::vector<std::string> &terms, size_t ordering,
                                     const std::vector<std::string> &carried, size_t groupedBy, RowCursor &cursor,
                                     Failure &failure) const
{
    std::string list;
    std::string order;
    for (size_t i = 0; i < terms.size(); ++i) {
        list += terms[i] + ", ";
        if (i < ordering)
            order += (i ? ", " : " ORDER BY ") + std::to_string(i + 1);
    }
    for (size_t i = 0; i < carried.size(); ++i)
        list += (i ? ", " : "") + carried[i];
    const std::string sql = "SELECT " + (carried.empty() ? list + "1" : list) + " FROM \"main\"." + quotedIdentifier(table) + order;
    return startCursor(table, sql, terms.size() + (carried.empty() ? 1 : carried.size()), groupedBy, cursor, failure);
}

bool SqliteDatabase::readGroupedRows(const std::string &table, const std::vector<std::string> &columns, size_t leading,
                                     const std::vector<std::string> &payload, RowCursor &cursor, Failure &failure) const
{
    // Each block of columns is ordered by its values as SQLite sorts them, and then by their
    // storage classes, which keeps an integer and a real of the same amount apart, the
    // integer first. A few terms a block, so that a table of any width can be sorted; only
    // the terms and the payload are sorted, so that a row of long values takes little room
    // in the sort.
    const std::vector<std::string> quoted = quotedColumns(columns);
    std::vector<std::string> terms = SortKey::terms(m_handle, quoted, 0, leading);
    const std::vector<std::string> rest = SortKey::terms(m_handle, quoted, leading, columns.size());
    terms.insert(terms.end(), rest.begin(), rest.end());
    return readSortedTerms(table, terms, terms.size(), payload.empty() ? quoted : payload, terms.size(), cursor, failure);
}

bool SqliteDatabase::readKeyTerms(const std::string &table, const std::vector<std::string> &columns,
                                  const std::vector<size_t> &key, const std::vector<std::string> &payload,
                                  RowCursor &cursor, Failure &failure) const
{
    // Ordered by the key's terms alone; the terms that carry the row's values follow them
    // where a payload picks the row out, and all its columns where none does.
    const std::vector<std::string> quoted = quotedColumns(columns);
    std::vector<std::string> keyColumns;
    for (size_t index : key)
        keyColumns.push_back(quoted[index]);
    std::vector<std::string> terms = SortKey::keyTerms(m_handle, keyColumns);
    const size_t ordering = terms.size();
    if (!payload.empty()) {
        const std::vector<std::string> rowTerms = RowValues::terms(m_handle, quoted);
        terms.insert(terms.end(), rowTerms.begin(), rowTerms.end());
    }
    return readSortedTerms(table, terms, ordering, payload.empty() ? quoted : payload, 0, cursor, failure);
}

bool SqliteDatabase::prepares(const std::string &sql) const
{
    StatementGuard query;
    return sqlite3_prepare_v2(m_handle, sql.c_str(), static_cast<int>(sql.size()), &query.statement, nullptr) == SQLITE_OK;
}

bool SqliteDatabase::isVirtual(const std::string &table) const
{
    // SQLite writes the definition of every virtual table starting with these words.
    StatementGuard query;
    const char sql[] = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 AND sql LIKE 'CREATE VIRTUAL TABLE%'";
    return sqlite3_prepare_v2(m_handle, sql, -1, &query.statement, nullptr) == SQLITE_OK
        && sqlite3_bind_text(query.statement, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(query.statement) == SQLITE_ROW;
}

RowLocator SqliteDatabase::rowLocator(const TableSchema &table) const
{
    if (isVirtual(table.name))
        return {};
    for (const char *name : {"rowid", "_rowid_", "oid"}) {
        if (table.column(name))
            continue;
        if (prepares(std::string("SELECT ") + name + " FROM \"main\"." + quotedIdentifier(table.name)))
            return {{name}, {}};
        // A table without a rowid has a primary key, whose columns are never NULL.
        RowLocator key;
        for (const std::string &column : table.primaryKey())
            key.columns.push_back(quotedIdentifier(column));
        key.collations = keyCollations(table.name, table.primaryKey());
        return key;
    }
    return {};
}

std::vector<std::string> SqliteDatabase::keyCollations(const std::string &table, const std::vector<std::string> &key) const
{
    static const char sql[] =
        "SELECT x.name, x.coll FROM pragma_index_list(?1, 'main') AS l, pragma_index_xinfo(l.name, 'main') AS x "
        "WHERE l.origin = 'pk' AND x.key";
    std::vector<std::string> collations(key.size());
    StatementGuard query;
    if (sqlite3_prepare_v2(m_handle, sql, -1, &query.statement, nullptr) != SQLITE_OK
        || sqlite3_bind_text(query.statement, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        return collations;
    while (sqlite3_step(query.statement) == SQLITE_ROW) {
        const std::string column = foldedName(SqlValue::fromColumn(query.statement, 0).displayText());
        const std::string collation = SqlValue::fromColumn(query.statement, 1).displayText();
        for (size_t i = 0; i < key.size(); ++i) {
            if (foldedName(key[i]) == column && foldedName(collation) != "binary")
                collations[i] = quotedIdentifier(collation);
        }
    }
    return collations;
}
