#ifndef CLIENTINFOPROVIDER_H
#define CLIENTINFOPROVIDER_H

#include "foundation/quorvelcore_export.h"

#include <QString>

// The client's nonce and time stamp for requests, and its default hash and
// encryption methods.
class QUORVELCORE_EXPORT ClientInfoProvider
{
public:
    ClientInfoProvider();

    // length characters from [A-Za-z0-9], drawn from the system's generator.
    static QString generateNonce(int length);
    // Current time in milliseconds since 1970, as plain decimal text.
    static QString generateTimeStamp();

    QString genNonceAndSetIt(int length);

    QString getClientNonce();
    QString getTimeStamp();
    QString getEncryptionMethod() const { return encryptionMethod; }
    QString getHashMethod() const { return hashMethod; }
    QString getPhoneNo() const { return phoneNo; }

    void setClientNonce(const QString& value) { clientNonce = value; }

private:
    QString encryptionMethod;
    QString phoneNo;
    QString hashMethod;
    QString serverNonce;
    QString clientNonce;
    QString timeStamp;
};

#endif // CLIENTINFOPROVIDER_H
