/*
 * Parses a worksheet part event by event and rebuilds the digest of its cells. A row sets the
 * current row, and a c element records its cell's place and type. The text of a v element, or of
 * the t elements of an inline string, is collected. When the cell closes, its place, kind and
 * value are hashed into m_cells. Shared-string cells take their hash from the table that is passed
 * in. Each hyperlink adds a Link and a hash of its location. Malformed input makes a handler
 * return false with m_error set.
 */
#include "sheetreadback.h"

#include <cstdlib>

namespace {

// A value longer than this is no number and no string number.
constexpr size_t maxValue = 64;

// A whole number of decimal digits, at most the given one.
bool readNumber(const char *text, size_t begin, std::uint64_t largest, std::uint64_t &number)
{
    // An empty text is no number; the limit is checked after every digit, and with largest at most
    // UINT32_MAX here, number * 10 + 9 stays well within 64 bits.
    if (text[begin] == '\0')
        return false;
    number = 0;
    for (size_t i = begin; text[i] != '\0'; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (number > largest)
            return false;
    }
    return true;
}

// A cell's place from its reference such as "AB12"; rows and columns count from 0.
bool readPlace(const char *reference, std::uint32_t &row, std::uint32_t &column)
{
    size_t letters = 0;
    std::uint32_t columnNumber = 0;
    // At most three letters, as the last column XFD has; "AB" gives 1 * 26 + 2 = 28, which is
    // column 27 counted from 0.
    while (letters < 3 && reference[letters] >= 'A' && reference[letters] <= 'Z')
        columnNumber = columnNumber * 26 + static_cast<std::uint32_t>(reference[letters++] - 'A' + 1);
    std::uint64_t rowNumber = 0;
    // A reference needs a letter, and then digits only, for a row from 1 to 1048576 and a column
    // up to 16384; "A0" or "A" fails, and so does a fourth letter, which readNumber rejects.
    if (letters == 0 || !readNumber(reference, letters, 1048576, rowNumber) || rowNumber == 0 || columnNumber > 16384)
        return false;
    row = static_cast<std::uint32_t>(rowNumber - 1);
    column = columnNumber - 1;
    return true;
}

} // namespace

SheetReadBack::SheetReadBack(const std::vector<std::uint64_t> &sharedStrings)
    : m_sharedStrings(sharedStrings)
{
}

bool SheetReadBack::fail(const std::string &what)
{
    // Returns false, so that a handler can give back the result of fail directly.
    m_error = what;
    return false;
}

bool SheetReadBack::startElement(const char *name, const char **attributes)
{
    if (XmlParser::named(name, "row")) {
        const char *number = XmlParser::find(attributes, "r");
        std::uint64_t row = 0;
        // The row number must be given, from 1 to 1048576; each cell is then checked against it.
        if (!number || !readNumber(number, 0, 1048576, row) || row == 0)
            return fail("a row without its number");
        m_row = static_cast<std::uint32_t>(row - 1);
        m_inRow = true;
    } else if (XmlParser::named(name, "c")) {
        return startCell(attributes);
    } else if (XmlParser::named(name, "hyperlink")) {
        const char *reference = XmlParser::find(attributes, "ref");
        std::uint32_t row = 0;
        std::uint32_t column = 0;
        if (!reference || !readPlace(reference, row, column))
            return fail("a link without its cell");
        const char *location = XmlParser::find(attributes, "location");
        m_links.push_back({reference, location ? location : ""});
        const std::string &place = m_links.back().location;
        // A link is summed up like a cell at its place, with the hash of its location's text as
        // its value, so the digest changes when a link leads somewhere else.
        m_cells.add(CellDigest::cellHash(row, column, CellDigest::Kind::Link, CellDigest::textValue(place.data(), place.size())));
    } else if (m_inCell && XmlParser::named(name, "v")) {
        // The value's text starts empty here, so only the text of this v is kept.
        m_inValue = true;
        m_value.clear();
    } else if (m_inCell && XmlParser::named(name, "is")) {
        m_inInline = true;
    } else if (m_inInline && XmlParser::named(name, "rPh")) {
        m_inPhonetic = true;
    } else if (m_inInline && XmlParser::named(name, "t")) {
        // A t inside a phonetic reading is not collected, as in the shared strings.
        m_inText = !m_inPhonetic;
    }
    return true;
}

