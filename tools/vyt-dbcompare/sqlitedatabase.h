#pragma once

#include "failure.h"
#include "rowlookup.h"
#include "sqlvalue.h"
#include "tableschema.h"

#include <string>
#include <vector>

struct sqlite3;
class RowCursor;

// One database file opened read-only. Opening checks that the file really is an SQLite
// database by reading its schema; table and column names are only ever used as quoted
// identifiers or bound values.
class SqliteDatabase
{
public:
    explicit SqliteDatabase(std::string label);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    bool open(const std::string &path, Failure &failure);

    const std::vector<TableSchema> &tables() const { return m_tables; }
    const std::string &label() const { return m_label; }
    sqlite3 *handle() const { return m_handle; }

    // Starts reading the rows of the table with the given columns, in the order they are stored.
    bool readRows(const std::string &table, const std::vector<std::string> &columns, RowCursor &cursor,
                  Failure &failure) const;
    // As readRows, ordered by the key columns (places in columns) as SQLite sorts them,
    // text bytewise whatever collation the columns declare.
    bool readRowsByKey(const std::string &table, const std::vector<std::string> &columns, const std::vector<size_t> &key,
                       RowCursor &cursor, Failure &failure) const;
    // Whether readRowsByKey sorts the rows, where no index gives them in that order (a key
    // under another collation than BINARY, a file whose text is UTF-16).
    bool sortsByKey(const std::string &table, const std::vector<std::string> &columns, const std::vector<size_t> &key) const;
    // The rows in the order of readRowsByKey, with only their terms sorted: each row read as
    // the sort terms of its key (SortKey::keyTerms), then, where there is a payload, the
    // sort terms of all its columns (SortKey::terms) and the payload (its locator), and
    // otherwise all its columns.
    bool readKeyTerms(const std::string &table, const std::vector<std::string> &columns, const std::vector<size_t> &key,
                      const std::vector<std::string> &payload, RowCursor &cursor, Failure &failure) const;
    // For the merge of whole rows: each row read as its sort terms (SortKey::terms of the
    // leading columns, then of the others) followed by the payload columns, sorted by the
    // terms and grouped by them, so that each distinct row comes once with its number of
    // copies. The payload is the row's locator (rowLocator) or, where it has none, all the columns.
    bool readGroupedRows(const std::string &table, const std::vector<std::string> &columns, size_t leading,
                         const std::vector<std::string> &payload, RowCursor &cursor, Failure &failure) const;
    // What picks out one row of the table, to be read again by RowLookup: its rowid under a
    // name that no column takes, or a WITHOUT ROWID table's primary key columns (quoted)
    // with the collations of its index; empty for a virtual table and for a table whose
    // columns take every name of the rowid.
    RowLocator rowLocator(const TableSchema &table) const;

    static std::string quotedIdentifier(const std::string &name);
    static std::vector<std::string> quotedColumns(const std::vector<std::string> &columns);

private:
    bool checkFile(const std::string &path, Failure &failure) const;
    bool loadTables(Failure &failure);
    bool loadColumns(TableSchema &table, Failure &failure);
    bool chooseTextOrder(Failure &failure);
    std::string orderedColumn(const std::string &column) const;
    std::string keyOrderQuery(const std::string &table, const std::vector<std::string> &columns,
                              const std::vector<size_t> &key) const;
    // The terms and the carried columns of each row, ordered by the first ordering terms.
    bool readSortedTerms(const std::string &table, const std::vector<std::string> &terms, size_t ordering,
                         const std::vector<std::string> &carried, size_t groupedBy, RowCursor &cursor,
                         Failure &failure) const;
    std::vector<std::string> keyCollations(const std::string &table, const std::vector<std::string> &key) const;
    bool startCursor(const std::string &table, const std::string &sql, size_t columns, size_t groupedBy,
                     RowCursor &cursor, Failure &failure) const;
    bool isVirtual(const std::string &table) const;
    bool prepares(const std::string &sql) const;
    std::string errorText() const;

    std::string m_label;
    std::string m_path;
    sqlite3 *m_handle = nullptr;
    std::vector<TableSchema> m_tables;
    std::string m_textCollation = "BINARY";
};
