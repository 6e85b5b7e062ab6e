#include "Managers/XMPP/mucextention.h"

#include "Managers/XMPP/roomrecordpresence.h"
#include "Managers/XMPP/stanzacounter.h"
#include "foundation/simpleqtlogger.h"

#include <QDateTime>
#include <QDomElement>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamWriter>
#include <QXmppClient.h>
#include <QXmppElement.h>
#include <QXmppPresence.h>
#include <QXmppUtils.h>

namespace {
const char* const kMucNamespace = "http://jabber.org/protocol/muc";
// The room's word that a presence is the user's own.
const int kSelfPresence = 110;
// An occupant's presence that ends because he changed his nick name.
const int kNickChanged = 303;
// The room put the occupant out because a stanza to his address bounced:
// he is still a member.
const int kOutForAnError = 333;
} // namespace

void MUCExtention::setClient(QXmppClient* value)
{
    QXmppClientExtension::setClient(value);
    connect(value, &QXmppClient::disconnected, this, &MUCExtention::streamEnded);
}

QString MUCExtention::nickName()
{
    QXmppClient* owner = client();
    return owner ? owner->configuration().jidBare() : QString();
}

bool MUCExtention::handleStanza(const QDomElement& element)
{
    if (element.tagName() != QLatin1String("presence"))
        return false;
    const QString from = element.attribute(QStringLiteral("from"));
    const QString address = QXmppUtils::jidToBareJid(from);
    const auto room = table.find(address);
    if (room == table.end())
        return false;
    QXmppPresence presence;
    presence.parse(element);
    handlePresence(address, &room.value(), presence);
    return true;
}

void MUCExtention::handlePresence(const QString& address, Room* room, const QXmppPresence& presence)
{
    const QString occupant = presence.from();
    const QString nick = QXmppUtils::jidToResource(occupant);
    if (presence.type() == QXmppPresence::Error) {
        // A room that refuses entry answers the entry with an error.
        if (!room->joined)
            refused(address, room, presence.error().text());
        return;
    }
    if (nick.isEmpty())
        return;
    const QList<int> codes = presence.mucStatusCodes();
    // The room marks the user's own presence to this session alone (another
    // session of his account may be in under the same nick name).
    const bool self = codes.contains(kSelfPresence);
    if (presence.type() == QXmppPresence::Unavailable) {
        room->occupants.remove(nick);
        if (self && !codes.contains(kNickChanged)) {
            // Left, removed or the room went away: the user is out.
            L_INFO(QStringLiteral("MUCExtention | out of ") + address);
            room->joined = false;
            room->joining = false;
            room->occupants.clear();
            // Asked again after a pause, longer each time it happens in a
            // row, so a bounce that repeats does not loop.
            if (codes.contains(kOutForAnError))
                refused(address, room, QStringLiteral("put out for a bounced stanza"));
        }
        return;
    }
    if (presence.type() != QXmppPresence::Available)
        return;
    const QXmppMucItem item = presence.mucItem();
    Occupant& known = room->occupants[nick];
    known.account = item.jid();
    known.affiliation = item.affiliation();
    if (self && !room->joined) {
        room->joined = true;
        room->joining = false;
        room->refusals = 0;
        emit entered(address);
    }
    qint64 since = 0;
    if (RoomRecordPresence::read(occupant, presence, client()->configuration().domain(), &since)) {
        L_DEBUG(QStringLiteral("MUCExtention | the record of %1 is complete since %2")
                    .arg(address)
                    .arg(since));
        emit recordComplete(address, since);
    }
}

void MUCExtention::refused(const QString& address, Room* room, const QString& why)
{
    // A members-only room lets a new member in only once the service has
    // listed it there, which may be a moment after the member learnt of the
    // group: it is asked again, less often each time.
    room->joining = false;
    const int refusals = ++room->refusals;
    const int longest = kLongestRetryMs;
    const int delay = qMin(kRetryMs << qMin(refusals - 1, 6), longest);
    L_INFO(QStringLiteral("MUCExtention | %1 refused entry (%2), asked again in %3 ms")
               .arg(address, why.left(80))
               .arg(delay));
    const QPointer<MUCExtention> self(this);
    QTimer::singleShot(delay, this, [self, address] {
        if (self)
            self->enter({address});
    });
}

