#ifndef UNSENTINDEX_H
#define UNSENTINDEX_H

#include "foundation/database.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"

#include <QList>
#include <QString>

// Where to find each of the user's own messages that is stored as not sent
// and that no outbox holds (the disk was full, a store would not open, the
// program ended first): every one is tried again at start and whenever what
// held it back passes, wherever it stands in its conversation. The index is
// a store of its own with one record, written at every change.
class QUORVELCORE_EXPORT UnsentIndex
{
public:
    struct Entry
    {
        MessageBase::MsgMajorType kind = MessageBase::MsgMajorType_None;
        QString chatId;
        QString messageId;
    };

    // Opens the index's store and reads it; what was added before it could
    // be read is kept and written with it.
    void open();
    void close();
    // Whether the stored index was read (or there was none yet).
    bool isRead() const { return read; }
    // Reads the stored index if it was not read yet (its store opens late);
    // whether it is read now.
    bool readAgain();
    // True once the index on disk holds it.
    bool add(const Message& message);
    // True once the index on disk no longer holds it.
    bool remove(const QString& messageId);
    bool contains(const QString& messageId) const;
    // In the order added.
    QList<Entry> entries() const { return list; }
    bool isEmpty() const { return list.isEmpty(); }

    static const QString kStoreName;

private:
    void readStored();
    bool save();
    int indexOf(const QString& messageId) const;

    DataBase store;
    QList<Entry> list;
    bool read = false;
};

#endif // UNSENTINDEX_H
