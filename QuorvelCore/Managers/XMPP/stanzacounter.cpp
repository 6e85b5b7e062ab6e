#include "Managers/XMPP/stanzacounter.h"

#include "Managers/XMPP/smpacket.h"
#include "foundation/simpleqtlogger.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>
#include <QXmppClient.h>
#include <QXmppOutgoingClient.h>

namespace {

const char* const kClientNamespace = "jabber:client";
const char* const kStreamNamespace = "http://etherx.jabber.org/streams";

// A namespace and a tag name, as QString or QStringRef.
template <typename Text> bool isStanza(const Text& ns, const Text& tag)
{
    return ns == QLatin1String(kClientNamespace) &&
           (tag == QLatin1String("message") || tag == QLatin1String("presence") ||
            tag == QLatin1String("iq"));
}

bool startsWithStanza(const QString& text)
{
    int first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    const QStringRef rest = text.midRef(first);
    return rest.startsWith(QLatin1String("<message")) ||
           rest.startsWith(QLatin1String("<presence")) || rest.startsWith(QLatin1String("<iq"));
}

bool isAckOrRequest(const QDomElement& element)
{
    return element.namespaceURI() == QLatin1String(SMPacket::ns) &&
           (element.tagName() == QLatin1String("a") || element.tagName() == QLatin1String("r"));
}

// Only a chunk this short is ever read from the log: one of nothing but
// <a/> and <r/> elements.
const int kLongestPacketChunk = 1024;

// A chunk that is a single empty stream-management element with nothing but
// its namespace and a count, as servers send <a/> and <r/>: its tag and the
// count's text (null for none). False for anything else, which the full
// reader takes.
bool readLonePacket(QStringRef text, QString* tag, QString* count)
{
    text = text.trimmed();
    if (!text.startsWith(QLatin1Char('<')) || !text.endsWith(QLatin1String("/>")))
        return false;
    const QVector<QStringRef> parts =
        text.mid(1, text.size() - 3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || (parts[0] != QLatin1String("a") && parts[0] != QLatin1String("r")))
        return false;
    bool inNamespace = false;
    QString h;
    for (int i = 1; i < parts.size(); ++i) {
        // name='value' or name="value", with no markup or entity in the value.
        const QStringRef& part = parts[i];
        const int equals = part.indexOf(QLatin1Char('='));
        if (equals <= 0 || part.size() < equals + 3)
            return false;
        const QChar quote = part.at(equals + 1);
        if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) ||
            part.at(part.size() - 1) != quote)
            return false;
        const QStringRef name = part.left(equals);
        const QStringRef value = part.mid(equals + 2, part.size() - equals - 3);
        for (const QChar c : value) {
            if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('\'') ||
                c == QLatin1Char('"'))
                return false;
        }
        if (name == QLatin1String("xmlns") && !inNamespace && value == QLatin1String(SMPacket::ns))
            inNamespace = true;
        else if (name == QLatin1String("h") && h.isNull())
            h = value.toString();
        else
            return false;
    }
    if (!inNamespace)
        return false;
    *tag = parts[0].toString();
    *count = h;
    return true;
}

// A chunk of nothing but such elements, with white space between: each one's
// tag and count, in order.
bool readLonePackets(const QString& chunk, QList<QPair<QString, QString>>* packets)
{
    QStringRef rest = QStringRef(&chunk).trimmed();
    while (!rest.isEmpty()) {
        const int end = rest.indexOf(QLatin1String("/>"));
        if (end < 0)
            return false;
        QString tag;
        QString count;
        if (!readLonePacket(rest.left(end + 2), &tag, &count))
            return false;
        packets->append({tag, count});
        rest = rest.mid(end + 2).trimmed();
    }
    return !packets->isEmpty();
}

} // namespace

void StanzaCounter::setClient(QXmppClient* client)
{
    QXmppClientExtension::setClient(client);
    stream = client->findChild<QXmppOutgoingClient*>();
    if (!stream) {
        L_ERROR(QStringLiteral("StanzaCounter::setClient | the client has no stream"));
        return;
    }
    connect(stream.data(), &QXmppLoggable::logMessage, this, &StanzaCounter::streamLog,
            Qt::DirectConnection);
}

bool StanzaCounter::handleStanza(const QDomElement& element)
{
    if (element.namespaceURI() == QLatin1String(kStreamNamespace) &&
        element.tagName() == QLatin1String("features")) {
        // QDomElement is a shared handle: removing the children here hides
        // them from the library, which reads the features after us.
        QDomElement features = element;
        QDomElement child = features.firstChildElement();
        offered = false;
        while (!child.isNull()) {
            const QDomElement next = child.nextSiblingElement();
            if (child.namespaceURI() == QLatin1String(SMPacket::ns)) {
                offered = true;
                features.removeChild(child);
            }
            child = next;
        }
        return false;
    }
    // Our own offers of <a/> and <r/> come here first too.
    if (isAckOrRequest(element))
        return false;
    const QDomNode chunk = element.parentNode();
    if (!chunk.isElement()) {
        if (isStanza(element.namespaceURI(), element.tagName()))
            ++received;
        return false;
    }
    // An element of the library's parsed chunk: the <a/> and <r/> it
    // consumed before this element are offered now, at their place in the
    // chunk, and those after the chunk's last element once it is counted.
    if (chunkRoot != chunk) {
        chunkRoot = chunk;
        lastHandled = QDomElement();
    }
    chunkText.clear();
    offerBetween(lastHandled, element, chunk);
    lastHandled = element;
    if (isStanza(element.namespaceURI(), element.tagName()))
        ++received;
    QDomElement next = element.nextSiblingElement();
    while (isAckOrRequest(next))
        next = next.nextSiblingElement();
    if (next.isNull()) {
        chunkRoot = QDomNode();
        lastHandled = QDomElement();
        offerBetween(element, QDomElement(), chunk);
    }
    return false;
}

