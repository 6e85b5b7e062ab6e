#include "chat/chatwindow.h"
#include "widgets/accessiblescreens.h"

#include "chat/content/attachmentpicker.h"
#include "chat/content/emojiwidget.h"
#include "webapi/FileApi/uploadmanager.h"

#include "chat/bubbletext.h"
#include "chat/chatinputbar.h"
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatsubject.h"
#include "chat/chatwindowtitle.h"
#include "chat/customtextedit.h"
#include "chat/editmessagewidget.h"
#include "chat/liketracker.h"
#include "chat/messageboard.h"
#include "chat/replymessagewidget.h"
#include "foundation/linkgenerator.h"
#include "foundation/simpleqtlogger.h"
#include "model/likepair.h"
#include "model/lvrequest.h"
#include "model/messagebreaker.h"
#include "model/messagerequest.h"
#include "widgets/addressbook.h"
#include "widgets/avatardownloader.h"
#include "widgets/currentuser.h"
#include "widgets/customscrollarea.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/overlaystack.h"
#include "widgets/stylesheetpaint.h"
#include "widgets/toastmessage.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
QString jsonText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

ChatWindow::ChatWindow(QWidget* parent)
    : QWidget(parent), likeTracker(new LikeTracker(this)), windowTitle(new ChatWindowTitle(this)),
      scroll(new CustomScrollArea(this)), replyWidget(new ReplyMessageWidget(this)),
      editWidget(new EditMessageWidget(this)), editingWidget(new ChatInputBar(this)),
      muteButton(new FlatButton(this)),
      subject(new ChatSubject(this, windowTitle, editingWidget, muteButton)),
      history(new ChatHistory(this, scroll, subject))
{
    connect(likeTracker, &LikeTracker::lookAgain, this, &ChatWindow::startLikeViewAnalysis);
    // A contact renamed meanwhile is named anew on the open chat.
    connect(AddressBook::getInstance(), &AddressBook::changed, this, &ChatWindow::showNames);

    MessageBoard* board = history->board();
    connect(board, &MessageBoard::likeStatusChange, this, &ChatWindow::likeStatusChange);
    connect(board, &MessageBoard::replyMessage, this, &ChatWindow::replyMessage);
    connect(board, &MessageBoard::editMessage, this, &ChatWindow::editMessage);
    connect(board, &MessageBoard::dropping, likeTracker, &LikeTracker::forget);
    connect(history, &ChatHistory::command, this, &ChatWindow::command);
    connect(history, &ChatHistory::viewMoved, this, &ChatWindow::viewMoved);
    connect(history, &ChatHistory::viewSettled, this, &ChatWindow::sendSeenIfActive);

    replyWidget->setFixedHeight(scaleValue(50));
    replyWidget->hide();
    connect(replyWidget, &ReplyMessageWidget::closed, this, &ChatWindow::closeReply);
    editWidget->setFixedHeight(scaleValue(50));
    editWidget->hide();
    connect(editWidget, &EditMessageWidget::closed, this, &ChatWindow::closeEdit);

    connect(editingWidget, &ChatInputBar::attachClicked, this, &ChatWindow::attachBtnClicked);
    connect(editingWidget, &ChatInputBar::emojiClicked, this, &ChatWindow::emojiBtnClicked);
    connect(editingWidget, &ChatInputBar::pollClicked, this, &ChatWindow::pollBtnClicked);
    connect(editingWidget, &ChatInputBar::sendWanted, this, &ChatWindow::sendMessage);
    connect(editingWidget->input(), &QTextEdit::textChanged, this, &ChatWindow::textChanged);

    muteButton->setObjectName(QStringLiteral("ChatWindowMuteButton"));
    muteButton->setTextAlignment(Qt::AlignCenter);
    muteButton->setFont(Fonts::getFont(baseFontSize));
    muteButton->hide();
    muteButton->setFixedHeight(chatWindowBarHeight);
    muteButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(muteButton, &FlatButton::onClick, this, &ChatWindow::muteClicked);

    connect(subject, &ChatSubject::command, this, &ChatWindow::command);
    connect(subject, &ChatSubject::startMessaging, this, &ChatWindow::startMessaging);
    connect(subject, &ChatSubject::muteChannelClicked, this, &ChatWindow::muteChannelClicked);
    connect(subject, &ChatSubject::createPoll, this, &ChatWindow::createPoll);

    connect(windowTitle, &ChatWindowTitle::clicked, this, &ChatWindow::showProfile);
    scroll->setAccessibleName(tr("_Board"));
    // A panel or popup that covered the board went away: what the person
    // sees now may be the newest message.
    connect(OverlayStack::instance(), &OverlayStack::uncovered, this, &ChatWindow::sendSeenIfActive,
            Qt::QueuedConnection);
    hide();
    initLayout();
    // Out of a screen reader's reading while something covers it.
    AccessibleScreens::markScreen(this);
}

