#include "Managers/XMPP/streamreadgate.h"

#include "foundation/simpleqtlogger.h"

#include <QSslSocket>
#include <QXmppLogger.h>
#include <QXmppStream.h>

#include <cstring>

namespace {

const char kStreamName[] = "stream:stream";
const int kStreamNameSize = int(sizeof(kStreamName)) - 1;
const char kCdataOpen[] = "CDATA[";
const int kCdataOpenSize = int(sizeof(kCdataOpen)) - 1;
// The socket is read in parts of at most this size, so a stream found broken
// early is not read much further.
const qint64 kReadSlice = 256 * 1024;

enum NameClass : quint8
{
    NotInName = 0,
    InName = 1,
    StartsName = 2
};

// What each byte may be in a name: letters, "_", ":" and every byte of a
// multi-byte character start one; digits, "-" and "." only continue one.
constexpr std::array<quint8, 256> makeNameTable()
{
    std::array<quint8, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80)
            table[size_t(c)] = StartsName | InName;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            table[size_t(c)] = InName;
    }
    return table;
}

constexpr std::array<quint8, 256> kNameTable = makeNameTable();

inline bool startsName(char c)
{
    return kNameTable[uchar(c)] & StartsName;
}

inline bool inName(char c)
{
    return kNameTable[uchar(c)] & InName;
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

StreamReadGate::StreamReadGate(QXmppStream* value)
    : QObject(value), stream(value),
      socket(value ? value->findChild<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
{
    names.reserve(1024);
    holdTimer.setSingleShot(true);
    connect(&holdTimer, &QTimer::timeout, this, [] {
        // The part stays with the stanza it is in; the stream reads it as it
        // can once the stanza ends.
        L_WARN(
            QStringLiteral("StreamReadGate: a character stayed incomplete for %1 ms").arg(holdMs));
    });
    gatherTimer.setSingleShot(true);
    gatherTimer.setTimerType(Qt::PreciseTimer);
    connect(&gatherTimer, &QTimer::timeout, this, &StreamReadGate::handOver);
    if (!socket)
        return;
    const QMetaObject* streamType = stream->metaObject();
    readSlot = streamType->method(streamType->indexOfSlot("_q_socketReadyRead()"));
    // What came last before the server closed goes to the stream before it
    // learns of the close.
    connect(socket, &QIODevice::readChannelFinished, this, &StreamReadGate::handOver);
    // The stream's own reading is started by this gate from now on.
    disconnect(socket, &QIODevice::readyRead, stream, nullptr);
    connect(socket, &QIODevice::readyRead, this, &StreamReadGate::socketReadyRead);
    connect(socket, &QAbstractSocket::connected, this, &StreamReadGate::newStream);
    connect(socket, &QSslSocket::encrypted, this, &StreamReadGate::newStream);
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        pending.clear();
        pendingStart = position;
        holdTimer.stop();
        gatherTimer.stop();
    });
    // The stream logs each part it could parse before it handles it.
    connect(stream, &QXmppLoggable::logMessage, this,
            [this](QXmppLogger::MessageType type, const QString&) {
                if (type == QXmppLogger::ReceivedMessage)
                    parsed = true;
            });
}

