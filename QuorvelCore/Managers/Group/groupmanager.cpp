#include "Managers/Group/groupmanager.h"

#include "foundation/datetime.h"
#include "foundation/jsonvaluetostring.h"
#include "foundation/simpleqtlogger.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <qleveldbevents.h>

#include <algorithm>

namespace {
const QString kStoreName = QStringLiteral("groupsDatabase");
const QString kGroupIds = QStringLiteral("PrivateGroups");
const QString kMembersPrefix = QStringLiteral("MEMBERS_");
// A group's newest message and unread count, so that the group list is built
// without opening the groups' message stores.
const QString kSummaryPrefix = QStringLiteral("SUMMARY_");
const QLatin1String kSummaryLast("last");
const QLatin1String kSummaryUnread("unread");
const QString kLastTimeNewMessages = QStringLiteral("lastTimeNewMessagesCalled");

QString compact(const QJsonObject& object)
{
    return jsonValueToString(object);
}

QString compact(const QJsonArray& array)
{
    return jsonValueToString(array);
}
} // namespace

GroupManager::GroupManager(QObject* parent)
    : AbstractManager(parent), pager(this, MessageBase::MsgMajorType_GroupChat)
{
    // The store could not open at start and opens now: what it holds is read.
    connect(&store, &QLevelDB::openedAgain, this, &GroupManager::loadAllGroups);
    roomFetchTimer.setSingleShot(true);
    connect(&roomFetchTimer, &QTimer::timeout, this, &GroupManager::sendRoomFetches);
    // A repair drops what it cannot read: what this connection found in or
    // put into a repaired group store is looked for there again.
    connect(QLevelDB::events(), &QLevelDBEvents::storeRepaired, this,
            [this](const QString& folder) { forgetHeldOfStore(folder); });
}

void GroupManager::forgetHeldOfStore(const QString& folder)
{
    for (auto it = heldHere.begin(); it != heldHere.end();) {
        const auto group = groups.constFind(it.key());
        if (group == groups.constEnd() || group->storeFolder() == folder) {
            heldHereCount -= it->size();
            it = heldHere.erase(it);
        } else
            ++it;
    }
}

void GroupManager::startLoading()
{
    L_DEBUG(QStringLiteral("GroupManager::startLoading() | #START %1")
                .arg(DateTime::getDateTimeInMSecs()));
    loading = true;
    store.setDBName(kStoreName);
    loadAllGroups();
    emit loadingFinished();
    L_DEBUG(QStringLiteral("GroupManager::startLoading() | #END %1")
                .arg(DateTime::getDateTimeInMSecs()));
}

void GroupManager::onInitialize()
{
    checkMembership();
    // A group the user was removed from has no room to enter any more.
    QStringList ids;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        if (!it->getRemoved())
            ids.append(it.key());
    }
    emit roomHistorySince(getLastTimeNMCalled());
    emit setXmppRooms(ids);
}

bool GroupManager::isValidGroupId(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char(',')) && id != kGroupIds &&
           id != kLastTimeNewMessages && !id.startsWith(kMembersPrefix) &&
           !id.startsWith(kSummaryPrefix);
}

QString GroupManager::getMembersDBKey(const QString& id)
{
    return kMembersPrefix + id;
}

// ---- loading ---------------------------------------------------------------

QStringList GroupManager::getGroupIds() const
{
    QStringList ids;
    readGroupIds(&ids);
    return ids;
}

// The stored group list; false when it is there but cannot be read now, so
// that it is never taken for an empty one and written over.
bool GroupManager::readGroupIds(QStringList* out) const
{
    QString text;
    if (store.get(kGroupIds, &text)) {
        *out = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        return true;
    }
    out->clear();
    if (!store.lastReadFailed())
        return true;
    L_ERROR(QStringLiteral("GroupManager | cannot read the group list: ") + store.lastError());
    return false;
}

void GroupManager::loadAllGroups()
{
    const QStringList ids = getGroupIds();
    for (const QString& id : ids) {
        if (!loadGroup(id))
            L_WARN(QStringLiteral("GroupManager::loadAllGroups | skipped unreadable group ") + id);
    }
}

bool GroupManager::readGroupInfo(const QString& id, GroupInfo* out) const
{
    QString text;
    if (!store.get(id, &text))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    GroupInfo info;
    if (!document.isObject() || !info.setDataFromDBJson(document.object()) || info.getJid() != id)
        return false;
    *out = info;
    return true;
}

bool GroupManager::loadGroup(const QString& id)
{
    GroupInfo info;
    if (!isValidGroupId(id) || !readGroupInfo(id, &info))
        return false;
    Group group;
    group.setInfo(info);
    group.setUserIdentity(getUserIdentity());
    readSummary(&groups.insert(id, group).value());
    loadGroupMembersInfo(id);
    return true;
}

