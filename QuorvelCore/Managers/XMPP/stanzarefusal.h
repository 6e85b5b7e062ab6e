#ifndef STANZAREFUSAL_H
#define STANZAREFUSAL_H

#include "foundation/quorvelcore_export.h"
#include "model/messagebase.h"

#include <QString>
#include <QXmppStanza.h>

class Message;

// The chat server's answer that it will not pass one of our messages on (a
// message stanza of type "error" with our message's id): why, as the person
// is told, and whether the answer is about that message at all. Only an
// answer from where the message went (its recipient's or room's address,
// as the server routes such answers) or from the server itself counts:
// anyone else naming the id is not asked.
class QUORVELCORE_EXPORT StanzaRefusal
{
public:
    // Why a refusal with this error happened, as the person is told.
    static MessageBase::SendFailure reasonOf(const QXmppStanza::Error& error);
    // Whether an error from `from` (a full or bare address) is about the
    // message: from its addressee (a person's bare address or any of his
    // sessions, a room's own bare address) or from the chat server's domain.
    static bool concerns(const Message& message, const QString& from, const QString& serverDomain);
    // A line for the log: the error's condition and text.
    static QString describe(const QXmppStanza::Error& error);
};

#endif // STANZAREFUSAL_H
