#ifndef CHATCOPYMODULE_H
#define CHATCOPYMODULE_H

#include <QString>

// The chat server's side of the one-to-one archive: a module of the stack's
// own that copies each one-to-one message between two accounts of the host
// (those with a text body, whether the receiver is online or not) to the
// recorder's account, wrapped in a forwarded element and sent from the host's
// own address. Copies wait in the server's offline store while the recorder is
// away. Messages to or from the recorder or an account it is told to leave
// out are not copied.
class ChatCopyModule
{
public:
    static QString name() { return QStringLiteral("quorvel_chatcopy"); }
    static QString fileName() { return QStringLiteral("mod_quorvel_chatcopy.lua"); }
    static QString text();
};

#endif // CHATCOPYMODULE_H
