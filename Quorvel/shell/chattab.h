#ifndef CHATTAB_H
#define CHATTAB_H

#include "Managers/Chat/chatrecipient.h"
#include "chat/chatwindow.h"
#include "model/members.h"
#include "model/message.h"
#include "model/messagepair.h"
#include "model/messagereply.h"
#include "model/messagerequest.h"
#include "model/messagestate.h"
#include "widgets/customscrollarea.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QVector>

class ChatRouter;
class ChatWidget;
class QLabel;
class RowKeys;

// The one-to-one chats of the side panel, latest activity on top. The list
// holds every chat as its record and makes a chat's row (a widget) only once
// the row comes into view or is asked for: a list of thousands takes, moves
// and counts records, and makes a screenful of rows. A row once made stays
// and keeps the chat's record and window from then on.
class ChatTab : public CustomScrollArea
{
    Q_OBJECT
public:
    explicit ChatTab(QWidget* parent = nullptr);
    ~ChatTab() override;
    // Whoever makes the rows' windows: each row made asks it for its own.
    void setChatRouter(ChatRouter* router) { chatRouter = router; }

    void addChatRecipient(const ChatRecipient& recipient);
    void setChatRecipients(const QList<ChatRecipient>& recipients);
    void setContact(const Contact& contact);
    bool containsChat(const QString& id);
    void processMessage(const Message& message);
    void processMessagePair(const MessagePair& pair);
    void processMessageReply(const QString& chatId, const MessageReply& reply);
    void removeChat(const QString& id);
    void openChat(const QString& id);
    // Nothing of the chat is unread any more.
    void markRead(const QString& id);
    // Answers for a chat's open window, through its row; a chat without a
    // row has no window either.
    void processMembers(const Members& members);
    void setLastSeen(const QString& number, const QDateTime& time, bool online);
    void setMessageState(const MessageState& state);
    void filterChats(const QString& str);
    // Every chat's count, with a row or not; a muted chat counts 0.
    int getUnreadCount() const;

    // The order of the chats' ids, top first.
    QStringList rowIds();
    // The chat's row, made and put at its place if it has none yet.
    ChatWidget* row(const QString& id);
    bool placeholderShown();
    // Up, Down, Home and End move along the rows shown, Return opens one.
    RowKeys* keys() const { return rowKeys; }

signals:
    void showSimpleChatWindow(ChatWindow* simplechatwindow);
    void chatTabSelected();
    // Relays of a row's message and of a history request; the core is
    // reached through the rows' windows, so nothing outside listens.
    void sendMessageSignal(Message mess);
    void messageRequest(MessageRequest req);

public slots:
    void ChatWidgetClicked(ChatWindow* chatwindow);
    void sendMessage(Message mess) { emit sendMessageSignal(mess); }
    void messageRequestSlot(MessageRequest req) { emit messageRequest(req); }
    // Deselects the chosen row and forgets it.
    void deselectLastChat();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A chat of the list: its record while it has no row, then its row.
    struct Entry
    {
        ChatRecipient recipient;
        // The last message counted in the record's unread count.
        QString counted;
        ChatWidget* row = nullptr;
        // Whether the search shows it.
        bool matches = true;
    };

    // The recipient's entry, made and put at index when it is new (true);
    // otherwise its record or row takes the recipient.
    bool placeRecipient(const ChatRecipient& recipient, int index);
    Entry* entry(const QString& id) const { return entries.value(id); }
    // The entry's row, made now if it has none (not yet placed).
    ChatWidget* makeRow(Entry* entry);
    // The entry's row, made if it has none, and at its place.
    ChatWidget* rowOf(Entry* entry);
    void moveToTop(Entry* entry);
    // The rows in view (and a few around) are made and put at their places;
    // rows that were in view and are no longer are hidden, the others are
    // left as they are: a scroll step touches only the rows around the view,
    // however many were made.
    void place();
    // The same once the events already waiting have been handled (the rest
    // of a burst), or right before the window paints if that comes first.
    void placeLater();
    bool matches(const Entry& entry, const QString& text) const;
    Entry* shownAt(int index) const;
    int shownIndexOf(const QWidget* row) const;
    // Scrolls the view to the shown entry at index and returns its row.
    ChatWidget* bringIntoView(int index);

    QHash<QString, Entry*> entries;
    // Top first.
    QVector<Entry*> order;
    QPointer<ChatWidget> selected;
    int shown = 0;
    // The rows placed in view by the last place(), the only ones shown.
    QVector<ChatWidget*> inView;
    RowKeys* rowKeys;
    ChatRouter* chatRouter = nullptr;
    QWidget* contents;
    QLabel* placeholder;
    // A place() asked for later and not done yet; the window watched for
    // its paint meanwhile.
    bool placeWaiting = false;
    QPointer<QWidget> paintWatched;
    // Placing moves and resizes what placing reacts to: done once more
    // rather than inside itself.
    bool placing = false;
    bool placeAgain = false;
};

#endif // CHATTAB_H