bool SheetReadBack::startCell(const char **attributes)
{
    const char *place = XmlParser::find(attributes, "r");
    if (!place || !readPlace(place, m_cellRow, m_cellColumn))
        return fail("a cell without its place");
    if (!m_inRow || m_cellRow != m_row)
        return fail("cell " + std::string(place) + " outside its row");
    const char *type = XmlParser::find(attributes, "t");
    // A cell with no t, or with t="n", is a number; any other type than s or inlineStr, such as a
    // boolean or an error, falls to Other and is hashed by its raw text.
    m_type = !type || XmlParser::named(type, "n") ? CellType::Number
        : XmlParser::named(type, "s")             ? CellType::SharedString
        : XmlParser::named(type, "inlineStr")     ? CellType::InlineString
                                                  : CellType::Other;
    m_inCell = true;
    m_hasValue = false;
    m_value.clear();
    // Each cell starts a new value and text hash, so nothing carries over from the cell before.
    m_text = CellDigest::TextHash();
    return true;
}

// The reference of the cell being read, such as "AB12", for what is said about it.
std::string SheetReadBack::reference() const
{
    std::string letters;
    // Turns the 0-based column back into letters in base 26 with no zero digit: column 27 becomes
    // 28, which gives "B", then 1, which gives "A", so "AB".
    for (std::uint32_t column = m_cellColumn + 1; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(m_cellRow + 1);
}

bool SheetReadBack::endElement(const char *name)
{
    if (XmlParser::named(name, "row")) {
        m_inRow = false;
    } else if (XmlParser::named(name, "c")) {
        m_inCell = false;
        return endCell();
    } else if (XmlParser::named(name, "v")) {
        m_inValue = false;
        // A v or an is sets the value only while a cell is open; a cell with neither is skipped
        // when it ends.
        m_hasValue = m_hasValue || m_inCell;
    } else if (XmlParser::named(name, "is")) {
        m_inInline = false;
        m_hasValue = m_hasValue || m_inCell;
    } else if (XmlParser::named(name, "rPh")) {
        m_inPhonetic = false;
    } else if (XmlParser::named(name, "t")) {
        m_inText = false;
    }
    return true;
}

bool SheetReadBack::text(const char *data, size_t size)
{
    if (m_inValue) {
        // The length is checked before the text is appended, so m_value never holds more than 64
        // characters.
        if (m_value.size() + size > maxValue)
            return fail("cell " + reference() + " holds a value that the report does not write");
        m_value.append(data, size);
    } else if (m_inText) {
        m_text.add(data, size);
    }
    return true;
}

bool SheetReadBack::endCell()
{
    if (!m_hasValue)
        return true; // a cell with a format only
    CellDigest::Kind kind = CellDigest::Kind::Text;
    std::uint64_t value = 0;
    if (m_type == CellType::InlineString) {
        value = m_text.value();
    } else if (m_type == CellType::SharedString) {
        std::uint64_t index = 0;
        // The index must read as a whole decimal number and lie within the table of shared strings
        // passed in.
        if (!readNumber(m_value.c_str(), 0, UINT32_MAX, index) || index >= m_sharedStrings.size())
            return fail("cell " + reference() + " refers to a shared string that is missing");
        value = m_sharedStrings[static_cast<size_t>(index)];
    } else if (m_type == CellType::Number) {
        char *end = nullptr;
        // strtod must take the whole text, so an empty value or one like "1.5x" fails; the number
        // is hashed as the double it reads as, not by its text.
        const double number = std::strtod(m_value.c_str(), &end);
        if (m_value.empty() || end != m_value.c_str() + m_value.size())
            return fail("cell " + reference() + " holds a number that does not read");
        kind = CellDigest::Kind::Number;
        value = CellDigest::numberValue(number);
    } else {
        kind = CellDigest::Kind::Other;
        value = CellDigest::textValue(m_value.data(), m_value.size());
    }
    // The cell's row and column go into its hash together with its kind and value.
    m_cells.add(CellDigest::cellHash(m_cellRow, m_cellColumn, kind, value));
    return true;
}
