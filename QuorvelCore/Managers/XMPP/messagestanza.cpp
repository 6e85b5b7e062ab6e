#include "Managers/XMPP/messagestanza.h"

#include <QDomElement>
#include <QTextStream>
#include <QXmlStreamReader>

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

} // namespace

bool MessageStanza::read(const QByteArray& stanza, MessageStanza* out,
                         const QByteArray& streamHeader)
{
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
