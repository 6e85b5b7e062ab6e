#ifndef STREAMSCANNER_H
#define STREAMSCANNER_H

#include "characterreference.h"
#include "stanzabounds.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// Reads what a chat server sends, byte by byte and once, keeping its state
// from read to read (tags, attribute values, comments, CDATA, character
// references, the depth and the names of the open elements), and writes what
// the stream's parser may have:
// - everything up to a point between stanzas (readyBytes()), so the parser
//   sees each stanza once and whole;
// - a stanza that cannot be taken (more than maxStanzaBytes, or a message of
//   more than maxMessageBytes, elements nested deeper than maxDepth, an element with more than
//   maxElementAttributes attributes or more than maxDeclarationsInScope namespace declarations, a
//   character reference to no character, a name the parser refuses though
//   other readers take it) is left out
//   as it streams and stands as one small element in its place:
//     <skipped xmlns='urn:quorvel:stream:skipped' stanza='message'/>
//   (stanza is "message", "presence", "iq" or "other"), which the stream
//   management counts as a stanza handled, so the server does not send it
//   again; skips() tells of each one;
// - a character reference above U+FFFF becomes the character's UTF-8 bytes,
//   since the parser would cut it to 16 bits;
// - the server's top-level <a/> and <r/>, and every message stanza it
//   keeps, are marked (marks()), so the stream management and the reader
//   of messages can take them at their place in the stream.
// The stream as a whole is broken (scan() false, brokenReason()) when it is
// not well-formed where the scanner can tell, when a stanza being skipped
// passes maxSkippedBytes (one that never ends) and when more than
// maxBytesWithoutStanza come while no stanza ends.
class StreamScanner
{
public:
    // One stanza, from its "<" to its last ">", that is kept.
    static const int maxStanzaBytes = StanzaBounds::readStanzaBytes;
    // One message stanza that is kept.
    static const int maxMessageBytes = StanzaBounds::readMessageBytes;
    // One stanza that is skipped.
    static const int maxSkippedBytes = StanzaBounds::skippedStanzaBytes;
    // Elements open inside each other within a stanza, the stanza counted.
    static const int maxDepth = StanzaBounds::depth;
    // The stream's parser compares each attribute of an element with every
    // one before it (a cost that grows with the square of the count), and
    // pays at each element for every namespace declared around it.
    // Attributes of one element, namespace declarations counted.
    static const int maxElementAttributes = StanzaBounds::elementAttributes;
    // Namespace declarations ("xmlns", "xmlns:...") in force at an element
    // of a stanza: its own and those of the stanza's elements around it.
    static const int maxDeclarationsInScope = StanzaBounds::declarationsInScope;
    // What may arrive while no stanza ends (white space, comments, the
    // stream header).
    static const int maxBytesWithoutStanza = StanzaBounds::bytesWithoutStanza;
    static const char* const skippedNamespace;

    struct Skip
    {
        QString stanza;
        qint64 bytes = 0;
        QString reason;
    };
    // A top-level element at [start, end) of output(): one named "a" or "r",
    // or a "message" that was kept (each with or without a prefix: which
    // namespace it is in is for the reader to tell).
    struct Mark
    {
        enum Kind : quint8
        {
            StreamManagement,
            Message
        };
        int start = 0;
        int end = 0;
        Kind kind = StreamManagement;
    };

    StreamScanner();

    // Scans bytes that follow those scanned before; false once the stream is
    // broken (the rest is not scanned).
    bool scan(const char* data, qint64 size);
    // A new stream starts: nothing scanned before counts.
    void restart();

    bool isBroken() const { return !reason.isEmpty(); }
    // Why the stream is broken ("" while it is not). It stays until restart().
    QString brokenReason() const { return reason; }
    // Bytes scanned since the stream started.
    qint64 scanned() const { return position; }

