#include "Managers/XMPP/smpacket.h"

#include <QDomElement>
#include <QXmlStreamWriter>

const char* const SMPacket::ns = "urn:xmpp:sm:3";

bool SMPacket::parse(const QDomElement& element)
{
    if (element.isNull() || element.namespaceURI() != QLatin1String(ns))
        return false;
    const QString tag = element.tagName();
    if (tag == QLatin1String("enable")) {
        type = enable;
    } else if (tag == QLatin1String("enabled")) {
        type = enabled;
    } else if (tag == QLatin1String("r")) {
        type = r;
    } else if (tag == QLatin1String("a")) {
        bool ok = false;
        const unsigned int count = element.attribute(QStringLiteral("h")).toUInt(&ok, 10);
        if (!ok) {
            type = invalid;
            return false;
        }
        type = a;
        h = count;
    } else {
        type = invalid;
        return false;
    }
    return true;
}

bool SMPacket::toByteArray(QByteArray* out) const
{
    // The same bytes toXml writes, without a writer for each: the server asks
    // for a count after every few stanzas.
    QByteArray text;
    switch (type) {
    case enable:
        text = QByteArrayLiteral("<enable");
        break;
    case r:
        text = QByteArrayLiteral("<r");
        break;
    case a:
        text = QByteArrayLiteral("<a");
        break;
    default:
        return false;
    }
    text += QByteArrayLiteral(" xmlns=\"") + ns + '"';
    if (type == a)
        text += QByteArrayLiteral(" h=\"") + QByteArray::number(h) + '"';
    text += QByteArrayLiteral("/>");
    *out = text;
    return true;
}
