#include "chat/chatsubject.h"

#include "chat/chatinputbar.h"
#include "chat/chatwindowtitle.h"
#include "chat/poll/createpollwidget.h"
#include "chat/profilepanels.h"
#include "chat/senderprofiles.h"
#include "widgets/addressbook.h"
#include "widgets/currentuser.h"
#include "widgets/dateconverter.h"
#include "widgets/flatbutton.h"
#include "widgets/groupnotice.h"
#include "widgets/lastseenbook.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// How often an open chat asks again whether its person is still there.
constexpr int kLastSeenInterval = 5000;
} // namespace

ChatSubject::ChatSubject(QWidget* window, ChatWindowTitle* title, ChatInputBar* inputBar,
                         FlatButton* strip)
    : QObject(window), window(window), windowTitle(title), inputBar(inputBar), muteButton(strip),
      panels(ProfilePanels::make(window)), senderProfiles(new SenderProfiles(this)),
      lastSeenTimer(new QTimer(this))
{
    lastSeenTimer->setInterval(kLastSeenInterval);
    connect(lastSeenTimer, &QTimer::timeout, this, &ChatSubject::askLastSeen);
    connect(panels, &ProfilePanels::command, this, &ChatSubject::command);
    connect(panels, &ProfilePanels::startMessaging, this, &ChatSubject::startMessaging);
    connect(senderProfiles, &SenderProfiles::command, this, &ChatSubject::command);
    connect(senderProfiles, &SenderProfiles::avatarChanged, this, &ChatSubject::avatarChanged);
    connect(LastSeenBook::getInstance(), &LastSeenBook::changed, this,
            [this](const QString& number) {
                if (number.isEmpty() || number != contact.getNumber() ||
                    kind != MessageBase::MsgMajorType_SimpleChat)
                    return;
                const LastSeenBook::Seen seen = LastSeenBook::getInstance()->seen(number);
                setContactLastSeen(number, seen.time, seen.online);
            });
}

ChatSubject::~ChatSubject()
{
    stopAskingPopup();
}

// ---- The person ----

void ChatSubject::setContactProfile(const Contact& value)
{
    contact = value;
    inputBar->pollButton()->hide();
    // The panel is made when first opened: a window made for a new message
    // asks the core nothing about the person until the user looks.
    panels->showContact(value);
}

void ChatSubject::setContact(const Contact& value)
{
    contact = value;
    windowTitle->setContact(value);
    panels->showContact(value);
}

void ChatSubject::setContactLastSeen(const QString& number, const QDateTime& lastSeen, bool online)
{
    panels->setLastSeen(number, lastSeen, online);
    // What the program knows of him, said as last known while it has no
    // connection.
    const QString known = LastSeenBook::getInstance()->text(number);
    if (!known.isEmpty())
        windowTitle->setLastSeen(number, known);
    // Neither online nor a time: what the line said before is no longer so.
    else if (lastSeen.isValid() || online)
        windowTitle->setLastSeen(number, DateConverter().lastSeenText(lastSeen, online));
    else
        windowTitle->setLastSeen(number, QString());
}

void ChatSubject::askLastSeen()
{
    // A hidden window asks nothing; it asks at once when shown again.
    if (kind != MessageBase::MsgMajorType_SimpleChat || contact.isEmpty() || !window->isVisible()) {
        lastSeenTimer->stop();
        return;
    }
    emit command(CMD_LastSeen, QVariant(contact.getNumber()));
    if (!lastSeenTimer->isActive())
        lastSeenTimer->start();
}

// ---- The group ----

void ChatSubject::setGroupProfile(const GroupInfo& info)
{
    groupInfo = info;
    kind = MessageBase::MsgMajorType_GroupChat;
    inputBar->pollButton()->hide();
    showGroupTitle();
    updateGroupRemoved(info);
    panels->setGroupInfo(info);
}

void ChatSubject::updateGroupInfo(const GroupInfo& info)
{
    updateGroupRemoved(info);
    groupInfo = info;
    showGroupTitle();
    panels->updateGroupInfo(info);
}

