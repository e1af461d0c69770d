#pragma once

#include "celldigest.h"

#include <string>
#include <vector>

class ZipReader;

// Reads a finished workbook back from disk, before it replaces the report, and says
// whether it is whole. libxlsxwriter copies every part of the workbook through a temporary
// file whose writes it does not check, so that a full temporary folder cuts a part short,
// or, when room comes back, leaves a gap in it, without an error. Whole means: every part
// inflates to its size and checksum, every XML part is well-formed and complete, the
// package's lists of content types and relationships agree with its parts, the workbook
// lists the sheets that were made, in order, every link leads to a sheet of the workbook,
// and each sheet holds exactly the cells and links that were written into it, each link
// leading where it was written to lead.
class WorkbookCheck
{
public:
    struct Sheet {
        std::string name;
        CellDigest cells;
    };

    // The path to read the workbook by, and its sheets as they were made.
    WorkbookCheck(std::string path, std::vector<Sheet> sheets);

    // Whether the workbook is whole; otherwise why not.
    bool run(std::string &reason);
    // After a workbook that is not whole: whether it is so as a zip file (its directory,
    // a local header, the data of a part), not in what a part holds.
    bool zipFault() const { return m_zipFault; }

private:
    bool readParts(ZipReader &archive, std::string &reason);
    bool checkSheets(std::string &reason) const;
    bool checkLinks(std::string &reason) const;

    struct Link {
        std::string part;
        std::string cell;
        std::string location;
    };

    std::string m_path;
    std::vector<Sheet> m_sheets;
    std::vector<std::string> m_parts;
    std::vector<CellDigest> m_readSheets; // by the position in the workbook
    std::vector<bool> m_sheetRead;
    std::vector<std::string> m_sheetNames;
    std::vector<Link> m_links;
    bool m_zipFault = false;
};
