#pragma once

#include <cstddef>
#include <cstring>
#include <string>

typedef struct XML_ParserStruct *XML_Parser;

// Reads an XML document piece by piece, as it is inflated, through expat, which checks that
// it is well-formed XML 1.0 and complete. A document type declaration is refused: the parts
// of a workbook have none, and none may bring entities into them. Elements, attributes
// (references resolved) and text (resolved as well, in pieces) go to a handler, which may
// stop the reading. Names reach the handler as written, with their prefix if any: the
// workbook's parts name their elements without one.
class XmlParser
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // Each returns false to stop the reading; the handler then says why. The attributes
        // come as name, value, name, value, ..., ending with a null.
        virtual bool startElement(const char *name, const char **attributes) = 0;
        virtual bool endElement(const char *name) = 0;
        virtual bool text(const char *data, size_t size) = 0;
    };

    explicit XmlParser(Handler *handler = nullptr);
    ~XmlParser();
    XmlParser(const XmlParser &) = delete;
    XmlParser &operator=(const XmlParser &) = delete;

    // Whether an element or attribute has the given name; most differ in their first letter.
    static bool named(const char *name, const char *literal)
    {
        return name[0] == literal[0] && std::strcmp(name, literal) == 0;
    }
    // The value of the element's attribute of that name, or null when it has none.
    static const char *find(const char **attributes, const char *name)
    {
        for (; *attributes; attributes += 2) {
            if (named(attributes[0], name))
                return attributes[1];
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
    static void startElement(void *parser, const char *name, const char **attributes);
    static void endElement(void *parser, const char *name);
    static void text(void *parser, const char *data, int size);
    static void documentType(void *parser, const char *, const char *, const char *, int);
    bool parse(const char *data, int size, bool last);
    void stop(const std::string &error);

    XML_Parser m_parser;
    Handler *m_handler;
    bool m_stopped = false;
    std::string m_error;
};
