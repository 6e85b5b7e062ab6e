#ifndef CHATROUTER_H
#define CHATROUTER_H

#include "Managers/Contact/contact.h"
#include "Managers/command.h"
#include "model/channelinfo.h"
#include "model/groupinfo.h"
#include "model/groupinfomembers.h"
#include "model/message.h"
#include "model/messagepair.h"
#include "model/messagereply.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QVariant>

class ChatWidget;
class ChatWindow;

// The owner and the one address of every open conversation's window: it
// makes a chat's window when the chat's row first asks for it, keeps it by
// its kind (a one-to-one chat, a group or a channel) and its chat id, as a
// channel's id may be any text, a person's number too, and deletes it when
// the conversation goes away or the router ends. The core's history pages,
// new messages and what a conversation is go from here straight to its
// window; a history page also goes to the one row that opened the window,
// for its last line, never down the lists. Answers that only feed an open
// window (a message's state, members' and channel members' profiles, last
// seen, like counts) go through the side panel's lists to the row of the
// chat, which hands them to its window. Every window's commands leave
// through the router's one gate. An answer for a chat with no open window
// is dropped here: a window made later is set up from its row and asks for
// its history when it opens.
class ChatRouter : public QObject
{
    Q_OBJECT
public:
    explicit ChatRouter(QObject* parent = nullptr);
    // The windows it made and still holds are deleted with it.
    ~ChatRouter() override;

    // The row's chat gets its window from here when the row asks for it.
    void serve(ChatWidget* row);
    // The window of the row's chat: the one held for its kind and id, or
    // one made now and set up by the row; null for a row of no chat.
    ChatWindow* open(ChatWidget* row);
    // The conversation went away: its window is hidden, closed and deleted
    // once control is back in the event loop (the content panel may still
    // hold it guarded).
    void drop(MessageBase::MsgMajorType kind, const QString& chatId);

    // The window becomes the address of its kind and chat id; a window
    // deleted drops out.
    void hold(ChatWindow* window);
    // The window of the chat id, a one-to-one chat's first, then a group's,
    // then a channel's.
    ChatWindow* windowOf(const QString& chatId) const;

    // A page of a channel's history goes to a channel's window only, a page
    // of a chat's or a group's never to a channel's.
    void takeMessageReply(const MessageReply& reply, bool channel);
    // A new message or an edit, on its conversation's board.
    void takeMessage(const Message& message);
    void takeMessagePair(const MessagePair& pair);
    // What a conversation is, as the core now tells it: the window's title,
    // profile panel and strip follow.
    void takeGroupInfo(const GroupInfo& info);
    void takeChannelInfo(const ChannelInfo& info);
    // A contact, for the window of the one-to-one chat with him.
    void takeContact(const Contact& contact);
    void takeGroupInfoMembers(const GroupInfoMembers& members);
    // The automatic-download settings changed: each open window starts the
    // downloads they now allow for what it shows.
    void startDownloadsIfSettingsChanged();

signals:
    // The gate of the windows' commands.
    void command(Command command, QVariant request);
    // The open window of the kind and chat id has told the core it was seen.
    void seen(MessageBase::MsgMajorType kind, const QString& chatId);
    // "Send message" on a member's profile in a window.
    void startMessaging(Contact contact);

private:
    // The window of the chat id when its chat is of one of the kinds.
    ChatWindow* windowOf(const QString& chatId,
                         std::initializer_list<MessageBase::MsgMajorType> kinds) const;
    // The window whose board shows messages of the kind.
    ChatWindow* boardOf(const QString& chatId, MessageBase::MsgMajorType messageKind) const;

    using Address = QPair<int, QString>;
    static Address addressOf(MessageBase::MsgMajorType kind, const QString& chatId)
    {
        return {int(kind), chatId};
    }

    QHash<Address, QPointer<ChatWindow>> windows;
    // The row that asked for each window made here: a history page for the
    // window goes to it too.
    QHash<Address, QPointer<ChatWidget>> rows;
    // The windows made here, deleted here.
    QList<QPointer<ChatWindow>> made;
};

#endif // CHATROUTER_H
