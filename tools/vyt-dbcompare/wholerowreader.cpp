/*
 * Starts one side's cursor and turns each cursor row back into the table row. start reads whole
 * rows by their sort terms. startByKey reads rows directly in key order, or else reads key terms
 * followed by value terms. read hands back the cursor row itself when it is direct. Otherwise it
 * rebuilds the row from its terms, asks RowLookup to fetch it by locator when the terms fall
 * short, or, without a locator, copies the columns that follow the terms. order() tells the merge
 * which places to compare.
 */
#include "wholerowreader.h"

#include "rowvalues.h"
#include "sortkey.h"
#include "sortkeyvalues.h"
#include "sqlitedatabase.h"
#include "tableschema.h"

bool WholeRowReader::startLookup(const SqliteDatabase &db, const TableSchema &table,
                                 const std::vector<std::string> &columns, Failure &failure)
{
    // An empty locator starts no lookup; read then takes the row's columns from after its terms.
    m_locator = db.rowLocator(table);
    if (m_locator.empty())
        return true;
    return m_lookup.start(db.handle(), SqliteDatabase::quotedIdentifier(table.name),
                          SqliteDatabase::quotedColumns(columns), m_locator,
                          "table '" + table.name + "' in " + db.label(), failure);
}

void WholeRowReader::orderBy(size_t terms)
{
    m_order.clear();
    for (size_t i = 0; i < terms; ++i)
        m_order.push_back(i);
}

bool WholeRowReader::start(const SqliteDatabase &db, const TableSchema &table, const std::vector<std::string> &columns,
                           size_t leading, Failure &failure)
{
    m_termSizes = SortKey::termSizes(db.handle(), leading);
    // The terms of the leading columns come first and those of the rest follow, and m_order covers
    // all of them.
    const std::vector<size_t> rest = SortKey::termSizes(db.handle(), columns.size() - leading);
    m_termSizes.insert(m_termSizes.end(), rest.begin(), rest.end());
    orderBy(m_termSizes.size());
    return startLookup(db, table, columns, failure)
        && db.readGroupedRows(table.name, columns, leading, m_locator.columns, m_cursor, failure);
}

bool WholeRowReader::startByKey(const SqliteDatabase &db, const TableSchema &table,
                                const std::vector<std::string> &columns, const std::vector<size_t> &key, bool byTerms,
                                Failure &failure)
{
    m_direct = !byTerms;
    if (m_direct) {
        m_order = key;
        return db.readRowsByKey(table.name, columns, key, m_cursor, failure);
    }
    if (!startLookup(db, table, columns, failure))
        return false;
    // m_firstTerm counts the key's sort terms, which lead each cursor row; only these are ordered,
    // and the row's own terms start after them.
    m_firstTerm = SortKey::termSizes(db.handle(), key.size()).size();
    orderBy(m_firstTerm);
    m_carried = true;
    if (!m_locator.empty())
        m_termSizes = SortKey::termSizes(db.handle(), columns.size());
    return db.readKeyTerms(table.name, columns, key, m_locator.columns, m_cursor, failure);
}

bool WholeRowReader::read(const SqlRow *&row, Failure &failure)
{
    const SqlRow &current = m_cursor.row();
    if (m_direct) {
        row = &current;
        return true;
    }
    // payload is the first place after the key's terms and the row's terms. For example, 2 key
    // terms and 3 row terms give 5, so carried columns start at index 5.
    const size_t payload = m_firstTerm + m_termSizes.size();
    row = &m_row;
    if (!m_locator.empty()) {
        m_row.clear();
        bool whole = true;
        for (size_t i = 0; i < m_termSizes.size() && whole; ++i) {
            const SqlValue &term = current[m_firstTerm + i];
            // Carried terms are decoded by RowValues, while sort terms must be blobs decoded by
            // SortKeyValues. The first term that does not give its values whole ends the loop and
            // sends the row to the lookup.
            whole = m_carried ? RowValues::read(term, m_termSizes[i], m_row)
                              : term.type() == SqlValue::Type::Blob && SortKeyValues::read(term.bytes(), m_termSizes[i], m_row);
        }
        return whole || m_lookup.read(current, payload, m_row, failure);
    }
    m_row.assign(current.begin() + static_cast<std::ptrdiff_t>(payload), current.end());
    return true;
}
