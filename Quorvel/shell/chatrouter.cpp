#include "shell/chatrouter.h"

#include "chat/chatwidget.h"
#include "chat/chatwindow.h"

ChatRouter::ChatRouter(QObject* parent) : QObject(parent) {}

ChatRouter::~ChatRouter()
{
    const QList<QPointer<ChatWindow>> own = made;
    windows.clear();
    made.clear();
    for (const QPointer<ChatWindow>& window : own)
        delete window.data();
}

void ChatRouter::serve(ChatWidget* row)
{
    connect(row, &ChatWidget::windowWanted, this, &ChatRouter::open, Qt::UniqueConnection);
}

ChatWindow* ChatRouter::open(ChatWidget* row)
{
    if (!row || row->getId().isEmpty() || row->getChatType() == MessageBase::MsgMajorType_None)
        return nullptr;
    const Address address = addressOf(row->getChatType(), row->getId());
    // Another row of the same chat (a list made again) shares the window.
    ChatWindow* window = windows.value(address);
    if (!window) {
        window = new ChatWindow;
        row->setUpWindow(window);
        hold(window);
        made << window;
    }
    rows.insert(address, row);
    connect(window, &ChatWindow::select, row, &ChatWidget::select, Qt::UniqueConnection);
    row->setChatWindow(window);
    return window;
}

void ChatRouter::drop(MessageBase::MsgMajorType kind, const QString& chatId)
{
    const Address address = addressOf(kind, chatId);
    rows.remove(address);
    ChatWindow* window = windows.take(address);
    if (!window)
        return;
    window->hide();
    window->close();
    // A window someone else made (and showed through the shell) is theirs.
    if (made.removeAll(window))
        window->deleteLater();
}

void ChatRouter::hold(ChatWindow* window)
{
    if (!window)
        return;
    const MessageBase::MsgMajorType kind = window->getChatType();
    const QString id = window->getChatId();
    const Address address = addressOf(kind, id);
    if (windows.value(address) == window)
        return;
    windows.insert(address, window);
    // Held again (another window had taken its address): connected once.
    disconnect(window, nullptr, this, nullptr);
    connect(window, &ChatWindow::command, this, &ChatRouter::command);
    // The seen names the chat id only: the window says which of its kind.
    connect(window, &ChatWindow::command, this, [this, kind, id](Command sent) {
        if (sent == CMD_SendSeen)
            emit seen(kind, id);
    });
    connect(window, &ChatWindow::startMessaging, this, &ChatRouter::startMessaging);
    connect(window, &QObject::destroyed, this, [this, address, window] {
        if (windows.value(address).isNull() || windows.value(address) == window)
            windows.remove(address);
    });
}

ChatWindow* ChatRouter::windowOf(const QString& chatId) const
{
    return windowOf(chatId,
                    {MessageBase::MsgMajorType_SimpleChat, MessageBase::MsgMajorType_GroupChat,
                     MessageBase::MsgMajorType_ChannelChat});
}

ChatWindow* ChatRouter::windowOf(const QString& chatId,
                                 std::initializer_list<MessageBase::MsgMajorType> kinds) const
{
    for (MessageBase::MsgMajorType kind : kinds) {
        if (ChatWindow* window = windows.value(addressOf(kind, chatId)))
            return window;
    }
    return nullptr;
}

void ChatRouter::takeMessageReply(const MessageReply& reply, bool channel)
{
    const QString id = reply.getRequest().getChatId();
    ChatWindow* window = channel ? windowOf(id, {MessageBase::MsgMajorType_ChannelChat})
                                 : windowOf(id, {MessageBase::MsgMajorType_SimpleChat,
                                                 MessageBase::MsgMajorType_GroupChat});
    if (!window)
        return;
    window->chatMessageResponse(reply);
    // The row that opened the window shows the page's newest message if it
    // is later than its own last line.
    if (ChatWidget* row = rows.value(addressOf(window->getChatType(), id)))
        row->processMessageReply(reply);
}

ChatWindow* ChatRouter::boardOf(const QString& chatId, MessageBase::MsgMajorType messageKind) const
{
    switch (messageKind) {
    case MessageBase::MsgMajorType_SimpleChat:
    case MessageBase::MsgMajorType_ChannelDirect:
        return windowOf(chatId, {MessageBase::MsgMajorType_SimpleChat});
    // A group's notices stand on its board among its messages.
    case MessageBase::MsgMajorType_GroupChat:
    case MessageBase::MsgMajorType_ControlMessage:
        return windowOf(chatId, {MessageBase::MsgMajorType_GroupChat});
    case MessageBase::MsgMajorType_ChannelChat:
    case MessageBase::MsgMajorType_ChannelChatReply:
        return windowOf(chatId, {MessageBase::MsgMajorType_ChannelChat});
    default:
        return nullptr;
    }
}

void ChatRouter::takeMessage(const Message& message)
{
    if (ChatWindow* window = boardOf(message.getChatId(), message.getMajorType()))
        window->appendMessage(message);
}

void ChatRouter::takeMessagePair(const MessagePair& pair)
{
    if (ChatWindow* window = boardOf(pair.getChatId(), pair.getMajorType()))
        window->appendMessagePair(pair);
}

void ChatRouter::takeGroupInfo(const GroupInfo& info)
{
    if (ChatWindow* window = windowOf(info.getJid(), {MessageBase::MsgMajorType_GroupChat}))
        window->updateGroupInfo(info);
}

void ChatRouter::takeChannelInfo(const ChannelInfo& info)
{
    if (ChatWindow* window = windowOf(info.getId(), {MessageBase::MsgMajorType_ChannelChat}))
        window->setChannel(info);
}

void ChatRouter::takeContact(const Contact& contact)
{
    if (ChatWindow* window =
            windowOf(contact.getNumber(), {MessageBase::MsgMajorType_SimpleChat})) {
        window->setContact(contact);
        window->setContactProfile(contact);
    }
}

void ChatRouter::takeGroupInfoMembers(const GroupInfoMembers& members)
{
    if (ChatWindow* window =
            windowOf(members.getInfo().getJid(), {MessageBase::MsgMajorType_GroupChat}))
        window->setGroupInfoMembers(members);
}

void ChatRouter::startDownloadsIfSettingsChanged()
{
    for (const QPointer<ChatWindow>& window : qAsConst(windows)) {
        if (window)
            window->startDownloadsIfSettingsChanged();
    }
}