    // What was written and not taken yet.
    const QByteArray& output() const { return out; }
    // How many bytes of output() end between stanzas: the parser may have them.
    int readyBytes() const { return boundary; }
    // Bytes written up to the ready point since the stream started.
    qint64 handOverPoint() const { return taken + boundary; }
    // Takes the first n bytes of output() (at most readyBytes()).
    QByteArray take(int n);
    // The marks within the ready part, in order.
    const QList<Mark>& marks() const { return markList; }
    // The stanzas skipped since the last call.
    QList<Skip> takeSkips();
    // The top-level message, presence and iq stanzas that ended (kept or
    // skipped) since the scanner was made: what the stream management counts.
    quint64 countedStanzas() const { return counted; }
    // The start tag of the current stream ("" before there is one): a part
    // read on its own is read inside it, with the namespaces it declares.
    const QByteArray& streamHeader() const { return header; }

private:
    enum class State : quint8
    {
        Text,
        TagOpen,       // after "<"
        StartName,     // the name of a start tag
        InTag,         // a start tag, between attributes
        AttributeName, // an attribute's name
        BeforeEquals,  // after an attribute's name
        AfterEquals,   // waiting for the value's quote
        Value,         // inside a quoted value
        AfterValue,    // after a value's closing quote
        EmptyEnd,      // after "/" in a start tag
        EndName,       // the name of an end tag
        AfterEndName,  // white space before an end tag's ">"
        Bang,          // after "<!"
        CommentOpen,   // after "<!-"
        Comment,
        CommentDash,    // "-" inside a comment
        CommentDashes,  // "--" inside a comment: only ">" may follow
        CdataOpen,      // inside "<![CDATA["
        Cdata,          //
        CdataBracket,   // "]" inside CDATA
        CdataBrackets,  // "]]" inside CDATA
        Instruction,    // after "<?"
        InstructionEnd, // "?" inside an instruction
        Reference,      // after "&" in a stanza's text or attribute value
    };

    bool fail(const char* why, qint64 at);
    void startSkipping(const char* where, const char* why);
    // An attribute's name was read (in a stanza not being skipped): skips
    // the stanza when the name or the count cannot be taken.
    void attributeRead(const char* end);
    bool startTagDone(qint64 end, bool empty);
    bool endTagDone(qint64 end);
    void stanzaDone(qint64 end);
    void markupDone(qint64 end);
    void setBoundary();
    // Whether the stream's parser reads the name (ASCII names the scanner
    // checked byte by byte already).
    static bool nameTaken(const char* name, int size);
    void updateLimit();
    // Whether the stanza being read is a message (a prefix counted).
    bool inMessage() const;

    // Appends the input from copyFrom up to end to the output.
    void flush(const char* end);
    // The byte of the current scan() at a stream position.
    const char* at(qint64 streamPosition) const { return scanData + (streamPosition - scanBase); }

    State state = State::Text;
    char quote = 0;
    // Open elements, the stream's own included.
    int depth = 0;
    // The names of the open elements, one after another, and the name being
    // read; where each open one's name starts.
    QByteArray names;
    std::array<int, maxDepth + 2> nameStarts{};
    int nameStart = 0;
    int matched = 0;
    int cdataMatched = 0;
    qint64 position = 0;
    // Where the item between stanzas (stanza, comment, header) now being
    // read began in the input, or -1; where it began in the output.
    qint64 itemStart = -1;
    int itemOutStart = 0;
    qint64 lastStanzaEnd = 0;
    // The first input byte that would break a bound, were it read.
    qint64 limit = maxBytesWithoutStanza;
    QString reason;

    QByteArray header;
    // The stanza now being read: a top-level element.
    bool inStanza = false;
    QByteArray stanzaName;
    int stanzaNameStart = 0;
    bool skipping = false;
    QString skipReason;
    QList<Skip> skipList;

    // The attribute name being read; the attributes and the namespace
    // declarations of the start tag being read; the declarations in force
    // inside each open element of the stanza (0 for the stream).
    QByteArray attributeName;
    int elementAttributes = 0;
    int elementDeclarations = 0;
    std::array<int, maxDepth + 2> scopes{};
    // A character reference being read (from "&" on), and the state it is in.
    CharacterReference reference;
    State referenceIn = State::Text;

    // The output and the scan's copying into it.
    QByteArray out;
    qint64 taken = 0;
    quint64 counted = 0;
    int boundary = 0;
    QList<Mark> markList;
    // In the data of the current scan(): the first byte not written yet, or
    // null while nothing is copied (skipping, or inside a reference).
    const char* copyFrom = nullptr;
    const char* scanData = nullptr;
    qint64 scanBase = 0;
};

#endif // STREAMSCANNER_H