void MUCExtention::addRooms(const QStringList& addresses)
{
    for (const QString& address : addresses) {
        if (!address.isEmpty() && !table.contains(address))
            table.insert(address, Room());
    }
    enter(addresses);
}

void MUCExtention::enterAll()
{
    // The session is up: presences sent before it would be lost.
    sessionUp = true;
    enter(table.keys());
}

void MUCExtention::leaveRoom(const QString& address)
{
    const auto room = table.find(address);
    if (room == table.end())
        return;
    table.erase(room);
    QXmppClient* owner = client();
    if (!owner || !sessionUp)
        return;
    QXmppPresence leaving(QXmppPresence::Unavailable);
    leaving.setTo(address + QLatin1Char('/') + nickName());
    owner->sendPacket(leaving);
}

QByteArray MUCExtention::entry(const QString& address)
{
    QXmppElement muc;
    muc.setTagName(QStringLiteral("x"));
    muc.setAttribute(QStringLiteral("xmlns"), kMucNamespace);
    // The room replays what was said since the groups' last complete
    // catch-up: older messages were fetched then. All of it, not only the
    // newest: the service's record holds what members said but not the
    // room's notices (a member added, removed, a role changed), and a
    // notice said while the user was away reaches him only this way, for
    // the group's members and data to be asked for again.
    if (historySince > 0) {
        QXmppElement history;
        history.setTagName(QStringLiteral("history"));
        history.setAttribute(
            QStringLiteral("since"),
            QXmppUtils::datetimeToString(QDateTime::fromMSecsSinceEpoch(historySince, Qt::UTC)));
        muc.appendChild(history);
    }
    QXmppPresence presence(QXmppPresence::Available);
    presence.setTo(address + QLatin1Char('/') + nickName());
    presence.setExtensions({muc});
    QByteArray data;
    QXmlStreamWriter writer(&data);
    presence.toXml(&writer);
    return data;
}

void MUCExtention::enter(const QStringList& addresses)
{
    QXmppClient* owner = client();
    auto* counter = owner ? owner->findExtension<StanzaCounter>() : nullptr;
    if (!counter || !sessionUp)
        return;
    QByteArray data;
    QStringList asked;
    for (const QString& address : addresses) {
        const auto room = table.constFind(address);
        if (room == table.constEnd() || room->joined || room->joining || asked.contains(address))
            continue;
        data += entry(address);
        asked.append(address);
    }
    if (asked.isEmpty())
        return;
    if (!counter->sendRaw(data)) {
        L_WARN(QStringLiteral("MUCExtention | the entries of %1 rooms could not be written")
                   .arg(asked.size()));
        return;
    }
    for (const QString& address : qAsConst(asked))
        table[address].joining = true;
    L_DEBUG(QStringLiteral("MUCExtention | asked to enter %1 rooms").arg(asked.size()));
}

void MUCExtention::streamEnded()
{
    // Nothing asked on this stream is answered any more, and the rooms let
    // the user out with it.
    sessionUp = false;
    for (Room& room : table) {
        room.joined = false;
        room.joining = false;
        room.occupants.clear();
    }
}

bool MUCExtention::isJoined(const QString& address) const
{
    const auto room = table.constFind(address);
    return room != table.constEnd() && room->joined;
}

int MUCExtention::joinedCount() const
{
    int joined = 0;
    for (const Room& room : table)
        joined += room.joined ? 1 : 0;
    return joined;
}

bool MUCExtention::occupant(const QString& occupantAddress, Occupant* out) const
{
    const auto room = table.constFind(QXmppUtils::jidToBareJid(occupantAddress));
    if (room == table.constEnd())
        return false;
    const auto known = room->occupants.constFind(QXmppUtils::jidToResource(occupantAddress));
    if (known == room->occupants.constEnd())
        return false;
    *out = *known;
    return true;
}

QStringList MUCExtention::occupants(const QString& address) const
{
    const auto room = table.constFind(address);
    return room == table.constEnd() ? QStringList() : room->occupants.keys();
}
