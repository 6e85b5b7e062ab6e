#ifndef REPLAYGUARD_H
#define REPLAYGUARD_H

#include <QFile>
#include <QHash>
#include <QQueue>
#include <QString>

// Remembers the RequestIds of signed requests for a window of time, so the
// same request sent again (a replay: every retry of a real client builds a
// new packet with a new id) is refused. Each account has at most a given
// number of ids within the window; beyond it, its requests are refused until
// old ones expire, so no client grows the memory or the file without end.
// With a file the ids outlive a restart: each new id is appended at once, and
// the file is written anew without the expired ones when they outnumber the
// live ones.
class ReplayGuard
{
public:
    enum Verdict
    {
        Admitted,
        // The id was seen within the window.
        Replayed,
        // The account already has its limit of ids within the window.
        TooMany
    };

    // path empty: memory only.
    explicit ReplayGuard(const QString& path = QString(), qint64 windowMsecs = 24 * 3600 * 1000);

    // Remembers the id when admitted.
    Verdict admit(const QString& account, const QString& id, qint64 nowMsecs, int perAccount);
    int size() const { return seen.size(); }

private:
    struct Entry
    {
        qint64 at;
        QString account;
        QString id;
    };

    void load(qint64 nowMsecs);
    void expire(qint64 nowMsecs);
    void remember(const Entry& entry);
    void append(const Entry& entry);
    void rewrite();
    static QByteArray line(const Entry& entry);

    QString path;
    qint64 window;
    QHash<QString, qint64> seen;
    QHash<QString, int> counts;
    QQueue<Entry> order;
    QFile file;
    int linesInFile = 0;
};

#endif // REPLAYGUARD_H
