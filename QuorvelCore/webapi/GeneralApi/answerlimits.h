#ifndef ANSWERLIMITS_H
#define ANSWERLIMITS_H

#include "foundation/quorvelcore_export.h"

#include <QByteArray>
#include <QtGlobal>

class QNetworkReply;
class QNetworkRequest;

// What every request to the service's hosts asks of its answer: the bytes as
// they are sent. Left alone, the network layer asks for compressed answers and
// inflates each piece whole before anyone can count it, so that a megabyte on
// the wire becomes a gigabyte in memory. An answer that comes encoded anyway
// cannot be read as what it claims to be and is refused by its reader.
class QUORVELCORE_EXPORT AnswerLimits
{
public:
    static void askPlain(QNetworkRequest* request);
    // Whether the answer's head names a content encoding other than identity.
    static bool isEncoded(const QNetworkReply* reply);
    // Takes the reply's answer as it comes, the network layer holding little
    // more, and aborts the reply as soon as the answer comes encoded or grows
    // past cap bytes; its listeners then see an error, and isRefused tells why.
    static void watch(QNetworkReply* reply, qint64 cap);
    // Keeps the network layer from reading more than bytes ahead of what the
    // reply's owner has taken, however long the owner's thread is busy.
    static void limitReadAhead(QNetworkReply* reply, qint64 bytes);
    // The answer a watched reply has gathered, with what is still unread.
    static QByteArray answer(QNetworkReply* reply);
    static bool isRefused(const QNetworkReply* reply);
};

#endif // ANSWERLIMITS_H
