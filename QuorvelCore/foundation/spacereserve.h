#ifndef SPACERESERVE_H
#define SPACERESERVE_H

#include "foundation/quorvelcore_export.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

// A few MiB of the disk kept by the program in a file of its own in its data
// folder, so that what the person writes is still stored when the disk runs
// full: a store's write that fails for lack of space makes the reserve give
// its room back and is tried again (install() hands it to the stores). Once
// the disk has room for the reserve and as much again, it is taken again.
class QUORVELCORE_EXPORT SpaceReserve : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultSize = 8 * 1024 * 1024;
    static const char* const kFileName;

    explicit SpaceReserve(const QString& folder, qint64 size = kDefaultSize,
                          QObject* parent = nullptr);
    ~SpaceReserve() override;

    // Makes the reserve file whole when the disk has room for it and as
    // much again; true when the reserve is held.
    bool take();
    // Deletes the reserve file; true when there was room to give (what the
    // file held, which a file left short holds less of). Safe from any
    // thread. Watching for room to take it again starts.
    bool giveBack();
    bool isHeld() const;
    QString path() const { return filePath; }
    qint64 size() const { return bytes; }
    // The room the process's reserves gave back (what their files held) and
    // have not taken again:
    // what is written to the disk for other reasons (downloads) leaves it
    // free, so that the reserve can be taken again.
    static qint64 owed();
    // How often the disk is looked at while the reserve is given back.
    void setWatchInterval(int msecs) { watch.setInterval(msecs); }

    // While one lives on a thread, that thread is storing what the person
    // wrote: a store's write of it that finds the disk full may use the
    // reserve. Other writes (arrivals, which the server keeps until they are
    // stored, look-ups) leave it alone.
    class QUORVELCORE_EXPORT PersonsWrite
    {
    public:
        PersonsWrite();
        ~PersonsWrite();
        PersonsWrite(const PersonsWrite&) = delete;
        PersonsWrite& operator=(const PersonsWrite&) = delete;
        static bool active();
    };

    // Makes this reserve the one every store of the process calls on when
    // the disk is full during a person's write (until uninstalled or
    // deleted).
    void install();
    void uninstall();

signals:
    void givenBack();
    void taken();

private:
    void watchForRoom();
    bool hasRoomFor(qint64 wanted) const;

    const QString filePath;
    const qint64 bytes;
    mutable QMutex mutex;
    QTimer watch;
    bool installed = false;
    // The bytes given back and not taken again (counted in owed()).
    qint64 owing = 0;
};

#endif // SPACERESERVE_H
