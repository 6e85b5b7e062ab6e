#ifndef SELECTCONTACTS_H
#define SELECTCONTACTS_H

#include <QObject>

// What a selection of contacts is for, as the screens that ask for one name
// it: new administrators, new members, or members to remove.
class SelectContacts
{
    Q_GADGET
public:
    enum SelectType
    {
        SelectManagers = 0,
        SelectMembers = 1,
        SelectRemoval = 2
    };
    Q_ENUM(SelectType)
};

#endif // SELECTCONTACTS_H
