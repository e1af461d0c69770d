/*
 * Checks an XML document for well-formedness as it arrives in pieces, keeping between pieces
 * whatever state a token split across them needs. read first validates a piece's UTF-8 as a whole,
 * then walks it through three states: content (text up to '<' or '&'), a reference collected up to
 * its ';', and markup collected up to the '>' that closes it. Finished markup goes through
 * endMarkup to the start-tag, end-tag, comment, CDATA and instruction checks. Text, resolved
 * references and CDATA go through characters, which refuses anything but white space outside the
 * root. m_open holds the names of open elements so that end tags can be matched, and finish checks
 * that nothing is left half read; after the first failure or a stop, read and finish return false.
 */
#include "xmlscanner.h"

#include "tableschema.h"
#include "utf8.h"

#include <cstring>

namespace {

// Markup longer than this is taken for a broken document, not kept whole in memory.
constexpr size_t maxMarkup = 1 << 20;
// Longest reference name collected before its ';' is required; a character reference such as
// "#x10FFFF" needs only 8 of these.
constexpr size_t maxReference = 16;

bool isSpace(char c)
{
    // Only the four white space characters XML defines; other control bytes never reach here
    // because checkUtf8 refuses them.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Every byte from 0x80 up counts, so a non-ASCII name passes byte by byte without being
    // decoded; checkUtf8 has already validated the sequences.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || byte >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The length of the XML name at position, 0 when none starts there.
size_t nameLength(const std::string &text, size_t position)
{
    // A position at or past the end also yields 0, so callers can probe just after a name without
    // a bounds check.
    if (position >= text.size() || !isNameStart(text[position]))
        return 0;
    size_t end = position + 1;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    return end - position;
}

bool isXmlCharacter(unsigned long codePoint)
{
    // XML 1.0's Char production: tab, LF, CR and the ranges that leave out the other controls, the
    // surrogates and U+FFFE/U+FFFF.
    return codePoint == 0x9 || codePoint == 0xa || codePoint == 0xd || (codePoint >= 0x20 && codePoint <= 0xd7ff)
        || (codePoint >= 0xe000 && codePoint <= 0xfffd) || (codePoint >= 0x10000 && codePoint <= 0x10ffff);
}

// Appends what a reference's name (the text between '&' and ';') stands for; false when
// XML defines no such reference.
bool resolve(const std::string &name, std::string &text)
{
    static const struct {
        const char *name;
        char character;
    } predefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    // The five predefined entities are matched first, by exact name.
    for (const auto &entity : predefined) {
        if (name == entity.name) {
            text += entity.character;
            return true;
        }
    }
    // Any other name must be a character reference: '#' and decimal digits, or "#x" and hex digits
    // (only a lowercase 'x').
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x';
    const size_t first = hex ? 2 : 1;
    // A name with no digits ("#" or "#x") fails, and at most 8 digits keep the value within 32
    // bits, so the accumulation below cannot overflow before the range check.
    if (first >= name.size() || name.size() - first > 8)
        return false;
    unsigned long codePoint = 0;
    for (size_t i = first; i < name.size(); ++i) {
        const char c = name[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        // For "#x41" this gives 4*16+1 = 65, appended as 'A'; "#65" gives the same.
        codePoint = codePoint * (hex ? 16 : 10) + digit;
    }
    // Refuses values such as 0 or a surrogate, which no XML document may contain even as a
    // reference.
    if (!isXmlCharacter(codePoint))
        return false;
    Utf8::append(text, static_cast<char32_t>(codePoint));
    return true;
}

// Resolves the references of an attribute value; false when one is not defined or the
// value holds a '<'.
bool resolveValue(const std::string &raw, std::string &value)
{
    // Fast path: with nothing to resolve and no '<', the raw value is copied as it is.
    if (raw.find_first_of("<&") == std::string::npos) {
        value = raw;
        return true;
    }
    value.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '<')
            return false;
        if (raw[i] != '&') {
            value += raw[i];
            continue;
        }
        // The name between '&' and ';' is resolved straight into value; "a&amp;b" becomes "a&b",
        // and an '&' with no ';' after it fails.
        const size_t end = raw.find(';', i + 1);
        if (end == std::string::npos || !resolve(raw.substr(i + 1, end - i - 1), value))
            return false;
        // The loop's ++i then steps past the ';'.
        i = end;
    }
    return true;
}

bool startsWith(const std::string &text, const char *start)
{
    // When text is shorter than start, compare sees the whole text against the longer literal and
    // reports a difference, so the result is false.
    return text.compare(0, std::strlen(start), start) == 0;
}

// Whether the text is the start of the longer one (or all of it).
bool isStartOf(const std::string &text, const char *longer)
{
    // Used while a declaration is still being collected byte by byte: "!-" is the start of "!--"
    // and so may still become a comment.
    return text.size() <= std::strlen(longer) && std::strncmp(text.c_str(), longer, text.size()) == 0;
}

bool endsWith(const std::string &text, const char *end)
{
    const size_t size = std::strlen(end);
    return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

} // namespace

XmlScanner::XmlScanner(Handler *handler)
    : m_handler(handler)
{
}

bool XmlScanner::fail(const std::string &what)
{
    // Only the first failure is kept, and none once the handler has stopped the reading, so
    // error() stays empty then; the position is the absolute byte count m_offset + m_index.
    if (m_error.empty() && !m_stopped)
        m_error = what + " (at byte " + std::to_string(m_offset + m_index) + ")";
    return false;
}

bool XmlScanner::read(const char *data, size_t size)
{
    // Once failed or stopped, every later piece is refused without being looked at.
    if (!m_error.empty() || m_stopped)
        return false;
    // checkUtf8 also runs m_index over the piece, so a failure there reports the offending byte;
    // the loop below then starts m_index again at 0.
    if (!checkUtf8(reinterpret_cast<const unsigned char *>(data), size))
        return false;
    // Each state's step advances m_index itself; m_state, m_markup and m_reference survive past
    // the end of the piece, so the next read continues any token cut off here.
    for (m_index = 0; m_index < size;) {
        switch (m_state) {
        case State::Content:
            if (!content(data, size))
                return false;
            break;
        case State::Reference: {
            // Reference bytes are taken one at a time, so a reference split between pieces just
            // keeps growing in the next one.
            const char c = data[m_index++];
            if (c == ';') {
                m_state = State::Content;
                if (!reference())
                    return false;
            } else if (m_reference.size() < maxReference) {
                m_reference += c;
            } else {
                return fail("a reference without its end");
            }
            break;
        }
        case State::Markup:
            if (!markup(data, size))
                return false;
            break;
        }
    }
    // m_offset counts every byte of every piece so far; both error positions and m_markupStart are
    // built on it.
    m_offset += size;
    m_index = 0;
    return true;
}

bool XmlScanner::finish()
{
    if (!m_error.empty() || m_stopped)
        return false;
    // A multibyte sequence whose lead byte came in the last piece never got its continuation
    // bytes.
    if (m_continuation != 0)
        return fail("the text ends inside a UTF-8 sequence");
    if (m_state == State::Reference)
        return fail("the document ends inside a reference");
    if (m_state == State::Markup)
        return fail("the document ends inside its markup");
    if (!m_rootSeen)
        return fail("the document has no root element");
    if (!m_open.empty())
        return fail("the document ends before element <" + m_open.back() + "> is closed");
    return true;
}

bool XmlScanner::checkUtf8(const unsigned char *data, size_t size)
{
    // m_continuation, m_low and m_high carry over between calls, so a sequence split across two
    // pieces is checked as one.
    for (m_index = 0; m_index < size; ++m_index) {
        const unsigned char byte = data[m_index];
        if (m_continuation > 0) {
            // The bounds are narrowed only for the first continuation byte and reset to 80..BF for
            // the rest: after E0 the next byte must be A0..BF, which excludes overlong forms below
            // U+0800, and after ED it must be 80..9F, which excludes the surrogates.
            if (byte < m_low || byte > m_high)
                return fail("the text is not valid UTF-8");
            m_low = 0x80;
            m_high = 0xbf;
            --m_continuation;
            continue;
        }
        if (byte < 0x80) {
            // Also stops a NUL byte; bytes from 0x80 up are checked as UTF-8 instead.
            if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                return fail("a control character, which XML does not allow");
            continue;
        }
        // The lead byte decides the number of continuation bytes and the range of the
        // first: no overlong form, no surrogate, nothing beyond U+10FFFF.
        if (byte >= 0xc2 && byte <= 0xdf) {
            // m_low and m_high still hold 80..BF from their last reset; C0 and C1 reach the
            // refusing branch below because they could only start overlong forms.
            m_continuation = 1;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            m_continuation = 2;
            m_low = byte == 0xe0 ? 0xa0 : 0x80;
            m_high = byte == 0xed ? 0x9f : 0xbf;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            // F0 needs 90..BF next (no overlong four-byte form) and F4 needs 80..8F (nothing
            // beyond U+10FFFF); F5..FF and stray continuation bytes are refused below.
            m_continuation = 3;
            m_low = byte == 0xf0 ? 0x90 : 0x80;
            m_high = byte == 0xf4 ? 0x8f : 0xbf;
        } else {
            return fail("the text is not valid UTF-8");
        }
    }
    return true;
}

bool XmlScanner::characters(const char *data, size_t size)
{
    // Empty runs, such as the one between two adjacent tags, never reach the handler.
    if (size == 0)
        return true;
    // Before the root opens or after it closes only white space may appear; references and CDATA
    // there are refused before they reach this point.
    if (m_open.empty()) {
        for (size_t i = 0; i < size; ++i) {
            if (!isSpace(data[i]))
                return fail("text outside the root element");
        }
        return true;
    }
    // A handler that returns false stops the reading without an error, so error() stays empty.
    if (m_handler && !m_handler->text(data, size)) {
        m_stopped = true;
        return false;
    }
    return true;
}

// Text up to the next markup or reference, handed on as one piece.
bool XmlScanner::content(const char *data, size_t size)
{
    // Text runs to the next '<' or '&' or to the end of the piece, so the handler may get one text
    // node in several pieces.
    size_t end = m_index;
    while (end < size && data[end] != '<' && data[end] != '&')
        ++end;
    if (!characters(data + m_index, end - m_index))
        return false;
    m_index = end;
    // The piece ended inside text; the next read continues in Content.
    if (m_index == size)
        return true;
    if (data[m_index] == '<') {
        m_state = State::Markup;
        m_markup.clear();
        // Absolute position of the '<', which instruction uses to tell whether an XML declaration
        // stands at byte 0.
        m_markupStart = m_offset + m_index;
        m_quote = 0;
    } else {
        if (m_open.empty())
            return fail("a reference outside the root element");
        m_state = State::Reference;
        m_reference.clear();
    }
    // Consumes the '<' or '&' itself, which is not kept in m_markup or m_reference.
    ++m_index;
    return true;
}

bool XmlScanner::reference()
{
    m_resolved.clear();
    // Resolves into a member buffer, which is then handed on through characters as a piece of its
    // own.
    if (!resolve(m_reference, m_resolved))
        return fail("the reference &" + m_reference + "; is not defined");
    return characters(m_resolved.data(), m_resolved.size());
}

// Markup up to the '>' that closes it: for a tag the first outside an attribute value, read
// in runs; for a comment the one after "--", for a CDATA section the one after "]]", for a
// processing instruction the one after "?", read byte by byte.
bool XmlScanner::markup(const char *data, size_t size)
{
    // Tags are read in runs, but only once their first byte is known: the byte right after '<'
    // always takes the byte-by-byte path below. m_quote tracks an open attribute value across
    // pieces, so a '>' inside quotes does not end the tag.
    if (!m_markup.empty() && m_markup[0] != '!' && m_markup[0] != '?') {
        size_t end = m_index;
        for (; end < size; ++end) {
            const char c = data[end];
            if (m_quote != 0)
                m_quote = c == m_quote ? 0 : m_quote;
            else if (c == '"' || c == '\'')
                m_quote = c;
            else if (c == '>')
                break;
        }
        // The cap is checked before appending, so a tag that never closes fails once it would pass
        // maxMarkup.
        if (m_markup.size() + (end - m_index) > maxMarkup)
            return fail("markup without its end");
        m_markup.append(data + m_index, end - m_index);
        m_index = end;
        // The piece ended before the '>'; the tag goes on in the next read.
        if (end == size)
            return true;
        // The closing '>' is consumed but not stored.
        ++m_index;
        m_state = State::Content;
        return endMarkup();
    }
    // Byte-by-byte path: the first byte of any markup, and every byte of comments, CDATA sections
    // and processing instructions.
    const char c = data[m_index++];
    if (m_markup.size() >= maxMarkup)
        return fail("markup without its end");
    if (c == '>' && !m_markup.empty()) {
        // The minimum sizes keep the opening from counting as the close: "!--" alone is 3 bytes,
        // so "<!-->" and "<!--->" go on; "![CDATA[" plus "]]" is 10; "?" needs a second byte so
        // "<?>" does not end at its own '?'. A '>' that ends nothing is kept as content.
        const bool ends = startsWith(m_markup, "!--") ? m_markup.size() >= 5 && endsWith(m_markup, "--")
            : startsWith(m_markup, "![CDATA[")        ? m_markup.size() >= 10 && endsWith(m_markup, "]]")
            : startsWith(m_markup, "?")               ? m_markup.size() >= 2 && endsWith(m_markup, "?")
                                                      : false;
        if (ends) {
            m_state = State::Content;
            return endMarkup();
        }
    }
    m_markup += c;
    // A '!' markup must stay a prefix of "!--" or "![CDATA[" until it becomes one, so "<!DOCTYPE"
    // fails as soon as its 'D' arrives.
    if (m_markup[0] == '!' && !isStartOf(m_markup, "!--") && !isStartOf(m_markup, "![CDATA[")
        && !startsWith(m_markup, "!--") && !startsWith(m_markup, "![CDATA["))
        return fail("a declaration that the parts of a workbook do not have");
    return true;
}

bool XmlScanner::endMarkup()
{
    if (m_markup[0] == '/')
        return endTag();
    if (m_markup[0] != '!' && m_markup[0] != '?')
        return startTag();
    if (startsWith(m_markup, "!--")) {
        // The first "--" after the opening must be the closing one: "!-- a -- b --" finds one at
        // 6, not at 11, and fails, while "!----" finds it at 3, which is size - 2.
        if (m_markup.find("--", 3) != m_markup.size() - 2)
            return fail("\"--\" inside a comment");
        return true;
    }
    if (startsWith(m_markup, "![CDATA[")) {
        if (m_open.empty())
            return fail("a CDATA section outside the root element");
        // The content lies between the 8 bytes of "![CDATA[" and the final "]]" and goes on
        // unresolved.
        return characters(m_markup.data() + 8, m_markup.size() - 10);
    }
    return instruction();
}

bool XmlScanner::instruction()
{
    // The target is the name right after the '?'.
    const size_t length = nameLength(m_markup, 1);
    if (length == 0)
        return fail("a processing instruction without its target");
    const std::string target = foldedName(m_markup.substr(1, length));
    // The XML declaration, and only it, comes first of all.
    if (target == "xml" && m_markupStart != 0)
        return fail("an XML declaration that is not at the start");
    const size_t after = 1 + length;
    // After the target must come white space, unless the target runs right up to the final '?' (at
    // size - 1): "?a=b?" fails at its '='.
    if (after < m_markup.size() - 1 && !isSpace(m_markup[after]))
        return fail("a processing instruction with a broken target");
    return true;
}

bool XmlScanner::startTag()
{
    // A trailing '/' marks an empty-element tag; attributes are read only up to it.
    const bool empty = endsWith(m_markup, "/");
    const size_t end = m_markup.size() - (empty ? 1 : 0);
    const size_t length = nameLength(m_markup, 0);
    if (length == 0)
        return fail("a tag without an element name");
    std::string name = m_markup.substr(0, length);
    // The root has been seen and has closed, so this element would be a second root.
    if (m_open.empty() && m_rootSeen)
        return fail("a second root element <" + name + ">");
    m_attributes.clear();
    size_t position = length;
    while (true) {
        // before is used to demand white space in front of every attribute: "<a b='1'c='2'>" fails
        // at c.
        const size_t before = position;
        while (position < end && isSpace(m_markup[position]))
            ++position;
        if (position == end)
            break;
        const size_t attributeLength = nameLength(m_markup, position);
        if (position == before || attributeLength == 0)
            return fail("a broken attribute in <" + name + ">");
        Attribute attribute;
        attribute.name = m_markup.substr(position, attributeLength);
        position += attributeLength;
        while (position < end && isSpace(m_markup[position]))
            ++position;
        if (position == end || m_markup[position] != '=')
            return fail("attribute " + attribute.name + " of <" + name + "> without its value");
        ++position;
        while (position < end && isSpace(m_markup[position]))
            ++position;
        const char quote = position < end ? m_markup[position] : 0;
        // The value must open with a quote and close with the same one before end; an unquoted
        // value or a missing close quote fails.
        const size_t close = quote == '"' || quote == '\'' ? m_markup.find(quote, position + 1) : std::string::npos;
        if (close == std::string::npos || close >= end
            || !resolveValue(m_markup.substr(position + 1, close - position - 1), attribute.value))
            return fail("attribute " + attribute.name + " of <" + name + "> with a broken value");
        position = close + 1;
        // A linear search; duplicate names are refused whatever their values.
        for (const Attribute &other : m_attributes) {
            if (other.name == attribute.name)
                return fail("attribute " + attribute.name + " given twice in <" + name + ">");
        }
        m_attributes.push_back(std::move(attribute));
    }
    // Set before the handler is called, so a second root is refused even if the handler stops
    // here.
    m_rootSeen = true;
    if (m_handler && !m_handler->startElement(name, m_attributes)) {
        m_stopped = true;
        return false;
    }
    if (!empty) {
        m_open.push_back(std::move(name));
        return true;
    }
    // An empty-element tag gets startElement and endElement at once and never enters m_open.
    if (m_handler && !m_handler->endElement(name)) {
        m_stopped = true;
        return false;
    }
    return true;
}

bool XmlScanner::endTag()
{
    const size_t length = nameLength(m_markup, 1);
    if (length == 0)
        return fail("an end tag without an element name");
    // After the name only white space may follow, up to the '>'.
    for (size_t i = 1 + length; i < m_markup.size(); ++i) {
        if (!isSpace(m_markup[i]))
            return fail("a broken end tag");
    }
    // The end tag must name the innermost open element exactly, byte for byte.
    if (m_open.empty() || m_open.back().size() != length || m_markup.compare(1, length, m_open.back()) != 0)
        return fail("end tag </" + m_markup.substr(1, length) + "> where "
                    + (m_open.empty() ? std::string("no element") : "<" + m_open.back() + ">") + " is open");
    // The handler is called while the name is still open, and the element is popped whatever it
    // returns.
    const bool handled = !m_handler || m_handler->endElement(m_open.back());
    m_open.pop_back();
    m_stopped = !handled;
    return handled;
}
