// GroupManager: control messages, replayed room history and the rooms the
// user enters. A control message is a hint to ask the service again, never
// the truth itself: whoever sent it, what changes is what the service says.
#include "Managers/Chat/conversationedits.h"
#include "Managers/Group/groupmanager.h"

#include "foundation/simpleqtlogger.h"
#include "model/messagekeys.h"

#include <QTimer>

bool GroupManager::shouldControlMessageBeProcessed(const Message& message)
{
    switch (message.getMinorType()) {
    case MessageBase::MsgMinorType_GroupInvitation:
    case MessageBase::MsgMinorType_GroupLeave:
    case MessageBase::MsgMinorType_GroupRemove:
    case MessageBase::MsgMinorType_GroupJoin:
    case MessageBase::MsgMinorType_GroupChangeRole:
    case MessageBase::MsgMinorType_GroupChangeMetadata:
    case MessageBase::MsgMinorType_EditMessage:
        return message.isControlMessage();
    default:
        return false;
    }
}

void GroupManager::processControlMessage(const Message& message)
{
    L_DEBUG(QStringLiteral("GroupManager::processControlMessage | #START"));
    if (!shouldControlMessageBeProcessed(message))
        return;
    // The notice of what the user did himself is never news to him.
    Message notice = message;
    if (isOwnNotice(message))
        notice.setState(MessageBase::MsgState_Seen);
    if (addMessage(notice, false)) {
        MessagePair pair;
        pair.setMessage(notice);
        emitMessagePairAdded(pair);
    }
    if (message.getMinorType() == MessageBase::MsgMinorType_EditMessage)
        processEditMessage(message, true);
    else
        changeGroupDataOnControlMessage(message);
}

bool GroupManager::isOwnNotice(const Message& message)
{
    switch (message.getMinorType()) {
    case MessageBase::MsgMinorType_GroupJoin:
        return !getUserName().isEmpty() &&
               message.getGroupJoinMessage().getAddedBy() == getUserName();
    case MessageBase::MsgMinorType_GroupRemove:
        // Names no author either: it is the user's own while his removal of
        // that member is in flight or just answered.
        return ownRemovals.removeOne(
            {message.getChatId(), message.getGroupRemoveMessage().getRemovedUserId()});
    case MessageBase::MsgMinorType_GroupChangeMetadata: {
        // The notice names no author: it is the user's own while a change of
        // his to that group's details is in flight or just answered.
        const int own = ownDetailChanges.value(message.getChatId());
        if (own <= 0)
            return false;
        if (own == 1)
            ownDetailChanges.remove(message.getChatId());
        else
            ownDetailChanges.insert(message.getChatId(), own - 1);
        return true;
    }
    default:
        return false;
    }
}

void GroupManager::changeGroupDataOnControlMessage(const Message& message)
{
    const QString id = message.getChatId();
    switch (message.getMinorType()) {
    case MessageBase::MsgMinorType_GroupInvitation: {
        QString group = message.getGroupInvitationMessage().getJid();
        if (group.isEmpty())
            group = id;
        if (!isValidGroupId(group))
            return;
        // The room is entered once the service's data names the user a
        // member (processGroupData); an invitation to a group the user is
        // not in joins nothing. Asked again even when a request is out: the
        // answer to that one may be older than the invitation.
        refreshGroupData(group);
        break;
    }
    case MessageBase::MsgMinorType_GroupRemove:
        if (!groups.contains(id))
            break;
        // The user's group list leaves the group out once the removal is real.
        if (message.getGroupRemoveMessage().getRemovedUserId() == getUserName())
            checkMembership();
        else
            refreshMembersAndData(id);
        break;
    case MessageBase::MsgMinorType_GroupLeave:
        // The member the service names left; the user leaving on another
        // device is a removal of the group here.
        if (!groups.contains(id))
            break;
        if (message.getOtherFields().value(MessageKeys::ChangeUserId).toString() == getUserName())
            checkMembership();
        else
            refreshMembersAndData(id);
        break;
    case MessageBase::MsgMinorType_GroupJoin:
    case MessageBase::MsgMinorType_GroupChangeRole:
        if (groups.contains(id))
            refreshMembersAndData(id);
        break;
    case MessageBase::MsgMinorType_GroupChangeMetadata:
        if (groups.contains(id))
            refreshGroupData(id);
        break;
    default:
        break;
    }
}

void GroupManager::processEditMessage(const Message& message, bool convertText)
{
    auto it = groups.find(message.getChatId());
    Message edited;
    if (it != groups.end() &&
        ConversationEdits::apply(it->messageStore(), message, convertText, &edited)) {
        keepSummary(&it.value());
        emit commandResponse(CMD_MessageEdited, QVariant::fromValue(edited));
    }
}

void GroupManager::checkMembership()
{
    if (userListOut) {
        userListAgain = true;
        return;
    }
    userListOut = true;
    startUserList();
}

