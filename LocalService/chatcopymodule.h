#ifndef CHATCOPYMODULE_H
#define CHATCOPYMODULE_H

#include <QString>

// The chat server's side of the one-to-one archive: a module of the stack's
// own that copies each one-to-one message between two accounts of the host
// (those with a text body, whether the receiver is online or not; not one its
// receiver's block list refused, nor one to no account) to the recorder's
// account, wrapped in a forwarded element and sent from the host's own
// address. Messages to or from the recorder or an account it is told to
// leave out are not copied, nor a message larger than the recorder reads
// whole once wrapped (none the program writes is).
//
// A copy is kept in the server's own storage, under a number that grows with
// each copy (its key, the wrapper's id), until the recorder says it stored
// it: a recorder killed with copies on their way, or away for a while, gets
// them again, in the order they came. The recorder asks for them once a
// session starts, and gets the new ones as they come from then on:
//   <iq type="set" to=HOST><copies xmlns="urn:quorvel:chat-copies"/></iq>
// is answered with every copy still kept, oldest first, then the result;
//   <iq type="set" to=HOST><stored xmlns="urn:quorvel:chat-copies" key=KEY/></iq>
// lets the server forget the copy KEY. No other account may ask either.
class ChatCopyModule
{
public:
    static QString name() { return QStringLiteral("quorvel_chatcopy"); }
    static QString fileName() { return QStringLiteral("mod_quorvel_chatcopy.lua"); }
    static QString copiesNamespace() { return QStringLiteral("urn:quorvel:chat-copies"); }
    static QString text();
};

#endif // CHATCOPYMODULE_H
