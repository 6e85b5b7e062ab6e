#ifndef SERVICECONNECTION_H
#define SERVICECONNECTION_H

#include "httprequestparser.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

#include <memory>

class QFile;

// What the HTTPS server knows of one open connection: where it stands in
// reading a request, answering it and sending a file, and the times its
// progress is judged by.
struct ServiceConnection
{
    HttpRequestParser parser;
    bool busy = false;
    bool encrypted = false;
    // The TLS handshake has begun (the service answered the client's hello).
    bool handshaking = false;
    int pendingLogIndex = -1;
    QHostAddress peer;
    QString range;
    // Requests answered on this connection.
    int served = 0;
    QElapsedTimer opened;
    // Since the connection opened, its last answer, or the first byte of
    // the request being read.
    QElapsedTimer since;
    bool reading = false;
    // Its unsent answers passed the bound: not read until they drain.
    bool paused = false;
    QElapsedTimer pausedAt;
    // Bytes of the request being read within the current window of the
    // floor rate, and whether the last whole window fell below it.
    qint64 windowBytes = 0;
    QElapsedTimer window;
    bool slow = false;
    // The file an answer's body is being sent from, and how much of it
    // is still to send; the connection stays paused until it is all sent.
    std::shared_ptr<QFile> streamed;
    qint64 streamLeft = 0;
    // A further turn of reading is queued.
    bool scheduled = false;
    // Refused or timed out: the refusal is written and what the peer
    // still sends is read and dropped until it falls quiet, so the
    // refusal is not lost to a reset. `since` then counts from the last
    // byte read, `refusedAt` caps the whole wait.
    bool closing = false;
    QElapsedTimer refusedAt;
    // When a slice of what a refused peer sends was last dropped.
    QElapsedTimer drained;
};

#endif // SERVICECONNECTION_H
