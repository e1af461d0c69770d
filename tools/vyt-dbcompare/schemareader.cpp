/*
 * Reads one database's schema into a DatabaseSchema: the objects of sqlite_schema, which tables
 * are shadow tables, each view's result column names, and each table's column constraints, primary
 * key, UNIQUE constraints and foreign keys. All SQL runs through query, which prepares, binds text
 * parameters, passes each row to a callback and turns any error into a Failure naming the
 * database. read fixes the order. Objects come first, then shadow tables, whose fallback needs the
 * objects, then removal of everything on shadow tables, then per-object details. Parts whose order
 * carries no meaning are sorted, so the comparer can compare them as plain strings.
 */
#include "schemareader.h"

#include "sqlitedatabase.h"
#include "sqltext.h"
#include "tableschema.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace {

// Finalizes a prepared statement when it goes out of scope.
struct StatementGuard {
    sqlite3_stmt *statement = nullptr;
    // sqlite3_finalize accepts null, so the guard also works when preparing failed.
    ~StatementGuard() { sqlite3_finalize(statement); }
};

std::string columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept, and a NULL
    // column gives an empty string.
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

std::string joined(const std::vector<std::string> &parts, const char *separator)
{
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// The names of the tables that the virtual-table modules of this project's SQLite builds
// keep beside a virtual table; used only where SQLite cannot name them itself.
bool hasShadowSuffix(const std::string &name, const std::string &virtualTable)
{
    // The fallback list: for a virtual table docs, a table named docs_content or docs_segdir is
    // taken as one of its shadow tables.
    static const char *const suffixes[] = {"_content", "_segments", "_segdir", "_docsize", "_stat", "_data",
                                           "_idx", "_config", "_node", "_parent", "_rowid"};
    const std::string folded = foldedName(name);
    const std::string prefix = foldedName(virtualTable);
    for (const char *suffix : suffixes) {
        if (folded == prefix + suffix)
            return true;
    }
    return false;
}

// A column's NOT NULL, DEFAULT (with the given text) and hidden or generated kind, from a
// row of the table's column list.
std::string constraintsText(sqlite3_stmt *column, const std::string &defaultText)
{
    std::vector<std::string> constraints;
    // The row layout is readColumns' query: 0 name, 1 notnull, 2 dflt_value, 3 pk, 4 hidden.
    if (sqlite3_column_int(column, 1) != 0)
        constraints.push_back("NOT NULL");
    // Only a NULL default counts as having no DEFAULT.
    if (sqlite3_column_type(column, 2) != SQLITE_NULL)
        constraints.push_back("DEFAULT " + defaultText);
    const int hidden = sqlite3_column_int(column, 4);
    if (hidden == 1)
        constraints.push_back("HIDDEN");
    else if (hidden == 2 || hidden == 3)
        constraints.push_back(hidden == 2 ? "GENERATED VIRTUAL" : "GENERATED STORED");
    return joined(constraints, ", ");
}

bool isVirtualTable(const SchemaObject &object)
{
    // rfind from position 0 is a prefix test on the definition.
    return object.type == "table" && foldedName(object.definition).rfind("create virtual table", 0) == 0;
}

} // namespace

SchemaReader::SchemaReader(const SqliteDatabase &database)
    : m_database(database)
{
}

