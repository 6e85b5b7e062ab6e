#ifndef BUBBLEFOOTER_H
#define BUBBLEFOOTER_H

#include "model/message.h"

#include <QObject>

class DoubleStateButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// The footer of a bubble: the send time and, on the user's own messages, the
// tick saying how the message fares with, when it will not go out, a note
// why above the footer; the edited mark; on channel posts the like count with
// its icon, and the like button beside the bubble. Its widgets are the
// bubble's, made only for the bubbles that show them: every widget of a
// bubble costs its share of each page of history. Side 0 is the user's own
// message.
class BubbleFooter : public QObject
{
    Q_OBJECT
public:
    // The time label is the bubble's; the footer's other labels go in frame.
    BubbleFooter(QWidget* bubble, QFrame* frame, QLabel* timeLabel);

    // The like count, its icon and the like button of a channel post; false
    // when they were made before.
    bool createLikeWidgets(int side, bool liked);
    DoubleStateButton* likeButton() const { return likeBtn; }
    // The footer row at the end of the bubble's frame column.
    void build(const Message& message, int side, QVBoxLayout* frameColumn);
    // The tick and the not-sent note as the message's state now says.
    void showState(const Message& message, int side);
    void showEdited(const QString& userId, bool edited);
    void showLikes(int count);

    QString tickKey() const { return shownTick; }
    // The tick as a screen reader names it; empty where there is none.
    QString tickName() const;
    // Why the message is not sent, as the bubble says it; empty when it says nothing.
    static QString failureText(const Message& message);
    bool editedMarkShown() const;
    QString likesText() const;

signals:
    // The not-sent note came or went: the bubble is laid out anew.
    void resized();

private:
    void updateStateIcon(const Message& message);
    void updateFailureNote(const Message& message, int side);

    QFrame* frame;
    QLabel* timeLabel;
    QHBoxLayout* footerRow;
    QVBoxLayout* frameColumn = nullptr;
    QLabel* stateLabel = nullptr;
    QLabel* editedLabel = nullptr;
    QLabel* failureLabel = nullptr;
    QLabel* likesCountLabel = nullptr;
    QLabel* likeIconLabel = nullptr;
    DoubleStateButton* likeBtn = nullptr;
    QString shownTick;
};

#endif // BUBBLEFOOTER_H
