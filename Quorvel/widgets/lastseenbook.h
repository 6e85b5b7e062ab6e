#ifndef LASTSEENBOOK_H
#define LASTSEENBOOK_H

#include <QDateTime>
#include <QHash>
#include <QObject>

// What the program knows of when people were last there, for every screen
// that says it (a chat's header, a contact's profile). «Online» holds only
// while the program has its connection: once it goes, whoever was online is
// shown as last seen at that moment, said as what was last known. A later
// answer that puts him earlier than the program last saw him online (a
// service that lost his last moments in an outage) gives way to that moment.
class LastSeenBook : public QObject
{
    Q_OBJECT
public:
    static LastSeenBook* getInstance();
    static void deleteInstance();

    struct Seen
    {
        QDateTime time;
        bool online = false;
        // Whether anything is known of him.
        bool known = false;
    };

    // An answer about a person: online now, or last seen at a time.
    void record(const QString& number, const QDateTime& time, bool online);
    // The chat connection came (true) or went.
    void setConnected(bool connected);
    Seen seen(const QString& number) const;
    // The line a screen shows for him, empty while nothing is known.
    QString text(const QString& number) const;
    // Forgets everyone (a new session).
    void clear();

signals:
    // What is known of the person changed (also when the connection went).
    void changed(const QString& number);

private:
    LastSeenBook() = default;

    struct Entry
    {
        Seen seen;
        // When the program last knew him online, by its own clock.
        QDateTime lastOnline;
    };
    QHash<QString, Entry> entries;
    // Until the first answer of a session the program counts as connected:
    // an answer can only come over a connection.
    bool connected = true;
};

#endif // LASTSEENBOOK_H
