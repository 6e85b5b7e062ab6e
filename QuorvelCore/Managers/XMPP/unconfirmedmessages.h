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

// The user's messages the chat server took that are not confirmed yet: a
// one-to-one message until its recipient sends a delivery receipt or a seen,
// a group's message until its room hands it back (live or in its history).
// A message is done when its recipient says so, not when the server counted
// it, since a server may lose what it holds for an account whose sessions
// end one after another, and a room what came in while it went away.
// Messages are kept by their conversation (the recipient or the group) in
// the chat connection's store on a DurableQueue ("_unconfirmedEntry<n>"),
// one record each: the message's JSON form, when it was last written to
// the stream and how often it went again, so they outlive the program.
//
// A message still unconfirmed a while after its recipient was seen active
// (or its group's room was entered again) goes again, with the same id (the recipient keeps each id
// once and confirms it again); each one at most maxTries times, the wait doubling each time, so
// nothing goes round in a loop.
//
// The list is bounded (maxEntries messages, maxBytes of their stored form,
// in memory and in the store alike): past the bound the oldest message that
// is no longer sent again leaves it, or else the oldest. Such a message
// stays shown as the server took it (sent, never delivered): only its
// sending again ends, and a later confirmation still reaches the window.
class QUORVELCORE_EXPORT UnconfirmedMessages
{
public:
    static const int maxTries = 4;
    static const int maxEntries = 2000;
    static const int maxBytes = 8 << 20;

    explicit UnconfirmedMessages(DataBase* store);

    // Reads the list; false when it cannot be read now (nothing is written
    // to it until it can).
    bool load();
    // A message the server took (again): kept until it is confirmed. Its
    // time of writing is updated when it is kept already. False when the
    // store did not take it (it waits in memory).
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
    // the first try waits `waitMs`; each is counted as tried again (in the
    // store too, so that a start does not give it its tries anew).
    QList<Message> due(const QString& recipient, qint64 now, int waitMs);
    // When the first of the recipient's messages written by `writtenBy` that
    // is not due at `now` will be; 0 when none will.
    qint64 nextDue(const QString& recipient, qint64 now, qint64 writtenBy, int waitMs) const;
    // Whether any message to the recipient waits.
    bool awaits(const QString& recipient) const;

    int count() const { return entries.size(); }
    // The size of the kept messages' stored form.
    qint64 bytes() const { return totalBytes; }
    QStringList ids() const;

private:
    struct Entry
    {
        qint64 position = -1;
        Message message;
        qint64 writtenAt = 0;
        int tries = 0;
        int bytes = 0;
    };
    int indexOf(const QString& id) const;
    // The entry's stored form.
    static QByteArray storedForm(const Entry& entry);
    // When the entry is due to go again; 0 when it goes no more.
    static qint64 dueAt(const Entry& entry, int waitMs);
    void removeAt(int index);
    // Keeps the list within its bounds.
    void trim();

    DataBase* db;
    DurableQueue queue;
    QList<Entry> entries;
    qint64 totalBytes = 0;
};

#endif // UNCONFIRMEDMESSAGES_H
