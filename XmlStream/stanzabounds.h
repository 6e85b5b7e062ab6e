#ifndef STANZABOUNDS_H
#define STANZABOUNDS_H

// The bounds of one stanza of a chat stream, in one place for every reader and
// writer of chat streams: the program's and the local service's.
namespace StanzaBounds {

// What the chat server takes from a client in one stanza (its input limit;
// the local service's chat server is configured with this value). A stanza
// past it ends the client's stream.
constexpr int serverInputBytes = 256 * 1024;
// What a client writes in one stanza: under the server's limit, with room
// for the stream's own bytes around it.
constexpr int writtenStanzaBytes = serverInputBytes - 4 * 1024;

// What a reader keeps of one stanza the server relays, from its "<" to its
// last ">". The server relays a stanza it took with its characters escaped
// again (an apostrophe becomes six bytes), so a stanza it took can come back
// several times as long.
constexpr int readStanzaBytes = 4 << 20;
// What a reader keeps of one message stanza. A message is a person's text
// and its fields, which the program bounds (a text or an edit of at most
// 4,096 characters): far less than this, also relayed escaped. A message
// written under writtenStanzaBytes may still come back larger than this (a
// text of apostrophes, six bytes each); the program's writer refuses such a
// message (messageFitsRelayed), so that no message it writes is over what it
// and the service read.
constexpr int readMessageBytes = 1 << 20;
// What the server adds to a message it relays (the sender's full address, a
// room's nick, its own id and a delay stamp), at most.
constexpr int relayAddedBytes = 4 * 1024;
// One stanza a reader skips: read to its end without keeping it.
constexpr int skippedStanzaBytes = 32 << 20;
// Elements open inside each other within a stanza, the stanza counted.
constexpr int depth = 256;
// Attributes of one element, namespace declarations counted.
constexpr int elementAttributes = 64;
// Namespace declarations in force at an element of a stanza.
constexpr int declarationsInScope = 16;
// What may arrive while no stanza ends (white space, comments, the stream
// header).
constexpr int bytesWithoutStanza = 8 << 20;

// At most what a message written as the size bytes at data comes back as
// from the server: it writes every quote and apostrophe as a reference of
// six bytes, and adds its own bytes.
constexpr long long relayedMessageBytes(const char* data, long long size)
{
    long long quotes = 0;
    for (long long i = 0; i < size; ++i)
        quotes += data[i] == '\'' || data[i] == '"' ? 1 : 0;
    return size + 5 * quotes + relayAddedBytes;
}

// Whether a message written as the size bytes at data is read whole by every
// reader once the server relays it.
constexpr bool messageFitsRelayed(const char* data, long long size)
{
    return relayedMessageBytes(data, size) <= readMessageBytes;
}

} // namespace StanzaBounds

#endif // STANZABOUNDS_H
