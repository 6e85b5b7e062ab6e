#ifndef PROFILEPANELS_H
#define PROFILEPANELS_H

#include "Managers/Contact/contact.h"
#include "Managers/command.h"
#include "model/channelinfo.h"
#include "model/channelmembersreply.h"
#include "model/groupinfo.h"
#include "model/groupinfomembers.h"
#include "model/message.h"

#include <QObject>
#include <QVariant>

#include <functional>

class ChannelProfileAdmin;
class ChannelProfileNormal;
class ContactProfile;
class GroupProfile;
class QWidget;

// What a chat window asks of the profile panels laid over it: the person, the
// group and the channel. The panels are screens, above the chat window, so the
// window never makes them itself: the shell installs a maker at start-up.
// Without one a window gets no panels (this class, which shows nothing).
class ProfilePanels : public QObject
{
    Q_OBJECT
public:
    using Maker = std::function<ProfilePanels*(QWidget* window)>;

    // Panels for the window, owned by it.
    static ProfilePanels* make(QWidget* window);
    static void setMaker(Maker maker);

    explicit ProfilePanels(QWidget* window);

    virtual ContactProfile* contactPanel() const { return nullptr; }
    virtual GroupProfile* groupPanel() const { return nullptr; }
    virtual ChannelProfileNormal* followerPanel() const { return nullptr; }
    virtual ChannelProfileAdmin* adminPanel() const { return nullptr; }

    virtual void showContact(const Contact&) {}
    virtual void setLastSeen(const QString&, const QDateTime&, bool = false) {}
    virtual void setGroupInfo(const GroupInfo&) {}
    virtual void updateGroupInfo(const GroupInfo&) {}
    virtual void setGroupInfoMembers(const GroupInfoMembers&) {}
    // The admin panel for owners and admins, the follower panel for others.
    virtual void setChannelInfo(const ChannelInfo&, bool) {}
    virtual void setChannelMembersReply(const ChannelMembersReply&) {}

    // Opens the panel of the chat's kind, or closes it when shown.
    virtual void toggle(MessageBase::MsgMajorType, const Contact&) {}
    virtual void hideAll() {}
    // Shown panels keep covering the window.
    virtual void fitShown() {}

signals:
    void command(Command command, QVariant request);
    // "Send message" on a group member's profile.
    void startMessaging(Contact contact);
};

#endif // PROFILEPANELS_H
