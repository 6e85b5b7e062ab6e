#include "chat/chatwidget.h"

#include "chat/chatwindow.h"
#include "chat/messagesummary.h"
#include "foundation/simpleqtlogger.h"
#include "widgets/accessiblebutton.h"
#include "widgets/accessiblelist.h"
#include "widgets/addressbook.h"
#include "widgets/avatarviewer.h"
#include "widgets/biditext.h"
#include "widgets/counttext.h"
#include "widgets/currentuser.h"
#include "widgets/dateconverter.h"
#include "widgets/fonts.h"
#include "widgets/groupnotice.h"
#include "widgets/interfacescale.h"
#include "widgets/lazyavatar.h"
#include "widgets/phonenumber.h"
#include "widgets/phonetext.h"
#include "widgets/stylesheetpaint.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

ChatWidget::ChatWidget(QWidget* parent)
    : QWidget(parent),
      avatarPicture(new LazyAvatar(QSize(chatRowAvatarSize, chatRowAvatarSize), this))
{
    face.setAvatarSize(chatRowAvatarSize);
    face.setBadgeHeight(baseFontSize);
    connect(avatarPicture, &LazyAvatar::changed, this, qOverload<>(&ChatWidget::update));
    connect(avatarPicture, &LazyAvatar::downloaded, this, &ChatWidget::avatarDownloadFinished);
    connect(AddressBook::getInstance(), &AddressBook::changed, this, &ChatWidget::showNamesAgain);
    restyle(QStringLiteral("ChatWidgetNormal"));
    // Read as a row of its list (its class is known only now).
    AccessibleList::install();
    AccessibleButton::renew(this);
}

ChatWindow* ChatWidget::getChatWindow()
{
    if (!chatWindow && kind != NoKind)
        emit windowWanted(this);
    return chatWindow;
}

void ChatWidget::setChatWindow(ChatWindow* window)
{
    // The window shows the avatar too: it is fetched now, painted or not.
    if (window)
        avatarPicture->want();
    chatWindow = window;
}

void ChatWidget::setUpWindow(ChatWindow* window) const
{
    // The window starts from what the row knows; from then on the core's
    // answers reach it through the shell's router, not through the row.
    window->setChatId(getId());
    switch (kind) {
    case Chat:
        window->setChatType(MessageBase::MsgMajorType_SimpleChat);
        window->setContact(chatRecipient.getContact());
        window->setContactProfile(chatRecipient.getContact());
        break;
    case Group:
        window->setChatType(MessageBase::MsgMajorType_GroupChat);
        window->setGroupProfile(groupInfo);
        break;
    case Channel:
        window->setChannel(channelInfo);
        break;
    default:
        break;
    }
}

MessageBase::MsgMajorType ChatWidget::getChatType() const
{
    switch (kind) {
    case Chat:
        return MessageBase::MsgMajorType_SimpleChat;
    case Group:
        return MessageBase::MsgMajorType_GroupChat;
    case Channel:
        return MessageBase::MsgMajorType_ChannelChat;
    default:
        return MessageBase::MsgMajorType_None;
    }
}

QString ChatWidget::getId() const
{
    switch (kind) {
    case Chat:
        return chatRecipient.getContact().getNumber();
    case Group:
        return groupInfo.getJid();
    case Channel:
        return channelInfo.getId();
    default:
        return QString();
    }
}

void ChatWidget::setChatRecipient(const ChatRecipient& recipient)
{
    L_DEBUG(QStringLiteral("ChatWidget::setChatRecipient"));
    chatRecipient = recipient;
    kind = Chat;
    lastCounted = recipient.getLastMsg().getMessageId();
    const Contact contact = recipient.getContact();
    setAvatar(AvatarViewer::Person, contact.getNumber(), contact.getAvatarThumbnailUrl());
    showName(AddressBook::getInstance()->nameOf(contact));
    setMuted(contact.getMute());
    showLastMessage(recipient.getLastMsg());
    setUnreadCount(recipient.getUnreadCount());
}

void ChatWidget::setChatRecipient(const ChatRecipient& recipient, const QString& counted)
{
    setChatRecipient(recipient);
    lastCounted = counted;
}

