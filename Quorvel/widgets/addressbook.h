#ifndef ADDRESSBOOK_H
#define ADDRESSBOOK_H

#include "Managers/Contact/contact.h"

#include <QHash>
#include <QList>
#include <QObject>

// The GUI's copy of the user's address book, kept by the side panel from the
// core's answers, so that any screen can offer the user's contacts (the
// contact picker of a group or a channel) without asking the core again.
class AddressBook : public QObject
{
    Q_OBJECT
public:
    static AddressBook* getInstance();
    static void deleteInstance();

    void setContacts(const QHash<QString, Contact>& contacts);
    void addContact(const Contact& contact);
    void removeContact(const QString& number);
    bool contains(const QString& number) const { return known.contains(number); }
    Contact contact(const QString& number) const { return known.value(number); }
    // The contact whose account has this user name (his number, or the
    // member id the service matched his number to); false when none is.
    bool findUser(const QString& userName, Contact* out) const;
    // Every contact, by shown name without regard to case, then by number.
    QList<Contact> contacts() const;
    // The user's own profile, as the core last reported it; every screen
    // that names people names him by its nickname.
    void setSelf(const Contact& self);
    // His nickname when the user name is his own, else empty.
    QString ownNickName(const QString& userName) const;
    // The one rule every screen names a person by (notices, balloons, rows,
    // headers, sender lines, member lists), live and after any restart: the
    // name the user saved for him, else the person's own name (the one the
    // caller was given, else the one the address book knows), else his
    // number as numbers are shown everywhere. The user himself is named by
    // his nickname. Ready to show: direction controls visible, a number a
    // left-to-right run of its own.
    QString nameOf(const QString& userId, const QString& ownName = QString()) const;
    // The same for a contact as a screen holds him: the name he was saved
    // under here or in the address book, else his own name, else his number.
    QString nameOf(const Contact& contact) const;

signals:
    void changed();

private:
    AddressBook() = default;
    QHash<QString, Contact> known;
    Contact self;
};

#endif // ADDRESSBOOK_H
