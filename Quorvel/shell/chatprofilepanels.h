#ifndef CHATPROFILEPANELS_H
#define CHATPROFILEPANELS_H

#include "chat/profilepanels.h"

// The profile panels of a chat window, each laid over the whole window: the
// person of a one-to-one chat or a group's member (made when first opened),
// the group, and the channel as its admins or its followers see it. Relays
// their commands. While shown, a panel covers the board (see OverlayStack).
class ChatProfilePanels : public ProfilePanels
{
    Q_OBJECT
public:
    // Every chat window made from now on gets these panels.
    static void install();

    explicit ChatProfilePanels(QWidget* window);

    ContactProfile* contactPanel() const override { return contactProfile; }
    GroupProfile* groupPanel() const override { return groupProfile; }
    ChannelProfileNormal* followerPanel() const override { return followerProfile; }
    ChannelProfileAdmin* adminPanel() const override { return adminProfile; }

    void showContact(const Contact& contact) override;
    // A group member's profile over the group's panel.
    void showMemberProfile(const Contact& member);
    void setLastSeen(const QString& number, const QDateTime& lastSeen,
                     bool online = false) override;
    void setGroupInfo(const GroupInfo& info) override;
    void updateGroupInfo(const GroupInfo& info) override;
    void setGroupInfoMembers(const GroupInfoMembers& members) override;
    void setChannelInfo(const ChannelInfo& info, bool admin) override;
    void setChannelMembersReply(const ChannelMembersReply& reply) override;

    void toggle(MessageBase::MsgMajorType chatType, const Contact& contact) override;
    void hideAll() override;
    void fitShown() override;

private:
    void makeContactPanel(const Contact& contact);

    QWidget* window;
    ContactProfile* contactProfile = nullptr;
    GroupProfile* groupProfile = nullptr;
    ChannelProfileNormal* followerProfile = nullptr;
    ChannelProfileAdmin* adminProfile = nullptr;
};

#endif // CHATPROFILEPANELS_H