bool StanzaCounter::sendRaw(const QByteArray& data)
{
    return stream && stream->isConnected() && stream->sendData(data);
}

void StanzaCounter::reset()
{
    sent = 0;
    received = 0;
    held = false;
}

void StanzaCounter::holdFromCurrentStanza()
{
    if (held)
        return;
    held = true;
    // The stanza being handled was counted when it came in.
    heldAt = received > 0 ? received - 1 : 0;
}

void StanzaCounter::streamLog(QXmppLogger::MessageType type, const QString& text)
{
    if (type == QXmppLogger::SentMessage) {
        if (startsWithStanza(text))
            ++sent;
        return;
    }
    if (type != QXmppLogger::ReceivedMessage)
        return;
    // A new chunk. What is left of the one before (whose handling stopped
    // half way, as a stream ends) is never offered: it may be a count of a
    // stream that is gone.
    chunkRoot = QDomNode();
    lastHandled = QDomElement();
    chunkText.clear();
    if (text.size() > kLongestPacketChunk || !text.contains(QLatin1String(SMPacket::ns)))
        return;
    // Nothing but <a/> and <r/>: the library hands nothing of it over.
    QList<QPair<QString, QString>> packets;
    if (readLonePackets(text, &packets)) {
        for (const auto& packet : qAsConst(packets))
            offerPacket(packet.first, packet.second);
        return;
    }
    // Anything else short: read only if the library hands nothing over.
    chunkText = text;
    queueFinish();
}

void StanzaCounter::queueFinish()
{
    if (finishQueued)
        return;
    finishQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            finishQueued = false;
            finishChunk();
        },
        Qt::QueuedConnection);
}

void StanzaCounter::offerBetween(const QDomElement& from, const QDomElement& to,
                                 const QDomNode& chunk)
{
    QDomElement element = from.isNull() ? chunk.firstChildElement() : from.nextSiblingElement();
    while (!element.isNull() && element != to) {
        if (isAckOrRequest(element))
            offer(element);
        element = element.nextSiblingElement();
    }
}

void StanzaCounter::finishChunk()
{
    // Still set only when the library handed nothing of the chunk over.
    if (chunkText.isEmpty())
        return;
    const QString text = chunkText;
    chunkText.clear();
    readChunk(text);
}

void StanzaCounter::readChunk(const QString& chunk)
{
    // A short chunk the library handed nothing of over: its <a/> and <r/>
    // are read inside a stream element of our own.
    QStringRef body(&chunk);
    body = body.trimmed();
    if (body.startsWith(QLatin1String("<?xml"))) {
        const int end = body.indexOf(QLatin1String("?>"));
        body = end < 0 ? QStringRef() : body.mid(end + 2).trimmed();
    }
    if (body.startsWith(QLatin1String("<stream:stream"))) {
        const int end = body.indexOf(QLatin1Char('>'));
        body = end < 0 ? QStringRef() : body.mid(end + 1);
    }
    if (body.endsWith(QLatin1String("</stream:stream>")))
        body.chop(int(qstrlen("</stream:stream>")));
    QXmlStreamReader reader;
    reader.addData(QStringLiteral("<stream:stream xmlns='jabber:client' "
                                  "xmlns:stream='http://etherx.jabber.org/streams'>"));
    reader.addData(body.toString());
    reader.addData(QStringLiteral("</stream:stream>"));
    if (!reader.readNextStartElement()) {
        L_WARN(QStringLiteral("StanzaCounter::readChunk | unreadable chunk"));
        return;
    }
    while (reader.readNextStartElement()) {
        const QStringRef tag = reader.name();
        if (reader.namespaceUri() == QLatin1String(SMPacket::ns) &&
            (tag == QLatin1String("a") || tag == QLatin1String("r")))
            offerPacket(tag.toString(), reader.attributes().value(QStringLiteral("h")).toString());
        reader.skipCurrentElement();
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        L_WARN(QStringLiteral("StanzaCounter::readChunk | unreadable chunk: ") +
               reader.errorString());
}

void StanzaCounter::offerPacket(const QString& tag, const QString& h)
{
    QDomDocument document;
    QDomElement element = document.createElementNS(QLatin1String(SMPacket::ns), tag);
    if (!h.isNull())
        element.setAttribute(QStringLiteral("h"), h);
    offer(element);
}

void StanzaCounter::offer(const QDomElement& element)
{
    QXmppClient* owner = client();
    if (!owner)
        return;
    const QList<QXmppClientExtension*> extensions = owner->extensions();
    for (QXmppClientExtension* extension : extensions) {
        if (extension->handleStanza(element))
            break;
    }
}
