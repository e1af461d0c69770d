#include "wholerowreader.h"

#include "sortkey.h"
#include "sqlitedatabase.h"
#include "tableschema.h"

bool WholeRowReader::start(const SqliteDatabase &db, const TableSchema &table, const std::vector<std::string> &columns,
                           size_t leading, Failure &failure)
{
    const std::vector<std::string> locator = db.rowLocator(table);
    m_located = !locator.empty();
    m_terms = SortKey::termCount(db.handle(), leading) + SortKey::termCount(db.handle(), columns.size() - leading);
    if (m_located) {
        std::vector<std::string> quoted;
        for (const std::string &column : columns)
            quoted.push_back(SqliteDatabase::quotedIdentifier(column));
        if (!m_lookup.start(db.handle(), SqliteDatabase::quotedIdentifier(table.name), quoted, locator,
                            "table '" + table.name + "' in " + db.label(), failure))
            return false;
    }
    return db.readGroupedRows(table.name, columns, leading, locator, m_cursor, failure);
}

bool WholeRowReader::read(const SqlRow *&row, Failure &failure)
{
    const SqlRow &current = m_cursor.row();
    if (m_located) {
        row = &m_row;
        return m_lookup.read(current, m_terms, m_row, failure);
    }
    m_row.assign(current.begin() + static_cast<std::ptrdiff_t>(m_terms), current.end());
    row = &m_row;
    return true;
}