// The subject stops listening for its question's answer as it goes.
ChatWindow::~ChatWindow() = default;

void ChatWindow::initLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(windowTitle);
    layout->addWidget(scroll, 1);
    layout->addWidget(replyWidget);
    layout->addWidget(editWidget);
    layout->addWidget(editingWidget);
    layout->addWidget(muteButton);
}

CustomTextEdit* ChatWindow::input() const
{
    return editingWidget->input();
}

FlatButton* ChatWindow::sendButton() const
{
    return editingWidget->sendButton();
}

FlatButton* ChatWindow::pollButton() const
{
    return editingWidget->pollButton();
}

QWidget* ChatWindow::inputBar() const
{
    return editingWidget;
}

void ChatWindow::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
}

void ChatWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the chat with a person opens, the header asks anew when he
    // was last seen.
    subject->askLastSeen();
}

void ChatWindow::resizeEvent(QResizeEvent* event)
{
    subject->fitPanels();
    QWidget::resizeEvent(event);
}

// ---- Whom the chat is with ----

void ChatWindow::setChatId(const QString& id)
{
    subject->setChatId(id);
}

QString ChatWindow::getChatId() const
{
    return subject->chatId();
}

void ChatWindow::setChatType(MessageBase::MsgMajorType type)
{
    subject->setChatType(type);
}

MessageBase::MsgMajorType ChatWindow::getChatType() const
{
    return subject->chatType();
}

void ChatWindow::setContactProfile(const Contact& contact)
{
    subject->setContactProfile(contact);
}

void ChatWindow::setContact(const Contact& contact)
{
    subject->setContact(contact);
}

void ChatWindow::setContactLastSeen(const QString& number, const QDateTime& lastSeen, bool online)
{
    subject->setContactLastSeen(number, lastSeen, online);
}

void ChatWindow::setChannelMembersReply(const ChannelMembersReply& reply)
{
    subject->setChannelMembersReply(reply);
}

void ChatWindow::hideProfilePanels()
{
    subject->hideProfilePanels();
}

void ChatWindow::showProfile()
{
    subject->showProfile();
}

ContactProfile* ChatWindow::contactPanel() const
{
    return subject->contactPanel();
}

GroupProfile* ChatWindow::groupPanel() const
{
    return subject->groupPanel();
}

ChannelProfileNormal* ChatWindow::followerPanel() const
{
    return subject->followerPanel();
}

ChannelProfileAdmin* ChatWindow::adminPanel() const
{
    return subject->adminPanel();
}

void ChatWindow::setGroupProfile(const GroupInfo& info)
{
    subject->setGroupProfile(info);
}

void ChatWindow::updateGroupInfo(const GroupInfo& info)
{
    subject->updateGroupInfo(info);
}

void ChatWindow::setGroupInfoMembers(const GroupInfoMembers& members)
{
    subject->setGroupInfoMembers(members);
    // Notices and bubbles name people better once their nicknames are known.
    showNames();
}

void ChatWindow::showNames()
{
    history->showNames();
    if (subject->chatType() == MessageBase::MsgMajorType_ChannelChat)
        return;
    if (replyWidget->isVisibleTo(this))
        replyWidget->setSenderName(subject->senderName(replyingTo, QString()));
}

void ChatWindow::setChannelProfile(const ChannelInfo& info)
{
    subject->setChannelProfile(info);
}

void ChatWindow::updateMuteButton(bool muted)
{
    subject->updateMuteButton(muted);
}

