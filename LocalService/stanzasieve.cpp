#include "stanzasieve.h"

#include "servicelog.h"

#include <QDomDocument>
#include <QSslSocket>
#include <QXmppLogger.h>
#include <QXmppStream.h>

namespace {

const QByteArray kStreamName = QByteArrayLiteral("stream:stream");

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

StanzaSieve::StanzaSieve(QXmppStream* value)
    : QObject(value), stream(value),
      socket(value ? value->findChild<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
{
    if (!socket)
        return;
    const QMetaObject* streamType = stream->metaObject();
    readSlot = streamType->method(streamType->indexOfSlot("_q_socketReadyRead()"));
    if (!readSlot.isValid()) {
        SERVICE_WARN(
            QStringLiteral("StanzaSieve | the stream reads its socket in a way not known here"));
        return;
    }
    // The stream reads only what the sieve hands it from now on.
    disconnect(socket, &QIODevice::readyRead, stream, nullptr);
    connect(socket, &QIODevice::readyRead, this, &StanzaSieve::socketReadyRead);
    // Each of these starts a stream of its own.
    connect(socket, &QAbstractSocket::connected, this, &StanzaSieve::restart);
    connect(socket, &QSslSocket::encrypted, this, &StanzaSieve::restart);
    connect(socket, &QAbstractSocket::disconnected, this, &StanzaSieve::restart);
    // The stream logs each part it parsed before it handles it.
    connect(stream, &QXmppLoggable::logMessage, this,
            [this](QXmppLogger::MessageType type, const QString&) {
                if (type == QXmppLogger::ReceivedMessage)
                    parsed = true;
            });
}

bool StanzaSieve::readable(const QByteArray& header, const QByteArray& stanza, QString* why)
{
    // As the stream parses it: decoded, inside the stream's start, with
    // namespaces.
    const QByteArray start =
        header.isEmpty() ? QByteArrayLiteral("<stream:stream xmlns='jabber:client' "
                                             "xmlns:stream='http://etherx.jabber.org/streams'>")
                         : header;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (document.setContent(QString::fromUtf8(start + stanza + "</stream:stream>"), true, &message,
                            &line, &column))
        return true;
    *why = QStringLiteral("the parser refuses it: %1 at column %2").arg(message).arg(column);
    return false;
}

void StanzaSieve::restart()
{
    held.clear();
    ready.clear();
    header.clear();
    at = 0;
    passed = 0;
    state = Content;
    depth = 0;
    stanzaStart = -1;
    broken = false;
}

void StanzaSieve::socketReadyRead()
{
    if (!socket || !stream || handing)
        return;
    if (broken) {
        // The connection is on its way down.
        socket->skip(socket->bytesAvailable());
        return;
    }
    held += socket->readAll();
    if (!scan())
        return;
    // What was dealt with is let go; what is left is part of one stanza or
    // tag.
    held.remove(0, passed);
    at -= passed;
    markupStart -= passed;
    if (stanzaStart >= 0)
        stanzaStart -= passed;
    passed = 0;
    handOver();
}

bool StanzaSieve::scan()
{
    const int size = held.size();
    while (at < size) {
        const char c = held.at(at);
        switch (state) {
        case Content:
            if (c == '<') {
                if (depth <= 1)
                    passUpTo(at);
                markupStart = at;
                state = Markup;
            } else if (depth == 0 && !isSpace(c)) {
                drop(QStringLiteral("text before the stream starts"));
                return false;
            }
            break;
        case Markup:
            if (c == '?') {
                state = Instruction;
                break;
            }
            if (c == '!') {
                // A comment or a character data section; nothing else.
                if (size - markupStart < 9)
                    return true; // read again once more has come
                if (held.mid(markupStart, 4) == "<!--") {
                    state = Comment;
                    at = markupStart + 4;
                    continue;
                }
                if (depth > 1 && held.mid(markupStart, 9) == "<![CDATA[") {
                    state = CData;
                    at = markupStart + 9;
                    continue;
                }
                drop(QStringLiteral("a declaration in the stream"));
                return false;
            }
            name.clear();
            nameDone = false;
            lastInTag = 0;
            if (depth == 1)
                attributes = 0;
            state = c == '/' ? EndTag : StartTag;
            if (state == StartTag)
                name.append(c);
            break;
        case StartTag:
        case EndTag:
            if (c == '>') {
                if (!tagEnded(at + 1))
                    return false;
                state = Content;
                break;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                quotedIn = state;
                state = Quoted;
                nameDone = true;
                lastInTag = c;
                break;
            }
            if (isSpace(c) || c == '/' || c == '=')
                nameDone = true;
            else if (!nameDone && name.size() <= kStreamName.size())
                name.append(c);
            if (c == '=')
                ++attributes;
            if (!isSpace(c))
                lastInTag = c;
            break;
        case Quoted:
            if (c == quote)
                state = quotedIn;
            break;
        case Comment:
            if (c == '>' && at - markupStart >= 6 && held.at(at - 1) == '-' &&
                held.at(at - 2) == '-')
                state = Content;
            break;
        case CData:
            if (c == '>' && at - markupStart >= 11 && held.at(at - 1) == ']' &&
                held.at(at - 2) == ']')
                state = Content;
            break;
        case Instruction:
            if (c == '>' && at - markupStart >= 3 && held.at(at - 1) == '?')
                state = Content;
            break;
        }
        ++at;
        if (stanzaStart >= 0 && at - stanzaStart > maxStanzaBytes) {
            drop(QStringLiteral("a stanza of more than %1 bytes").arg(maxStanzaBytes));
            return false;
        }
    }
    if (state == Content && depth <= 1)
        passUpTo(at);
    return true;
}

bool StanzaSieve::tagEnded(int end)
{
    if (state == EndTag) {
        if (depth <= 1) {
            if (depth == 1 && name == kStreamName) {
                depth = 0; // the server ends the stream: the stream learns it
                return true;
            }
            drop(QStringLiteral("an end tag that closes nothing"));
            return false;
        }
        if (--depth == 1)
            stanzaEnded(end);
        return true;
    }
    const bool empty = lastInTag == '/';
    if (depth == 0 || (depth == 1 && name == kStreamName)) {
        // A stream starts (again after signing in): the stream reads it.
        if (name != kStreamName || empty) {
            drop(QStringLiteral("the stream does not start with a stream"));
            return false;
        }
        header = held.mid(markupStart, end - markupStart);
        depth = 1;
        return true;
    }
    if (depth == 1) {
        stanzaStart = markupStart;
        stanzaDepth = 1;
        if (empty)
            stanzaEnded(end);
        else
            depth = 2;
        return true;
    }
    if (!empty) {
        ++depth;
        stanzaDepth = qMax(stanzaDepth, depth - 1);
    }
    return true;
}

void StanzaSieve::stanzaEnded(int end)
{
    const QByteArray stanza = held.mid(stanzaStart, end - stanzaStart);
    QString why;
    if (stanzaDepth > maxDepth)
        why = QStringLiteral("elements nested %1 deep").arg(stanzaDepth);
    else if (attributes > maxAttributes)
        why = QStringLiteral("%1 attributes").arg(attributes);
    if (why.isEmpty() && readable(header, stanza, &why)) {
        ready += stanza;
    } else {
        int nameEnd = 1;
        while (nameEnd < stanza.size() && nameEnd < 40 && !isSpace(stanza.at(nameEnd)) &&
               stanza.at(nameEnd) != '>' && stanza.at(nameEnd) != '/')
            ++nameEnd;
        SERVICE_WARN(
            QStringLiteral("StanzaSieve | a <%1> of %2 bytes from the chat server left out (%3)")
                .arg(QString::fromUtf8(stanza.mid(1, nameEnd - 1)).toHtmlEscaped())
                .arg(stanza.size())
                .arg(why));
    }
    passed = end;
    stanzaStart = -1;
}

void StanzaSieve::passUpTo(int end)
{
    if (end > passed)
        ready += held.mid(passed, end - passed);
    passed = qMax(passed, end);
}

void StanzaSieve::handOver()
{
    if (ready.isEmpty() || !socket || !stream)
        return;
    const QByteArray part = ready;
    ready.clear();
    // The stream reads its socket itself: the part goes back there, the
    // last byte first, and the stream is told to read.
    for (int i = part.size() - 1; i >= 0; --i)
        socket->ungetChar(part.at(i));
    parsed = false;
    handing = true;
    const QPointer<StanzaSieve> self(this);
    readSlot.invoke(stream, Qt::DirectConnection);
    if (!self)
        return;
    handing = false;
    // The parser would keep what it could not read and read it again with
    // all that follows, forever.
    if (!parsed && stream && !broken)
        drop(QStringLiteral("the parser could not read what was handed to it"));
    // Anything that came in meanwhile is read on the next turn.
    if (socket && socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &StanzaSieve::socketReadyRead, Qt::QueuedConnection);
}

void StanzaSieve::drop(const QString& why)
{
    broken = true;
    SERVICE_WARN(
        QStringLiteral("StanzaSieve | the chat server's stream is broken (%1): connecting again")
            .arg(why));
    if (!socket)
        return;
    // Dropped as a lost connection is, once the socket is out of its signal.
    QSslSocket* const target = socket.data();
    QMetaObject::invokeMethod(
        target, [target] { target->abort(); }, Qt::QueuedConnection);
}
