#ifndef MESSAGESTANZA_H
#define MESSAGESTANZA_H

#include "foundation/quorvelcore_export.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QDomElement;

// A message stanza as read from its text: its addresses, id and type, its
// body elements with the field each one names, and whether it carries a
// delay (a room's replayed history). The one reader of message stanzas: of
// the chat server's stream and of the web service's replies alike.
//
// A body without a language is the message's text; a body's language
// (xml:lang, or a plain "lang") names the field it carries. Only the
// stanza's own children count: bodies in another namespace or nested deeper
// are not the stanza's. Documents with a document type declaration (and so
// with entity declarations) are refused, and so is anything that is not one
// well-formed element.
class QUORVELCORE_EXPORT MessageStanza
{
public:
    struct Body
    {
        // "" for the message's text.
        QString field;
        QString text;
    };

    // Reads one stanza's UTF-8 text. With a stream header (a stream's start
    // tag), the stanza is read inside it, with the namespaces it declares.
    static bool read(const QByteArray& stanza, MessageStanza* out,
                     const QByteArray& streamHeader = QByteArray());
    // Reads an element of a document (through its text, so the rules are
    // the same).
    static bool read(const QDomElement& element, MessageStanza* out);

    // The element's local name ("message" for a message) and namespace.
    QString name() const { return elementName; }
    QString namespaceUri() const { return elementNamespace; }
    QString from() const { return fromAddress; }
    QString to() const { return toAddress; }
    QString id() const { return stanzaId; }
    QString type() const { return stanzaType; }
    bool isError() const { return stanzaType == QLatin1String("error"); }
    bool isGroupChat() const { return stanzaType == QLatin1String("groupchat"); }
    bool isDelayed() const { return delayed; }
    const QList<Body>& bodies() const { return bodyList; }

    // The bodies as message fields, into object: the text as "MESSAGE_BODY",
    // a "MESSAGE_ID" body as "SECONDARY_MESSAGE_ID", every other one under
    // its own name; a later body takes the place of an earlier one of the
    // same name. The fields named in fromAddresses are left as they are:
    // the stanza's addresses gave them, and a body may not say otherwise.
    void addBodyFields(QJsonObject* object, const QStringList& fromAddresses) const;

private:
    QString elementName;
    QString elementNamespace;
    QString fromAddress;
    QString toAddress;
    QString stanzaId;
    QString stanzaType;
    bool delayed = false;
    QList<Body> bodyList;
};

#endif // MESSAGESTANZA_H
