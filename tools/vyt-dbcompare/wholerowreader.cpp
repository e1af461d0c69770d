#include "wholerowreader.h"

#include "sortkey.h"
#include "sortkeyvalues.h"
#include "sqlitedatabase.h"
#include "tableschema.h"

bool WholeRowReader::start(const SqliteDatabase &db, const TableSchema &table, const std::vector<std::string> &columns,
                           size_t leading, Failure &failure)
{
    const std::vector<std::string> locator = db.rowLocator(table);
    m_located = !locator.empty();
    m_termSizes = SortKey::termSizes(db.handle(), leading);
    const std::vector<size_t> rest = SortKey::termSizes(db.handle(), columns.size() - leading);
    m_termSizes.insert(m_termSizes.end(), rest.begin(), rest.end());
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
    const size_t terms = m_termSizes.size();
    row = &m_row;
    if (m_located) {
        m_row.clear();
        bool whole = true;
        for (size_t i = 0; i < terms && whole; ++i)
            whole = current[i].type() == SqlValue::Type::Blob && SortKeyValues::read(current[i].bytes(), m_termSizes[i], m_row);
        return whole || m_lookup.read(current, terms, m_row, failure);
    }
    m_row.assign(current.begin() + static_cast<std::ptrdiff_t>(terms), current.end());
    return true;
}
