#ifndef QLEVELDBREPAIR_H
#define QLEVELDBREPAIR_H

#include <QList>
#include <QString>

namespace leveldb {
class Env;
struct Options;
} // namespace leveldb

// Finding damage in a closed database's files and mending it: a copy of its
// files is kept beside it first (a copy of its own for each damage), its logs are salvaged with
// every checksum checked, and LevelDB's repair rebuilds the rest. A marker file beside the store,
// written before the repair and removed once the person has seen the notice, makes a repair told
// also after a kill.
class QLevelDBRepair
{
public:
    // Damage in the database's logs or its current manifest that LevelDB's
    // open passes over (a damaged length at the end of a file reads as a
    // write cut short); empty when none is found. A file that ends inside a
    // record (a power cut, a write cut short) loses that record: damage too
    // unless tornIsDamage is off (after a write the process saw fail, whose
    // record was never taken). *readError says why a file that is there
    // cannot be read now.
    static QString findDamage(const QString& directory, QString* readError,
                              bool tornIsDamage = true);

    // The same for a database that is not open, looked for under its lock
    // so that another holder's files are left alone (nothing is found).
    static QString findDamageWhileClosed(const QString& directory, leveldb::Env* env,
                                         QString* readError, bool tornIsDamage = true);

    struct Outcome
    {
        bool repaired = false;
        // Where the files as they were are kept.
        QString copy;
        // Why it was not repaired.
        QString error;
        // What the repair could not do exactly, in words, told with the
        // damage (empty when nothing).
        QString note;
        // It was not repaired for lack of room on the disk: it is tried
        // again once there is room.
        bool noRoom = false;
    };
    // Keeps the copy, salvages the logs and runs LevelDB's repair on the
    // closed database. label names the store in the marker.
    static Outcome repair(const QString& directory, const QString& damage, const QString& label,
                          const leveldb::Options& options);

    // Repairs the person has not seen yet, also of earlier processes.
    struct Mark
    {
        QString filename;
        QString copy;
        QString reason;
        QString label;
    };
    static QList<Mark> marks(const QString& folder);
    // Whether this process repaired the database, or a repair of it is
    // still marked.
    static bool repairedOrMarked(const QString& directory);
    static void unmark(const QString& directory);

    // Whether the disk holding the database's directory has room to open it
    // again after a failed write: its logs become a table of about their
    // size, and a new log and manifest are started.
    static bool hasRoomToReopen(const QString& directory);

private:
    static QString copyPath(const QString& directory);
    static QString markerPath(const QString& directory);
    static bool keepCopy(const QString& directory, QString* copy, QString* error, bool* noRoom);
    static void mark(const Mark& mark);
};

#endif // QLEVELDBREPAIR_H
