/*
 * Reads the schemas of both databases and records each difference as a SchemaDifference in one
 * list, which the accessors filter afterwards. run must come first. It pairs schema-table objects
 * by rank, type and folded name, and then compares the declaration parts of every table present in
 * both databases. An object in one database only, or one whose comparable definitions differ,
 * becomes an object difference. A view with matching tokens but different result column names is
 * also kept. Declaration parts are compared as text and recorded only where the two texts differ.
 * tableDifferences returns one table's entries with its definition first.
 */
#include "schemacomparer.h"

#include "schemareader.h"
#include "sqltext.h"
#include "tableschema.h"

#include <map>
#include <tuple>

namespace {

// Tables first, then what hangs on them, views last.
int typeRank(const std::string &type)
{
    // A type not listed ranks 4, after views.
    static const char *const order[] = {"table", "index", "trigger", "view"};
    for (int rank = 0; rank < 4; ++rank) {
        if (type == order[rank])
            return rank;
    }
    return 4;
}

using ObjectKey = std::tuple<int, std::string, std::string>; // rank, type, folded name

// The rank leads the key, so iterating the map follows typeRank order, and the folded name pairs
// objects across databases. Two objects with the same key leave only the later one in the map.
std::map<ObjectKey, const SchemaObject *> objectsByKey(const DatabaseSchema &schema)
{
    std::map<ObjectKey, const SchemaObject *> objects;
    for (const SchemaObject &object : schema.objects)
        objects[ObjectKey(typeRank(object.type), object.type, foldedName(object.name))] = &object;
    return objects;
}

std::string joined(const std::vector<std::string> &parts)
{
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

// The texts that SQLite keeps of CHECKs, each in parentheses so that white space at their
// ends shows: "(a>0); (b < 5)".
std::string checkTexts(const std::vector<std::string> &names)
{
    std::vector<std::string> texts;
    for (const std::string &name : names)
        texts.push_back("(" + name + ")");
    return joined(texts);
}

std::string orNone(const std::string &text)
{
    // An absent part shows as "none" in the report.
    return text.empty() ? std::string("none") : text;
}

} // namespace

SchemaComparer::SchemaComparer(const SqliteDatabase &db1, const SqliteDatabase &db2)
    : m_db1(db1)
    , m_db2(db2)
{
}

bool SchemaComparer::run(Failure &failure)
{
    // The second schema is read only if the first one was, so failure holds the first error.
    if (!SchemaReader(m_db1).read(m_schema1, failure) || !SchemaReader(m_db2).read(m_schema2, failure))
        return false;
    compareObjects();
    compareTables();
    return true;
}

bool SchemaComparer::isShadowTable(bool inDb1, const std::string &table) const
{
    return (inDb1 ? m_schema1 : m_schema2).shadowTables.count(foldedName(table)) > 0;
}

void SchemaComparer::compareObjects()
{
    const auto objects1 = objectsByKey(m_schema1);
    const auto objects2 = objectsByKey(m_schema2);
    // Merging both maps into one visits each key once in rank order, with a null pointer on the
    // side where the object is missing.
    std::map<ObjectKey, std::pair<const SchemaObject *, const SchemaObject *>> pairs;
    for (const auto &entry : objects1)
        pairs[entry.first].first = entry.second;
    for (const auto &entry : objects2)
        pairs[entry.first].second = entry.second;

    for (const auto &entry : pairs) {
        const SchemaObject *object1 = entry.second.first;
        const SchemaObject *object2 = entry.second.second;
        // Every key came from one of the two maps, so at least one pointer is set.
        const SchemaObject &object = object1 ? *object1 : *object2;
        SchemaDifference difference;
        difference.kind = !object2 ? SchemaDifference::Kind::OnlyInDb1
                                   : (!object1 ? SchemaDifference::Kind::OnlyInDb2 : SchemaDifference::Kind::Differs);
        difference.type = object.type;
        difference.name = object.name;
        difference.table = object.table;
        difference.isObject = true;
        // The side where the object is absent gets empty text.
        difference.db1Text = object1 ? object1->definition : std::string();
        difference.db2Text = object2 ? object2->definition : std::string();
        // Objects with equal comparable definitions are dropped unless they are views whose column
        // names differ. The third key element is the folded name, which keys viewColumns.
        if (object1 && object2 && SqlText::comparable(object1->definition) == SqlText::comparable(object2->definition)
            && !differentColumnNames(std::get<2>(entry.first), difference))
            continue;
        m_differences.push_back(std::move(difference));
    }
}

// Of two views defined with the same tokens: whether SQLite names their result columns
// otherwise, as it does when a column without an alias is written with other white space.
bool SchemaComparer::differentColumnNames(const std::string &foldedView, SchemaDifference &difference) const
{
    if (difference.type != "view")
        return false;
    // SchemaReader::read stores columns for every view it keeps, and both objects exist here, so
    // both maps hold this name.
    const std::string &names1 = m_schema1.viewColumns.at(foldedView);
    const std::string &names2 = m_schema2.viewColumns.at(foldedView);
    if (names1 == names2)
        return false;
    // The texts now show the column names in place of the definitions.
    difference.columnNames = true;
    difference.db1Text = names1;
    difference.db2Text = names2;
    return true;
}

void SchemaComparer::compareTables()
{
    // Tables present in only one database are already object differences, so only pairs are
    // compared here.
    for (const auto &entry : m_schema1.tables) {
        const auto other = m_schema2.tables.find(entry.first);
        if (other != m_schema2.tables.end())
            compareDetails(entry.second.table, entry.second, other->second);
    }
}

void SchemaComparer::compareDetails(const std::string &table, const TableDetails &details1, const TableDetails &details2)
{
    // An empty name marks a part that covers the whole table.
    addPart("primary key", {}, table, orNone(details1.primaryKey), orNone(details2.primaryKey));
    // Columns in one table only are column differences of the table comparison.
    for (const ColumnConstraints &column : details1.columnConstraints) {
        for (const ColumnConstraints &other : details2.columnConstraints) {
            // Columns are paired by folded name and compared by their comparable text, with the
            // default normalized, but reported with the text as written.
            if (foldedName(column.column) == foldedName(other.column) && column.comparable != other.comparable)
                addPart("column", column.column, table, orNone(column.text), orNone(other.text));
        }
    }
    addPart("UNIQUE constraints", {}, table, orNone(joined(details1.uniqueConstraints)), orNone(joined(details2.uniqueConstraints)));
    // Where the definitions differ, they show the texts of their CHECKs themselves.
    if (details1.comparableDefinition == details2.comparableDefinition)
        addPart("unnamed CHECK texts", {}, table, checkTexts(details1.checkNames), checkTexts(details2.checkNames));
    addPart("foreign keys", {}, table, orNone(joined(details1.foreignKeys)), orNone(joined(details2.foreignKeys)));
}

void SchemaComparer::addPart(const std::string &type, const std::string &name, const std::string &table,
                             const std::string &db1Text, const std::string &db2Text)
{
    // Equal texts, including both being "none", add nothing.
    if (db1Text == db2Text)
        return;
    SchemaDifference difference;
    difference.type = type;
    difference.name = name;
    difference.table = table;
    difference.db1Text = db1Text;
    difference.db2Text = db2Text;
    m_differences.push_back(std::move(difference));
}

std::vector<SchemaDifference> SchemaComparer::objectDifferences() const
{
    std::vector<SchemaDifference> objects;
    // Copies out the entries from the schema table, leaving out declaration parts.
    for (const SchemaDifference &difference : m_differences) {
        if (difference.isObject)
            objects.push_back(difference);
    }
    return objects;
}

std::vector<SchemaDifference> SchemaComparer::tableDifferences(const std::string &table) const
{
    // The table's definition, then the parts of its declaration, then its indexes and triggers.
    const std::string folded = foldedName(table);
    std::vector<SchemaDifference> definition;
    std::vector<SchemaDifference> parts;
    std::vector<SchemaDifference> attached;
    for (const SchemaDifference &difference : m_differences) {
        // Views are skipped even when their table field matches this table.
        if (foldedName(difference.table) != folded || difference.type == "view")
            continue;
        if (!difference.isObject)
            parts.push_back(difference);
        else if (difference.type == "table")
            definition.push_back(difference);
        else
            attached.push_back(difference);
    }
    // Concatenates the three groups: definition, then parts, then indexes and triggers.
    definition.insert(definition.end(), parts.begin(), parts.end());
    definition.insert(definition.end(), attached.begin(), attached.end());
    return definition;
}
