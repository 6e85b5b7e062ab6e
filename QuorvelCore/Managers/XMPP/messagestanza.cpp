#include "Managers/XMPP/messagestanza.h"

#include <QDomElement>
#include <QTextStream>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <cstring>

namespace {

const QLatin1String kXmlNamespace("http://www.w3.org/XML/1998/namespace");
const QLatin1String kDelayNamespace("urn:xmpp:delay");

// The field a body names: its xml:lang, or a plain "lang".
QString bodyLanguage(const QXmlStreamAttributes& attributes)
{
    const QStringRef lang = attributes.value(kXmlNamespace, QLatin1String("lang"));
    if (!lang.isEmpty())
        return lang.toString();
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.qualifiedName() == QLatin1String("lang"))
            return attribute.value().toString();
    }
    return QString();
}

// An attribute of the stanza's own element, by its name without a prefix.
QString plainAttribute(const QXmlStreamAttributes& attributes, const char* name)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.qualifiedName() == QLatin1String(name))
            return attribute.value().toString();
    }
    return QString();
}

// The next token that matters; false at an error or a declaration.
bool next(QXmlStreamReader* reader)
{
    const QXmlStreamReader::TokenType token = reader->readNext();
    return token != QXmlStreamReader::Invalid && token != QXmlStreamReader::DTD &&
           token != QXmlStreamReader::EntityReference;
}

// The text of the element the reader is at, its descendants' included;
// false at an error.
bool readText(QXmlStreamReader* reader, QString* text)
{
    int depth = 1;
    while (depth > 0) {
        if (!next(reader))
            return false;
        switch (reader->tokenType()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text->append(reader->text());
            break;
        default:
            break;
        }
    }
    return true;
}

// ---- the plain shape, read straight from the text ----
//
// Nearly every message the chat server relays has a plain shape: a
// "message" start tag with its addresses, id, type and language, bodies of
// text with a language, and empty or text-only elements beside them. Such a
// stanza is read here straight from its bytes, without an XML reader. It
// takes only what the full reader reads the same way: anything else (a
// prefix, a namespace declaration on a body, nesting, a comment, CDATA, a
// numeric or unknown reference, a carriage return, a tab or line feed in a
// value, a character XML does not allow, bytes that are not UTF-8, an
// attribute twice) makes it give up, and the full reader decides.

