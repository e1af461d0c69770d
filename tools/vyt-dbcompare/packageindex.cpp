/*
 * Reads the content types part, every relationships part and the workbook part of an .xlsx package
 * through the XML parser's handler callbacks, then checks the package's parts against what they
 * list. For each such part, startPart() must be called before that part's elements reach
 * startElement(), since it sets which kind of list is read and, for relationships, the folder that
 * targets resolve from. Defaults, overrides and resolved targets gather in sets across all parts
 * read. check() runs once, after every part, with the names of all parts in the package, and
 * sheetNames() gives the workbook's sheet names in order.
 */
#include "packageindex.h"

#include "tableschema.h"

namespace {

const char contentTypesPart[] = "[Content_Types].xml";
const char workbookPart[] = "xl/workbook.xml";
const char relationshipsEnd[] = ".rels";

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text after the last dot, passed through foldedName(); empty when there is no dot or the dot
// lies in a folder name, so "xl/a.b/c" gives an empty extension and "xl/styles.xml" gives a folded
// "xml".
std::string extension(const std::string &part)
{
    const size_t slash = part.rfind('/');
    const size_t dot = part.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : foldedName(part.substr(dot + 1));
}

} // namespace

bool PackageIndex::reads(const std::string &part)
{
    return part == contentTypesPart || part == workbookPart || endsWith(part, relationshipsEnd);
}

void PackageIndex::startPart(const std::string &part)
{
    if (part == contentTypesPart) {
        m_kind = Kind::ContentTypes;
    } else if (part == workbookPart) {
        m_kind = Kind::Workbook;
    } else {
        // "a/_rels/b.xml.rels" holds the relationships of "a/b.xml", whose targets are
        // named from its folder "a/".
        m_kind = Kind::Relationships;
        // A name without "_rels/" gives an empty folder, so its targets resolve from the package
        // root.
        const size_t rels = part.rfind("_rels/");
        m_folder = rels == std::string::npos ? std::string() : part.substr(0, rels);
    }
}

void PackageIndex::addTarget(const std::string &target)
{
    std::vector<std::string> segments;
    // A target beginning with "/" is taken from the root without that slash; any other target is
    // joined to the folder, so folder "xl/" and "worksheets/sheet1.xml" give
    // "xl/worksheets/sheet1.xml".
    std::string path = target.compare(0, 1, "/") == 0 ? target.substr(1) : m_folder + target;
    size_t start = 0;
    // Empty and "." segments are dropped, and ".." removes the segment before it but is ignored at
    // the root: "xl/../../a.xml" resolves to "a.xml".
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string resolved;
    for (const std::string &segment : segments)
        resolved += (resolved.empty() ? "" : "/") + segment;
    m_targets.insert(resolved);
}

bool PackageIndex::startElement(const char *name, const char **attributes)
{
    using Scanner = XmlParser;
    switch (m_kind) {
    case Kind::ContentTypes:
        // Stored folded, as extension() folds the part's extension before it is looked up.
        if (const char *type = Scanner::named(name, "Default") ? Scanner::find(attributes, "Extension") : nullptr)
            m_defaults.insert(foldedName(type));
        if (const char *part = Scanner::named(name, "Override") ? Scanner::find(attributes, "PartName") : nullptr)
            m_overrides.insert(part + (*part == '/' ? 1 : 0));
        break;
    case Kind::Relationships: {
        const char *target = Scanner::named(name, "Relationship") ? Scanner::find(attributes, "Target") : nullptr;
        const char *mode = Scanner::find(attributes, "TargetMode");
        // Targets whose TargetMode is named "External" are not parts of the package and are
        // skipped.
        if (target && !(mode && Scanner::named(mode, "External")))
            addTarget(target);
        break;
    }
    case Kind::Workbook:
        if (const char *sheet = Scanner::named(name, "sheet") ? Scanner::find(attributes, "name") : nullptr)
            m_sheetNames.emplace_back(sheet);
        break;
    }
    return true;
}

bool PackageIndex::check(const std::vector<std::string> &parts, std::string &error) const
{
    const std::set<std::string> present(parts.begin(), parts.end());
    for (const std::string &part : parts) {
        // The content types part needs neither an entry nor a relationship; only its presence is
        // checked, after all the other checks.
        if (part == contentTypesPart)
            continue;
        const std::string type = extension(part);
        // A default for "xml" is not enough: "xl/styles.xml" without its own override fails even
        // when "xml" has a default.
        if (!m_overrides.count(part) && (type == "xml" || !m_defaults.count(type))) {
            error = "part '" + part + "' has no content type";
            return false;
        }
        // Every part but the .rels parts must be reached, so even xl/workbook.xml needs a
        // relationship leading to it.
        if (!endsWith(part, relationshipsEnd) && !m_targets.count(part)) {
            error = "no relationship leads to part '" + part + "'";
            return false;
        }
    }
    for (const std::string &target : m_targets) {
        if (!present.count(target)) {
            error = "a relationship leads to part '" + target + "', which is missing";
            return false;
        }
    }
    if (!present.count(contentTypesPart)) {
        error = "the content types are missing";
        return false;
    }
    return true;
}
