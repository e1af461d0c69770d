#include "rowlookalikes.h"

#include "celldigest.h"
#include "celltext.h"
#include "sheetwriter.h"
#include "utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// An amount as the fewest digits that read back as it, a whole amount without exponent.
std::string amountText(double amount)
{
    if (amount == 0.0)
        return "0"; // -0.0 reads as 0
    if (std::trunc(amount) == amount && std::fabs(amount) < 9.2e18)
        return std::to_string(static_cast<long long>(amount));
    // The shortest form that reads back gives the number of digits to start from, so that
    // %g is written once for nearly every amount.
    char shortest[64];
    const std::to_chars_result end =
        std::to_chars(shortest, shortest + sizeof shortest, amount, std::chars_format::scientific);
    int digits = 0;
    for (const char *character = shortest; character != end.ptr && *character != 'e'; ++character)
        digits += std::isdigit(static_cast<unsigned char>(*character)) ? 1 : 0;
    char written[32];
    for (digits = std::max(digits, 1); digits <= 17; ++digits) {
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

bool RowLookalikes::isUnmarkedKind(const SqlValue &value)
{
    return value.isNull() || (value.type() == SqlValue::Type::Text && !Utf8::isValid(value.bytes()));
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

// The amount that a cell shows, where it shows one as the program writes numbers: a number
// cell, or a text that spells an amount exactly as a number cell of it reads. Two cells that
// show an amount read alike when their amounts are equal, so a row's hash takes the amount
// itself and writes no text for it.
bool RowLookalikes::shownAmount(const SqlValue &value, double &amount)
{
    if (SheetWriter::numberCell(value, amount)) {
        amount += 0.0; // -0.0 reads as 0
        return true;
    }
    if (value.type() != SqlValue::Type::Text || value.bytes().empty() || value.bytes().size() > 32)
        return false;
    const std::string &text = value.bytes();
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (!std::isdigit(first) && first != '-')
        return false;
    char *end = nullptr;
    amount = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(amount) && amountText(amount) == text;
}

std::uint64_t RowLookalikes::rowHash(const SqlRow &row)
{
    std::uint64_t hash = 0;
    for (size_t column = 0; column < row.size(); ++column) {
        const auto at = static_cast<std::uint32_t>(column);
        double amount = 0.0;
        if (shownAmount(row[column], amount)) {
            hash += CellDigest::cellHash(0, at, CellDigest::Kind::Number, CellDigest::numberValue(amount));
            continue;
        }
        const std::string shown = shownText(row[column]);
        hash += CellDigest::cellHash(0, at, CellDigest::Kind::Text, CellDigest::textValue(shown.data(), shown.size()));
    }
    return hash;
}

RowLookalikes::Cell RowLookalikes::cellOf(std::uint64_t look, size_t column, const SqlValue &value)
{
    // The value itself: its storage class and its content, a real by its fewest digits.
    const std::string identity = std::string(value.typeName()) + '\0' + value.displayText();
    const auto at = static_cast<std::uint32_t>(column);
    // Two kinds keep the hashes of places apart from those of values.
    const std::uint64_t place = CellDigest::cellHash(0, at, CellDigest::Kind::Link, look);
    const std::uint64_t held =
        CellDigest::cellHash(0, at, CellDigest::Kind::Other, CellDigest::textValue(identity.data(), identity.size()));
    return {static_cast<std::uint32_t>(place >> 32), static_cast<std::uint32_t>(place), static_cast<std::uint32_t>(held) | 1};
}

void RowLookalikes::seal(std::vector<Cell> &cells)
{
    std::sort(cells.begin(), cells.end());
    // One cell a place: its value where all the rows hold the same, 0 where they do not.
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (kept > 0 && cells[kept - 1].samePlace(cells[i])) {
            if (cells[kept - 1].value != cells[i].value)
                cells[kept - 1].value = 0;
            continue;
        }
        cells[kept++] = cells[i];
    }
    cells.resize(kept);
}

void RowLookalikes::seal(std::vector<std::uint64_t> &hashes)
{
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    hashes.shrink_to_fit();
}

bool RowLookalikes::holds(const std::vector<std::uint64_t> &hashes, std::uint64_t hash)
{
    return std::binary_search(hashes.begin(), hashes.end(), hash);
}

void RowLookalikes::start(std::uint64_t rows)
{
    std::uint64_t bits = 1024;
    while (bits < rows * 16 && bits < maxFilterBits)
        bits *= 2;
    m_filter.assign(static_cast<size_t>(bits), false);
}

void RowLookalikes::addFirst(const SqlRow &row)
{
    m_filter[static_cast<size_t>(rowHash(row) % m_filter.size())] = true;
}

void RowLookalikes::addSecond(const SqlRow &row)
{
    const std::uint64_t hash = rowHash(row);
    if (m_filter[static_cast<size_t>(hash % m_filter.size())])
        m_candidates.push_back(hash);
}

void RowLookalikes::sealCandidates()
{
    seal(m_candidates);
}

void RowLookalikes::addFirstAgain(const SqlRow &row)
{
    if (m_candidates.empty())
        return;
    const std::uint64_t hash = rowHash(row);
    if (holds(m_candidates, hash))
        m_alike.push_back(hash);
}

bool RowLookalikes::findAlike()
{
    seal(m_alike);
    std::vector<bool>().swap(m_filter);
    std::vector<std::uint64_t>().swap(m_candidates);
    m_allCells[Removed] = m_allCells[Added] = false;
    return !m_alike.empty();
}

void RowLookalikes::addCells(Side side, const SqlRow &row)
{
    if (m_allCells[side])
        return;
    const std::uint64_t look = rowHash(row);
    if (!holds(m_alike, look))
        return;
    std::vector<Cell> &cells = m_cells[side];
    if (cells.size() + row.size() > maxCells) {
        seal(cells); // many rows alike may hold the same values
        if (cells.size() + row.size() > maxCells / 4 * 3) {
            m_allCells[side] = true;
            std::vector<Cell>().swap(cells);
            return;
        }
    }
    // The values that may read as another kind, and those that read as one of them but are
    // never marked themselves (NULL, a text that is not valid UTF-8): so that these count as
    // other values than the marked ones. A plain text reads as no value that may be marked.
    for (size_t column = 0; column < row.size(); ++column) {
        if (mayReadAsAnother(row[column]) || isUnmarkedKind(row[column]))
            cells.push_back(cellOf(look, column, row[column]));
    }
}

void RowLookalikes::sealCells()
{
    // Not shrunk: a copy would take more room for a while than the spare capacity does.
    for (std::vector<Cell> &cells : m_cells)
        seal(cells);
}

std::vector<bool> RowLookalikes::marks(Side side, const SqlRow &row) const
{
    if (m_alike.empty())
        return {};
    const std::uint64_t look = rowHash(row);
    if (!holds(m_alike, look))
        return {};
    const std::vector<Cell> &other = m_cells[side == Removed ? Added : Removed];
    const bool allCells = m_allCells[side == Removed ? Added : Removed];
    std::vector<bool> marked(row.size(), false);
    for (size_t column = 0; column < row.size(); ++column) {
        if (!mayReadAsAnother(row[column]))
            continue;
        const Cell cell = cellOf(look, column, row[column]);
        const auto found = std::lower_bound(other.begin(), other.end(), Cell{cell.placeHigh, cell.placeLow, 0});
        // Marked unless every row alike of the other side holds this very value here.
        marked[column] = allCells || found == other.end() || !found->samePlace(cell) || found->value != cell.value;
    }
    return marked;
}
