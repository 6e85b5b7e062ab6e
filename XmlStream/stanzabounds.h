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

} // namespace StanzaBounds

#endif // STANZABOUNDS_H
