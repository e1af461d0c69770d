#pragma once

#include <cstddef>
#include <string>

// Text made fit for a workbook cell, so that a spreadsheet shows it as it is stored:
// - a character that XML cannot carry (a control character other than tab and line feed,
//   NUL included, U+FFFE, U+FFFF) or that XML readers change (carriage return) is written
//   as the spreadsheet escape _xHHHH_, and the underscore of a literal _xHHHH_ in the text
//   as _x005F_, so that the text reads back unchanged;
// - text that is not valid UTF-8 is shown whole as its bytes in hex, marked:
//   "[invalid UTF-8] x'41FF42'";
// - at most the cell limit as written, counted as a spreadsheet counts it: in UTF-16 units,
//   two for a character beyond U+FFFF, seven for an escape. Longer text is cut between two
//   characters, never inside one or inside an escape, and marked (" [...]" or another mark);
//   a suffix given (a storage class such as " (blob)") follows the text whole, cut or not,
//   the cut leaving room for it.
// The escaping is done here, on the text itself, so it holds however the workbook stores
// its strings. length() is the number of characters shown, for the column width.
class CellText
{
public:
    static constexpr size_t maxUnits = 32767;
    static const char defaultCutMark[];

    explicit CellText(const std::string &raw, size_t limit = maxUnits, const std::string &cutMark = defaultCutMark,
                      const std::string &suffix = std::string());

    const std::string &text() const { return m_text; }
    size_t length() const { return m_length; }
    bool isCut() const { return m_cut; }

    // Whether the text may be longer than a cell as written: an escape writes one byte as
    // seven units, nothing writes more.
    static bool mayBeCut(const std::string &raw) { return raw.size() * 7 > maxUnits; }
    // The bytes of the character or escape at position in a text made here, with its units.
    static size_t pieceAt(const std::string &text, size_t position, size_t &units);

private:
    void escape(const std::string &raw);
    void hex(const std::string &raw);
    void append(const char *characters, size_t bytes, size_t units);
    void cut(const std::string &cutMark);

    size_t m_limit;
    size_t m_kept;
    std::string m_text;
    size_t m_length = 0;  // characters shown
    size_t m_written = 0; // UTF-16 units written, escapes counted in full
    size_t m_cutOffset = std::string::npos;
    size_t m_lengthAtCut = 0;
    bool m_cut = false;
};
