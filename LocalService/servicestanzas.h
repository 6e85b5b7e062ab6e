#ifndef SERVICESTANZAS_H
#define SERVICESTANZAS_H

#include <QString>
#include <QXmppElement.h>

// What the service's own chat accounts write into stanzas for the programs,
// kept here so that the service never borrows the program's code for its
// wire: a fault on either side then shows in the end-to-end tests.
class ServiceStanzas
{
public:
    // The account that keeps the groups' rooms; it enters each room under
    // its own address as nick name.
    static QString keeperAccount();
    // The account that pushes channel posts and membership news to followers.
    static QString channelAccount();
    // The keeper's word, in its presence in a group's room, that the
    // service's record of the room holds everything from a time on (in
    // milliseconds since the epoch, never below 0):
    // <record xmlns="urn:quorvel:room-record" since="MS"/>.
    static QXmppElement roomRecordMark(qint64 since);
    // The channel account's word, in a presence to each follower when it
    // signs in again, that pushes given while it was away may be missing:
    // <pushes xmlns="urn:quorvel:channel-pushes"/>.
    static QXmppElement channelPushesMark();
};

#endif // SERVICESTANZAS_H
