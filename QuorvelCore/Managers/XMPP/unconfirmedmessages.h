#ifndef UNCONFIRMEDMESSAGES_H
#define UNCONFIRMEDMESSAGES_H

#include "foundation/durablequeue.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DataBase;

// The user's one-to-one messages the chat server took whose recipient has
// not confirmed them yet (no delivery receipt, no seen): a message is done
// when its recipient says so, not when the server counted it, since a
// server may lose what it holds for an account whose sessions end one after
// another. Kept in the chat connection's store on a DurableQueue
// ("_unconfirmedEntry<n>"), one record each: the message's JSON form and
// when it was last written to the stream, so they outlive the program.
//
// A message still unconfirmed a while after its recipient was seen active
// goes again, with the same id (the recipient keeps each id once and
// confirms it again); each one at most maxTries times, the wait doubling
// each time, so nothing goes round in a loop.
class QUORVELCORE_EXPORT UnconfirmedMessages
{
public:
    static const int maxTries = 4;

    explicit UnconfirmedMessages(DataBase* store);

    // Reads the list; false when it cannot be read now (nothing is written
    // to it until it can).
    bool load();
    // A message the server took (again): kept until it is confirmed. Its
    // time of writing is updated when it is kept already.
    bool add(const Message& message, qint64 writtenAt);
    // The recipient confirmed these of its messages; the ids that were
    // waiting.
    QStringList confirm(const QString& recipient, const QStringList& ids);
    // A message that waits (for the refusal of one written earlier); false
    // when none has that id.
    bool find(const QString& id, Message* out) const;
    // Forgets one message (refused for good).
    void remove(const QString& id);
    // The recipient's messages due to go again at `now`, oldest first, when
    // the first try waits `waitMs`; each is counted as tried again.
    QList<Message> due(const QString& recipient, qint64 now, int waitMs);
    // Whether any message to the recipient waits.
    bool awaits(const QString& recipient) const;

    int count() const { return entries.size(); }
    QStringList ids() const;

private:
    struct Entry
    {
        qint64 position = -1;
        Message message;
        qint64 writtenAt = 0;
        int tries = 0;
    };
    int indexOf(const QString& id) const;

    DataBase* db;
    DurableQueue queue;
    QList<Entry> entries;
};

#endif // UNCONFIRMEDMESSAGES_H