void ChatWindow::setChannel(const ChannelInfo& info)
{
    setChannelProfile(info);
    if (info.getMyRole() == ChannelRole::MEMBER || info.getMyRole() == ChannelRole::VISITOR)
        updateMuteButton(info.getMute());
}

void ChatWindow::muteClicked()
{
    subject->muteClicked();
}

void ChatWindow::pollBtnClicked()
{
    subject->pollClicked();
}

void ChatWindow::setMembersProfiles(const Members& members)
{
    subject->setMembersProfiles(members);
}

// ---- Attachments and the emoji picker ----

UploadMode ChatWindow::uploadModeFor(MessageBase::MsgMajorType type)
{
    return type == MessageBase::MsgMajorType_SimpleChat ||
                   type == MessageBase::MsgMajorType_GroupChat ||
                   type == MessageBase::MsgMajorType_ChannelDirect
               ? UploadMode_File
               : UploadMode_Static;
}

void ChatWindow::attachBtnClicked()
{
    attachFiles(AttachmentPicker::pickFiles(this));
}

void ChatWindow::attachFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QList<UploadRequest> requests =
        UploadManager::getInstance()->uploadFileMessages(paths, uploadModeFor(subject->chatType()));
    for (const UploadRequest& request : requests) {
        addUploadMessage(request, QStringLiteral(" "));
        L_DEBUG(QStringLiteral("ChatWindow::attachBtnClicked() | ") +
                request.getFileMessage().getFilePath());
    }
}

void ChatWindow::addUploadMessage(const UploadRequest& request, const QString& caption)
{
    const QString text = caption.trimmed().isEmpty() ? QStringLiteral(" ") : caption.trimmed();
    ChatMessageWidget* bubble = addUploadMessageWidget(request, text);
    connect(bubble, &ChatMessageWidget::sendXMPPMessage, this, &ChatWindow::sendXMPPMessage);
    connect(bubble, &ChatMessageWidget::uploadError, this, &ChatWindow::uploadError);
}

ChatMessageWidget* ChatWindow::addUploadMessageWidget(const UploadRequest& request,
                                                      const QString& caption)
{
    Message replied;
    if (replyWidget->isVisibleTo(this)) {
        replied = replyWidget->getMessage();
        closeReply();
    }
    return history->addUpload(request, caption, replied);
}

void ChatWindow::uploadError(ChatMessageWidget* messageWidget, int errorCode)
{
    if (!messageWidget || (errorCode != 340 && errorCode != 341))
        return;
    messageWidget->blockSignals(true);
    messageWidget->hide();
}

void ChatWindow::startDownloadsIfSettingsChanged()
{
    history->board()->startAutoDownloads();
}

void ChatWindow::emojiBtnClicked()
{
    EmojiWidget* picker = EmojiWidget::getInstance();
    L_DEBUG(QStringLiteral("ChatWindow::emojiBtnClicked() | %1 %2")
                .arg(quintptr(picker->chatWindow()))
                .arg(quintptr(this)));
    if (picker->chatWindow() != this) {
        connect(picker, &EmojiWidget::addTag, this, &ChatWindow::addTag, Qt::UniqueConnection);
        connect(picker, &EmojiWidget::keyPressed, this, &ChatWindow::keyPressed,
                Qt::UniqueConnection);
    }
    picker->open(this, editingWidget);
}

void ChatWindow::keyPressed(QKeyEvent* e)
{
    QCoreApplication::sendEvent(editingWidget->input(), e);
}

void ChatWindow::closeEmojiPicker()
{
    if (EmojiWidget::exists() && EmojiWidget::getInstance()->isVisible())
        EmojiWidget::getInstance()->close();
}

void ChatWindow::selectSidePanelWidget()
{
    emit select();
}

void ChatWindow::focusInput()
{
    // Where nothing can be written (a channel's follower has no input), the
    // keyboard goes to the messages instead: never to a field one cannot see.
    QWidget* input = editingWidget->input();
    if (input->isVisibleTo(this) && input->isEnabled())
        input->setFocus(Qt::OtherFocusReason);
    else
        scroll->setFocus(Qt::OtherFocusReason);
}