void ChatWidget::takeIntoRecord(ChatRecipient* record, QString* counted, const Message& shown)
{
    // The message counted last, told again, is no other message.
    const bool again = !counted->isEmpty() && shown.getMessageId() == *counted;
    if (shown.getUserId() == ownUserName) {
        record->setUnreadCount(0);
    } else if (!shown.getEdited() && !again) {
        record->increaseUnreadCount();
        *counted = shown.getMessageId();
    }
    const Message last = record->getLastMsg();
    if (shown.isEmpty() || (shown.getMessageId() != last.getMessageId() &&
                            shown.getSendTimeInGMT() <= last.getSendTimeInGMT()))
        return;
    record->setLastMsg(shown);
}

void ChatWidget::setGroupInfo(const GroupInfo& info)
{
    groupInfo = info;
    kind = Group;
    setMuted(info.getMute());
    setAvatar(AvatarViewer::Group, info.getJid(), info.getAvThUrl());
    showName(BidiText::visibleControls(info.getName()));
    showLastMessage(info.getLastMessage());
    setUnreadCount(info.getUnreadCount());
}

void ChatWidget::setChannelInfo(const ChannelInfo& info)
{
    channelInfo = info;
    setAvatar(AvatarViewer::Channel, info.getId(), info.getAvatarThumbnailUrl());
    showName(BidiText::visibleControls(info.getName()));
    kind = Channel;
    showLastMessage(info.getLastMessage());
    setUnreadCount(info.getUnreadCount());
    setMuted(info.getMute());
}

void ChatWidget::updateGroupInfo(const GroupInfo& info)
{
    // The row's own last message and count stay: the update may be older.
    const Message last = groupInfo.getLastMessage();
    const int unread = groupInfo.getUnreadCount();
    groupInfo = info;
    groupInfo.setLastMessage(last);
    groupInfo.setUnreadCount(unread);
    avatarPicture->setUrl(info.getAvThUrl());
    showName(BidiText::visibleControls(info.getName()));
    setMuted(info.getMute());
}

void ChatWidget::setContact(const Contact& contact)
{
    L_DEBUG(QStringLiteral("ChatWidget::setContact"));
    chatRecipient.setContact(contact);
    setMuted(contact.getMute());
    // A renamed contact shows its new name and picture on the row too.
    showName(AddressBook::getInstance()->nameOf(contact));
    setAvatar(AvatarViewer::Person, contact.getNumber(), contact.getAvatarThumbnailUrl());
}

void ChatWidget::showName(const QString& text)
{
    face.setName(text);
    describe();
    update();
}

void ChatWidget::setAvatar(int avatarKind, const QString& id, const QString& url)
{
    avatarPicture->setOwner(avatarKind, id);
    avatarPicture->setUrl(url);
}

