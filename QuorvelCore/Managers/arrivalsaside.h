#ifndef ARRIVALSASIDE_H
#define ARRIVALSASIDE_H

#include "foundation/quorvelcore_export.h"
#include "model/message.h"

#include <qleveldb.h>

// Where a message that arrived goes when its conversation's store did not
// take it: kept aside and handed on again, through the usual arrivals, until
// that store takes it, so that whatever brought it (a live stream, a
// catch-up of missed messages) can move on instead of asking for it again.
class QUORVELCORE_EXPORT ArrivalsAside
{
public:
    virtual ~ArrivalsAside() = default;
    // Keeps the message aside; failure names the store that did not take it
    // and why. False when it could not be kept aside either: the caller then
    // leaves it where it came from.
    virtual bool keepAside(const Message& message, const QLevelDB::WriteFailure& failure) = 0;
};

#endif // ARRIVALSASIDE_H