void ChatWindow::showChatWindow()
{
    L_DEBUG(QStringLiteral("ChatWindow::showChatWindow | ") + subject->chatId());
    // Its row clicked again while the view follows the newest message: what
    // came meanwhile goes on where the person looks, and the view stays.
    const bool following = isVisible() && history->followsNewest();
    show();
    subject->refresh();
    history->initiateChatMessage();
    if (!following)
        history->openAtFirstUnseen();
    startLikeViewAnalysis();
    sendSeenIfActive();
    // Later messages that came while it was hidden are asked for when the
    // view is near them.
    history->endTurnSoon();
}

void ChatWindow::hideChatWindow()
{
    if (EmojiWidget::exists()) {
        disconnect(EmojiWidget::getInstance(), &EmojiWidget::addTag, this, &ChatWindow::addTag);
        disconnect(EmojiWidget::getInstance(), &EmojiWidget::keyPressed, this,
                   &ChatWindow::keyPressed);
    }
    hide();
    likeTracker->finishLikeViewAnalysis();
    subject->stopAskingPopup();
}

// ---- Input and sending ----

void ChatWindow::sendRecordClicked()
{
    sendMessage();
}

void ChatWindow::sendMessage()
{
    closeEmojiPicker();
    if (!editingWidget->isEmpty())
        getMessage();
}

void ChatWindow::textChanged()
{
    editingWidget->textChanged();
}

void ChatWindow::getMessage()
{
    const QString text = editingWidget->typedText();
    if (text.isEmpty())
        return;
    const QString chatId = subject->chatId();
    const MessageBase::MsgMajorType chatType = subject->chatType();
    Message message(chatType, ownUserName, chatId, text);
    if (replyWidget->isVisibleTo(this)) {
        message.setReplyOnThreadId(chatId);
        message.setReplyOnMessageId(replyWidget->getMessageId());
        replyWidget->hide();
    }
    if (editWidget->isVisibleTo(this)) {
        if (!MessageBreaker::fitsOneMessage(text)) {
            // An edit replaces one message's text: the person shortens it,
            // nothing typed is lost.
            ToastMessage::getInstance()->showToastMessage("_EditTooLong");
            return;
        }
        L_DEBUG(QStringLiteral("ChatWindow::getMessage() | EDIT: ") +
                MessageBase::toString(chatType) + QStringLiteral(" group: ") +
                MessageBase::toString(chatType == MessageBase::MsgMajorType_GroupChat));
        Message edit;
        edit.setEditMessage(editWidget->getMessage(), text);
        edit.setGroupControlMessage(chatType == MessageBase::MsgMajorType_GroupChat);
        emit command(CMD_MessageEdited, QVariant::fromValue(edit));
        editingWidget->clearInput();
        editWidget->hide();
        return;
    }
    editingWidget->clearInput();
    sendXMPPMessage(message);
}

void ChatWindow::sendXMPPMessage(Message msg)
{
    L_DEBUG(QStringLiteral("ChatWindow::sendXMPPMessage | ") + jsonText(msg.toDBJson()));
    emit command(CMD_SendMessage, QVariant::fromValue(msg));
}

void ChatWindow::addTag(QString tag)
{
    editingWidget->addTag(tag);
}

void ChatWindow::replyMessage(Message mess)
{
    if (editWidget->isVisibleTo(this)) {
        editWidget->hide();
        editingWidget->clearInput();
    }
    AvatarDownloader* sender = subject->senderProfile(mess.getUserId());
    replyWidget->show();
    replyWidget->setMessage(mess, mess.getMessageId());
    replyingTo = mess.getUserId();
    replyWidget->setSenderName(
        subject->senderName(replyingTo, sender ? sender->getNickName() : QString()));
    focusInput();
}

void ChatWindow::editMessage(Message mess)
{
    if (replyWidget->isVisibleTo(this))
        replyWidget->hide();
    L_DEBUG(QStringLiteral("ChatWindow::editMessage ") + mess.getMessageId());
    editWidget->setMessage(mess);
    editWidget->show();
    L_DEBUG(QStringLiteral("ChatWindow::editMessage | ") + mess.getMessageBody());
    // The text under edit as typed, links back to plain words.
    CustomTextEdit* messageInput = editingWidget->input();
    messageInput->setHtml(BubbleText::safeHtml(LinkGenerator::replaceLinks(mess.getMessageBody())));
    messageInput->adjustHeight();
    focusInput();
}

