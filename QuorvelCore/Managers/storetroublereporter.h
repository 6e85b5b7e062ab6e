#ifndef STORETROUBLEREPORTER_H
#define STORETROUBLEREPORTER_H

#include "foundation/quorvelcore_export.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

// Tells, once each, which store cannot be opened and which was found
// damaged and repaired (losing what could not be read): for a conversation's
// store its id, for any other the part of the data it holds. A store that
// cannot open is told again only after it opened in between.
class QUORVELCORE_EXPORT StoreTroubleReporter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Tells what happened before it started, then listens.
    void start();

    // The conversation a store name belongs to, empty for none.
    static QString conversationOf(const QString& storeName);

signals:
    // {"kind": "cannotOpen" | "repaired", "conversation": its id or "",
    //  "part": the store's name, "reason": why, in LevelDB's words}
    void trouble(QVariantMap notice);

private:
    void tell(bool repaired, const QString& path, const QString& reason);

    QSet<QString> told;
};

#endif // STORETROUBLEREPORTER_H