void GroupManager::userListAnswered()
{
    userListOut = false;
    if (userListAgain) {
        userListAgain = false;
        checkMembership();
    }
}

// ---- rooms ----------------------------------------------------------------------

void GroupManager::processRoomHistory(const Message& message)
{
    const QString id = message.getChatId();
    auto it = groups.find(id);
    if (it == groups.end())
        return;
    // Nothing of it is kept, shown or applied: control messages make the
    // service be asked again, and messages the store lacks are fetched from
    // the service's record of the room, with their true authors.
    if (message.isControlMessage()) {
        // Every entry replays the room's history: a change said before the
        // last complete catch-up was taken from that catch-up (or live)
        // already, and asking again for it would cost a look-up per group
        // at every start.
        const qint64 sent = message.getSendTimeInGMT();
        if (sent > 0 && sent < getLastTimeNMCalled())
            return;
        if (shouldControlMessageBeProcessed(message))
            changeGroupDataOnControlMessage(message);
        return;
    }
    // The room's messages are asked for already: its store need not be
    // opened to see whether this one is known.
    if (roomFetches.contains(id))
        return;
    // A request for all groups is on its way: whether the message is still
    // unknown is seen once its answer is stored.
    if (allGroupsAsked()) {
        heldHints[id].append(message.getMessageId());
        return;
    }
    if (!isStored(&it.value(), message.getMessageId()))
        fetchRoomMessages(id);
}

void GroupManager::roomEntered(const QString& id)
{
    if (!groups.contains(id))
        return;
    // What was said between the last look at the service's record and the
    // moment the room let the user in reached the room before the user, and
    // the room replays it on entry. While a request for all groups is on
    // its way, that replay alone tells whether the answer can have missed
    // something (a message said after the service answered): the room is
    // not asked for as well, which would bring every group's messages twice
    // at each start.
    if (!allGroupsAsked())
        fetchRoomMessages(id);
    // Once the last room awaited on this connection is in, what its entries
    // gathered is asked for at once: no other room's word is to come.
    if (roomsAwaited.remove(id) && roomsAwaited.isEmpty() && roomFetchTimer.isActive())
        sendRoomFetches();
}

bool GroupManager::allGroupsAsked() const
{
    for (const NewMessagesFetch& fetch : newMessagesFetches) {
        if (fetch.allGroups)
            return true;
    }
    return false;
}

void GroupManager::checkHeldHints(const QSet<QString>& answered)
{
    if (allGroupsAsked())
        return;
    const QHash<QString, QStringList> held = heldHints;
    heldHints.clear();
    for (auto entry = held.constBegin(); entry != held.constEnd(); ++entry) {
        auto it = groups.find(entry.key());
        if (it == groups.end())
            continue;
        for (const QString& messageId : entry.value()) {
            // What the answer just brought need not be looked for in the
            // store.
            if (!answered.contains(messageId) && !isStored(&it.value(), messageId)) {
                fetchRoomMessages(entry.key());
                break;
            }
        }
    }
}

void GroupManager::roomRecordComplete(const QString& id, qint64 since)
{
    // Only ever a reason to ask the service again, for a group of the user's.
    if (!groups.contains(id))
        return;
    // A request for all groups that failed (the service away) goes again
    // now that the service is back.
    if (owedNewMessagesFrom >= 0) {
        const qint64 from = owedNewMessagesFrom;
        owedNewMessagesFrom = -1;
        startGroupNewMessages(QStringList(), from);
    }
    fetchRoomMessages(id, qMax<qint64>(0, since));
}

void GroupManager::fetchRoomMessages(const QString& id, qint64 since)
{
    const auto known = roomFetches.constFind(id);
    if (known == roomFetches.constEnd() || (since >= 0 && (*known < 0 || since < *known)))
        roomFetches.insert(id, since);
    // Rooms entered together are asked for in one request.
    if (!roomFetchTimer.isActive())
        roomFetchTimer.start(kRoomFetchDelayMs);
}

void GroupManager::sendRoomFetches()
{
    roomFetchTimer.stop();
    const QHash<QString, qint64> asked = roomFetches;
    roomFetches.clear();
    const qint64 mark = getLastTimeNMCalled();
    qint64 since = -1;
    for (auto entry = asked.constBegin(); entry != asked.constEnd(); ++entry) {
        // The newest message as the group's summary keeps it: asking the
        // store would open every entered group's store at once.
        auto it = groups.constFind(entry.key());
        const Message last = it != groups.constEnd() ? it->getInfo().getLastMessage() : Message();
        qint64 time = last.getMessageId().isEmpty() ? mark : last.getSendTimeInGMT();
        if (entry.value() >= 0)
            time = qMin(time, entry.value());
        since = since < 0 ? time : qMin(since, time);
    }
    if (!asked.isEmpty())
        startGroupNewMessages(asked.keys(), qMax<qint64>(0, since - kNewMessagesMarginMs));
}