void ChatWindow::closeReply()
{
    replyWidget->hide();
}

void ChatWindow::closeEdit()
{
    editWidget->hide();
    editingWidget->clearInput();
}

// ---- The history ----

void ChatWindow::chatMessageResponse(const MessageReply& reply)
{
    history->takePage(reply);
}

bool ChatWindow::appendMessage(const Message& msg)
{
    const bool ok = history->arrive(msg, false, Message());
    history->followOwnMessage(msg, ok);
    noteNewMessage(msg, ok);
    return ok;
}

bool ChatWindow::appendMessagePair(const MessagePair& pair)
{
    const bool ok =
        history->arrive(pair.getMessage(), pair.isReplyAvailable(), pair.getReplyMessage());
    history->followOwnMessage(pair.getMessage(), ok);
    noteNewMessage(pair.getMessage(), ok);
    return ok;
}

void ChatWindow::setMessageState(const MessageState& state)
{
    history->setMessageState(state);
}

ChatMessageWidget* ChatWindow::bubble(const QString& msgId) const
{
    history->flushArrivals();
    return history->bubble(msgId);
}

QStringList ChatWindow::boardMessageIds() const
{
    history->flushArrivals();
    return history->board()->messageIds();
}

QList<ChatMessageContainer*> ChatWindow::containers() const
{
    history->flushArrivals();
    return history->board()->containers();
}

// ---- Seen state, likes and views ----

void ChatWindow::noteNewMessage(const Message& msg, bool added)
{
    // An edit changes a message the user may have seen already.
    if (!added || msg.getEdited())
        return;
    const bool own = (!msg.getUserId().isEmpty() && msg.getUserId() == ownUserName) ||
                     msg.getState() == MessageBase::MsgState_Seen;
    if (!own)
        history->noteUnseen(msg.getMessageId());
    seenOwed = true;
    // One that waits to be placed is looked at once placed, with all that
    // came meanwhile: a burst owes one seen a placement, not one a message.
    if (!history->arrivalsWaiting())
        sendSeenIfActive();
    history->endTurnSoon();
}

void ChatWindow::sendSeen(const QString& id)
{
    emit sendSeenCount(0);
    // With the kind: a channel's id may be a person's number too.
    emit command(CMD_SendSeen,
                 QVariant::fromValue(MessageRequest(id, QString(), 0, subject->chatType())));
}

void ChatWindow::sendSeenIfActive()
{
    if (!seenOwed || history->placingView() || !isVisible() || !isActiveWindow() ||
        window()->isMinimized() || !history->newestInView())
        return;
    seenOwed = false;
    history->clearUnseen();
    sendSeen(subject->chatId());
}

void ChatWindow::viewMoved()
{
    startLikeViewAnalysis();
    sendSeenIfActive();
}

QSet<ChatMessageWidget*> ChatWindow::collectVisibleMessages() const
{
    return history->board()->visibleMessageWidgets();
}

void ChatWindow::startLikeViewAnalysis()
{
    if (subject->chatType() != MessageBase::MsgMajorType_ChannelChat)
        return;
    requestLikeViews(likeTracker->look(collectVisibleMessages()));
}

bool ChatWindow::likeViewTimerActive() const
{
    return likeTracker->timerActive();
}

void ChatWindow::requestLikeViews(const QStringList& ids)
{
    if (ids.isEmpty() || subject->chatType() != MessageBase::MsgMajorType_ChannelChat)
        return;
    LVRequest request;
    request.setChatId(subject->chatId());
    request.setMessageIds(ids);
    emit command(CMD_LikeGet, QVariant::fromValue(request));
}

void ChatWindow::setLikeViews(const LVReply& reply)
{
    const QHash<QString, int> result = reply.getResult();
    for (auto it = result.constBegin(); it != result.constEnd(); ++it) {
        if (ChatMessageContainer* container = history->board()->containerOf(it.key()))
            container->setLikes(it.key(), reply.getLikeCount(it.key()));
    }
}

void ChatWindow::likeStatusChange(QString msgId, bool liked)
{
    emit command(CMD_LikeSend, QVariant::fromValue(LikePair(subject->chatId(), msgId, liked)));
}