void ChatWidget::describe()
{
    // A screen reader hears of each change the row says: a new message
    // changes its words once, and what did not change is not said again.
    if (describeHeld)
        return;
    if (accessibleName() != face.name())
        setAccessibleName(face.name());
    QStringList parts;
    for (const QString& part :
         {face.time(), face.previewShown() ? face.preview() : QString(),
          face.badgeCount() > 0 ? CountText::number(face.badgeCount()) : QString()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString description = parts.join(QLatin1Char('\n'));
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
}

Message ChatWidget::lastMessage() const
{
    switch (kind) {
    case Chat:
        return chatRecipient.getLastMsg();
    case Group:
        return groupInfo.getLastMessage();
    case Channel:
        return channelInfo.getLastMessage();
    default:
        return Message();
    }
}

void ChatWidget::storeLastMessage(const Message& message)
{
    if (kind == Chat)
        chatRecipient.setLastMsg(message);
    else if (kind == Group)
        groupInfo.setLastMessage(message);
    else if (kind == Channel)
        channelInfo.setLastMessage(message);
}

void ChatWidget::storeUnreadCount(int count)
{
    if (kind == Chat)
        chatRecipient.setUnreadCount(count);
    else if (kind == Group)
        groupInfo.setUnreadCount(count);
    else if (kind == Channel)
        channelInfo.setUnreadCount(count);
}

void ChatWidget::showLastMessage(const Message& message)
{
    if (!message.isValid()) {
        shownKey.clear();
        face.setPreview(face.preview(), false);
        face.setTime(QString());
        describe();
        update();
        return;
    }
    // The same message again on the same day (a new message is shown, then
    // refreshed) is not converted and measured again.
    const QString key = QString::number(QDate::currentDate().toJulianDay()) + QLatin1Char('\n') +
                        message.getMessageId() + QLatin1Char('\n') +
                        QString::number(message.getSendTimeInGMT()) + QLatin1Char('\n') +
                        QString::number(int(message.getMinorType())) + QLatin1Char('\n') +
                        QString::number(int(message.getFileMessage().getFileType())) +
                        QLatin1Char('\n') + message.getMessageBody();
    if (key == shownKey && face.previewShown() && !face.time().isEmpty())
        return;
    shownKey = key;
    face.setTime(DateConverter().chatListTime(
        QDateTime::fromTime_t(uint(message.getSendTimeInGMT() / 1000))));
    const QString text =
        summaryOf(message, kind, kind == Group ? groupMembers : QHash<QString, GroupMember>());
    face.setPreview(text, true);
    describe();
    update();
}

QString ChatWidget::summaryOf(const Message& message, int kind,
                              const QHash<QString, GroupMember>& members)
{
    switch (message.getMinorType()) {
    case MessageBase::MsgMinorType_Sticker:
        return tr("_sticker");
    case MessageBase::MsgMinorType_File: {
        const QString text = MessageSummary::plainBody(message);
        if (!text.isEmpty())
            return text;
        switch (message.getFileMessage().getFileType()) {
        case FileMessage::MsgFileType_Image:
            return tr("_image");
        case FileMessage::MsgFileType_Video:
            return tr("_video");
        case FileMessage::MsgFileType_Gif:
            return tr("_gif");
        case FileMessage::MsgFileType_PushToTalk:
            return tr("_pushToTalk");
        default:
            return tr("_file");
        }
    }
    case MessageBase::MsgMinorType_Location:
        return tr("_location");
    case MessageBase::MsgMinorType_Poll:
        return tr("_poll");
    default:
        // A group's notice reads as on its board.
        if (kind == Group && message.getMajorType() == MessageBase::MsgMajorType_ControlMessage)
            return GroupNotice::text(message, members);
        return MessageSummary::plainBody(message);
    }
}

void ChatWidget::setUnreadCount(int count)
{
    if (kind == NoKind)
        return;
    storeUnreadCount(count);
    if (count == face.badgeCount())
        return;
    face.setBadge(count, face.badgeMuted());
    describe();
    update();
}

int ChatWidget::getUnreadCount() const
{
    switch (kind) {
    case Chat:
        return chatRecipient.getContact().getMute() ? 0 : chatRecipient.getUnreadCount();
    case Group:
        return groupInfo.getMute() ? 0 : groupInfo.getUnreadCount();
    case Channel:
        return channelInfo.getMute() ? 0 : channelInfo.getUnreadCount();
    default:
        return 0;
    }
}

qint64 ChatWidget::getLastMessageTime() const
{
    const Message last = lastMessage();
    return last.isValid() ? last.getSendTimeInGMT() : 0;
}

void ChatWidget::setMuted(bool muted)
{
    if (face.badgeMuted() == muted)
        return;
    face.setBadge(face.badgeCount(), muted);
    update();
}

void ChatWidget::select()
{
    emit clicked(getChatWindow());
    restyle(QStringLiteral("ChatWidgetSelected"));
}

void ChatWidget::deselect()
{
    restyle(QStringLiteral("ChatWidgetNormal"));
    if (chatWindow)
        chatWindow->hideProfilePanels();
}

void ChatWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Opening a chat is not reading it: its window sends the seen once the
    // newest message has been in view.
    select();
}

void ChatWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void ChatWidget::paintEvent(QPaintEvent*)
{
    // The sheet draws the background (normal, hovered, selected); the row
    // draws the rest, every row with the same font object (glyphs are found
    // for the font once, not once per row). The avatar is read once the row
    // is first seen.
    StyleSheetPaint::plain(this);
    avatarPicture->want();
    QPainter painter(this);
    face.paint(&painter, rect(), Fonts::getFont(baseFontSize), layoutDirection(),
               palette().color(QPalette::WindowText), avatarPicture->pixmap());
}

QRect ChatWidget::avatarRect() const
{
    return face.places(rect(), Fonts::getFont(baseFontSize), layoutDirection()).avatar;
}

bool ChatWidget::containsText(const QString& text) const
{
    // The whole texts, also where the row shows them shortened.
    return face.name().indexOf(text, 0, Qt::CaseInsensitive) >= 0 ||
           face.preview().indexOf(text, 0, Qt::CaseInsensitive) >= 0 ||
           PhoneNumber::matches(chatRecipient.getContact().getNumber(), text);
}

void ChatWidget::closeChatWindow()
{
    if (!chatWindow)
        return;
    chatWindow->hide();
    chatWindow->close();
}

void ChatWidget::avatarDownloadFinished(const QImage& image)
{
    if (kind == Chat) {
        Contact contact = chatRecipient.getContact();
        contact.setAvThumbnail(image);
        chatRecipient.setContact(contact);
        if (chatWindow)
            chatWindow->setContact(contact);
    } else if (kind == Channel) {
        channelInfo.setAvThumbnail(image);
        if (chatWindow)
            chatWindow->setChannelProfile(channelInfo);
    }
}

void ChatWidget::restyle(const QString& objectName)
{
    setObjectName(objectName);
    // A row not yet polished takes the sheet when it is first shown.
    if (!testAttribute(Qt::WA_WState_Polished))
        return;
    setStyleSheet(QString());
    style()->unpolish(this);
    style()->polish(this);
}

// ---- Answers for this chat ----

void ChatWidget::processMessage(const Message& message)
{
    switch (kind) {
    case Chat:
        processContactMessage(message);
        break;
    case Group:
        processGroupMessage(message);
        break;
    case Channel:
        processChannelMessage(message);
        break;
    default:
        break;
    }
}

void ChatWidget::processMessagePair(const MessagePair& pair)
{
    switch (kind) {
    case Chat:
        processContactMessagePair(pair);
        break;
    case Group:
        processGroupMessagePair(pair);
        break;
    case Channel:
        processChannelMessagePair(pair);
        break;
    default:
        break;
    }
}

void ChatWidget::processContactMessage(const Message& message)
{
    if (kind == Chat && acceptsChat(message.getChatId()))
        takeNewMessage(message);
}

void ChatWidget::processContactMessagePair(const MessagePair& pair)
{
    if (kind == Chat && acceptsChat(pair.getChatId()))
        takeNewMessage(pair.getMessage());
}

void ChatWidget::processGroupMessage(const Message& message)
{
    if (kind == Group && acceptsChat(message.getChatId()))
        takeNewMessage(message);
}

void ChatWidget::processGroupMessagePair(const MessagePair& pair)
{
    if (kind == Group && acceptsChat(pair.getChatId()))
        takeNewMessage(pair.getMessage());
}

void ChatWidget::processChannelMessage(const Message& message)
{
    if (kind != Channel)
        return;
    L_DEBUG(QStringLiteral("ChatWidget::processChannelMessage |") +
            QString::fromUtf8(QJsonDocument(message.toJson()).toJson(QJsonDocument::Compact)));
    if (acceptsChat(message.getChatId()))
        takeNewMessage(message);
}

void ChatWidget::processChannelMessagePair(const MessagePair& pair)
{
    if (kind == Channel && acceptsChat(pair.getChatId()))
        takeNewMessage(pair.getMessage());
}

void ChatWidget::setMessageState(const MessageState& state)
{
    if (chatWindow && acceptsChat(state.getChatId()))
        chatWindow->setMessageState(state);
}

void ChatWidget::processMembers(const Members& members)
{
    if (chatWindow && (kind == Chat || kind == Group) && acceptsChat(members.getRequestId()))
        chatWindow->setMembersProfiles(members);
}

void ChatWidget::processLVReply(const LVReply& reply)
{
    if (chatWindow && kind == Channel && acceptsChat(reply.getChatId()))
        chatWindow->setLikeViews(reply);
}

void ChatWidget::processChannelMembersReply(const ChannelMembersReply& reply)
{
    if (chatWindow && kind == Channel && acceptsChat(reply.getReq().getChannelId()))
        chatWindow->setChannelMembersReply(reply);
}

void ChatWidget::setLastSeen(const QString& number, const QDateTime& time, bool online)
{
    if (chatWindow && kind == Chat && acceptsChat(number))
        chatWindow->setContactLastSeen(number, time, online);
}

void ChatWidget::takeNewMessage(const Message& shown)
{
    // A message is unread until its chat is seen: the open window that has
    // had it in view says so through the shell (markRead), not to the row.
    // The count and the last message change together: the row's words
    // once, after both.
    ++describeHeld;
    // A chat's record comes from the core with its last message already
    // counted (a new chat's first message arrives right after it), and a
    // message counted, told again, is no other one either.
    const bool counted = !lastCounted.isEmpty() && shown.getMessageId() == lastCounted;
    // The user's own messages, and the notices of what he did himself (the
    // core stores them as seen), are not news to him.
    const bool own =
        shown.getUserId() == ownUserName || shown.getState() == MessageBase::MsgState_Seen;
    if (own) {
        storeUnreadCount(0);
    } else if (!shown.getEdited() && !counted) {
        // An edit changes a message already counted; only new ones count.
        lastCounted = shown.getMessageId();
        if (kind == Chat)
            chatRecipient.increaseUnreadCount();
        else if (kind == Group)
            groupInfo.increaseUnreadCount();
        else
            channelInfo.increaseUnreadCount();
    }
    updateLastMessage(shown);
    refreshLastMessage();
    --describeHeld;
    describe();
}

void ChatWidget::updateLastMessage(const Message& message)
{
    if (message.isEmpty() || kind == NoKind)
        return;
    // Messages of one moment come in their order: a later one of the same
    // time is the newest, as the board shows it. An edit is no later
    // message: it keeps the place of the message it changes.
    const Message last = lastMessage();
    const qint64 time = message.getSendTimeInGMT();
    const qint64 lastTime = last.getSendTimeInGMT();
    if (message.getMessageId() != last.getMessageId() &&
        (time < lastTime || (time == lastTime && message.getEdited())))
        return;
    storeLastMessage(message);
    emit lastMessageTimeChanged(getId());
    showLastMessage(message);
}

void ChatWidget::refreshLastMessage()
{
    showLastMessage(lastMessage());
    int count = 0;
    if (kind == Chat)
        count = chatRecipient.getUnreadCount();
    else if (kind == Group)
        count = groupInfo.getUnreadCount();
    else if (kind == Channel)
        count = channelInfo.getUnreadCount();
    setUnreadCount(count);
}

void ChatWidget::processMessageReply(const MessageReply& reply)
{
    // The window took the page from the router: the row keeps its newest.
    takeLastMessageFromReply(reply);
}

void ChatWidget::takeLastMessageFromReply(const MessageReply& reply)
{
    if (kind == NoKind)
        return;
    // Read from the page's oldest message on: one of the same time as the
    // row's message is later only where it comes after that message.
    Message candidate = lastMessage();
    bool found = false;
    bool passed = false;
    for (const Message& message : reply.getMsgsOldestFirst()) {
        const qint64 time = message.getSendTimeInGMT();
        if (time > candidate.getSendTimeInGMT() ||
            (passed && time == candidate.getSendTimeInGMT())) {
            candidate = message;
            found = true;
        }
        passed = passed || message.getMessageId() == candidate.getMessageId();
    }
    if (!found)
        return;
    storeLastMessage(candidate);
    emit lastMessageTimeChanged(getId());
    refreshLastMessage();
}

void ChatWidget::showNamesAgain()
{
    if (kind != Group)
        return;
    const Message last = lastMessage();
    if (!last.isValid() || last.getMajorType() != MessageBase::MsgMajorType_ControlMessage)
        return;
    shownKey.clear();
    showLastMessage(last);
}

void ChatWidget::processGroupInfoMembers(const GroupInfoMembers& members)
{
    // A notice in the preview names its person as the board does, with the
    // nickname the members answer brings, whether or not the chat is open.
    groupMembers = members.getMembers();
    const Message last = lastMessage();
    if (!last.isValid())
        return;
    shownKey.clear();
    showLastMessage(last);
}

QString ChatWidget::nameText() const
{
    return face.name();
}

QString ChatWidget::timeText() const
{
    return face.time();
}

QString ChatWidget::lastMessageText() const
{
    return face.preview();
}

bool ChatWidget::previewShown() const
{
    return face.previewShown();
}

bool ChatWidget::unreadBadgeVisible() const
{
    return face.badgeCount() > 0;
}

QString ChatWidget::unreadBadgeText() const
{
    return face.badgeCount() > 0 ? CountText::number(face.badgeCount()) : QString();
}

QString ChatWidget::badgeObjectName() const
{
    return face.badgeMuted() ? QStringLiteral("ChatWidgetUnreadMessageNumberNotifoff")
                             : QStringLiteral("ChatWidgetUnreadMessageNumber");
}