bool SchemaReader::query(const char *sql, const std::vector<std::string> &values, const RowHandler &row,
                         Failure &failure) const
{
    sqlite3 *handle = m_database.handle();
    StatementGuard statement;
    // A length of -1 makes SQLite read the SQL text up to its terminating NUL.
    int result = sqlite3_prepare_v2(handle, sql, -1, &statement.statement, nullptr);
    // Binding stops at the first failure, and result carries that error on to the check below.
    for (size_t i = 0; result == SQLITE_OK && i < values.size(); ++i)
        result = sqlite3_bind_text(statement.statement, static_cast<int>(i + 1), values[i].data(),
                                   static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
    while (result == SQLITE_OK && (result = sqlite3_step(statement.statement)) == SQLITE_ROW) {
        row(statement.statement);
        // Resetting result keeps the loop stepping. After the last row, step gives SQLITE_DONE,
        // the only result that counts as success.
        result = SQLITE_OK;
    }
    // A prepare, bind or step error ends here, with the connection's error message.
    if (result != SQLITE_DONE)
        return failure.set(ExitCode::ReadFailed,
                           "the schema of " + m_database.label() + " cannot be read: " + sqlite3_errmsg(handle));
    return true;
}

bool SchemaReader::read(DatabaseSchema &schema, Failure &failure) const
{
    // The fallback in readShadowTables matches names against the objects, so the objects must be
    // read first.
    if (!readObjects(schema, failure) || !readShadowTables(schema, failure))
        return false;
    // Shadow tables belong to their virtual table, whose definition and rows stand for them.
    const auto isShadow = [&schema](const SchemaObject &object) {
        return schema.shadowTables.count(foldedName(object.table)) > 0;
    };
    // Removes each object whose table field names a shadow table: the shadow tables themselves and
    // the indexes and triggers on them.
    schema.objects.erase(std::remove_if(schema.objects.begin(), schema.objects.end(), isShadow), schema.objects.end());
    for (const SchemaObject &object : schema.objects) {
        if (object.type == "view")
            schema.viewColumns[foldedName(object.name)] = viewColumns(object.name);
        if (object.type != "table")
            continue;
        TableDetails &details = schema.tables[foldedName(object.name)];
        details.table = object.name;
        details.comparableDefinition = SqlText::comparable(object.definition);
        // Check names are taken only from ordinary tables' definitions.
        if (!isVirtualTable(object))
            details.checkNames = SqlText::checkNames(object.definition);
        // The first failing read stops the whole schema read.
        if (!readColumns(object.name, details, failure) || !readUniqueConstraints(object.name, details, failure)
            || !readForeignKeys(object.name, details, failure))
            return false;
    }
    return true;
}

std::string SchemaReader::viewColumns(const std::string &view) const
{
    // A view whose tables are gone, or whose module is missing, has no columns to read; that
    // is told instead, and the comparison goes on.
    std::vector<std::string> names;
    Failure failure;
    // The local Failure is discarded. The view's entry holds the connection's error text instead,
    // so its difference shows in the report.
    if (!query("SELECT name FROM pragma_table_info(?1, 'main') ORDER BY cid", {view},
               [&names](sqlite3_stmt *row) { names.push_back(SqliteDatabase::quotedIdentifier(columnText(row, 0))); },
               failure))
        return "cannot be read: " + std::string(sqlite3_errmsg(m_database.handle()));
    // Names are quoted and joined, so columns a and b give "a", "b".
    return joined(names, ", ");
}

bool SchemaReader::readObjects(DatabaseSchema &schema, Failure &failure) const
{
    // The ESCAPE makes the underscore literal, so only names beginning with sqlite_ are left out.
    // sql IS NOT NULL leaves out objects stored without SQL text, such as automatic indexes.
    static const char sql[] = "SELECT type, name, tbl_name, sql FROM \"main\".sqlite_schema "
                              "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND sql IS NOT NULL ORDER BY type, name";
    return query(sql, {}, [&schema](sqlite3_stmt *row) {
        // Fields are pushed in the order type, name, table, definition.
        schema.objects.push_back({columnText(row, 0), columnText(row, 1), columnText(row, 2), columnText(row, 3)});
    }, failure);
}

bool SchemaReader::readShadowTables(DatabaseSchema &schema, Failure &failure) const
{
    static const char sql[] = "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'shadow'";
    StatementGuard probe;
    if (sqlite3_prepare_v2(m_database.handle(), sql, -1, &probe.statement, nullptr) == SQLITE_OK)
        return query(sql, {}, [&schema](sqlite3_stmt *row) { schema.shadowTables.insert(foldedName(columnText(row, 0))); },
                     failure);
    // An SQLite without the table list: the shadow tables of the modules it may have.
    for (const SchemaObject &table : schema.objects) {
        for (const SchemaObject &other : schema.objects) {
            if (isVirtualTable(other) && table.type == "table" && hasShadowSuffix(table.name, other.name))
                schema.shadowTables.insert(foldedName(table.name));
        }
    }
    return true;
}

bool SchemaReader::readColumns(const std::string &table, TableDetails &details, Failure &failure) const
{
    // "notnull" is quoted because it is an SQL keyword.
    static const char sql[] = "SELECT name, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1, 'main') ORDER BY cid";
    std::map<int, std::string> keyColumns;
    const bool ok = query(sql, {table}, [&details, &keyColumns](sqlite3_stmt *row) {
        const std::string defaultValue = columnText(row, 2);
        // Two texts per column: one as written for the report and one with the default normalized
        // for comparison.
        details.columnConstraints.push_back({columnText(row, 0), constraintsText(row, defaultValue),
                                             constraintsText(row, SqlText::comparable(defaultValue))});
        // pk is the column's 1-based place in the key and 0 otherwise. The map orders columns by
        // that place, so PRIMARY KEY (b, a) gives "(b, a)".
        if (sqlite3_column_int(row, 3) > 0)
            keyColumns[sqlite3_column_int(row, 3)] = columnText(row, 0);
    }, failure);
    std::vector<std::string> key;
    for (const auto &column : keyColumns)
        key.push_back(column.second);
    // A table without a declared key column gets empty text, which the comparer shows as none.
    details.primaryKey = key.empty() ? std::string() : "(" + joined(key, ", ") + ")";
    return ok;
}

bool SchemaReader::readUniqueConstraints(const std::string &table, TableDetails &details, Failure &failure) const
{
    // Indexes made by CREATE INDEX have a definition of their own and are compared by it; a
    // UNIQUE constraint has only its automatic index, described here by its key columns.
    std::vector<std::string> indexes;
    // origin 'u' selects the indexes that SQLite made for UNIQUE constraints.
    if (!query("SELECT name FROM pragma_index_list(?1, 'main') WHERE origin = 'u' ORDER BY name", {table},
               [&indexes](sqlite3_stmt *row) { indexes.push_back(columnText(row, 0)); }, failure))
        return false;
    for (const std::string &index : indexes) {
        std::vector<std::string> columns;
        // key = 1 keeps the indexed columns and leaves out the index's auxiliary columns.
        if (!query("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1, 'main') WHERE key = 1 ORDER BY seqno", {index},
                   [&columns](sqlite3_stmt *row) {
                       std::string column = columnText(row, 0);
                       if (sqlite3_column_int(row, 1) != 0)
                           column += " DESC";
                       const std::string collation = columnText(row, 2);
                       // BINARY is the default collation and is left out of the text.
                       if (foldedName(collation) != "binary")
                           column += " COLLATE " + collation;
                       columns.push_back(column);
                   }, failure))
            return false;
        // A constraint reads like "(a, b DESC COLLATE NOCASE)".
        details.uniqueConstraints.push_back("(" + joined(columns, ", ") + ")");
    }
    // Sorting makes the order of the constraints in the declaration irrelevant.
    std::sort(details.uniqueConstraints.begin(), details.uniqueConstraints.end());
    return true;
}

bool SchemaReader::readForeignKeys(const std::string &table, TableDetails &details, Failure &failure) const
{
    struct ForeignKey {
        std::vector<std::string> from;
        std::vector<std::string> to;
        std::string parent;
        std::string actions;
    };
    static const char sql[] = "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete, match "
                              "FROM pragma_foreign_key_list(?1, 'main') ORDER BY id, seq";
    std::map<int, ForeignKey> keys;
    if (!query(sql, {table}, [&keys](sqlite3_stmt *row) {
            // The rows of one foreign key share its id and come in seq order. Only the first row
            // is used for the parent table and actions, which apply to the whole key.
            const bool first = keys.count(sqlite3_column_int(row, 0)) == 0;
            ForeignKey &key = keys[sqlite3_column_int(row, 0)];
            key.from.push_back(columnText(row, 2));
            // "to" is NULL when the reference names no parent columns, so no parenthesised list
            // follows the parent.
            if (sqlite3_column_type(row, 3) != SQLITE_NULL)
                key.to.push_back(columnText(row, 3));
            if (!first)
                return;
            key.parent = columnText(row, 1);
            const std::pair<const char *, int> actions[] = {{" ON UPDATE ", 4}, {" ON DELETE ", 5}, {" MATCH ", 6}};
            for (const auto &action : actions) {
                const std::string value = columnText(row, action.second);
                // NO ACTION and NONE are the defaults and are left out, so an explicit default
                // compares equal to none at all.
                if (!value.empty() && value != "NO ACTION" && value != "NONE")
                    key.actions += action.first + value;
            }
        }, failure))
        return false;
    for (const auto &entry : keys) {
        const ForeignKey &key = entry.second;
        const std::string referenced = key.to.empty() ? std::string() : "(" + joined(key.to, ", ") + ")";
        // A key reads like "(a) REFERENCES p(x) ON DELETE CASCADE".
        details.foreignKeys.push_back("(" + joined(key.from, ", ") + ") REFERENCES " + key.parent + referenced + key.actions);
    }
    // Sorted, so the order of the declarations does not count.
    std::sort(details.foreignKeys.begin(), details.foreignKeys.end());
    return true;
}
