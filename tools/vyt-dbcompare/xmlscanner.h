#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads an XML document piece by piece, as it is inflated, and checks that it is
// well-formed and complete: valid UTF-8 of XML's characters, one root element, every
// element closed in the order opened, attributes quoted and given once, references that
// XML defines, nothing but white space, comments and processing instructions outside the
// root, and the document not ending before its root is closed. A document type
// declaration is refused: the parts of a workbook have none. Elements, attributes (their
// references resolved) and text (resolved as well, in pieces) go to a handler, which may
// stop the reading.
class XmlScanner
{
public:
    struct Attribute {
        std::string name;
        std::string value;
    };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        // Each returns false to stop the reading; the handler then says why.
        virtual bool startElement(const std::string &name, const std::vector<Attribute> &attributes) = 0;
        virtual bool endElement(const std::string &name) = 0;
        virtual bool text(const char *data, size_t size) = 0;
    };

    explicit XmlScanner(Handler *handler = nullptr);

    // Whether an element or attribute has the given name, told apart fast for the handlers.
    template <size_t size>
    static bool named(const std::string &name, const char (&literal)[size])
    {
        return name.size() == size - 1 && std::memcmp(name.data(), literal, size - 1) == 0;
    }
    // The value of the element's attribute of that name, or null when it has none.
    template <size_t size>
    static const std::string *find(const std::vector<Attribute> &attributes, const char (&name)[size])
    {
        for (const Attribute &attribute : attributes) {
            if (named(attribute.name, name))
                return &attribute.value;
        }
        return nullptr;
    }

    // Reads the next piece of the document; false once it is not well-formed or the
    // handler has stopped the reading.
    bool read(const char *data, size_t size);
    // After the last piece: whether the document is complete.
    bool finish();
    // Why the document is not well-formed or complete; empty when the handler stopped it.
    const std::string &error() const { return m_error; }

private:
    enum class State { Content, Reference, Markup };

    bool content(const char *data, size_t size);
    bool markup(const char *data, size_t size);
    bool endMarkup();
    bool startTag();
    bool endTag();
    bool instruction();
    bool reference();
    bool checkUtf8(const unsigned char *data, size_t size);
    bool characters(const char *data, size_t size);
    bool fail(const std::string &what);

    Handler *m_handler;
    State m_state = State::Content;
    std::string m_markup;    // from after '<' up to the '>' not yet read
    char m_quote = 0;        // the quote of the attribute value being read in a tag
    std::string m_reference; // from after '&' up to the ';' not yet read
    std::string m_resolved;
    std::vector<std::string> m_open;
    std::vector<Attribute> m_attributes;
    bool m_rootSeen = false;
    bool m_stopped = false;
    std::uint64_t m_offset = 0;      // of the piece being read
    size_t m_index = 0;              // in the piece being read
    std::uint64_t m_markupStart = 0; // where the markup being read starts
    // Continuation bytes still due in the UTF-8 sequence being read, and the range of the next.
    int m_continuation = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xbf;
    std::string m_error;
};
