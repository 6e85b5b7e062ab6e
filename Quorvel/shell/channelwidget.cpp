#include "shell/channelwidget.h"

#include "chat/chatwindow.h"
#include "widgets/avatarviewer.h"
#include "widgets/dateconverter.h"
#include "widgets/elidedlabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

ChannelWidget::ChannelWidget(QWidget* parent)
    : QWidget(parent), avatar(new AvatarViewer(this)), name(new ElidedLabel(this)),
      preview(new QLabel(this)), time(new QLabel(this))
{
    setObjectName(QStringLiteral("ChannelWidgetNormal"));
    // Names and messages come from others: shown as text only.
    preview->setTextFormat(Qt::PlainText);
    time->setTextFormat(Qt::PlainText);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(preview);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(avatar);
    layout->addLayout(texts, 1);
    layout->addWidget(time, 0, Qt::AlignTop);
}

void ChannelWidget::setChannelInfo(const ChannelInfo& info)
{
    channelInfo = info;
    refresh();
}

QString ChannelWidget::nameText() const
{
    return name->text();
}

QString ChannelWidget::timeText() const
{
    return time->text();
}

QString ChannelWidget::previewText() const
{
    return preview->text();
}

QString ChannelWidget::previewOf(const Message& message)
{
    switch (message.getMinorType()) {
    case MessageBase::MsgMinorType_Sticker:
        return tr("Sticker");
    case MessageBase::MsgMinorType_Poll:
        return tr("Poll");
    case MessageBase::MsgMinorType_File:
        switch (message.getFileMessage().getFileType()) {
        case FileMessage::MsgFileType_Image:
            return tr("Image");
        case FileMessage::MsgFileType_Video:
            return tr("Video");
        case FileMessage::MsgFileType_Gif:
            return tr("GIF");
        case FileMessage::MsgFileType_PushToTalk:
            return tr("Audio");
        case FileMessage::MsgFileType_Other:
            return tr("File");
        default:
            return QString();
        }
    default:
        return QString();
    }
}

void ChannelWidget::select()
{
    emit clicked(chatWindow);
    emit channelWidgetClicked(channelInfo);
    restyle(QStringLiteral("ChannelWidgetSelected"));
}

void ChannelWidget::deselect()
{
    restyle(QStringLiteral("ChannelWidgetNormal"));
    if (chatWindow)
        chatWindow->hideProfilePanels();
}

void ChannelWidget::SetSeenCount(int count)
{
    channelInfo.setUnreadCount(count);
    refresh();
    emit command(CMD_SendSeen, QVariant(channelInfo.getId()));
}

void ChannelWidget::muteClicked(bool status)
{
    channelInfo.setMute(status);
    emit command(CMD_ChannelUpdateMute, QVariant::fromValue(channelInfo));
}

void ChannelWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        select();
    QWidget::mouseReleaseEvent(event);
}

void ChannelWidget::refresh()
{
    name->setText(channelInfo.getName());
    if (!channelInfo.getAvatarThumbnailUrl().isEmpty())
        avatar->downloadAvatar(channelInfo.getAvatarThumbnailUrl());
    const Message last = channelInfo.getLastMessage();
    if (!last.isValid()) {
        time->clear();
        preview->clear();
        return;
    }
    time->setText(DateConverter().chatListTime(
        QDateTime::fromMSecsSinceEpoch(last.getSendTimeInGMT(), Qt::UTC).toLocalTime()));
    preview->setText(previewOf(last));
}

void ChannelWidget::restyle(const QString& objectName)
{
    setObjectName(objectName);
    style()->unpolish(this);
    style()->polish(this);
}
