#ifndef ABSTRACTMANAGER_H
#define ABSTRACTMANAGER_H

#include "foundation/quorvelcore_export.h"
#include "foundation/useridentity.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// Base of every manager of the core. startLoading opens what the manager needs and emits
// loadingFinished() exactly once when it is ready; the managers are loaded one after
// another along that signal.
//
// Every manager reads the signed-in user's name from the identity its core
// hands it (the program's own identity unless given another), never from a
// copy of its own.
class QUORVELCORE_EXPORT AbstractManager : public QObject
{
    Q_OBJECT
public:
    explicit AbstractManager(QObject* parent = nullptr);

    UserIdentityPtr getUserIdentity() const { return identity; }
    void setUserIdentity(const UserIdentityPtr& value);
    QString getUserName() const { return identity->getUserName(); }
    // Sets the name in the identity this manager shares with the others.
    void setUserName(const QString& value) { identity->setUserName(value); }

    // Conversation ids ordered by their times (milliseconds of their newest
    // message, 0 for none), newest first. Equal times keep the order of
    // tieOrder, or ascending id order when it is empty; ids of tieOrder
    // without a time are left out.
    static QStringList sortIndexes(const QHash<QString, qint64>& times,
                                   const QStringList& tieOrder = {});

signals:
    void loadingFinished();

public slots:
    virtual void startLoading() = 0;

private:
    UserIdentityPtr identity = UserIdentity::processIdentity();
};

#endif // ABSTRACTMANAGER_H
