#ifndef CHATWINDOWTITLE_H
#define CHATWINDOWTITLE_H

#include <QFrame>

class ChannelInfo;
class Contact;
class GroupInfo;
class ElidedLabel;

// The header of a chat window: the conversation's name over a detail line
// (a contact's number, a group's or channel's member count). A left click,
// or Space or Return while it has the keyboard (Tab reaches it), opens the
// conversation's profile; a screen reader reads it as a button named by the
// conversation.
class ChatWindowTitle : public QFrame
{
    Q_OBJECT
public:
    explicit ChatWindowTitle(QWidget* parent = nullptr);

    void setContact(const Contact& contact);
    // The group's name and member count; no count when it is not known (to
    // someone removed from it).
    void setGroupInfo(const GroupInfo& info, bool countUnknown = false);
    void setChannelInfo(const ChannelInfo& info);
    // When the contact shown (by his number) was last seen, as a text; shown
    // on the lower line before his number.
    void setLastSeen(const QString& number, const QString& text);
    QString memberCountText(qint64 count) const;

    QString titleText() const;
    QString subtitleText() const;

signals:
    void clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The bar's layout, labels and shadow, made once by the constructor.
    void setupView();
    // The contact's lower line: when he was last seen and his number.
    void showContactLine();
    // What a screen reader hears: the name, and the lower line after it.
    void nameForReaders();

    ElidedLabel* titleLabel;
    ElidedLabel* subtitleLabel;
    QString contactNumber;
    QString shownNumber;
    QString seenText;
    bool seenAnswered = false;
};

#endif // CHATWINDOWTITLE_H