void ChatSubject::updateGroupRemoved(const GroupInfo& info)
{
    if (info.getRemoved()) {
        inputBar->hide();
        muteButton->setText(QCoreApplication::translate("ChatWindow", "_removeGroup"));
        muteButton->show();
    } else {
        muteButton->hide();
        inputBar->show();
    }
}

void ChatSubject::setGroupInfoMembers(const GroupInfoMembers& members)
{
    groupMembers = members;
    panels->setGroupInfoMembers(members);
    showGroupTitle();
}

void ChatSubject::showGroupTitle()
{
    GroupInfo shown = groupInfo;
    const bool answered = groupMembers.getInfo().getJid() == groupInfo.getJid();
    // The count the service's record gave stays until a members answer says
    // how many there are now. Someone removed is no longer one of them; he
    // hears of no later change, so without an answer he is shown no count.
    if (answered) {
        int count = 0;
        const QHash<QString, GroupMember> members = groupMembers.getMembers();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            const GroupRole::Role role = it.value().getRole();
            const bool counted =
                role == GroupRole::OWNER || role == GroupRole::ADMIN || role == GroupRole::MEMBER;
            if (counted && !(groupInfo.getRemoved() && it.key() == ownUserName))
                ++count;
        }
        shown.setMemberCount(count);
    }
    windowTitle->setGroupInfo(shown, !answered && groupInfo.getRemoved());
}

// ---- The channel ----

void ChatSubject::setChannelProfile(const ChannelInfo& given)
{
    // The core's word on a channel carries the address of its picture, not
    // the picture: the one fetched already stays while the address does.
    ChannelInfo info = given;
    if (info.getAvThumbnail().isNull() &&
        info.getAvatarThumbnailUrl() == channel.getAvatarThumbnailUrl())
        info.setAvThumbnail(channel.getAvThumbnail());
    channel = info;
    windowTitle->setChannelInfo(info);
    kind = MessageBase::MsgMajorType_ChannelChat;
    const ChannelRole::Role role = info.getMyRole();
    const bool admin = role == ChannelRole::OWNER || role == ChannelRole::ADMIN;
    // Only owners and admins post polls; a follower made an administrator
    // gets the input bar in place of the strip.
    if (!admin) {
        inputBar->pollButton()->hide();
    } else if (!muteButton->isHidden() && panels->followerPanel()) {
        muteButton->hide();
        inputBar->show();
        inputBar->pollButton()->show();
    }
    panels->setChannelInfo(info, admin);
}

void ChatSubject::updateMuteButton(bool muted)
{
    // Followers read a channel: the strip, which mutes or unmutes it, stands
    // in place of the input bar.
    channelMuted = muted;
    inputBar->hide();
    // The strip's words are the chat window's.
    muteButton->setText(muted ? QCoreApplication::translate("ChatWindow", "Unmute")
                              : QCoreApplication::translate("ChatWindow", "Mute"));
    muteButton->show();
}

void ChatSubject::setChannelMembersReply(const ChannelMembersReply& reply)
{
    panels->setChannelMembersReply(reply);
}

void ChatSubject::refresh()
{
    if (kind == MessageBase::MsgMajorType_GroupChat && groupInfo.getRemoved())
        updateGroupRemoved(groupInfo);
    // Followers come and go, and roles change, without this window hearing of
    // it: the channel is asked for as it now stands, for the title's count.
    if (kind == MessageBase::MsgMajorType_ChannelChat)
        emit command(CMD_ChannelData, QVariant(chat));
}

// ---- The strip and polls ----

