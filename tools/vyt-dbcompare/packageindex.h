#pragma once

#include "xmlparser.h"

#include <set>
#include <string>
#include <vector>

// What a workbook's package says about its own parts, read from the parts that say it: the
// content types ([Content_Types].xml), the relationships (the .rels parts) and the sheets
// that the workbook lists (xl/workbook.xml). Checked against the parts the package holds,
// it shows entries lost from these lists: every part must have its content type (an XML
// part by its own entry, since the default for .xml says only that it is XML), every part
// but these lists must be the target of a relationship, and every target must be there.
class PackageIndex : public XmlParser::Handler
{
public:
    // Whether a part is one of those that this index reads.
    static bool reads(const std::string &part);
    // The part whose elements come next.
    void startPart(const std::string &part);

    bool startElement(const char *name, const char **attributes) override;
    bool endElement(const char *) override { return true; }
    bool text(const char *, size_t) override { return true; }

    // After every part is read: whether the lists agree with the parts.
    bool check(const std::vector<std::string> &parts, std::string &error) const;
    // The names of the sheets in the order the workbook lists them.
    const std::vector<std::string> &sheetNames() const { return m_sheetNames; }

private:
    enum class Kind { ContentTypes, Relationships, Workbook };

    void addTarget(const std::string &target);

    Kind m_kind = Kind::ContentTypes;
    std::string m_folder; // of the part whose relationships are read
    std::set<std::string> m_defaults;
    std::set<std::string> m_overrides;
    std::set<std::string> m_targets;
    std::vector<std::string> m_sheetNames;
};
