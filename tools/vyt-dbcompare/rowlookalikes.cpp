#include "rowlookalikes.h"

#include "celldigest.h"
#include "celltext.h"
#include "sheetwriter.h"
#include "utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// An amount as the fewest digits that read back as it, a whole amount without exponent.
std::string amountText(double amount)
{
    if (amount == 0.0)
        return "0"; // -0.0 reads as 0
    if (std::trunc(amount) == amount && std::fabs(amount) < 9.2e18)
        return std::to_string(static_cast<long long>(amount));
    char written[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(written, sizeof written, "%.*g", digits, amount);
        if (std::strtod(written, nullptr) == amount)
            break;
    }
    return written;
}

// Whether a text, as a whole, is what the program writes for a value of another kind: a
// number, NULL, a blob, a text that is not valid UTF-8.
bool spellsAnotherKind(const std::string &text)
{
    if (text.empty())
        return false;
    if (text == "NULL" || text.compare(0, 2, "x'") == 0 || text.compare(0, 16, "[invalid UTF-8] ") == 0)
        return true;
    char *end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

} // namespace

std::string RowLookalikes::shownText(const SqlValue &value)
{
    double amount = 0.0;
    if (SheetWriter::numberCell(value, amount))
        return amountText(amount);
    return CellText(value.displayText()).text();
}

bool RowLookalikes::mayReadAsAnother(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return false; // shown in its own format; a text "NULL" is the one marked
    case SqlValue::Type::Integer:
    case SqlValue::Type::Real:
    case SqlValue::Type::Blob:
        return true;
    case SqlValue::Type::Text:
        // A text that is not valid UTF-8 carries its own mark; a text that spells it is marked.
        return Utf8::isValid(value.bytes()) && spellsAnotherKind(value.bytes());
    }
    return false;
}

std::uint64_t RowLookalikes::rowHash(const SqlRow &row)
{
    std::uint64_t hash = 0;
    for (size_t column = 0; column < row.size(); ++column) {
        const std::string shown = shownText(row[column]);
        hash += CellDigest::cellHash(0, static_cast<std::uint32_t>(column), CellDigest::Kind::Text,
                                     CellDigest::textValue(shown.data(), shown.size()));
    }
    return hash;
}

void RowLookalikes::add(const SqlRow &row)
{
    m_hashes.push_back(rowHash(row));
}

void RowLookalikes::seal()
{
    std::sort(m_hashes.begin(), m_hashes.end());
    m_hashes.erase(std::unique(m_hashes.begin(), m_hashes.end()), m_hashes.end());
    m_hashes.shrink_to_fit();
}

bool RowLookalikes::lookalike(const SqlRow &row) const
{
    return std::binary_search(m_hashes.begin(), m_hashes.end(), rowHash(row));
}