void ChatSubject::muteClicked()
{
    if (kind == MessageBase::MsgMajorType_ChannelChat) {
        // As the follower panel's switch does: the change goes to the core,
        // and the strip says what a click will do next.
        channel.setMute(!channelMuted);
        updateMuteButton(channel.getMute());
        emit command(CMD_ChannelUpdateMute, QVariant::fromValue(channel));
        emit muteChannelClicked(channelMuted);
        return;
    }
    if (kind != MessageBase::MsgMajorType_GroupChat || !groupInfo.getRemoved())
        return;
    // This window hears only its own question's answer, and only once.
    stopAskingPopup();
    askedApplicator = QStringLiteral("removeGroupHistory:") + chat;
    connect(PopUpWarning::getInstance(), &PopUpWarning::popUpresponse, this,
            &ChatSubject::warningPopupResponse);
    PopUpWarning::showWarning(
        QCoreApplication::translate("ChatWindow", "_DeleteHistoryWarningMessage"), askedApplicator,
        true, 0);
}

void ChatSubject::warningPopupResponse(PopUpWarning::response response, QString applicator)
{
    if (askedApplicator.isEmpty() || applicator != askedApplicator)
        return;
    stopAskingPopup();
    if (response == PopUpWarning::Yes)
        emit command(CMD_GroupRemoveHistory, QVariant(chat));
}

void ChatSubject::stopAskingPopup()
{
    if (askedApplicator.isEmpty())
        return;
    askedApplicator.clear();
    disconnect(PopUpWarning::getInstance(), &PopUpWarning::popUpresponse, this,
               &ChatSubject::warningPopupResponse);
}

void ChatSubject::pollClicked()
{
    connect(this, &ChatSubject::createPoll, CreatePollWidget::getInstance(),
            &CreatePollWidget::start, Qt::UniqueConnection);
    emit createPoll(chat);
    connect(CreatePollWidget::getInstance(), &CreatePollWidget::postPoll, this,
            &ChatSubject::postPoll, Qt::UniqueConnection);
}

void ChatSubject::postPoll(QString channelId, PollData pollData)
{
    // The composer serves every channel window: only the poll's own channel sends it.
    if (channelId != chat)
        return;
    emit command(CMD_SendPollToChannel, QVariant::fromValue(pollData));
}

// ---- Profile panels ----

void ChatSubject::showProfile()
{
    panels->toggle(kind, contact);
}

void ChatSubject::hideProfilePanels()
{
    panels->hideAll();
}

void ChatSubject::fitPanels()
{
    panels->fitShown();
}

ContactProfile* ChatSubject::contactPanel() const
{
    return panels->contactPanel();
}

GroupProfile* ChatSubject::groupPanel() const
{
    return panels->groupPanel();
}

ChannelProfileNormal* ChatSubject::followerPanel() const
{
    return panels->followerPanel();
}

ChannelProfileAdmin* ChatSubject::adminPanel() const
{
    return panels->adminPanel();
}

// ---- The people of the chat ----

QString ChatSubject::senderName(const QString& userId, const QString& nickName) const
{
    if (kind == MessageBase::MsgMajorType_ChannelChat)
        return nickName;
    // The other one of a chat as its title names him.
    const bool other = !contact.getNumber().isEmpty() &&
                       (userId == contact.getNumber() || userId == contact.getMemberID());
    if (kind != MessageBase::MsgMajorType_GroupChat && other)
        return AddressBook::getInstance()->nameOf(contact);
    // Anyone else as a group's notices name him. An answer without a
    // nickname never takes back one that an earlier answer gave, nor does a
    // renaming that passes no nickname at all.
    QString known = senderProfiles->nickName(userId);
    if (known.isEmpty())
        known = nickName.trimmed();
    if (known.isEmpty() && kind == MessageBase::MsgMajorType_GroupChat)
        known = groupMembers.getMembers().value(userId).getProfile().getNickName();
    return GroupNotice::personName(userId, known);
}

QString ChatSubject::noticeText(const Message& notice) const
{
    return GroupNotice::text(notice, groupMembers.getMembers());
}

AvatarDownloader* ChatSubject::senderProfile(const QString& userId)
{
    senderProfiles->setChatId(chat);
    return senderProfiles->getAvatarDownloader(userId);
}

QStringList ChatSubject::senders() const
{
    return senderProfiles->senders();
}

void ChatSubject::setMembersProfiles(const Members& members)
{
    senderProfiles->setMembersProfiles(members);
}
