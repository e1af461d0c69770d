/*
 * Wraps one expat parser. The constructor registers static callbacks, with this object as user
 * data, that forward to the handler. A handler's false, or any document type declaration, ends the
 * parsing through stop. Otherwise parse records expat's error with its line and column. read feeds
 * the pieces and finish feeds the final empty one, and once stopped, every later call returns
 * false.
 */
#include "xmlparser.h"

#include <expat.h>

#include <climits>

XmlParser::XmlParser(Handler *handler)
    : m_parser(XML_ParserCreate(nullptr))
    , m_handler(handler)
{
    // With no parser, m_stopped makes parse refuse every piece, so the null parser is never used.
    if (!m_parser) {
        m_stopped = true;
        m_error = "out of memory";
        return;
    }
    XML_SetUserData(m_parser, this);
    XML_SetStartDoctypeDeclHandler(m_parser, documentType);
    // Without a handler, no element or text callbacks are set, so only well-formedness and the ban
    // on a document type are checked.
    if (m_handler) {
        XML_SetElementHandler(m_parser, startElement, endElement);
        XML_SetCharacterDataHandler(m_parser, text);
    }
}

XmlParser::~XmlParser()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

void XmlParser::stop(const std::string &error)
{
    m_stopped = true;
    m_error = error;
    // The stopped parser makes the pending XML_Parse fail, and parse then keeps this error instead
    // of expat's.
    XML_StopParser(m_parser, XML_FALSE);
}

void XmlParser::startElement(void *parser, const char *name, const char **attributes)
{
    XmlParser &self = *static_cast<XmlParser *>(parser);
    if (!self.m_handler->startElement(name, attributes))
        self.stop(std::string());
}

void XmlParser::endElement(void *parser, const char *name)
{
    XmlParser &self = *static_cast<XmlParser *>(parser);
    if (!self.m_handler->endElement(name))
        self.stop(std::string());
}

void XmlParser::text(void *parser, const char *data, int size)
{
    XmlParser &self = *static_cast<XmlParser *>(parser);
    if (!self.m_handler->text(data, static_cast<size_t>(size)))
        self.stop(std::string());
}

void XmlParser::documentType(void *parser, const char *, const char *, const char *, int)
{
    static_cast<XmlParser *>(parser)->stop("a document type declaration, which the workbook's parts do not have");
}

bool XmlParser::parse(const char *data, int size, bool last)
{
    if (m_stopped)
        return false;
    if (XML_Parse(m_parser, data, size, last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
        return true;
    // m_stopped already set means stop() ended the parsing, so its message, empty for a handler,
    // stays.
    if (!m_stopped) {
        m_stopped = true;
        m_error = std::string(XML_ErrorString(XML_GetErrorCode(m_parser))) + " at line "
            + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column "
            + std::to_string(XML_GetCurrentColumnNumber(m_parser));
    }
    return false;
}

bool XmlParser::read(const char *data, size_t size)
{
    while (size > 0) {
        // XML_Parse takes an int length, so larger inputs are fed in pieces of at most INT_MAX
        // bytes.
        const int piece = size > INT_MAX ? INT_MAX : static_cast<int>(size);
        if (!parse(data, piece, false))
            return false;
        data += piece;
        size -= static_cast<size_t>(piece);
    }
    return !m_stopped;
}

bool XmlParser::finish()
{
    // The final call, with no data, makes expat report an unclosed document as an error.
    return parse(nullptr, 0, true);
}
