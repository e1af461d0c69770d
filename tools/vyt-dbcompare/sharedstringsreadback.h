#pragma once

#include "celldigest.h"
#include "xmlparser.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a workbook's table of shared strings back: the hash of each string, as CellDigest
// makes it, in the order of the table, so that the cells that refer to a string by its
// number can be summed up. The table must hold as many strings as it says.
class SharedStringsReadBack : public XmlParser::Handler
{
public:
    bool startElement(const char *name, const char **attributes) override;
    bool endElement(const char *name) override;
    bool text(const char *data, size_t size) override;

    // After the part is read: whether it holds as many strings as it says.
    bool complete();
    const std::vector<std::uint64_t> &strings() const { return m_strings; }
    const std::string &error() const { return m_error; }

private:
    std::vector<std::uint64_t> m_strings;
    CellDigest::TextHash m_text;
    std::string m_uniqueCount;
    bool m_inItem = false;
    bool m_inText = false;
    bool m_inPhonetic = false;
    std::string m_error;
};