void GroupManager::readSummary(Group* group)
{
    QByteArray text;
    if (!store.getUtf8(kSummaryPrefix + group->getId(), &text))
        return;
    const QJsonObject summary = QJsonDocument::fromJson(text).object();
    GroupInfo info = group->getInfo();
    Message last;
    if (summary.value(kSummaryLast).isObject())
        last.fromDBJson(summary.value(kSummaryLast).toObject());
    if (last.getChatId() != group->getId() || last.getMessageId().isEmpty())
        last = Message();
    info.setLastMessage(last);
    info.setUnreadCount(
        last.getMessageId().isEmpty() ? 0 : qMax(0, summary.value(kSummaryUnread).toInt()));
    group->setInfo(info);
    summaries.insert(group->getId(), text);
}

void GroupManager::keepSummary(Group* group)
{
    // A group whose store is not open has not changed since its summary.
    if (!group->isChatOpen())
        return;
    group->initChat();
    const GroupInfo info = group->getInfo();
    QJsonObject summary;
    if (!info.getLastMessage().getMessageId().isEmpty()) {
        summary.insert(kSummaryLast, info.getLastMessage().toDBJson());
        summary.insert(kSummaryUnread, info.getUnreadCount());
    }
    const QByteArray text = QJsonDocument(summary).toJson(QJsonDocument::Compact);
    const auto known = summaries.constFind(group->getId());
    if (known != summaries.constEnd() && known.value() == text)
        return;
    if (store.putUtf8(kSummaryPrefix + group->getId(), text))
        summaries.insert(group->getId(), text);
    else
        L_WARN(QStringLiteral("GroupManager::keepSummary | cannot write the summary of ") +
               group->getId());
}

void GroupManager::loadGroupMembersInfo(const QString& id)
{
    QString text;
    if (!groups.contains(id) || !store.get(getMembersDBKey(id), &text))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isArray())
        groups[id].setMembers(document.array());
}

// ---- the list and the store ---------------------------------------------------

bool GroupManager::addGroupId(const QString& id)
{
    QStringList ids;
    if (!readGroupIds(&ids))
        return false;
    if (ids.contains(id))
        return true;
    ids.append(id);
    return store.put(kGroupIds, ids.join(QLatin1Char(',')));
}

bool GroupManager::removeGroupId(const QString& id)
{
    QStringList ids;
    if (!readGroupIds(&ids))
        return false;
    if (!ids.contains(id))
        return true;
    ids.removeAll(id);
    return store.put(kGroupIds, ids.join(QLatin1Char(',')));
}

bool GroupManager::addGroupInfo(const GroupInfo& info)
{
    return store.put(info.getJid(), compact(info.toDBJsonObject()));
}

bool GroupManager::addGroupMembersInfo(const Group& group)
{
    return store.put(getMembersDBKey(group.getId()), compact(group.getMembersArray()));
}

bool GroupManager::addGroup(Group group, bool keepLocalFlags, bool namedForUser)
{
    const QString id = group.getId();
    if (!isValidGroupId(id)) {
        L_WARN(QStringLiteral("GroupManager::addGroup | refused group id: ") + id);
        return false;
    }
    if (keepLocalFlags && groups.contains(id)) {
        GroupInfo info = group.getInfo();
        info.setDBFields(groups.value(id).getInfo());
        group.setInfo(info);
    }
    // The service names the group for the user again: he is a member.
    if (namedForUser)
        group.setRemoved(false);
    if (!addGroupId(id) || !addGroupInfo(group.getInfo())) {
        L_ERROR(QStringLiteral("GroupManager::addGroup | store write failed for ") + id);
        return false;
    }
    insertGroup(group);
    return true;
}

void GroupManager::insertGroup(const Group& group)
{
    const QString id = group.getId();
    auto it = groups.find(id);
    if (it == groups.end()) {
        const GroupInfo received = group.getInfo();
        it = groups.insert(id, group);
        it->setUserIdentity(getUserIdentity());
        it->initChat();
        keepSummary(&it.value());
        if (it->isChatEmpty())
            pager.refresh(id);
        respondGroupAdded(received);
        return;
    }
    const GroupInfo kept = it->getInfo();
    it->setInfo(group.getInfo());
    it->setLastMessageAndUnreadCount(kept);
    respondGroupGetData(it->getInfo());
}

bool GroupManager::setGroupInfo(const GroupInfo& info)
{
    auto it = groups.find(info.getJid());
    if (it == groups.end())
        return false;
    GroupInfo updated = info;
    updated.setDBFields(it->getInfo());
    updated.setLastMessage(it->getInfo().getLastMessage());
    updated.setUnreadCount(it->getInfo().getUnreadCount());
    if (!addGroupInfo(updated))
        return false;
    it->setInfo(updated);
    respondGroupGetData(updated);
    return true;
}

