#ifndef REPLYWRITER_H
#define REPLYWRITER_H

#include "serviceconnection.h"
#include "servicereply.h"

#include <QHash>

class QSslSocket;

// Writes the HTTP answers of the HTTPS server: the head, and the body from
// memory or from a file. A file is sent a slice at a time as the client takes
// it (a little ahead of it), so many downloads that are read slowly, or not at
// all, hold little each; its first slice is read before anything is sent, so
// a file that cannot be read is answered 500, never with an answer that looks
// empty or whole.
class ReplyWriter
{
public:
    // How the sending of a file stands.
    enum class Streamed
    {
        All,   // every byte handed to the socket
        More,  // more to send once the client has taken some
        Broken // the file ended early: the connection must close, the client
               // sees a cut answer, never a short one taken as whole
    };

    // Writes the answer on the connection of socket (its entry in
    // connections, when it has one, keeps a file being sent and stays
    // paused until all of it is sent). False when the connection must close.
    static bool write(QSslSocket* socket, QHash<QSslSocket*, ServiceConnection>& connections,
                      const ServiceReply& reply, bool lastOnConnection);
    // Sends more of the file being sent while the unsent bytes stay below the bound.
    static Streamed stream(QSslSocket* socket, QHash<QSslSocket*, ServiceConnection>& connections);

    // Bytes written to the socket and not yet sent.
    static qint64 unsent(const QSslSocket* socket);
    // An answer with this HTTP status and the reason as its "ResultMessage".
    static ServiceReply statusReply(int status, const QString& reason);
};

#endif // REPLYWRITER_H
