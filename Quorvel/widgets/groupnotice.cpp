#include "widgets/groupnotice.h"

#include "model/grouprole.h"
#include "model/messagekeys.h"
#include "widgets/addressbook.h"
#include "widgets/phonetext.h"

QString GroupNotice::text(const Message& notice, const NameOf& nameOf)
{
    const QJsonObject fields = notice.getOtherFields();
    // The person the notice is about: named in its fields, or its sender.
    const auto subject = [&](QLatin1String key) {
        const QString named = fields.value(key).toString();
        return named.isEmpty() ? notice.getUserId() : named;
    };
    QString who;
    QString words;
    switch (notice.getMinorType()) {
    case MessageBase::MsgMinorType_GroupRemove:
        who = fields.value(MessageKeys::RemovedUserId).toString();
        words = tr("_NoticeRemoved");
        break;
    case MessageBase::MsgMinorType_GroupJoin:
        who = subject(MessageKeys::ChangeUserId);
        words = tr("_NoticeAdded");
        break;
    case MessageBase::MsgMinorType_GroupChangeRole: {
        who = subject(MessageKeys::ChangeUserId);
        const QString role = fields.value(MessageKeys::NewRole).toString();
        words = role == GroupRole::toString(GroupRole::ADMIN)    ? tr("_NoticeMadeManager")
                : role == GroupRole::toString(GroupRole::MEMBER) ? tr("_NoticeNoLongerManager")
                                                                 : tr("_NoticeRoleChanged");
        break;
    }
    case MessageBase::MsgMinorType_GroupChangeMetadata:
        return tr("_NoticeDetailsChanged");
    case MessageBase::MsgMinorType_GroupLeave:
        who = subject(MessageKeys::ChangeUserId);
        words = tr("_NoticeLeft");
        break;
    case MessageBase::MsgMinorType_GroupCreated:
        who = notice.getUserId();
        words = tr("_NoticeCreated");
        break;
    default:
        break;
    }
    if (who.isEmpty())
        return notice.getMessageBody();
    // The name keeps to itself: its own direction and any control it holds
    // never turn the sentence around it, which reads in its words' direction
    // even when the name comes first. Its controls are already shown as
    // visible marks, so the sentence and the name within it are each
    // embedded in their own direction (the isolate marks would do the same
    // but draw as blank gaps in the shaper the program draws with).
    const QString name = PhoneText::nameOr(nameOf(who), who);
    const bool rightToLeft = words.isRightToLeft();
    const QChar mark(rightToLeft ? 0x200F : 0x200E);
    const QChar sentence(rightToLeft ? 0x202B : 0x202A);
    const QChar embed(name.isRightToLeft() ? 0x202B : 0x202A);
    const QChar end(0x202C);
    return QString(mark) + sentence + words.arg(embed + name + end) + end;
}

QString GroupNotice::text(const Message& notice, const QHash<QString, GroupMember>& members)
{
    return text(notice, [&members](const QString& userId) { return personName(userId, members); });
}

QString GroupNotice::personName(const QString& userId, const QHash<QString, GroupMember>& members)
{
    return personName(userId, members.value(userId).getProfile().getNickName());
}

QString GroupNotice::personName(const QString& userId, const QString& nickname)
{
    return AddressBook::getInstance()->nameOf(userId, nickname);
}
