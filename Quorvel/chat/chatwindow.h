#ifndef CHATWINDOW_H
#define CHATWINDOW_H

#include "Managers/Contact/contact.h"
#include "Managers/command.h"
#include "chat/chathistory.h"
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
#include "model/polldata.h"
#include "webapi/FileApi/uploadrequest.h"
#include "widgets/popupwarning.h"

#include <QDateTime>
#include <QSet>
#include <QVariant>
#include <QWidget>

class ChannelProfileAdmin;
class ChannelProfileNormal;
class ContactProfile;
class GroupProfile;
class ChatInputBar;
class ChatMessageContainer;
class ChatMessageWidget;
class ChatSubject;
class ChatWindowTitle;
class CustomScrollArea;
class CustomTextEdit;
class EditMessageWidget;
class FlatButton;
class LikeTracker;
class QKeyEvent;
class ReplyMessageWidget;

// The view of one conversation: the title, the board with its history
// (ChatHistory), reply and edit bars, the input bar (ChatInputBar) or a
// strip in its place. Whom the chat is with, as the title, the profile
// panels and the strip show it, is its ChatSubject's business. The window
// itself wires the input to sending, tells the core what was seen and keeps
// the likes and views of a channel's posts. Talks to the core only through its
// command signal, which the shell's router passes on; the core's answers for
// it come back through the router too, never through its chat-list row.
class ChatWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageSize = ChatHistory::pageSize;
    static constexpr int boardLimit = ChatHistory::boardLimit;
    static constexpr int refillSize = ChatHistory::refillSize;

    explicit ChatWindow(QWidget* parent = nullptr);
    ~ChatWindow() override;

    void setChatId(const QString& id);
    QString getChatId() const;
    void setChatType(MessageBase::MsgMajorType type);
    MessageBase::MsgMajorType getChatType() const;

    void setContactProfile(const Contact& contact);
    void setContact(const Contact& contact);
    void setGroupProfile(const GroupInfo& info);
    void updateGroupInfo(const GroupInfo& info);
    void setGroupInfoMembers(const GroupInfoMembers& members);
    void setChannelProfile(const ChannelInfo& info);
    void updateMuteButton(bool muted);
    // The channel as the core tells it: its profile, and for a follower the
    // strip that mutes it.
    void setChannel(const ChannelInfo& info);
    // The profile panel of the window's kind, over the whole window.
    void setChannelMembersReply(const ChannelMembersReply& reply);
    void setContactLastSeen(const QString& number, const QDateTime& lastSeen, bool online = false);
    void hideProfilePanels();
    ContactProfile* contactPanel() const;
    GroupProfile* groupPanel() const;
    ChannelProfileNormal* followerPanel() const;
    ChannelProfileAdmin* adminPanel() const;
    FlatButton* pollButton() const;
    // The keyboard to the message field, or to the messages where there is
    // no field to write in.
    void focusInput();

    // History and the board.
    void chatMessageResponse(const MessageReply& reply);
    bool appendMessage(const Message& msg);
    bool appendMessagePair(const MessagePair& pair);
    void setMessageState(const MessageState& state);
    void setMembersProfiles(const Members& members);

    // Seen state, likes and views. The chat's seen goes out once its newest
    // message has been in view in the active window, not when it is opened.
    void sendSeenIfActive();
    // A message has come that the user has not yet had in view.
    bool hasUnseen() const { return seenOwed; }
    void setLikeViews(const LVReply& reply);
    QSet<ChatMessageWidget*> collectVisibleMessages() const;

    // For the window's callers and tests.
    CustomTextEdit* input() const;
    ChatWindowTitle* title() const { return windowTitle; }
    ReplyMessageWidget* replyBar() const { return replyWidget; }
    EditMessageWidget* editBar() const { return editWidget; }
    CustomScrollArea* scrollArea() const { return scroll; }
    FlatButton* sendButton() const;
    FlatButton* strip() const { return muteButton; }
    QWidget* inputBar() const;
    ChatMessageWidget* bubble(const QString& msgId) const;
    // The message ids on the board, oldest first.
    QStringList boardMessageIds() const;
    // An older page is still going onto the board, a few bubbles a turn.
    bool pageGoingIn() const { return history->pageGoingIn(); }
    // The board has nothing more to do by itself for what came or was done
    // so far (pages asked of the core aside).
    bool boardAtRest() const { return history->atRest(); }
    QList<ChatMessageContainer*> containers() const;
    bool likeViewTimerActive() const;

signals:
    void command(Command command, QVariant request);
    void select();
    void muteChannelClicked(bool mute);
    void createPoll(QString channelId);
    // The chat was read: what is left unread in it (always 0), told before
    // the core is.
    void sendSeenCount(int count);
    // A chat with this person is to be opened (from a group member's profile).
    void startMessaging(Contact contact);

public slots:
    void getMessage();
    void sendRecordClicked();
    // The send button's click or the send key: sends what was typed.
    void sendMessage();
    // The input's text changed: the input bar shows whether it can be sent.
    void textChanged();
    void selectSidePanelWidget();
    void muteClicked();
    void emojiBtnClicked();
    void attachBtnClicked();
    void uploadError(ChatMessageWidget* messageWidget, int errorCode);
    void startDownloadsIfSettingsChanged();
    void sendXMPPMessage(Message msg);
    void pollBtnClicked();
    void addTag(QString tag);
    void keyPressed(QKeyEvent* e);
    void showChatWindow();
    void hideChatWindow();
    void startLikeViewAnalysis();
    void likeStatusChange(QString msgId, bool liked);
    void replyMessage(Message mess);
    void closeReply();
    void closeEdit();
    void editMessage(Message mess);
    void showProfile();
    // Files the user attached: one upload bubble each on today's container.
    void attachFiles(const QStringList& paths);
    void addUploadMessage(const UploadRequest& request, const QString& caption);
    ChatMessageWidget* addUploadMessageWidget(const UploadRequest& request, const QString& caption);
    // Attachments of channels go to the static host, all others to the file host.
    static UploadMode uploadModeFor(MessageBase::MsgMajorType chatType);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Every name shown on the board and the reply bar, as now known.
    void showNames();
    void initLayout();
    void sendSeen(const QString& id);
    void requestLikeViews(const QStringList& ids);
    // The user scrolled: what shows now may hold posts to count or the
    // newest message.
    void viewMoved();
    // A new message on the board: the chat owes a seen until its newest
    // message has been in view.
    void noteNewMessage(const Message& msg, bool added);
    void closeEmojiPicker();

    // Seen state: whether a seen is owed.
    bool seenOwed = true;

    LikeTracker* likeTracker;
    ChatWindowTitle* windowTitle;
    CustomScrollArea* scroll;
    ReplyMessageWidget* replyWidget;
    // The sender of the message the reply bar answers.
    QString replyingTo;
    EditMessageWidget* editWidget;
    ChatInputBar* editingWidget;
    FlatButton* muteButton;
    ChatSubject* subject;
    ChatHistory* history;
};

#endif // CHATWINDOW_H