int StreamReadGate::incompleteTail(const QByteArray& data)
{
    // A character is at most four bytes: look back at most three for the
    // byte that starts the last one.
    const int size = data.size();
    for (int back = 1; back <= 3 && back <= size; ++back) {
        const uchar byte = uchar(data.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: the start lies further back
        int length = 1;
        if ((byte & 0xE0) == 0xC0)
            length = 2;
        else if ((byte & 0xF0) == 0xE0)
            length = 3;
        else if ((byte & 0xF8) == 0xF0)
            length = 4;
        return length > back ? back : 0;
    }
    // Only continuation bytes (or nothing): nothing waiting would complete them.
    return 0;
}

// ---- the scanner ----

void StreamReadGate::restart()
{
    state = State::Text;
    quote = 0;
    depth = 0;
    names.truncate(0); // keeps its room
    nameStart = 0;
    matched = 0;
    cdataMatched = 0;
    position = 0;
    boundary = 0;
    itemStart = -1;
    lastStanzaEnd = 0;
    updateLimit();
    reason.clear();
}

void StreamReadGate::updateLimit()
{
    limit = lastStanzaEnd + maxBytesWithoutStanza;
    if (itemStart >= 0)
        limit = qMin(limit, itemStart + maxElementBytes);
}

const char* StreamReadGate::limitReason() const
{
    if (itemStart >= 0 && itemStart + maxElementBytes <= lastStanzaEnd + maxBytesWithoutStanza)
        return "more than 1 MiB in one stanza";
    return "8 MiB without a stanza ending";
}

bool StreamReadGate::fail(const char* why, qint64 at)
{
    reason = QString::fromLatin1(why);
    position = at;
    return false;
}

void StreamReadGate::itemDone(qint64 end, bool stanza)
{
    itemStart = -1;
    if (stanza)
        lastStanzaEnd = end;
    updateLimit();
    boundary = end;
}

void StreamReadGate::markupDone(qint64 end)
{
    state = State::Text;
    if (depth >= 2)
        return;
    itemStart = -1;
    updateLimit();
    if (depth == 1)
        boundary = end;
}

bool StreamReadGate::startTagDone(qint64 end, bool empty)
{
    state = State::Text;
    const bool isStream =
        names.size() - nameStart == kStreamNameSize &&
        std::memcmp(names.constData() + nameStart, kStreamName, size_t(kStreamNameSize)) == 0;
    if (depth <= 1 && isStream) {
        if (empty)
            return fail("not well-formed: an empty stream", end);
        // The stream's header, or a new stream in place of the old one (after
        // authentication): either way the stream is the only open element.
        names.remove(0, nameStart);
        nameStarts[0] = 0;
        depth = 1;
        itemDone(end, true);
        return true;
    }
    if (depth == 0)
        return fail("not well-formed: the stream does not begin with its header", end);
    if (empty) {
        names.truncate(nameStart);
        if (depth == 1)
            itemDone(end, true);
        return true;
    }
    // The stream is open element 1: a stanza's nesting is depth - 1 below it.
    if (depth > maxDepth)
        return fail("elements nested deeper than 256", end);
    nameStarts[size_t(depth)] = nameStart;
    ++depth;
    return true;
}

bool StreamReadGate::endTagDone(qint64 end)
{
    state = State::Text;
    const int openStart = nameStarts[size_t(depth - 1)];
    if (matched != names.size() - openStart)
        return fail("not well-formed: an end tag that does not match its start tag", end);
    names.truncate(openStart);
    --depth;
    // Depth 1: a stanza ended; depth 0: the stream did.
    if (depth <= 1)
        itemDone(end, true);
    return true;
}

bool StreamReadGate::scan(const char* data, qint64 size)
{
    if (isBroken())
        return false;
    const char* p = data;
    const char* const end = data + size;
    const qint64 base = position;
    // The stream position just after the byte at q.
    const auto after = [base, data](const char* q) { return base + (q - data) + 1; };

    while (p < end) {
        // The byte at stop would break a bound (limit).
        const char* const stop = limit - base < size ? data + (limit - base) : end;
        if (p >= stop)
            return fail(limitReason(), after(p));
        const char c = *p;
        switch (state) {
        case State::Text:
            if (depth >= 2) {
                // Character data inside a stanza: on to the next markup.
                const void* lt = std::memchr(p, '<', size_t(stop - p));
                if (!lt) {
                    p = stop;
                    continue;
                }
                p = static_cast<const char*>(lt);
            } else {
                // Between stanzas, and before or after the stream, only
                // white space.
                while (p < stop && isSpace(*p))
                    ++p;
                if (depth == 1)
                    boundary = base + (p - data);
                if (p == stop)
                    continue;
                if (*p != '<')
                    return fail(depth == 1 ? "not well-formed: text between stanzas"
                                           : "not well-formed: text outside the stream",
                                after(p));
                itemStart = base + (p - data);
                updateLimit();
            }
            state = State::TagOpen;
            break;
        case State::TagOpen:
            if (c == '/') {
                if (depth == 0)
                    return fail("not well-formed: an end tag outside the stream", after(p));
                matched = 0;
                state = State::EndName;
            } else if (c == '?') {
                if (depth >= 2)
                    return fail("not well-formed: an instruction inside a stanza", after(p));
                // "<?xml ...?>" between stanzas: the server starts a new
                // stream, whose header follows.
                depth = 0;
                names.truncate(0);
                state = State::Instruction;
            } else if (c == '!') {
                state = State::Bang;
            } else if (startsName(c)) {
                nameStart = names.size();
                state = State::StartName;
                continue; // the name's first byte is read there
            } else {
                return fail("not well-formed: a tag that does not begin with a name", after(p));
            }
            break;
        case State::StartName: {
            const char* q = p;
            while (q < stop && inName(*q))
                ++q;
            names.append(p, int(q - p));
            p = q;
            if (p == stop)
                continue;
            if (isSpace(*p))
                state = State::InTag;
            else if (*p == '/')
                state = State::EmptyEnd;
            else if (*p != '>')
                return fail("not well-formed: a tag name", after(p));
            else if (!startTagDone(after(p), false))
                return false;
            break;
        }
        case State::InTag:
            if (c == '>') {
                if (!startTagDone(after(p), false))
                    return false;
            } else if (c == '/') {
                state = State::EmptyEnd;
            } else if (startsName(c)) {
                state = State::AttributeName;
            } else if (!isSpace(c)) {
                return fail("not well-formed: an attribute", after(p));
            }
            break;
        case State::AttributeName:
            if (c == '=')
                state = State::AfterEquals;
            else if (isSpace(c))
                state = State::BeforeEquals;
            else if (!inName(c))
                return fail("not well-formed: an attribute name", after(p));
            break;
        case State::BeforeEquals:
            if (c == '=')
                state = State::AfterEquals;
            else if (!isSpace(c))
                return fail("not well-formed: an attribute without a value", after(p));
            break;
        case State::AfterEquals:
            if (c == '\'' || c == '"') {
                quote = c;
                state = State::Value;
            } else if (!isSpace(c)) {
                return fail("not well-formed: an attribute value without quotes", after(p));
            }
            break;
        case State::Value: {
            // ">" may stand in a value; "<" may not.
            const char* q = p;
            while (q < stop && *q != quote && *q != '<')
                ++q;
            p = q;
            if (p == stop)
                continue;
            if (*p == '<')
                return fail("not well-formed: \"<\" in an attribute value", after(p));
            state = State::AfterValue;
            break;
        }
        case State::AfterValue:
            if (c == '>') {
                if (!startTagDone(after(p), false))
                    return false;
            } else if (c == '/') {
                state = State::EmptyEnd;
            } else if (isSpace(c)) {
                state = State::InTag;
            } else {
                return fail("not well-formed: attributes without space between", after(p));
            }
            break;
        case State::EmptyEnd:
            if (c != '>')
                return fail("not well-formed: \"/\" inside a tag", after(p));
            if (!startTagDone(after(p), true))
                return false;
            break;
        case State::EndName: {
            const int openStart = nameStarts[size_t(depth - 1)];
            if (inName(c) && (matched > 0 || startsName(c))) {
                if (matched >= names.size() - openStart || names.at(openStart + matched) != c)
                    return fail("not well-formed: an end tag that does not match its start tag",
                                after(p));
                ++matched;
            } else if (matched > 0 && isSpace(c)) {
                state = State::AfterEndName;
            } else if (matched > 0 && c == '>') {
                if (!endTagDone(after(p)))
                    return false;
            } else {
                return fail("not well-formed: an end tag", after(p));
            }
            break;
        }
        case State::AfterEndName:
            if (c == '>') {
                if (!endTagDone(after(p)))
                    return false;
            } else if (!isSpace(c)) {
                return fail("not well-formed: an end tag", after(p));
            }
            break;
        case State::Bang:
            if (c == '-') {
                state = State::CommentOpen;
            } else if (c == '[' && depth >= 2) {
                cdataMatched = 0;
                state = State::CdataOpen;
            } else {
                return fail("not well-formed: a declaration or CDATA outside a stanza", after(p));
            }
            break;
        case State::CommentOpen:
            if (c != '-')
                return fail("not well-formed: a comment", after(p));
            state = State::Comment;
            break;
        case State::Comment: {
            const void* dash = std::memchr(p, '-', size_t(stop - p));
            if (!dash) {
                p = stop;
                continue;
            }
            p = static_cast<const char*>(dash);
            state = State::CommentDash;
            break;
        }
        case State::CommentDash:
            state = c == '-' ? State::CommentDashes : State::Comment;
            break;
        case State::CommentDashes:
            if (c != '>')
                return fail("not well-formed: \"--\" inside a comment", after(p));
            markupDone(after(p));
            break;
        case State::CdataOpen:
            if (c != kCdataOpen[cdataMatched])
                return fail("not well-formed: a declaration inside a stanza", after(p));
            if (++cdataMatched == kCdataOpenSize)
                state = State::Cdata;
            break;
        case State::Cdata: {
            const void* bracket = std::memchr(p, ']', size_t(stop - p));
            if (!bracket) {
                p = stop;
                continue;
            }
            p = static_cast<const char*>(bracket);
            state = State::CdataBracket;
            break;
        }
        case State::CdataBracket:
            state = c == ']' ? State::CdataBrackets : State::Cdata;
            break;
        case State::CdataBrackets:
            if (c == '>')
                state = State::Text;
            else if (c != ']')
                state = State::Cdata;
            break;
        case State::Instruction: {
            const void* question = std::memchr(p, '?', size_t(stop - p));
            if (!question) {
                p = stop;
                continue;
            }
            p = static_cast<const char*>(question);
            state = State::InstructionEnd;
            break;
        }
        case State::InstructionEnd:
            if (c == '>') {
                markupDone(after(p));
            } else if (c != '?') {
                state = State::Instruction;
            }
            break;
        }
        ++p;
    }

    position = base + size;
    return true;
}

// ---- the socket ----

void StreamReadGate::newStream()
{
    restart();
    pending.clear();
    pendingStart = 0;
    holdTimer.stop();
}

void StreamReadGate::socketReadyRead()
{
    if (!socket || !stream || handing)
        return;
    while (socket->bytesAvailable() > 0) {
        if (isBroken()) {
            // The connection is on its way down: nothing more is read.
            socket->skip(socket->bytesAvailable());
            return;
        }
        const qint64 slice = qMin(socket->bytesAvailable(), kReadSlice);
        const int old = pending.size();
        pending.resize(old + int(slice));
        const qint64 got = socket->read(pending.data() + old, slice);
        pending.resize(old + int(qMax<qint64>(got, 0)));
        if (got <= 0)
            break;
        if (!scan(pending.constData() + old, got)) {
            dropBroken();
            return;
        }
    }
    // Soon after the last hand-over, stanzas wait a moment for those
    // that follow them.
    if (handedOverAt.isValid() && handedOverAt.elapsed() < gatherMs && gathers && gathers()) {
        if (!gatherTimer.isActive())
            gatherTimer.start(int(gatherMs - handedOverAt.elapsed()));
    } else {
        handOver();
    }
    if (!pending.isEmpty() && incompleteTail(pending) > 0) {
        if (!holdTimer.isActive())
            holdTimer.start(holdMs);
    } else {
        holdTimer.stop();
    }
}

void StreamReadGate::handOver()
{
    gatherTimer.stop();
    const qint64 ready = boundary - pendingStart;
    if (ready <= 0 || !socket || !stream)
        return;
    // The stream reads its socket itself: the part goes back there, the
    // last byte first, and the stream is told to read.
    const char* const bytes = pending.constData();
    for (qint64 i = ready - 1; i >= 0; --i)
        socket->ungetChar(bytes[i]);
    pending.remove(0, int(ready));
    pendingStart = boundary;

    parsed = false;
    handing = true;
    handedOverAt.start();
    const QPointer<StreamReadGate> self(this);
    if (readSlot.isValid())
        readSlot.invoke(stream, Qt::DirectConnection);
    else
        QMetaObject::invokeMethod(stream, "_q_socketReadyRead", Qt::DirectConnection);
    if (!self)
        return;
    handing = false;
    // Well-formed as far as the scanner sees, but the parser found fault
    // with it (a bare "&", "]]>" in text ...): the parser would keep it and
    // parse it again with everything that follows, forever.
    if (!parsed && !isBroken() && stream) {
        fail("not well-formed: the stream's parser could not read it", position);
        dropBroken();
        return;
    }
    // Anything that came in meanwhile is read on the next turn.
    if (socket && socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &StreamReadGate::socketReadyRead, Qt::QueuedConnection);
}

void StreamReadGate::dropBroken()
{
    L_WARN(QStringLiteral("StreamReadGate: the server's stream is broken (%1): dropping the "
                          "connection")
               .arg(reason));
    pending.clear();
    pendingStart = position;
    holdTimer.stop();
    if (!socket)
        return;
    // Dropped as a lost connection is, once the socket is out of its own
    // signal.
    QSslSocket* const target = socket.data();
    QMetaObject::invokeMethod(
        target, [target] { target->abort(); }, Qt::QueuedConnection);
}
