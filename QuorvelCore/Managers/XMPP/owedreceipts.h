#ifndef OWEDRECEIPTS_H
#define OWEDRECEIPTS_H

#include "foundation/durablequeue.h"
#include "foundation/quorvelcore_export.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class DataBase;

// The delivery receipts owed for messages kept, in the chat connection's
// store until the server's count shows it took them: one record per receipt,
// "_owedEntry<n>" for head <= n < tail, each holding the address and the
// message id on two lines, on a DurableQueue. Receipts owed within a turn are
// kept together (keep()); only kept receipts are written on the stream. A
// receipt the store could not keep still goes; it is kept once the list
// reads and takes writes again.
class QUORVELCORE_EXPORT OwedReceipts
{
public:
    explicit OwedReceipts(DataBase* store);

    struct Receipt
    {
        QString to;
        QString id;
        // The stream's sent count once written on the current stream (0: not
        // yet).
        uint sentAt = 0;
        // Where its record is kept; -1 while it is not.
        qint64 position = -1;
    };

    // Reads the receipts of the store (and of the single record earlier
    // versions kept) behind those owed in memory; false when the list cannot
    // be read now, and then those in memory stay as they are.
    bool load();
    // Appends a receipt; false when it is owed already.
    bool owe(const QString& to, const QString& id);
    // Keeps the receipts owed this turn in the store, in one write. A list
    // that could not be read is read first (as load()); true when it was,
    // and then every receipt is to be written again.
    bool keep();
    // Receipts owed this turn and not yet kept (the last ones).
    int unkept() const { return unkeptCount; }
    // Forgets the first n receipts, in memory and in the store.
    void drop(int n);

    const QList<Receipt>& all() const { return receipts; }
    int count() const { return receipts.size(); }
    void setSentAt(int index, uint sentAt) { receipts[index].sentAt = sentAt; }
    // The stream ended: every receipt goes again on the next one.
    void forgetSent();
    QStringList ids() const;

    // Keeps receipts in memory only, never in the store (to measure what
    // keeping them costs).
    void setInMemoryOnly(bool inMemory) { memoryOnly = inMemory; }

private:
    static QString keyOf(const QString& to, const QString& id);
    // Writes every receipt not kept yet; false when the store did not take it.
    bool keepUnstored();

    DataBase* db;
    DurableQueue queue;
    QList<Receipt> receipts;
    QSet<QString> keys;
    int unkeptCount = 0;
    bool memoryOnly = false;
};

#endif // OWEDRECEIPTS_H
