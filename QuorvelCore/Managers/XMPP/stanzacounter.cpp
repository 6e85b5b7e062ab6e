#include "Managers/XMPP/stanzacounter.h"

#include "Managers/XMPP/countingsocket.h"
#include "Managers/XMPP/smpacket.h"
#include "foundation/simpleqtlogger.h"
#include "streamscanner.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmppClient.h>
#include <QXmppOutgoingClient.h>

namespace {

const char* const kClientNamespace = "jabber:client";
const char* const kStreamNamespace = "http://etherx.jabber.org/streams";

bool isCountedName(const QString& tag)
{
    return tag == QLatin1String("message") || tag == QLatin1String("presence") ||
           tag == QLatin1String("iq");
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
    socket = qobject_cast<CountingSocket*>(stream->socket());
    if (!socket)
        L_ERROR(QStringLiteral("StanzaCounter::setClient | the stream's socket does not count"));
}

bool StanzaCounter::handleStanza(const QDomElement& element)
{
    if (element.isNull())
        return false;
    const QString ns = element.namespaceURI();
    if (ns == QLatin1String(kStreamNamespace) && element.tagName() == QLatin1String("features")) {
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
    if (ns == QLatin1String(StreamScanner::skippedNamespace)) {
        // A stanza the gate left out: handled as far as the server goes,
        // nothing for anyone else.
        if (isCountedName(element.attribute(QStringLiteral("stanza"))))
            ++received;
        return true;
    }
    if (ns == QLatin1String(kClientNamespace) && isCountedName(element.tagName()))
        ++received;
    return false;
}

void StanzaCounter::offerStreamManagement(const QString& tag, const QString& h)
{
    QXmppClient* owner = client();
    if (!owner)
        return;
    QDomDocument document;
    QDomElement element = document.createElementNS(QLatin1String(SMPacket::ns), tag);
    if (!h.isNull())
        element.setAttribute(QStringLiteral("h"), h);
    const QList<QXmppClientExtension*> extensions = owner->extensions();
    for (QXmppClientExtension* extension : extensions) {
        if (extension != this && extension->handleStanza(element))
            break;
    }
}

bool StanzaCounter::sendRaw(const QByteArray& data)
{
    return stream && stream->isConnected() && stream->sendData(data);
}

unsigned int StanzaCounter::sentCount() const
{
    // The server counts modulo 2^32 as well.
    return socket ? unsigned(socket->stanzasWritten() - sentBefore) : 0;
}

void StanzaCounter::reset()
{
    sentBefore = socket ? socket->stanzasWritten() : 0;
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
