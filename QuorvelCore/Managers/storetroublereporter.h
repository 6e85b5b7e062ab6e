#ifndef STORETROUBLEREPORTER_H
#define STORETROUBLEREPORTER_H

#include "foundation/quorvelcore_export.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

// Tells, once each, which store cannot be opened, which has a record that
// cannot be read, and which was found damaged and repaired (losing what
// could not be read): for a conversation's store its id, for any other the
// part of the data it holds, and why in words where the cause is known (no
// file descriptors or no room on the disk), and which opened on a full disk
// only with the room the program keeps in reserve. A store that cannot open
// is told again only after it opened in between. A repair is told again at
// each start until the window has shown it (repairSeen), also one a killed
// process made.
class QUORVELCORE_EXPORT StoreTroubleReporter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Tells what happened before it started (also repairs earlier
    // processes made in the stores under dataFolder that were not shown),
    // then listens.
    void start(const QString& dataFolder);
    // The window has shown the notice of the store at path.
    static void repairSeen(const QString& path);

    // The conversation a store name belongs to, empty for none.
    static QString conversationOf(const QString& storeName);

signals:
    // {"kind": "cannotOpen" | "unreadable" | "repaired" | "openedWithReserve",
    //  "conversation": its id or "", "part": the store's name, "reason": why,
    //  in LevelDB's words, "cause": "files" | "space" | "", "path": the
    //  store's folder}
    void trouble(QVariantMap notice);

private:
    void tell(const QString& kind, const QString& path, const QString& reason);

    QSet<QString> told;
};

#endif // STORETROUBLEREPORTER_H
