/*
 * Checks a written workbook by reading it back. run opens the zip; readParts reads every part in
 * directory order, feeding the shared strings, each sheet and the package lists to their readers.
 * checkSheets then compares what was read with the sheets as made. The steps share their results
 * through members: the part names, each sheet position's cell digest and read flag, the sheet
 * names from the package index, and the links found. The first failure ends the check with its
 * reason.
 */
#include "workbookcheck.h"

#include "packageindex.h"
#include "sharedstringsreadback.h"
#include "sheetreadback.h"
#include "xmlparser.h"
#include "zipreader.h"

#include <map>
#include <set>

namespace {

const char sharedStringsPart[] = "xl/sharedStrings.xml";
// libxlsxwriter names the part of each worksheet by its position in the workbook.
const char sheetPartStart[] = "xl/worksheets/sheet";
const char sheetPartEnd[] = ".xml";

// Parts ending in .xml or .rels are parsed as XML; any other part is only read.
bool isXml(const std::string &part)
{
    const auto endsWith = [&part](const std::string &end) {
        return part.size() >= end.size() && part.compare(part.size() - end.size(), end.size(), end) == 0;
    };
    return endsWith(".xml") || endsWith(".rels");
}

// The position of the sheet whose part this is, from 0; false when it is none.
bool sheetPosition(const std::string &part, size_t &position)
{
    // sizeof counts the terminating null, hence the - 1.
    const size_t start = sizeof sheetPartStart - 1;
    const size_t end = sizeof sheetPartEnd - 1;
    // A name must be longer than prefix plus suffix, so at least one character lies between them.
    if (part.size() <= start + end || part.compare(0, start, sheetPartStart) != 0
        || part.compare(part.size() - end, end, sheetPartEnd) != 0)
        return false;
    size_t number = 0;
    for (size_t i = start; i < part.size() - end; ++i) {
        // The cap stops number from overflowing on a long run of digits. For example,
        // "xl/worksheets/sheet3.xml" gives 3 and position 2, while "sheet0.xml" gives 0 and false.
        if (part[i] < '0' || part[i] > '9' || number > 1000000)
            return false;
        number = number * 10 + static_cast<size_t>(part[i] - '0');
    }
    position = number - 1;
    return number > 0;
}

// The name of the sheet that a link's place within the workbook names, such as 'a''b'!A1
// or Summary!A1; false when it names none.
bool linkedSheet(const std::string &location, std::string &sheet)
{
    sheet.clear();
    size_t position = 0;
    // Unquoted: the sheet is everything before the last '!'. Without one, rfind gives npos, the
    // whole text becomes the sheet, and the final test fails.
    if (location.empty() || location[0] != '\'') {
        position = location.rfind('!');
        sheet = location.substr(0, position);
    } else {
        for (position = 1; position < location.size(); ++position) {
            // Inside quotes a doubled quote stands for one. 'a''b'!A1 gives a'b: the quote at 5
            // ends the loop, and position moves to the '!' at 6. A quote that is never closed
            // leaves position past the end, so false is returned.
            if (location[position] != '\'')
                sheet += location[position];
            else if (position + 1 < location.size() && location[position + 1] == '\'')
                sheet += location[++position];
            else
                break;
        }
        ++position;
    }
    return !sheet.empty() && position < location.size() && location[position] == '!';
}

// Reads one part through the XML parser into the handler, if any; false with the reason
// when it does not read whole.
bool readXml(ZipReader &archive, const ZipReader::Entry &entry, XmlParser::Handler *handler,
             const std::string &handlerError, std::string &reason)
{
    XmlParser parser(handler);
    const bool read = archive.read(entry, [&parser](const char *data, size_t size) { return parser.read(data, size); },
                                   reason);
    if (read && parser.finish())
        return true;
    // A reason set by the archive is kept. Otherwise the parser's own error is used, or
    // handlerError when the parser has none because the handler stopped it.
    if (reason.empty())
        reason = "part '" + entry.name + "': " + (parser.error().empty() ? handlerError : parser.error());
    return false;
}

} // namespace

WorkbookCheck::WorkbookCheck(std::string path, std::vector<Sheet> sheets)
    : m_path(std::move(path))
    , m_sheets(std::move(sheets))
{
}

bool WorkbookCheck::run(std::string &reason)
{
    ZipReader archive(m_path);
    const bool whole = archive.open(reason) && readParts(archive, reason) && checkSheets(reason);
    // Once the check has failed, a zip fault comes from the archive or from readParts. A whole
    // workbook leaves m_zipFault false.
    m_zipFault = !whole && (archive.faulty() || m_zipFault);
    return whole;
}

