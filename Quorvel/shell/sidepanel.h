#ifndef SIDEPANEL_H
#define SIDEPANEL_H

#include "Managers/Chat/chatrecipient.h"
#include "Managers/Chat/chatwidgetdata.h"
#include "Managers/command.h"
#include "chat/chatwindow.h"
#include "model/channelinfo.h"
#include "model/channelmembersreply.h"
#include "model/groupinfo.h"
#include "model/groupinfomembers.h"
#include "model/lvreply.h"
#include "model/members.h"
#include "model/message.h"
#include "model/messagepair.h"
#include "model/messagereply.h"
#include "model/messagestate.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

class ChannelTab;
class ChatRouter;
class ChatTab;
class ContactTab;
class GroupTab;
class IconButtonUnreadCount;
class RowKeys;
class SearchBar;

// The right-hand column of the main window: search, tab buttons with unread
// badges and the conversation lists. The answer dispatch reaches the lists
// only through the operations below; the rows keep what they show (name,
// picture, last message, unread count), while the open windows are made,
// kept and deleted by the panel's router and take their answers from it.
class SidePanel : public QWidget
{
    Q_OBJECT
public:
    enum Tab
    {
        Chats = 0,
        Groups = 1,
        Channels = 2,
        Contacts = 3
    };

    explicit SidePanel(QWidget* parent = nullptr);

    void addContact(const Contact& contact);
    void removeContact(const QString& number);
    // A contact just added, a channel just made: their tab is shown, and
    // the keyboard goes to the row as it comes.
    void keyboardToContact(const QString& number);
    void keyboardToChannel(const QString& id);
    void setContactList(const QHash<QString, Contact>& contacts);
    void setChatRecipients(const QList<ChatRecipient>& recipients);
    void addChatRecipient(const ChatRecipient& recipient);
    bool containsChat(const QString& id) const;
    void openChat(const QString& id);
    void removeChat(const QString& id);
    void processMessage(const Message& message);
    void processMessagePair(const MessagePair& pair);
    // Arrivals the core told together, in order; the badges are counted once.
    void processMessagePairs(const QList<MessagePair>& pairs);
    // A history page goes through the router to the one window of its
    // chat (and the row that opened it), never down the lists.
    void processMessageReply(const MessageReply& reply);

    void addGroup(const GroupInfo& info);
    void setGroups(const QList<GroupInfo>& groups);
    void removeGroup(const QString& jid);
    void processGroupInfoMembers(const GroupInfoMembers& members);
    // A group's last message changed in the core: its row takes it.
    void setGroupLastMessage(const Message& message);
    // The chat list as the core sends it whole: the rows come from the
    // recipients' and groups' answers instead, so it is not used.
    void setChatsData(const QList<ChatWidgetData>& chats);
    // Answers for an open conversation, handed to its list's row, which
    // passes them to its window: members' profiles (chats, then groups), a
    // contact's last seen, like counts and members of a channel, and a sent
    // message's state (chats, channels, then groups).
    void processMembers(const Members& members);
    void setLastSeen(const QString& number, const QDateTime& time, bool online);
    void processLVReply(const LVReply& reply);
    void processChannelMembersReply(const ChannelMembersReply& reply);
    void setMessageState(const MessageState& state);
    // Shows the group tab with the group's window open, now or as soon as
    // the group is listed (a group the user has just made).
    void openGroupWhenListed(const QString& jid);

    void addChannel(const ChannelInfo& info);
    void setChannels(const QList<ChannelInfo>& channels);
    // Shows the channel list with the joined channel selected.
    void channelJoined(const QString& id);
    void removeChannel(const QString& id);
    void processChannelMessageReply(const MessageReply& reply);
    // The chat of the kind was seen (its open window told the core): its
    // row and its tab's badge count nothing unread.
    void markRead(MessageBase::MsgMajorType kind, const QString& chatId);
    void setChannelLastMessage(const Message& message);

    int getCurrentTab() const { return currentTab; }
    ContactTab* getContactTab() const { return contactTab; }
    ChatTab* getChatTab() const { return chatTab; }
    GroupTab* getGroupTab() const { return groupTab; }
    ChannelTab* getChannelTab() const { return channelTab; }
    // The owner of the lists' open windows.
    ChatRouter* getChatRouter() const { return router; }
    IconButtonUnreadCount* getChannelButton() const { return channelButton; }
    IconButtonUnreadCount* getGroupButton() const { return groupButton; }
    IconButtonUnreadCount* getChatButton() const { return chatButton; }
    IconButtonUnreadCount* getContactButton() const { return contactButton; }
    SearchBar* getSearchBar() const { return searchBar; }

signals:
    void contactClicked(Contact c);
    void showChatWindow(ChatWindow* chatwindow);
    void hideContactDetails();
    // A channel chosen; channels open through showChatWindow, so nothing
    // emits it.
    void channelClicked(ChannelInfo ch);
    // The group tab's "New group"; the empty channel tab's directory and
    // new channel.
    void createGroupRequested();
    void createChannelRequested();
    void channelDirectoryRequested();

public slots:
    void buttonChatClicked();
    void buttonContactClicked();
    void buttonGroupClicked();
    void buttonChannelClicked();
    void channelTabSelected();
    void groupTabSelected();
    void contactWidgetClicked(Contact c);
    void showSearchResult(const QString& str);
    void chatTabSelected();
    void contactTabSelected();
    // What the group list asks: a group seen clears its row's count and the
    // group button's badge shows what is left unread.
    void groupCommandSniffer(Command command, const QVariant& payload);
    // The same for the chat list and the channel list.
    void chatCommandSniffer(Command command, const QVariant& payload);
    void channelCommandSniffer(Command command, const QVariant& payload);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TabEntry
    {
        Tab tab;
        IconButtonUnreadCount* button;
        QWidget* list;
        QString icon;
        QString selectedIcon;
    };
    void switchTo(Tab tab);
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or the previous tab along the
    // row of buttons, its button taking the focus.
    void stepTab(int step);
    // The keys of the tab's list.
    RowKeys* keysOf(Tab tab) const;
    void refreshChatBadge();
    void refreshGroupBadge();
    void refreshChannelBadge();
    void openAwaitedGroup();

    SearchBar* searchBar;
    IconButtonUnreadCount* chatButton;
    IconButtonUnreadCount* contactButton;
    IconButtonUnreadCount* groupButton;
    IconButtonUnreadCount* channelButton;
    int currentTab = Chats;
    ContactTab* contactTab;
    ChatTab* chatTab;
    GroupTab* groupTab;
    ChannelTab* channelTab;
    ChatRouter* router;
    QList<TabEntry> tabs;
    QString awaitedGroup;
};

#endif // SIDEPANEL_H
