/*
 * Handles the parse events of the shared-strings part. The text of each si item, taken from its t
 * elements but not those inside rPh, is hashed piece by piece into m_text. That hash is pushed
 * when the item closes, so m_strings keeps the order of the table and its numbering.
 */
#include "sharedstringsreadback.h"

bool SharedStringsReadBack::startElement(const char *name, const char **attributes)
{
    if (XmlParser::named(name, "sst")) {
        const char *count = XmlParser::find(attributes, "uniqueCount");
        m_uniqueCount = count ? count : "";
    } else if (XmlParser::named(name, "si")) {
        m_inItem = true;
        m_text = CellDigest::TextHash();
    } else if (XmlParser::named(name, "rPh")) {
        // The phonetic reading of a string is not part of its text.
        m_inPhonetic = true;
    } else if (XmlParser::named(name, "t")) {
        // A t outside any item, or inside a phonetic reading, adds nothing.
        m_inText = m_inItem && !m_inPhonetic;
    }
    return true;
}

bool SharedStringsReadBack::endElement(const char *name)
{
    if (XmlParser::named(name, "si")) {
        m_inItem = false;
        m_strings.push_back(m_text.value());
    } else if (XmlParser::named(name, "rPh")) {
        m_inPhonetic = false;
    } else if (XmlParser::named(name, "t")) {
        m_inText = false;
    }
    return true;
}

bool SharedStringsReadBack::text(const char *data, size_t size)
{
    if (m_inText)
        m_text.add(data, size);
    return true;
}

bool SharedStringsReadBack::complete()
{
    // A table that gives no uniqueCount is taken as complete; the count is compared as text with
    // the number of strings read.
    if (m_uniqueCount.empty() || m_uniqueCount == std::to_string(m_strings.size()))
        return true;
    m_error = "it holds " + std::to_string(m_strings.size()) + " strings of " + m_uniqueCount;
    return false;
}