bool WorkbookCheck::readParts(ZipReader &archive, std::string &reason)
{
    std::map<std::string, const ZipReader::Entry *> byName;
    for (const ZipReader::Entry &entry : archive.entries()) {
        // Two entries with one name would make lookups by name ambiguous; this is counted as a zip
        // fault.
        if (!byName.emplace(entry.name, &entry).second) {
            reason = "part '" + entry.name + "' is there twice";
            m_zipFault = true;
            return false;
        }
        m_parts.push_back(entry.name);
    }
    // The shared strings first: the sheets refer to them.
    SharedStringsReadBack sharedStrings;
    const auto strings = byName.find(sharedStringsPart);
    if (strings != byName.end()) {
        if (!readXml(archive, *strings->second, &sharedStrings, sharedStrings.error(), reason))
            return false;
        if (!sharedStrings.complete()) {
            reason = "part '" + strings->first + "': " + sharedStrings.error();
            return false;
        }
    }
    PackageIndex index;
    // A sheet position no part fills stays unread, and checkSheets reports it as missing.
    m_readSheets.assign(m_sheets.size(), CellDigest());
    m_sheetRead.assign(m_sheets.size(), false);
    for (const ZipReader::Entry &entry : archive.entries()) {
        size_t position = 0;
        // The shared strings were read before this loop and are not read again.
        if (entry.name == sharedStringsPart)
            continue;
        if (sheetPosition(entry.name, position)) {
            // For example, with three sheets made, a part named sheet4.xml gives position 3 and is
            // refused.
            if (position >= m_sheets.size()) {
                reason = "part '" + entry.name + "' is a sheet that was not made";
                return false;
            }
            SheetReadBack sheet(sharedStrings.strings());
            if (!readXml(archive, entry, &sheet, sheet.error(), reason))
                return false;
            m_readSheets[position] = sheet.cells();
            m_sheetRead[position] = true;
            for (const SheetReadBack::Link &link : sheet.links())
                m_links.push_back({entry.name, link.cell, link.location});
        } else if (PackageIndex::reads(entry.name)) {
            // The index is told which part follows so it can handle that part's elements.
            index.startPart(entry.name);
            if (!readXml(archive, entry, &index, std::string(), reason))
                return false;
        } else if (isXml(entry.name) ? !readXml(archive, entry, nullptr, std::string(), reason)
                                     : !archive.read(entry, [](const char *, size_t) { return true; }, reason)) {
            return false;
        }
    }
    m_sheetNames = index.sheetNames();
    // The package's lists are checked against every part name, kept in directory order.
    return index.check(m_parts, reason);
}

bool WorkbookCheck::checkSheets(std::string &reason) const
{
    // The count, the names by position and each sheet's presence are checked before any link or
    // cell. A missing sheet is therefore reported as missing, not as a mismatch of cells.
    if (m_sheetNames.size() != m_sheets.size()) {
        reason = "the workbook lists " + std::to_string(m_sheetNames.size()) + " sheets of "
            + std::to_string(m_sheets.size());
        return false;
    }
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        // Parts are numbered from 1, so position i is sheet{i+1}.xml.
        const std::string part = sheetPartStart + std::to_string(i + 1) + sheetPartEnd;
        if (m_sheetNames[i] != m_sheets[i].name) {
            reason = "the workbook lists sheet '" + m_sheetNames[i] + "' in the place of '" + m_sheets[i].name + "'";
            return false;
        }
        if (!m_sheetRead[i]) {
            reason = "part '" + part + "' is missing";
            return false;
        }
    }
    if (!checkLinks(reason))
        return false;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const std::string part = sheetPartStart + std::to_string(i + 1) + sheetPartEnd;
        // The digests are compared whole; the counts in the reason cannot tell a changed value
        // apart from a missing cell.
        if (m_readSheets[i] != m_sheets[i].cells) {
            reason = "part '" + part + "' holds " + std::to_string(m_readSheets[i].cells()) + " cells and links of "
                + std::to_string(m_sheets[i].cells.cells()) + ", or some with other values";
            return false;
        }
    }
    return true;
}

bool WorkbookCheck::checkLinks(std::string &reason) const
{
    // A link must name, exactly, a sheet that the workbook lists.
    const std::set<std::string> sheets(m_sheetNames.begin(), m_sheetNames.end());
    for (const Link &link : m_links) {
        std::string sheet;
        if (!linkedSheet(link.location, sheet) || sheets.count(sheet) == 0) {
            reason = "part '" + link.part + "': the link in cell " + link.cell + " leads to '" + link.location
                + "', which is no sheet of the workbook";
            return false;
        }
    }
    return true;
}
