#include "streamscanner.h"

#include <QString>

#include <cstring>

const char* const StreamScanner::skippedNamespace = "urn:quorvel:stream:skipped";

namespace {

const char kStreamName[] = "stream:stream";
const int kStreamNameSize = int(sizeof(kStreamName)) - 1;
const char kCdataOpen[] = "CDATA[";
const int kCdataOpenSize = int(sizeof(kCdataOpen)) - 1;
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

// Whether the stream's parser takes a name (of an element or attribute) that
// holds a byte above ASCII: it reads a name by the UTF-16 units' categories,
// a letter (or letter number) first, then letters, numbers and marks, and so
// refuses names other readers take (a middle dot, a character above U+FFFF).
// The part after a colon may begin as any other part of the name goes on.
bool parserTakesName(const QByteArray& name)
{
    const QString text = QString::fromUtf8(name);
    bool first = true;
    for (const QChar ch : text) {
        const ushort unit = ch.unicode();
        if (unit < 0x80) {
            if (first ? !startsName(char(unit)) : !inName(char(unit)))
                return false;
        } else {
            const QChar::Category category = ch.category();
            const bool letter =
                (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other) ||
                category == QChar::Number_Letter;
            const bool goesOn =
                (category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other) ||
                (category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing);
            if (!letter && (first || !goesOn))
                return false;
        }
        first = false;
    }
    return true;
}

// Whether an attribute declares a namespace ("xmlns" or "xmlns:...").
bool isDeclaration(const QByteArray& name)
{
    return name.startsWith("xmlns") && (name.size() == 5 || name.at(5) == ':');
}

bool isAscii(const char* bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        if (uchar(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

// The stanzas the stream management counts.
bool isCountedStanza(const QByteArray& name)
{
    return name == "message" || name == "presence" || name == "iq";
}

} // namespace

StreamScanner::StreamScanner()
{
    names.reserve(1024);
    attributeName.reserve(64);
}

void StreamScanner::restart()
{
    state = State::Text;
    quote = 0;
    depth = 0;
    names.truncate(0); // keeps its room
    nameStart = 0;
    matched = 0;
    cdataMatched = 0;
    position = 0;
    itemStart = -1;
    itemOutStart = 0;
    lastStanzaEnd = 0;
    inStanza = false;
    stanzaName.clear();
    stanzaNameStart = 0;
    elementAttributes = 0;
    elementDeclarations = 0;
    skipping = false;
    skipReason.clear();
    skipList.clear();
    reference.clear();
    out.clear();
    taken = 0;
    boundary = 0;
    markList.clear();
    header.clear();
    copyFrom = nullptr;
    reason.clear();
    updateLimit();
}

QByteArray StreamScanner::take(int n)
{
    n = qBound(0, n, boundary);
    const QByteArray part = out.left(n);
    out.remove(0, n);
    boundary -= n;
    itemOutStart = qMax(0, itemOutStart - n);
    taken += n;
    for (int i = markList.size() - 1; i >= 0; --i) {
        Mark& mark = markList[i];
        if (mark.start < n) {
            markList.removeAt(i);
            continue;
        }
        mark.start -= n;
        mark.end -= n;
    }
    return part;
}

QList<StreamScanner::Skip> StreamScanner::takeSkips()
{
    QList<Skip> skips;
    skips.swap(skipList);
    return skips;
}

bool StreamScanner::inMessage() const
{
    return stanzaName.mid(stanzaName.lastIndexOf(':') + 1) == "message";
}

void StreamScanner::updateLimit()
{
    if (itemStart >= 0 && inStanza)
        limit = itemStart + (skipping      ? maxSkippedBytes
                             : inMessage() ? maxMessageBytes
                                           : maxStanzaBytes);
    else
        limit = lastStanzaEnd + maxBytesWithoutStanza;
}

bool StreamScanner::fail(const char* why, qint64 where)
{
    reason = QString::fromLatin1(why);
    position = where;
    return false;
}

void StreamScanner::flush(const char* end)
{
    if (copyFrom && end > copyFrom) {
        out.append(copyFrom, int(end - copyFrom));
        copyFrom = end;
    }
}

void StreamScanner::startSkipping(const char* where, const char* why)
{
    // Nothing of the stanza goes out; what it holds is scanned only for
    // where it ends.
    flush(where);
    out.truncate(itemOutStart);
    copyFrom = nullptr;
    skipping = true;
    skipReason = QString::fromLatin1(why);
    reference.clear();
    updateLimit();
}

bool StreamScanner::nameTaken(const char* name, int size)
{
    return isAscii(name, size) || parserTakesName(QByteArray::fromRawData(name, size));
}

void StreamScanner::setBoundary()
{
    boundary = out.size();
}

void StreamScanner::stanzaDone(qint64 end)
{
    const char* const endByte = at(end);
    // A prefix bound to the client namespace names the same stanza.
    const QByteArray local = stanzaName.mid(stanzaName.lastIndexOf(':') + 1);
    if (inStanza && isCountedStanza(local))
        ++counted;
    if (skipping) {
        const QByteArray kind = isCountedStanza(local) ? local : QByteArray("other");
        out += "<skipped xmlns='";
        out += skippedNamespace;
        out += "' stanza='" + kind + "'/>";
        skipList.append({QString::fromLatin1(kind), end - itemStart, skipReason});
        skipping = false;
        copyFrom = endByte;
        names.truncate(stanzaNameStart);
        depth = 1;
    } else {
        flush(endByte);
        if (inStanza && (local == "a" || local == "r"))
            markList.append({itemOutStart, out.size(), Mark::StreamManagement});
        else if (inStanza && local == "message")
            markList.append({itemOutStart, out.size(), Mark::Message});
    }
    inStanza = false;
    itemStart = -1;
    lastStanzaEnd = end;
    updateLimit();
    setBoundary();
}

void StreamScanner::markupDone(qint64 end)
{
    state = State::Text;
    if (depth >= 2)
        return;
    itemStart = -1;
    updateLimit();
    if (depth == 1) {
        flush(at(end));
        setBoundary();
    }
}

void StreamScanner::attributeRead(const char* end)
{
    if (!nameTaken(attributeName.constData(), attributeName.size()))
        startSkipping(end, "a name the stream's parser cannot read");
    else if (++elementAttributes > maxElementAttributes)
        startSkipping(end, "more than 64 attributes on one element");
    else if (isDeclaration(attributeName) &&
             scopes[size_t(depth - 1)] + ++elementDeclarations > maxDeclarationsInScope)
        startSkipping(end, "more than 16 namespace declarations in force at an element");
}

bool StreamScanner::startTagDone(qint64 end, bool empty)
{
    state = State::Text;
    if (skipping) {
        if (empty) {
            if (depth == 1)
                stanzaDone(end);
        } else {
            ++depth;
        }
        return true;
    }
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
        inStanza = false;
        stanzaDone(end);
        header = out.mid(itemOutStart);
        return true;
    }
    if (depth == 0)
        return fail("not well-formed: the stream does not begin with its header", end);
    if (empty) {
        names.truncate(nameStart);
        if (depth == 1)
            stanzaDone(end);
        return true;
    }
    // The stream is open element 1: a stanza's nesting is depth - 1 below it.
    if (depth > maxDepth) {
        startSkipping(at(end), "elements nested deeper than 256");
        ++depth;
        return true;
    }
    nameStarts[size_t(depth)] = nameStart;
    scopes[size_t(depth)] = scopes[size_t(depth - 1)] + elementDeclarations;
    ++depth;
    return true;
}

bool StreamScanner::endTagDone(qint64 end)
{
    state = State::Text;
    if (skipping) {
        --depth;
        if (depth <= 1)
            stanzaDone(end);
        return true;
    }
    const int openStart = nameStarts[size_t(depth - 1)];
    if (matched != names.size() - openStart)
        return fail("not well-formed: an end tag that does not match its start tag", end);
    names.truncate(openStart);
    --depth;
    // Depth 1: a stanza ended; depth 0: the stream did.
    if (depth <= 1)
        stanzaDone(end);
    return true;
}

bool StreamScanner::scan(const char* data, qint64 size)
{
    if (isBroken())
        return false;
    const char* p = data;
    const char* const end = data + size;
    const qint64 base = position;
    scanData = data;
    scanBase = base;
    copyFrom = skipping || state == State::Reference ? nullptr : data;
    // The stream position just after the byte at q.
    const auto after = [base, data](const char* q) { return base + (q - data) + 1; };

    while (p < end) {
        // The byte at stop would break a bound (limit).
        const qint64 room = limit - base;
        const char* const stop = room < 0 ? data : room < size ? data + room : end;
        if (p >= stop) {
            if (inStanza && !skipping) {
                startSkipping(p, inMessage() ? "more than 1 MiB in one message"
                                             : "more than 4 MiB in one stanza");
                if (state == State::Reference)
                    state = referenceIn;
                continue;
            }
            return fail(skipping ? "a stanza of more than 32 MiB" : "8 MiB without a stanza ending",
                        after(p));
        }
        const char c = *p;
        switch (state) {
        case State::Text:
            if (depth >= 2) {
                // Character data inside a stanza: on to the next markup or
                // reference.
                const char* q = p;
                if (skipping) {
                    const void* lt = std::memchr(p, '<', size_t(stop - p));
                    q = lt ? static_cast<const char*>(lt) : stop;
                } else {
                    while (q < stop && *q != '<' && *q != '&')
                        ++q;
                }
                p = q;
                if (p == stop)
                    continue;
                if (*p == '&') {
                    flush(p);
                    copyFrom = nullptr;
                    reference.start();
                    referenceIn = State::Text;
                    state = State::Reference;
                    break;
                }
            } else {
                // Between stanzas, and before or after the stream, only
                // white space.
                while (p < stop && isSpace(*p))
                    ++p;
                if (depth == 1) {
                    flush(p);
                    setBoundary();
                }
                if (p == stop)
                    continue;
                if (*p != '<')
                    return fail(depth == 1 ? "not well-formed: text between stanzas"
                                           : "not well-formed: text outside the stream",
                                after(p));
                flush(p);
                itemStart = base + (p - data);
                itemOutStart = out.size();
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
                elementAttributes = 0;
                elementDeclarations = 0;
                if (depth == 1 && !skipping) {
                    // A stanza begins.
                    inStanza = true;
                    stanzaName.clear();
                    stanzaNameStart = nameStart;
                    updateLimit();
                }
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
            if (!skipping)
                names.append(p, int(q - p));
            p = q;
            if (p == stop)
                continue;
            if (depth == 1 && !skipping) {
                // A message has a bound of its own.
                stanzaName = names.mid(nameStart);
                updateLimit();
            }
            if (!skipping && !nameTaken(names.constData() + nameStart, names.size() - nameStart)) {
                if (depth == 0)
                    return fail("not well-formed: a tag name", after(p));
                startSkipping(p, "a name the stream's parser cannot read");
            }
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
                attributeName.truncate(0); // keeps its room
                attributeName += c;
                state = State::AttributeName;
            } else if (!isSpace(c)) {
                return fail("not well-formed: an attribute", after(p));
            }
            break;
        case State::AttributeName:
            if (c == '=' || isSpace(c)) {
                if (inStanza && !skipping)
                    attributeRead(p);
                state = c == '=' ? State::AfterEquals : State::BeforeEquals;
            } else if (!inName(c)) {
                return fail("not well-formed: an attribute name", after(p));
            } else {
                attributeName += c;
            }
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
            // ">" may stand in a value; "<" may not. References count in a
            // stanza's values, not in the stream header's.
            const bool references = inStanza && !skipping;
            const char* q = p;
            while (q < stop && *q != quote && *q != '<' && (!references || *q != '&'))
                ++q;
            p = q;
            if (p == stop)
                continue;
            if (*p == '<')
                return fail("not well-formed: \"<\" in an attribute value", after(p));
            if (*p == '&') {
                flush(p);
                copyFrom = nullptr;
                reference.start();
                referenceIn = State::Value;
                state = State::Reference;
                break;
            }
            state = State::AfterValue;
            break;
        }
        case State::Reference:
            if (!reference.add(c)) {
                // A reference to no character (or no reference at all): the
                // stanza cannot be taken; the byte is read again as text.
                state = referenceIn;
                startSkipping(p, "a character reference to no character");
                continue;
            }
            if (reference.isComplete()) {
                out += reference.forParser();
                reference.clear();
                state = referenceIn;
                copyFrom = p + 1;
            }
            break;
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
            if (skipping) {
                // Only the depth counts in a stanza being skipped.
                if (inName(c) && (matched > 0 || startsName(c))) {
                    ++matched;
                } else if (matched > 0 && isSpace(c)) {
                    state = State::AfterEndName;
                } else if (matched > 0 && c == '>') {
                    endTagDone(after(p));
                } else {
                    return fail("not well-formed: an end tag", after(p));
                }
                break;
            }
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

    flush(end);
    copyFrom = nullptr;
    position = base + size;
    return true;
}
