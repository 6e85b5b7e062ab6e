#include "widgets/addressbook.h"

#include "foundation/simpleqtlogger.h"
#include "widgets/currentuser.h"
#include "widgets/phonetext.h"

#include <QPointer>

#include <algorithm>

namespace {
QPointer<AddressBook> instance;
}

AddressBook* AddressBook::getInstance()
{
    if (!instance)
        instance = new AddressBook;
    return instance;
}

void AddressBook::deleteInstance()
{
    L_DEBUG(QStringLiteral("AddressBook::deleteInstance() | "));
    delete instance;
}

void AddressBook::setContacts(const QHash<QString, Contact>& contacts)
{
    known.clear();
    for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it) {
        if (!it.value().getNumber().isEmpty())
            known.insert(it.value().getNumber(), it.value());
    }
    emit changed();
}

void AddressBook::addContact(const Contact& contact)
{
    if (contact.getNumber().isEmpty())
        return;
    known.insert(contact.getNumber(), contact);
    emit changed();
}

void AddressBook::removeContact(const QString& number)
{
    if (known.remove(number))
        emit changed();
}

bool AddressBook::findUser(const QString& userName, Contact* out) const
{
    if (userName.isEmpty())
        return false;
    auto it = known.constFind(userName);
    if (it == known.constEnd()) {
        it = std::find_if(known.constBegin(), known.constEnd(),
                          [&userName](const Contact& c) { return c.getMemberID() == userName; });
    }
    if (it == known.constEnd())
        return false;
    *out = it.value();
    return true;
}

QList<Contact> AddressBook::contacts() const
{
    QList<Contact> sorted = known.values();
    std::sort(sorted.begin(), sorted.end(), [](const Contact& a, const Contact& b) {
        const QString left = a.getNameOrNumber().toLower();
        const QString right = b.getNameOrNumber().toLower();
        return left != right ? left < right : a.getNumber() < b.getNumber();
    });
    return sorted;
}

void AddressBook::setSelf(const Contact& value)
{
    const bool renamed = value.getNickName() != self.getNickName();
    self = value;
    // The chats already open name him anew.
    if (renamed)
        emit changed();
}

QString AddressBook::ownNickName(const QString& userName) const
{
    if (userName.isEmpty())
        return QString();
    const bool own =
        userName == ownUserName || userName == self.getNumber() || userName == self.getMemberID();
    return own ? self.getNickName().trimmed() : QString();
}

namespace {
// The name the user saved for a contact of his, or empty.
QString savedName(const Contact& contact)
{
    if (!contact.getIsMyContact())
        return QString();
    return (contact.getFirstName().trimmed() + QLatin1Char(' ') + contact.getLastName().trimmed())
        .trimmed();
}
} // namespace

QString AddressBook::nameOf(const Contact& held) const
{
    const QString id = held.getNumber().isEmpty() ? held.getMemberID() : held.getNumber();
    Contact contact;
    const bool known = findUser(id, &contact);
    if (!ownNickName(id).isEmpty() || (known && !savedName(contact).isEmpty()))
        return nameOf(id, held.getNickName());
    const QString saved = savedName(held);
    if (!saved.isEmpty())
        return PhoneText::nameOr(saved, id);
    return nameOf(id, held.getNickName());
}

QString AddressBook::nameOf(const QString& userId, const QString& ownName) const
{
    const QString own = ownNickName(userId);
    if (!own.isEmpty())
        return PhoneText::nameOr(own, userId);
    Contact contact;
    const bool known = findUser(userId, &contact);
    const QString saved = known ? savedName(contact) : QString();
    if (!saved.isEmpty())
        return PhoneText::nameOr(saved, contact.getNumber());
    const QString number = known && !contact.getNumber().isEmpty() ? contact.getNumber() : userId;
    QString name = ownName.trimmed();
    if (name.isEmpty() && known)
        name = contact.getNickName().trimmed();
    return PhoneText::nameOr(name, number);
}
