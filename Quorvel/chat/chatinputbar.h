#ifndef CHATINPUTBAR_H
#define CHATINPUTBAR_H

#include <QWidget>

class CustomTextEdit;
class FlatButton;

// The input bar under a chat window's board: the message input between the
// attach button and the poll, emoji and send buttons. Knows whether there is
// anything to send; what is sent, and where, is the window's business.
class ChatInputBar : public QWidget
{
    Q_OBJECT
public:
    explicit ChatInputBar(QWidget* parent = nullptr);

    CustomTextEdit* input() const { return messageInput; }
    FlatButton* attachButton() const { return attachBtn; }
    FlatButton* pollButton() const { return pollBtn; }
    FlatButton* emojiButton() const { return emojiBtn; }
    FlatButton* sendButton() const { return sendBtn; }

    // Nothing typed since the input was made or last emptied by the user.
    bool isEmpty() const { return inputEmpty; }
    // The user's text as the message text form, trimmed; empty when nothing
    // but blanks was typed.
    QString typedText() const;
    void clearInput();
    // An emoji (or other tag) put in at the cursor.
    void addTag(const QString& tag);
    // The input's text changed (its owner connects it): whether there is
    // anything to send now, and the send button to show it.
    void textChanged();
    // The input grew or shrank with its text: the bar's layout follows it by
    // itself, so there is nothing more to do.
    void messageInputHeightChanged() {}

signals:
    void attachClicked();
    void pollClicked();
    void emojiClicked();
    // The send button, or the send key in the input.
    void sendWanted();

private:
    CustomTextEdit* messageInput;
    FlatButton* attachBtn;
    FlatButton* pollBtn;
    FlatButton* emojiBtn;
    FlatButton* sendBtn;
    bool inputEmpty = true;
};

#endif // CHATINPUTBAR_H