bool isSpaceByte(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isPlainNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// The length of the UTF-8 character at p (before end) that XML allows, 0
// for bytes that are not one (broken, overlong, a surrogate, U+FFFE/U+FFFF).
int plainCharacterLength(const char* p, const char* end)
{
    const uchar b0 = uchar(p[0]);
    const auto continuation = [&](int i) { return p + i < end && (uchar(p[i]) & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        const uchar b1 = uchar(p[1]);
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F))
            return 0;
        if (b0 == 0xEF && b1 == 0xBF && uchar(p[2]) >= 0xBE)
            return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        const uchar b1 = uchar(p[1]);
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// Reads text from p up to stop (a "<" or a value's quote) into *text (when
// given); false when it is not plain. A value may not hold white space
// other than the space, which the full reader would change.
bool readPlainText(const char* p, const char* stop, bool value, QString* text)
{
    const char* runStart = p;
    const auto flush = [&](const char* runEnd) {
        if (text && runEnd > runStart)
            text->append(QString::fromUtf8(runStart, int(runEnd - runStart)));
    };
    while (p < stop) {
        const char c = *p;
        if (uchar(c) >= 0x80) {
            const int length = plainCharacterLength(p, stop);
            if (length == 0)
                return false;
            p += length;
            continue;
        }
        if (c == '&') {
            flush(p);
            static const struct
            {
                const char* name;
                char character;
            } kEntities[] = {
                {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
            bool known = false;
            for (const auto& entity : kEntities) {
                const int size = int(std::strlen(entity.name));
                if (stop - p - 1 >= size && std::memcmp(p + 1, entity.name, size_t(size)) == 0) {
                    if (text)
                        text->append(QLatin1Char(entity.character));
                    p += 1 + size;
                    known = true;
                    break;
                }
            }
            if (!known)
                return false;
            runStart = p;
            continue;
        }
        if (c == '\r' || (uchar(c) < 0x20 && (value || (c != '\n' && c != '\t'))))
            return false;
        if (c == ']' && stop - p >= 3 && p[1] == ']' && p[2] == '>')
            return false;
        ++p;
    }
    flush(p);
    return true;
}

struct PlainAttribute
{
    QByteArray name;
    QString value;
};

// Reads a start tag at p ("<" first) up to its ">"; false when it is not
// plain. Names hold no prefix; the one prefixed attribute taken is
// "xml:lang".
bool readPlainStartTag(const char** at, const char* end, QByteArray* name,
                       QVarLengthArray<PlainAttribute, 8>* attributes, bool* empty)
{
    const char* p = *at + 1;
    const char* nameStart = p;
    if (p >= end || !((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '_'))
        return false;
    while (p < end && isPlainNameByte(*p))
        ++p;
    *name = QByteArray(nameStart, int(p - nameStart));
    attributes->clear();
    for (;;) {
        const char* beforeSpace = p;
        while (p < end && isSpaceByte(*p))
            ++p;
        if (p >= end)
            return false;
        if (*p == '>' || *p == '/') {
            *empty = *p == '/';
            if (*empty && (++p >= end || *p != '>'))
                return false;
            *at = p + 1;
            return true;
        }
        if (p == beforeSpace)
            return false; // no space before an attribute
        const char* attributeStart = p;
        while (p < end && (isPlainNameByte(*p) || *p == ':'))
            ++p;
        PlainAttribute attribute;
        attribute.name = QByteArray(attributeStart, int(p - attributeStart));
        if (attribute.name.isEmpty() ||
            (attribute.name.contains(':') && attribute.name != "xml:lang"))
            return false;
        for (const PlainAttribute& earlier : qAsConst(*attributes)) {
            if (earlier.name == attribute.name)
                return false;
        }
        while (p < end && isSpaceByte(*p))
            ++p;
        if (p >= end || *p != '=')
            return false;
        ++p;
        while (p < end && isSpaceByte(*p))
            ++p;
        if (p >= end || (*p != '\'' && *p != '"'))
            return false;
        const char quote = *p++;
        const char* valueEnd = static_cast<const char*>(std::memchr(p, quote, size_t(end - p)));
        if (!valueEnd || std::memchr(p, '<', size_t(valueEnd - p)) ||
            !readPlainText(p, valueEnd, true, &attribute.value))
            return false;
        p = valueEnd + 1;
        attributes->append(attribute);
    }
}

const QString* plainAttribute(const QVarLengthArray<PlainAttribute, 8>& attributes,
                              const char* name)
{
    for (const PlainAttribute& attribute : attributes) {
        if (attribute.name == name)
            return &attribute.value;
    }
    return nullptr;
}

// Reads up to the end tag of the element just opened (text only inside);
// false when it is not plain.
bool readPlainContent(const char** at, const char* end, const QByteArray& name, QString* text)
{
    const char* p = *at;
    const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
    if (!lt || !readPlainText(p, lt, false, text))
        return false;
    p = lt + 1;
    if (p >= end || *p != '/' || end - p - 1 < name.size() ||
        std::memcmp(p + 1, name.constData(), size_t(name.size())) != 0)
        return false;
    p += 1 + name.size();
    while (p < end && isSpaceByte(*p))
        ++p;
    if (p >= end || *p != '>')
        return false;
    *at = p + 1;
    return true;
}

// The default namespace the stream's header declares (the stanza's unless it
// declares its own); false when the header does not read.
bool headerNamespace(const QByteArray& header, QString* ns)
{
    if (header.isEmpty()) {
        ns->clear();
        return true;
    }
    // A stream keeps its header: it is read once.
    thread_local QByteArray knownHeader;
    thread_local QString knownNamespace;
    thread_local bool knownRead = false;
    if (header != knownHeader) {
        QXmlStreamReader reader;
        reader.addData(header);
        reader.addData(QByteArrayLiteral("</stream:stream>"));
        knownRead = reader.readNextStartElement() && !reader.hasError();
        knownNamespace.clear();
        const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
        for (const QXmlStreamNamespaceDeclaration& declaration : declarations) {
            if (declaration.prefix().isEmpty())
                knownNamespace = declaration.namespaceUri().toString();
        }
        knownHeader = header;
    }
    *ns = knownNamespace;
    return knownRead;
}

struct PlainStanza
{
    QString ns;
    QString from;
    QString to;
    QString id;
    QString type;
    bool delayed = false;
    QList<MessageStanza::Body> bodies;
};

bool readPlainMessage(const QByteArray& stanza, const QByteArray& header, PlainStanza* out)
{
    const char* p = stanza.constData();
    const char* end = p + stanza.size();
    while (end > p && isSpaceByte(end[-1]))
        --end;
    while (p < end && isSpaceByte(*p))
        ++p;
    if (p >= end || *p != '<' || !headerNamespace(header, &out->ns))
        return false;
    QByteArray name;
    QVarLengthArray<PlainAttribute, 8> attributes;
    bool empty = false;
    if (!readPlainStartTag(&p, end, &name, &attributes, &empty) || name != "message")
        return false;
    for (const PlainAttribute& attribute : qAsConst(attributes)) {
        if (attribute.name == "from")
            out->from = attribute.value;
        else if (attribute.name == "to")
            out->to = attribute.value;
        else if (attribute.name == "id")
            out->id = attribute.value;
        else if (attribute.name == "type")
            out->type = attribute.value;
        else if (attribute.name == "xmlns")
            out->ns = attribute.value;
        else if (attribute.name != "xml:lang")
            return false;
    }
    if (empty)
        return p == end;
    for (;;) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        // White space or text between the children counts for nothing, but
        // must be text XML allows.
        if (!lt || !readPlainText(p, lt, false, nullptr))
            return false;
        p = lt;
        if (end - p >= 2 && p[1] == '/') {
            const char* close = p;
            if (!readPlainContent(&close, end, QByteArrayLiteral("message"), nullptr))
                return false;
            // readPlainContent starts with text: none is left before the
            // end tag here.
            return close == end;
        }
        if (!readPlainStartTag(&p, end, &name, &attributes, &empty))
            return false;
        if (name == "body") {
            MessageStanza::Body body;
            for (const PlainAttribute& attribute : qAsConst(attributes)) {
                if (attribute.name != "xml:lang" && attribute.name != "lang")
                    return false;
            }
            const QString* xmlLang = plainAttribute(attributes, "xml:lang");
            const QString* lang = plainAttribute(attributes, "lang");
            body.field = xmlLang && !xmlLang->isEmpty() ? *xmlLang : lang ? *lang : QString();
            if (!empty && !readPlainContent(&p, end, name, &body.text))
                return false;
            out->bodies.append(body);
            continue;
        }
        const QString* ns = plainAttribute(attributes, "xmlns");
        if (name == "delay" && ns && *ns == kDelayNamespace)
            out->delayed = true;
        if (!empty && !readPlainContent(&p, end, name, nullptr))
            return false;
    }
}
} // namespace

bool MessageStanza::read(const QByteArray& stanza, MessageStanza* out,
                         const QByteArray& streamHeader)
{
    PlainStanza plain;
    if (readPlainMessage(stanza, streamHeader, &plain)) {
        MessageStanza result;
        result.elementName = QStringLiteral("message");
        result.elementNamespace = plain.ns;
        result.fromAddress = plain.from;
        result.toAddress = plain.to;
        result.stanzaId = plain.id;
        result.stanzaType = plain.type;
        result.delayed = plain.delayed;
        result.bodyList = plain.bodies;
        *out = result;
        return true;
    }
    QXmlStreamReader reader;
    if (!streamHeader.isEmpty())
        reader.addData(streamHeader);
    reader.addData(stanza);
    if (!streamHeader.isEmpty())
        reader.addData(QByteArrayLiteral("</stream:stream>"));
    int wanted = streamHeader.isEmpty() ? 1 : 2; // the stanza's depth
    int depth = 0;
    MessageStanza result;
    bool inStanza = false;
    while (!reader.atEnd()) {
        if (!next(&reader))
            return false;
        const QXmlStreamReader::TokenType token = reader.tokenType();
        if (token == QXmlStreamReader::EndElement) {
            if (--depth < wanted - 1)
                return false; // the stream's end before the stanza's
            if (inStanza && depth == wanted - 1)
                break;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth < wanted)
            continue;
        if (depth == wanted) {
            if (inStanza)
                return false; // a second stanza
            inStanza = true;
            const QXmlStreamAttributes attributes = reader.attributes();
            result.elementName = reader.name().toString();
            result.elementNamespace = reader.namespaceUri().toString();
            result.fromAddress = plainAttribute(attributes, "from");
            result.toAddress = plainAttribute(attributes, "to");
            result.stanzaId = plainAttribute(attributes, "id");
            result.stanzaType = plainAttribute(attributes, "type");
            continue;
        }
        // A child of the stanza: its bodies and its delay count; anything
        // deeper is read past.
        const bool ownNamespace = reader.namespaceUri() == result.elementNamespace;
        if (ownNamespace && reader.name() == QLatin1String("body") &&
            reader.qualifiedName() == QLatin1String("body")) {
            Body body;
            body.field = bodyLanguage(reader.attributes());
            if (!readText(&reader, &body.text))
                return false;
            result.bodyList.append(body);
        } else {
            if (reader.name() == QLatin1String("delay") && reader.namespaceUri() == kDelayNamespace)
                result.delayed = true;
            QString ignored;
            if (!readText(&reader, &ignored))
                return false;
        }
        --depth;
    }
    if (!inStanza || reader.hasError())
        return false;
    // Nothing but the stream's end may follow.
    while (!reader.atEnd()) {
        if (!next(&reader))
            return false;
        if (reader.tokenType() == QXmlStreamReader::StartElement)
            return false;
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return false;
    *out = result;
    return true;
}

bool MessageStanza::read(const QDomElement& element, MessageStanza* out)
{
    if (element.isNull())
        return false;
    QByteArray text;
    QTextStream stream(&text);
    stream.setCodec("UTF-8");
    element.save(stream, 0);
    stream.flush();
    return read(text, out);
}

void MessageStanza::addBodyFields(QJsonObject* object, const QStringList& fromAddresses) const
{
    for (const Body& body : bodyList) {
        if (body.field.isEmpty())
            object->insert(QStringLiteral("MESSAGE_BODY"), body.text);
        else if (body.field == QLatin1String("MESSAGE_ID"))
            object->insert(QStringLiteral("SECONDARY_MESSAGE_ID"), body.text);
        else if (!fromAddresses.contains(body.field))
            object->insert(body.field, body.text);
    }
}
