#ifndef CHATWIDGET_H
#define CHATWIDGET_H

#include "Managers/Chat/chatrecipient.h"
#include "chat/chatrowface.h"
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

#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class ChatWindow;
class LazyAvatar;

// One row of a chat list: a one-to-one chat, a group or a channel with its
// avatar, name, last-message time and preview and the unread badge. The
// chat's window is made, kept and deleted by the shell's router, which makes
// it when the row first asks for it (windowWanted) and has the row set it up
// from what the row knows; the window's commands and the core's answers for
// it go through the router, and the row only passes on to it what reaches
// the row.
// A list holds thousands of rows: each is one widget that draws its parts
// itself (ChatRowFace) and reads its avatar only once it is first painted.
class ChatWidget : public QWidget
{
    Q_OBJECT
public:
    enum Kind
    {
        NoKind = 0,
        Chat = 1,
        Group = 2,
        Channel = 3
    };

    explicit ChatWidget(QWidget* parent = nullptr);

    void setChatRecipient(const ChatRecipient& recipient);
    // The same for a record whose counts were kept while the chat had no
    // row: counted is the last message counted in the record's unread count.
    void setChatRecipient(const ChatRecipient& recipient, const QString& counted);
    void setGroupInfo(const GroupInfo& info);
    void setChannelInfo(const ChannelInfo& info);
    void updateGroupInfo(const GroupInfo& info);
    void setContact(const Contact& contact);

    void setUnreadCount(int count);
    int getUnreadCount() const;
    qint64 getLastMessageTime() const;
    void setMuted(bool muted);
    void showLastMessage(const Message& message);
    bool containsText(const QString& text) const;
    ChatRecipient getChatRecipient() const { return chatRecipient; }
    ChannelInfo getChannelInfo() const { return channelInfo; }
    QString getId() const;
    // The kind of conversation as its window names it: a one-to-one chat, a
    // group or a channel (none for an empty row).
    MessageBase::MsgMajorType getChatType() const;
    // The chat's window, asked of the router (windowWanted) on first use;
    // null only for a row nobody makes windows for.
    ChatWindow* getChatWindow();
    bool hasChatWindow() const { return !chatWindow.isNull(); }
    // The window the router made for this row's chat.
    void setChatWindow(ChatWindow* window);
    // Fills a new window of this row's chat with what the row knows.
    void setUpWindow(ChatWindow* window) const;
    void closeChatWindow();

    // Answers for this chat: what the row shows of them (last message,
    // unread count), whether or not the chat is open. A new message goes by
    // the row's kind to processContactMessage, processGroupMessage or
    // processChannelMessage (a pair likewise); each takes only a message of
    // its own kind of row and chat.
    void processMessage(const Message& message);
    void processMessagePair(const MessagePair& pair);
    void processContactMessage(const Message& message);
    void processContactMessagePair(const MessagePair& pair);
    void processGroupMessage(const Message& message);
    void processGroupMessagePair(const MessagePair& pair);
    void processChannelMessage(const Message& message);
    void processChannelMessagePair(const MessagePair& pair);
    void processMessageReply(const MessageReply& reply);
    // A page's message later than the row's last becomes its last message.
    void takeLastMessageFromReply(const MessageReply& reply);
    // A message of the chat becomes the row's last one when it is the same
    // message again or a later one.
    void updateLastMessage(const Message& message);
    void setLastMessage(const Message& message) { updateLastMessage(message); }
    // Answers the row passes on to its chat's open window, if it has one.
    void setMessageState(const MessageState& state);
    void processMembers(const Members& members);
    void processLVReply(const LVReply& reply);
    void processChannelMembersReply(const ChannelMembersReply& reply);
    void setLastSeen(const QString& number, const QDateTime& time, bool online);
    void refreshLastMessage();
    void processGroupInfoMembers(const GroupInfoMembers& members);

    // What a new message does to the record of a one-to-one chat that has no
    // row yet (so no window either), as a row takes it: the unread count
    // (not for the user's own message, an edit, or *counted, the last
    // message counted already, which the message counted becomes) and the
    // last message (a newer one, or the same again).
    static void takeIntoRecord(ChatRecipient* record, QString* counted, const Message& shown);
    // The summary a row shows of a valid message in a chat of the kind: a
    // group's notice reads as on its board, naming the members given.
    static QString summaryOf(const Message& message, int kind,
                             const QHash<QString, GroupMember>& members = {});

    // What the row shows, for the tabs and tests.
    QString nameText() const;
    QString timeText() const;
    QString lastMessageText() const;
    bool previewShown() const;
    bool unreadBadgeVisible() const;
    QString unreadBadgeText() const;
    // How the badge looks: "ChatWidgetUnreadMessageNumber", or with
    // "Notifoff" appended for a muted chat.
    QString badgeObjectName() const;
    // Where the avatar is drawn, in the row's coordinates.
    QRect avatarRect() const;
    // The name and preview as drawn last, shortened to their places.
    QString shownName() const { return face.shownName(); }
    QString shownPreview() const { return face.shownPreview(); }

signals:
    void clicked(ChatWindow* chatwindow);
    void lastMessageTimeChanged(QString id);
    // The row needs its chat's window and has none: whoever makes windows
    // answers at once with setChatWindow.
    void windowWanted(ChatWidget* row);
    // Declared for the chat list's relay; messages leave through the chat
    // window's commands, so a row emits none.
    void sendMessageSignal(Message mess);

public slots:
    void select();
    void deselect();
    void avatarDownloadFinished(const QImage& image);

public:
    // A row's height is fixed by its tab, whatever its width: the list's
    // layout never has to measure the wrapped name of every row.
    bool hasHeightForWidth() const override { return false; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One body for the new-message operations.
    void takeNewMessage(const Message& shown);
    bool acceptsChat(const QString& chatId) const { return kind != NoKind && chatId == getId(); }
    Message lastMessage() const;
    void storeLastMessage(const Message& message);
    void storeUnreadCount(int count);
    void restyle(const QString& name);
    void showName(const QString& name);
    void setAvatar(int kind, const QString& id, const QString& url);
    // What a screen reader says of the row: its parts, as they are shown.
    void describe();
    // A group's notice in the preview names its people as the user knows
    // them now (a contact renamed, his own nickname changed).
    void showNamesAgain();

    int kind = NoKind;
    ChatRecipient chatRecipient;
    // The last message counted in the unread count: the record's last
    // message when it came, then each new message counted.
    QString lastCounted;
    GroupInfo groupInfo;
    ChannelInfo channelInfo;
    QPointer<ChatWindow> chatWindow;
    LazyAvatar* avatarPicture;
    ChatRowFace face;
    // What the preview and time were last made from.
    QString shownKey;
    // While above zero, describe() waits for the change under way to end.
    int describeHeld = 0;
    // The group's members as last answered, to name the people of a notice.
    QHash<QString, GroupMember> groupMembers;
};

#endif // CHATWIDGET_H
