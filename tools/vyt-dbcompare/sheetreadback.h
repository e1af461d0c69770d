#pragma once

#include "celldigest.h"
#include "xmlparser.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a worksheet part back into a digest of its cells and links, summed up as the sheet
// writer sums up what it writes: each cell with a value by its place and value (a shared
// string through the table of shared strings, a number as the number it reads as), each
// link by its place and the place in the workbook it leads to, which is kept as well. A
// cell must lie in the row that holds it.
class SheetReadBack : public XmlParser::Handler
{
public:
    explicit SheetReadBack(const std::vector<std::uint64_t> &sharedStrings);

    bool startElement(const char *name, const char **attributes) override;
    bool endElement(const char *name) override;
    bool text(const char *data, size_t size) override;

    struct Link {
        std::string cell;     // such as "H5"
        std::string location; // such as "'parts'!A1"
    };

    const CellDigest &cells() const { return m_cells; }
    const std::vector<Link> &links() const { return m_links; }
    const std::string &error() const { return m_error; }

private:
    enum class CellType { Number, SharedString, InlineString, Other };

    bool startCell(const char **attributes);
    std::string reference() const;
    bool endCell();
    bool fail(const std::string &what);

    const std::vector<std::uint64_t> &m_sharedStrings;
    CellDigest m_cells;
    std::vector<Link> m_links;
    std::uint32_t m_row = 0;
    bool m_inRow = false;
    // The cell being read.
    bool m_inCell = false;
    std::uint32_t m_cellRow = 0;
    std::uint32_t m_cellColumn = 0;
    CellType m_type = CellType::Number;
    bool m_hasValue = false;
    bool m_inValue = false;
    std::string m_value;
    bool m_inInline = false;
    bool m_inText = false;
    bool m_inPhonetic = false;
    CellDigest::TextHash m_text;
    std::string m_error;
};
