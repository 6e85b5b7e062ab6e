#ifndef BODYRECEIVER_H
#define BODYRECEIVER_H

#include "servicereply.h"
#include "servicerequest.h"

// Takes the body of a request as it arrives, instead of the server holding
// it whole for a handler, and answers the request once the body has ended.
// Made for a request when its head has been read, so it can refuse the
// request before the rest of the body is read (a signed part that does not
// check), and can keep a large body out of memory.
class BodyReceiver
{
public:
    virtual ~BodyReceiver();

    // The next bytes of the body. False refuses the request: refusal() is
    // answered and the rest of the body is not looked at.
    virtual bool receive(const char* data, qint64 size) = 0;
    virtual ServiceReply refusal() const = 0;
    // The body has ended; request carries the head (and the body itself only
    // when the server keeps a log of requests).
    virtual ServiceReply answer(const ServiceRequest& request) = 0;
    // An account's token has vouched for the body (its signed part checked):
    // such a body keeps its slot where one nobody vouched for gives it up.
    virtual bool vouched() const { return false; }
};

#endif // BODYRECEIVER_H