void GroupManager::markRemoved(const QString& id)
{
    auto it = groups.find(id);
    if (it == groups.end() || it->getRemoved())
        return;
    it->setRemoved(true);
    roomsAwaited.remove(id);
    addGroupInfo(it->getInfo());
    respondGroupGetData(it->getInfo());
    emit leaveXmppRoom(id);
}

bool GroupManager::removeGroup(const QString& id)
{
    if (!removeGroupId(id) || !removeGroupInfo(id) || !removeGroupMembersInfo(id) ||
        !store.del(kSummaryPrefix + id)) {
        L_ERROR(QStringLiteral("GroupManager::removeGroup | store write failed for ") + id);
        return false;
    }
    summaries.remove(id);
    heldHereCount -= heldHere.take(id).size();
    roomsAwaited.remove(id);
    removeGroupFromHash(id);
    emit groupRemoved(id);
    return true;
}

bool GroupManager::removeGroupInfo(const QString& id)
{
    return store.del(id);
}

bool GroupManager::removeGroupMembersInfo(const QString& id)
{
    return store.del(getMembersDBKey(id));
}

void GroupManager::removeGroupFromHash(const QString& id)
{
    auto it = groups.find(id);
    if (it != groups.end()) {
        it->removeChat();
        groups.erase(it);
    }
}

void GroupManager::updateMute(const GroupInfo& info)
{
    auto it = groups.find(info.getJid());
    if (it == groups.end())
        return;
    it->updateMute(info.getMute());
    addGroupInfo(it->getInfo());
}

bool GroupManager::getGroupInfo(const QString& id, GroupInfo* out) const
{
    if (!groups.contains(id))
        return false;
    *out = groups.value(id).getInfo();
    return true;
}

QHash<QString, GroupMember> GroupManager::getMembers(const QString& id) const
{
    return groups.value(id).getMembers();
}

QList<GroupInfo> GroupManager::getGroupListSorted()
{
    QList<GroupInfo> infos;
    for (const QString& id : getGroupIdsSorted())
        infos.append(groups.value(id).getInfo());
    return infos;
}

QStringList GroupManager::getGroupIdsSorted()
{
    // Only groups that loaded: an id whose record could not be read has no
    // group to show.
    QHash<QString, qint64> times;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        // The summaries hold the newest message and the unread count; a
        // store is opened only for a group kept before there were summaries.
        if (!summaries.contains(it.key()) && !it->isChatOpen())
            it->initChat();
        keepSummary(&it.value());
        times.insert(it.key(), it->getInfo().getLastMessage().getSendTimeInGMT());
    }
    return sortIndexes(times);
}

void GroupManager::respondGroupGetData(const QString& id)
{
    if (groups.contains(id))
        respondGroupGetData(groups.value(id).getInfo());
}

void GroupManager::respondGroupGetData(const GroupInfo& info)
{
    emit commandResponse(CMD_GroupGetData, QVariant::fromValue(info));
}

void GroupManager::respondGroupAdded(const GroupInfo& info)
{
    emit commandResponse(CMD_GroupAdded, QVariant::fromValue(info));
}

// ---- the user's group list -----------------------------------------------------

void GroupManager::processUserList(const QJsonObject& reply)
{
    if (!reply.contains(kGroupIds))
        return;
    const QList<Group> named = extractGroups(reply.value(kGroupIds).toArray());
    analyzeRemovedGroups(named);
    QStringList ids;
    for (const Group& group : qAsConst(named)) {
        if (addGroup(group, true, true))
            ids.append(group.getId());
    }
    emit setXmppRooms(ids);
}

QList<Group> GroupManager::extractGroups(const QJsonArray& array)
{
    QList<Group> named;
    for (const QJsonValue& value : array) {
        Group group;
        if (group.setDataFromJson(value.toObject()))
            named.append(group);
        else
            L_WARN(QStringLiteral("GroupManager::extractGroups | skipped an unreadable group"));
    }
    return named;
}

QStringList GroupManager::findRemovedGroups(const QList<Group>& named) const
{
    QSet<QString> namedIds;
    for (const Group& group : named)
        namedIds.insert(group.getId());
    QStringList removed;
    for (const QString& id : getGroupIds()) {
        if (!namedIds.contains(id))
            removed << id;
    }
    return removed;
}

void GroupManager::analyzeRemovedGroups(const QList<Group>& named)
{
    for (const QString& id : findRemovedGroups(named))
        markRemoved(id);
}

qint64 GroupManager::getLastTimeNMCalled() const
{
    qint64 time = 0;
    store.get(kLastTimeNewMessages, &time);
    return time;
}

void GroupManager::setLastTimeNMCalled(qint64 time)
{
    store.put(kLastTimeNewMessages, time);
    emit roomHistorySince(getLastTimeNMCalled());
    L_DEBUG(QStringLiteral("GroupManager::decomposeNewMessages | Time set to: %1").arg(time));
}
