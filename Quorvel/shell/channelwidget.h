#ifndef CHANNELWIDGET_H
#define CHANNELWIDGET_H

#include "Managers/command.h"
#include "model/channelinfo.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class AvatarViewer;
class ChatWindow;
class ElidedLabel;
class QLabel;

// A channel's row in the form the channel list had before its rows became
// chat-list entries: the channel's name, avatar, last message's time and a
// preview of it, with the channel's window. No list makes one now.
class ChannelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChannelWidget(QWidget* parent = nullptr);

    void setChannelInfo(const ChannelInfo& info);
    ChannelInfo getChannelInfo() const { return channelInfo; }
    // The channel's window; the row does not own it.
    void setChatWindow(ChatWindow* window) { chatWindow = window; }
    ChatWindow* getChatWindow() const { return chatWindow; }

    // What the row shows, for the tests.
    QString nameText() const;
    QString timeText() const;
    QString previewText() const;
    // The preview of a message as the row words it: a sticker, a poll or a
    // file by its kind; empty for any other message.
    static QString previewOf(const Message& message);

signals:
    void channelWidgetClicked(ChannelInfo chinfo);
    void clicked(ChatWindow* chatwindow);
    void command(Command command, QVariant request);
    void command(Command command);

public slots:
    void select();
    void deselect();
    // The channel was read down to count unread messages: the row shows it
    // and the core is told the channel was seen.
    void SetSeenCount(int count);
    void muteClicked(bool status);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void restyle(const QString& name);

    ChannelInfo channelInfo;
    QPointer<ChatWindow> chatWindow;
    AvatarViewer* avatar;
    ElidedLabel* name;
    QLabel* preview;
    QLabel* time;
};

#endif // CHANNELWIDGET_H
