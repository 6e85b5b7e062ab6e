#ifndef QLEVELDBEVENTS_H
#define QLEVELDBEVENTS_H

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// What happens to the databases of the process, for whoever tells the person
// or resumes work: one object for all of them (QLevelDB::events()). Its
// signals come on the thread of the database concerned; connect queued to
// act elsewhere.
class QLevelDBEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    enum Kind
    {
        CannotOpen,
        Repaired,
        OpenedWithReserve
    };
    struct Notice
    {
        Kind kind = CannotOpen;
        QString filename;
        QString reason;
        // The store's name, where a notice of an earlier process knows it.
        QString label;
    };
    // Why a database cannot be opened or read, from its reason: no file
    // descriptor left, no room on the disk, or something else.
    enum Cause
    {
        OtherCause,
        NoDescriptors,
        NoSpace
    };
    static Cause causeOf(const QString& reason);
    // The databases that cannot open now and those repaired in this process,
    // for a listener that comes after them.
    QList<Notice> notices() const;

    // Called by the databases.
    void tellCannotOpen(const QString& filename, const QString& reason);
    void tellRepaired(const QString& filename, const QString& keptCopy, const QString& reason);
    void tellOpenedAgain(const QString& filename);
    void tellUnreadable(const QString& filename, const QString& reason);
    // The disk was full and the database opened only with the room the
    // process held in reserve.
    void tellOpenedWithReserve(const QString& filename, const QString& reason);
    // The person has seen the repair: a later listener is not told it.
    void forgetRepaired(const QString& filename);

signals:
    // A database that could not open is open now.
    void storeOpenedAgain(QString filename);
    // A database cannot open; the reason in words.
    void storeCannotOpen(QString filename, QString reason);
    // A damaged database was repaired by LevelDB's repair, which drops what
    // it cannot read; its files as they were are kept at keptCopy.
    void storeRepaired(QString filename, QString keptCopy, QString reason);
    // A record of a database is there but cannot be read.
    void storeUnreadable(QString filename, QString reason);
    // The disk was full: the database opened with the reserve's room.
    void storeOpenedWithReserve(QString filename, QString reason);

private:
    void forget(Kind kind, const QString& filename);
    // Kept for late listeners; replacing: in place of one of the same kind
    // for the same database.
    void keep(Kind kind, const QString& filename, const QString& reason, bool replacing);
    mutable QMutex mutex;
    QList<Notice> kept;
};

#endif // QLEVELDBEVENTS_H
