#ifndef CHATSUBJECT_H
#define CHATSUBJECT_H

#include "Managers/Contact/contact.h"
#include "Managers/command.h"
#include "model/channelinfo.h"
#include "model/channelmembersreply.h"
#include "model/groupinfo.h"
#include "model/groupinfomembers.h"
#include "model/members.h"
#include "model/message.h"
#include "model/polldata.h"
#include "widgets/popupwarning.h"

#include <QObject>
#include <QPixmap>
#include <QVariant>

class AvatarDownloader;
class ChannelProfileAdmin;
class ChannelProfileNormal;
class ChatInputBar;
class ProfilePanels;
class ChatWindowTitle;
class ContactProfile;
class FlatButton;
class GroupProfile;
class SenderProfiles;
class QTimer;
class QWidget;

// Whom a chat window talks with: the person, the group or the channel, as
// its title, its profile panels and the strip show it. The strip stands in
// place of the input bar for a channel's followers (mute or unmute) and for
// a removed group (delete its history); owners and admins of a channel get
// the poll button. Names the people of the chat as its board shows them.
class ChatSubject : public QObject
{
    Q_OBJECT
public:
    // The title, the input bar and the strip are the window's widgets.
    ChatSubject(QWidget* window, ChatWindowTitle* title, ChatInputBar* inputBar, FlatButton* strip);
    ~ChatSubject() override;

    void setChatId(const QString& id) { chat = id; }
    QString chatId() const { return chat; }
    void setChatType(MessageBase::MsgMajorType type) { kind = type; }
    MessageBase::MsgMajorType chatType() const { return kind; }
    ChannelInfo channelInfo() const { return channel; }

    void setContactProfile(const Contact& contact);
    void setContact(const Contact& contact);
    void setContactLastSeen(const QString& number, const QDateTime& lastSeen, bool online);
    // The header asks anew when the person was last seen, and asks again
    // every few seconds while the window is shown: the chat server tells of
    // a person's coming and going only when asked.
    void askLastSeen();
    void setGroupProfile(const GroupInfo& info);
    void updateGroupInfo(const GroupInfo& info);
    void updateGroupRemoved(const GroupInfo& info);
    void setGroupInfoMembers(const GroupInfoMembers& members);
    void setChannelProfile(const ChannelInfo& info);
    void updateMuteButton(bool muted);
    void setChannelMembersReply(const ChannelMembersReply& reply);
    // The window is shown again: a removed group keeps its strip, and a
    // channel is asked for as it now stands.
    void refresh();

    // The profile panel of the window's kind, over the whole window.
    void showProfile();
    void hideProfilePanels();
    void fitPanels();
    ContactProfile* contactPanel() const;
    GroupProfile* groupPanel() const;
    ChannelProfileNormal* followerPanel() const;
    ChannelProfileAdmin* adminPanel() const;

    // What a bubble or the reply bar calls its sender: in a group as its
    // notices name him; in a chat the other one as the title does, anyone
    // else by his nickname or as the user knows him.
    QString senderName(const QString& userId, const QString& nickName) const;
    // A group notice's words, its people named from the group's members.
    QString noticeText(const Message& notice) const;
    // The sender's picture and nickname, asked of the core on first sight.
    AvatarDownloader* senderProfile(const QString& userId);
    QStringList senders() const;
    void setMembersProfiles(const Members& members);

    void muteClicked();
    void pollClicked();
    void stopAskingPopup();

public slots:
    void postPoll(QString channelId, PollData pollData);
    void warningPopupResponse(PopUpWarning::response response, QString applicator);

signals:
    void command(Command command, QVariant request);
    void muteChannelClicked(bool mute);
    void createPoll(QString channelId);
    // A chat with this person is to be opened (from a group member's profile).
    void startMessaging(Contact contact);
    void avatarChanged(QString userID, QString userNickName, QPixmap avatar);

private:
    // A group's title as its latest members answer shows it.
    void showGroupTitle();

    QWidget* window;
    ChatWindowTitle* windowTitle;
    ChatInputBar* inputBar;
    FlatButton* muteButton;
    ProfilePanels* panels;
    SenderProfiles* senderProfiles;
    QTimer* lastSeenTimer;

    QString chat;
    MessageBase::MsgMajorType kind = MessageBase::MsgMajorType_None;
    Contact contact;
    GroupInfo groupInfo;
    GroupInfoMembers groupMembers;
    ChannelInfo channel;
    bool channelMuted = false;
    QString askedApplicator;
};

#endif // CHATSUBJECT_H
