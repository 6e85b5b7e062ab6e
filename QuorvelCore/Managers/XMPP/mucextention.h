#ifndef MUCEXTENTION_H
#define MUCEXTENTION_H

#include "foundation/quorvelcore_export.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmppClientExtension.h>
#include <QXmppMucIq.h>

class QXmppPresence;

// The client's extension for multi-user rooms: the group rooms the client
// is in, kept in one table by room address.
// Every presence from one of them is read once, here, and goes to its room
// alone: a room's occupants (each one's real account and affiliation as the
// room shows them), whether the user is in, a refused entry (asked again
// after 1, 2, 4 ... seconds) and the room keeper's record mark. Presences
// from these rooms reach nothing else in the client.
//
// Entries to every room that waits for one go out in one write, asking the
// room to replay only what was said since a time: a start with many groups
// costs one turn, not one per room. An entry asked for on a stream and not
// answered yet is not asked again on it (a second one makes the room send
// its occupants and history again); a new stream starts afresh.
//
// What comes from a room is taken as the stream says it: the sender is the
// occupant in the presence's from, on a room of the table; the room's word
// for an occupant's account and affiliation is believed, nothing the
// occupant says of himself.
class QUORVELCORE_EXPORT MUCExtention : public QXmppClientExtension
{
    Q_OBJECT
public:
    // A room that refused entry is asked again after this, doubled for each
    // refusal in a row, at most kLongestRetryMs.
    static constexpr int kRetryMs = 1000;
    static constexpr int kLongestRetryMs = 64000;

    struct Occupant
    {
        // The occupant's full real address, as the room shows it.
        QString account;
        QXmppMucItem::Affiliation affiliation = QXmppMucItem::UnspecifiedAffiliation;
    };

    MUCExtention() = default;

    bool handleStanza(const QDomElement& element) override;

    // Rooms entered from now on replay only what was said since this time
    // (ms since the epoch; 0: as much as the room keeps).
    void setHistorySince(qint64 msecs) { historySince = msecs; }
    // Takes the rooms (addresses) into the table and asks to enter, in one
    // write, every room of the table that waits for an entry.
    void addRooms(const QStringList& addresses);
    // Leaves the room and forgets it: a later stream does not enter it.
    void leaveRoom(const QString& address);
    // The session of a new stream is up: asks to enter every room of the
    // table the user is not in. Until then nothing is asked.
    void enterAll();

    QStringList rooms() const { return table.keys(); }
    bool isKnown(const QString& address) const { return table.contains(address); }
    bool isJoined(const QString& address) const;
    int joinedCount() const;
    // The occupant (room/nick) as the room showed it last; false for a room
    // not in the table or an occupant not in it.
    bool occupant(const QString& occupantAddress, Occupant* out) const;
    QStringList occupants(const QString& address) const;
    // The nick name the user enters under: his own bare address.
    QString nickName();

signals:
    // The user is in the room now (its address).
    void entered(QString address);
    // The room keeper says the service's record of the room is complete
    // from that time on (milliseconds since the epoch).
    void recordComplete(QString address, qint64 since);

protected:
    void setClient(QXmppClient* client) override;

private:
    struct Room
    {
        bool joined = false;
        // An entry was asked for on this stream and not answered yet.
        bool joining = false;
        // Refused entries in a row.
        int refusals = 0;
        QHash<QString, Occupant> occupants;
    };

    void streamEnded();
    // Writes the entries of the rooms given in one write; those that went
    // out are marked as joining.
    void enter(const QStringList& addresses);
    void handlePresence(const QString& address, Room* room, const QXmppPresence& presence);
    void refused(const QString& address, Room* room, const QString& why);
    QByteArray entry(const QString& address);

    QHash<QString, Room> table;
    qint64 historySince = 0;
    bool sessionUp = false;
};

#endif // MUCEXTENTION_H
