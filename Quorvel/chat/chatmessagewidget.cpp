#include "chat/chatmessagewidget.h"
#include "widgets/progresscircle.h"

#include "chat/content/otherfilewidget.h"
#include "chat/content/pttwidget.h"
#include "chat/content/thumbnail.h"
#include "chat/poll/pollwidget.h"
#include "widgets/textfit.h"
#include "widgets/viewer.h"

#include "chat/bubblefooter.h"
#include "chat/bubblemenu.h"
#include "chat/bubbletext.h"
#include "chat/messagebody.h"
#include "chat/messagesummary.h"
#include "chat/replymessageoutline.h"
#include "chat/sendername.h"
#include "foundation/desktopopener.h"
#include "foundation/linkgenerator.h"
#include "foundation/simpleqtlogger.h"
#include "widgets/accessiblebutton.h"
#include "widgets/accessiblelist.h"
#include "widgets/biditext.h"
#include "widgets/currentuser.h"
#include "widgets/dateconverter.h"
#include "widgets/doublestatebutton.h"
#include "widgets/fonts.h"
#include "widgets/iconbutton.h"
#include "widgets/interfacescale.h"
#include "widgets/phonetext.h"
#include "widgets/pixmapcaching.h"
#include "widgets/senderpalette.h"
#include "widgets/statictextlabel.h"
#include "widgets/stylesheetpaint.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
bool isChannelPost(const Message& message)
{
    return message.getMajorType() == MessageBase::MsgMajorType_ChannelChat;
}
} // namespace

ChatMessageWidget::ChatMessageWidget(const Message& msg, int side, bool reply,
                                     const Message& replied, QWidget* parent)
    : QWidget(parent)
{
    setUp();
    setReplyMessage(reply, replied);
    setSide(side);
    setMessage(msg);
    setSendTime(msg.getSendTimeInGMT());
    buildContent(false);
}

ChatMessageWidget::ChatMessageWidget(QWidget* parent) : QWidget(parent)
{
    setUp();
    setSide(0);
}

void ChatMessageWidget::setUp()
{
    setContentsMargins(10, 5, 10, 5);
    setObjectName(QStringLiteral("ChatMessageWidget"));

    body = new MessageBody(this);
    document = new QTextDocument(this);
    body->setDocument(document);
    timeLabel = new StaticTextLabel(this);
    frame = new QFrame(this);
    mainRow = new QHBoxLayout;
    frameColumn = new QVBoxLayout;
    contentColumn = new QVBoxLayout;
    footer = new BubbleFooter(this, frame, timeLabel);
    connect(footer, &BubbleFooter::resized, this, &ChatMessageWidget::relayOut);

    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);
    frame->setFrameStyle(0);
    connect(body, &MessageBody::anchorClicked, this, &ChatMessageWidget::linkActivated);

    const QFont font = Fonts::getFont(baseFontSize);
    timeLabel->setFont(font);
    timeLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timeLabel->setParent(frame);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->setSpacing(0);
    // A row of its board to a screen reader.
    AccessibleList::install();
    AccessibleButton::renew(this);
}

// The sender's name is made only for the bubbles that show it: every widget
// of a bubble costs its share of each page of history.
void ChatMessageWidget::createSenderLabel()
{
    senderLabel = new SenderName(frame);
    frameColumn->addWidget(senderLabel);
}

void ChatMessageWidget::setReplyMessage(bool reply, const Message& replied)
{
    hasReply = reply;
    if (!reply)
        return;
    outline = new ReplyMessageOutLine(this);
    outline->setMessage(replied);
    outline->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    repliedMessage = replied;
    connect(outline, &ReplyMessageOutLine::clicked, this, &ChatMessageWidget::replyOutLineClicked);
}

void ChatMessageWidget::setSide(int value)
{
    side = value;
    const bool mine = side == 0;
    frame->setObjectName(mine ? QStringLiteral("Sender") : QStringLiteral("Receiver"));
    body->setObjectName(mine ? QStringLiteral("SimpleChatMessageContentBodyByMe")
                             : QStringLiteral("SimpleChatMessageContentBodyByOthers"));
    timeLabel->setObjectName(mine ? QStringLiteral("ChatMessageSentTimeByMe")
                                  : QStringLiteral("ChatMessageSentTimeByOthers"));
    // A bubble not yet polished takes its looks when first shown; only one
    // already on screen has its style sheet applied again.
    if (!testAttribute(Qt::WA_WState_Polished))
        return;
    for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(body),
                       static_cast<QWidget*>(timeLabel)})
        w->setStyleSheet(QString());
}

void ChatMessageWidget::setMessage(const Message& msg)
{
    message = msg;
    // Typed text shows as typed: only the emoji pictures and marked links
    // of the body are markup.
    const QString html = BubbleText::shownHtml(msg.getMessageBody());

    // Measured on the bubble's own document, away from the body's layout:
    // the ideal width, capped at the bubble's text width.
    document->setDefaultFont(Fonts::getFont(baseFontSize));
    QTextOption option = document->defaultTextOption();
    // A word longer than the bubble breaks rather than widening it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setTextWidth(-1);
    document->clear();
    // Links take the palette's dark blue, which does not read on the own
    // bubble's green: there they are white like its text (and underlined).
    document->setDefaultStyleSheet(side == 0 ? QStringLiteral("a { color: #ffffff; }") : QString());
    document->setHtml(html);
    // The ideal width leaves out the document's margins on both sides.
    const qreal ideal = std::ceil(document->idealWidth()) + 2 * document->documentMargin();
    document->setTextWidth(ideal <= bodyMaxWidth ? ideal : bodyMaxWidth);
    body->setFixedSize(document->size().toSize());
    if (outline)
        outline->fitTo(bodyMaxWidth);
    if (isChannelPost(msg) && footer->createLikeWidgets(side, msg.getLiked()))
        connect(footer->likeButton(), &DoubleStateButton::clicked, this,
                &ChatMessageWidget::likeButtonClicked);
}

void ChatMessageWidget::setSendTime(qint64 msecs)
{
    timeLabel->setText(DateConverter::clockTime(QDateTime::fromMSecsSinceEpoch(msecs)));
    timeLabel->adjustSize();
}

void ChatMessageWidget::buildContent(bool upload)
{
    if (message.getMajorType() == MessageBase::MsgMajorType_ControlMessage) {
        buildControlMessage();
        return;
    }
    // One-to-one bubbles never name their sender.
    if (message.getMajorType() != MessageBase::MsgMajorType_SimpleChat)
        createSenderLabel();
    if (hasReply) {
        auto* replyRow = new QHBoxLayout;
        replyRow->setContentsMargins(5, 5, 5, 5);
        replyRow->addWidget(outline);
        if (side == 0)
            outline->setStyleByMe();
        else
            outline->setStyleByOther();
        replyRow->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        frameColumn->addLayout(replyRow);
    }
    setLayoutDirection(side == 0 ? Qt::LeftToRight : Qt::RightToLeft);
    // The side only places the bubble: what is inside reads as the program does.
    frame->setLayoutDirection(QGuiApplication::layoutDirection());
    if (!buildKindContent(upload))
        return;
    if (!body->document()->isEmpty())
        contentColumn->addWidget(body);
    else
        body->hide();
    if (contentColumn->count() > 0) {
        contentColumn->setContentsMargins(2, 0, 2, 0);
        frameColumn->addLayout(contentColumn);
    }
    footer->build(message, side, frameColumn);
    finalTouch();
}

bool ChatMessageWidget::buildKindContent(bool upload)
{
    const MessageBase::MsgMinorType minor = message.getMinorType();
    const FileMessage file = message.getFileMessage();
    if (minor == MessageBase::MsgMinorType_Sticker) {
        buildSticker();
        return false;
    }
    if (minor == MessageBase::MsgMinorType_Location) {
        fileWidget = new OtherFileWidget(this, false);
        fileWidget->setLocationMessage(message.getLocationMessage(), side == 0);
        fileWidget->show();
        frameColumn->addWidget(fileWidget, 0, Qt::AlignHCenter);
        return true;
    }
    if (minor == MessageBase::MsgMinorType_Poll) {
        pollWidget = new PollWidget;
        pollWidget->setPollData(message.getPollData(), side == 0);
        contentColumn->insertWidget(0, pollWidget);
        return true;
    }
    if (minor != MessageBase::MsgMinorType_File)
        return true;
    switch (file.getFileType()) {
    case FileMessage::MsgFileType_Image:
    case FileMessage::MsgFileType_Video:
    case FileMessage::MsgFileType_Gif: {
        const bool gif = file.getFileType() == FileMessage::MsgFileType_Gif;
        thumbnail = new Thumbnail(this, upload);
        thumbnail->setObjectName(QStringLiteral("ThumbnailWidget"));
        thumbnail->setUploadMode(uploadMode);
        const auto major = message.getMajorType();
        if (!gif && !hasReply &&
            (major == MessageBase::MsgMajorType_SimpleChat ||
             (major == MessageBase::MsgMajorType_GroupChat && side == 0)))
            frameColumn->addItem(new QSpacerItem(1, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
        const Qt::ConnectionType kind = gif ? Qt::AutoConnection : Qt::UniqueConnection;
        connect(thumbnail, &Thumbnail::sendMessage, this, &ChatMessageWidget::sendMessage, kind);
        connect(thumbnail, &Thumbnail::setFilePath, this, &ChatMessageWidget::setFilePathForMessage,
                kind);
        if (!gif)
            connect(thumbnail, &Thumbnail::showOnViewer, this, &ChatMessageWidget::showOnViewer);
        thumbnail->setFileMessage(file);
        // A picture is named by what it is, as the bubble says it aloud.
        thumbnail->setAccessibleName(kindWord());
        if (gif)
            thumbnail->show();
        frameColumn->addWidget(thumbnail, 0, Qt::AlignHCenter);
        return true;
    }
    case FileMessage::MsgFileType_PushToTalk:
        voiceWidget = new PTTWidget(this);
        voiceWidget->setFileMessage(file, side == 0);
        voiceWidget->show();
        contentColumn->addWidget(voiceWidget, 0, Qt::AlignHCenter);
        return true;
    case FileMessage::MsgFileType_Other:
        buildOtherFile(upload);
        return false;
    default:
        break;
    }
    if (file.getFileType() == FileMessage::MsgFileType_None) {
        const QString type =
            message.getOtherFields().value(QStringLiteral("FILE_TYPE")).toVariant().toString();
        body->setPlainText(QStringLiteral("FILE_TYPE_NONE | ") + type);
        body->document()->setTextWidth(-1);
        body->setFixedSize(body->document()->size().toSize());
    }
    return true;
}

void ChatMessageWidget::buildSticker()
{
    thumbnail = new Thumbnail(this, false);
    thumbnail->setFixedSize(Thumbnail::kStickerBox);
    thumbnail->setStickerMessage(message.getStickerMessage());
    body->hide();
    frame->hide();
    mainRow->setContentsMargins(5, 5, 5, 5);
    finalTouch();
    mainRow->removeWidget(frame);
    // The sticker stands where the frame would: before the trailing spacer.
    mainRow->insertWidget(mainRow->count() - 1, thumbnail);
}

void ChatMessageWidget::buildOtherFile(bool upload)
{
    fileWidget = new OtherFileWidget(this, upload);
    fileWidget->setUploadMode(uploadMode);
    connect(fileWidget, &OtherFileWidget::sendMessage, this, &ChatMessageWidget::sendMessage);
    connect(fileWidget, &OtherFileWidget::setFilePath, this,
            &ChatMessageWidget::setFilePathForMessage);
    connect(fileWidget, &OtherFileWidget::uploadError, this, &ChatMessageWidget::uploadFailed);
    fileWidget->setFileMessage(message.getFileMessage(), side == 0);
    fileWidget->show();
    body->hide();
    frameColumn->setSpacing(0);
    frameColumn->addWidget(fileWidget, 0, Qt::AlignHCenter);
    footer->build(message, side, frameColumn);
    finalTouch();
}

void ChatMessageWidget::sendMessage(const FileMessage& fMsg)
{
    message.setFileMessage(fMsg);
    L_DEBUG(QStringLiteral("ChatMessageWidget::sendMessage | ") +
            QString::fromUtf8(QJsonDocument(message.toDBJson()).toJson(QJsonDocument::Compact)));
    emit sendXMPPMessage(message);
}

void ChatMessageWidget::setFilePathForMessage(const FileMessage& fMessage)
{
    message.setFileMessage(fMessage);
    L_DEBUG(QStringLiteral("ChatMessageWidget::setFilePathForMessage | ") + fMessage.getFilePath());
    emit setFilePath(message);
}

void ChatMessageWidget::uploadFailed(int errorCode)
{
    emit uploadError(this, errorCode);
}

void ChatMessageWidget::showOnViewer(const QString& filepath)
{
    Viewer::getInstance()->showImage(filepath);
}

void ChatMessageWidget::startAutoDownload()
{
    if (message.getMinorType() != MessageBase::MsgMinorType_File)
        return;
    const FileMessage::MsgFileType type = message.getFileMessage().getFileType();
    if (thumbnail &&
        (type == FileMessage::MsgFileType_Image || type == FileMessage::MsgFileType_Video ||
         type == FileMessage::MsgFileType_Gif))
        thumbnail->startAutoDownload();
    else if (fileWidget && type == FileMessage::MsgFileType_Other)
        fileWidget->startAutoDownload();
}

bool ChatMessageWidget::transferRunning() const
{
    for (const ProgressCircle* circle : findChildren<ProgressCircle*>()) {
        if (circle->value() > 0 && circle->value() < 100)
            return true;
    }
    return false;
}

Message ChatMessageWidget::buildUploadMessage(const UploadRequest& request, const QString& chatId,
                                              MessageBase::MsgMajorType majorType,
                                              const QString& caption, const Message& replied)
{
    Message out;
    out.setChatId(chatId);
    out.setMajorType(majorType);
    out.setMinorType(MessageBase::MsgMinorType_File);
    out.setMessageBody(caption);
    out.setFileMessage(request.getFileMessage());
    out.setSendTimeToCurrentTime();
    out.setUserId(ownUserName);
    out.generateMessageId();
    out.setState(MessageBase::MsgState_NotSent);
    if (!replied.isEmpty()) {
        out.setReplyOnMessageId(replied.getMessageId());
        out.setReplyOnThreadId(replied.getChatId());
        setReplyMessage(true, replied);
    }
    uploadMode = request.getMode();
    setSide(0);
    setMessage(out);
    setSendTime(out.getSendTimeInGMT());
    buildContent(true);
    return out;
}

void ChatMessageWidget::finalTouch()
{
    if (hasReply) {
        L_DEBUG(QStringLiteral("ChatMessageWidget::finalTouch() | %1x%2 .. %3x%4")
                    .arg(outline->minimumWidth())
                    .arg(outline->minimumHeight())
                    .arg(outline->maximumWidth())
                    .arg(outline->maximumHeight()));
    }
    frame->setLayout(frameColumn);
    if (!body->isHidden())
        frame->setMinimumWidth(body->width());
    frame->setMaximumWidth(bubbleMaxWidth);
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto major = message.getMajorType();
    // The sender's picture goes here once there is one to show (setAvatar):
    // a bubble that shows none makes no widget for it.
    if (!avatarColumn && (major == MessageBase::MsgMajorType_SimpleChat ||
                          major == MessageBase::MsgMajorType_GroupChat)) {
        avatarColumn = new QVBoxLayout;
        avatarColumn->setAlignment(Qt::AlignBottom);
        mainRow->addLayout(avatarColumn);
    }
    mainRow->addWidget(frame);
    if (footer->likeButton())
        mainRow->addWidget(footer->likeButton(), 0, Qt::AlignBottom);
    mainRow->setAlignment(Qt::AlignVCenter);
    mainRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    setLayout(mainRow);
    adjustSize();
}

void ChatMessageWidget::buildControlMessage()
{
    setLayout(mainRow);
    timeLabel->hide();
    frame->setObjectName(QStringLiteral("ChatMessageWidgetControlMessage"));
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    document->setTextWidth(-1);
    body->setTextInteractionFlags(Qt::NoTextInteraction);
    setNoticeText(message.getMessageBody());
    mainRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mainRow->addWidget(frame, 0, Qt::AlignVCenter);
    mainRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frameColumn->addWidget(body);
    frame->setLayout(frameColumn);
}

void ChatMessageWidget::setNoticeText(const QString& text)
{
    // Measured in the font the pill is drawn in; a notice wider than a
    // bubble's text ends in "…" and tells itself whole in its tooltip.
    const QFont font = Fonts::getFont(baseFontSize);
    document->setDefaultFont(font);
    const int margins = int(std::ceil(2 * document->documentMargin()));
    // The ideal width leaves out the document's margins on both sides.
    const auto laidOut = [&](const QString& shown) {
        // Measured free of the width an earlier text was laid out in.
        document->setTextWidth(-1);
        body->setHtml(QStringLiteral("<font color=\"white\">") + BubbleText::safeHtml(shown) +
                      QStringLiteral("</font>"));
        return int(std::ceil(document->idealWidth())) + margins;
    };
    // The document may lay out an elided text a little wider than the font's
    // measure of it: the room shrinks by what it overflowed until it fits.
    int room = bodyMaxWidth - margins;
    QString shown = TextFit::line(text, font, room, body);
    int width = laidOut(shown);
    while (width > bodyMaxWidth && room > 0) {
        room -= width - bodyMaxWidth;
        shown = TextFit::line(text, font, room, body);
        width = laidOut(shown);
    }
    body->setToolTip(shown == text ? QString() : text);
    // Laid out in the pill's own width: a notice named anew after it was
    // shown (a nickname came, the user renamed himself) keeps its words
    // inside the pill, right to left from its right edge, not where the
    // old, wider words ended.
    document->setTextWidth(width);
    body->setFixedSize(width, int(std::ceil(document->size().height())));
}

void ChatMessageWidget::setState(MessageBase::MsgState state, MessageBase::SendFailure failure)
{
    message.setState(state);
    message.setSendFailure(failure);
    footer->showState(message, side);
}

QString ChatMessageWidget::failureText() const
{
    return BubbleFooter::failureText(message);
}

void ChatMessageWidget::relayOut()
{
    // A bubble still being built is laid out once it is whole.
    if (!frame->layout())
        return;
    frame->adjustSize();
    adjustSize();
    updateGeometry();
}

void ChatMessageWidget::setLikes(int count)
{
    message.setLikes(count);
    footer->showLikes(count);
}

void ChatMessageWidget::showEditedIcon(const QString& userId, bool edited)
{
    footer->showEdited(userId, edited);
}

void ChatMessageWidget::setSenderLabel(const QString& name)
{
    if (!senderLabel)
        return;
    if (side == 0) {
        senderLabel->hide();
        return;
    }
    // Someone whose profile has no nickname (or is not known yet) is named
    // by the user id instead of an empty line.
    senderLabel->setName(PhoneText::nameOr(name, message.getUserId()),
                         userColor(message.getUserId()));
    nameAvatar();
}

void ChatMessageWidget::nameAvatar()
{
    // Says whose picture it is, once the sender is known.
    if (!avatarButton)
        return;
    const QString who = senderText();
    avatarButton->setAccessibleName(who.isEmpty() ? tr("_SenderPicture")
                                                  : tr("_SenderPictureOf").arg(who));
}

void ChatMessageWidget::setReplySenderName(const QString& name)
{
    if (outline)
        outline->setSenderName(name);
}

void ChatMessageWidget::setAvatar(const QPixmap& avatar)
{
    if (!avatarColumn)
        return;
    if (!avatarButton) {
        avatarButton = new IconButton(scaleSize(QSize(30, 30)), this);
        avatarColumn->addWidget(avatarButton);
        nameAvatar();
    }
    avatarButton->setIconPixmap(avatar);
    avatarButton->show();
}

QString ChatMessageWidget::getRepliedUserId() const
{
    return hasReply ? repliedMessage.getUserId() : QString();
}

QColor ChatMessageWidget::userColor(const QString& userId)
{
    return senderColor(userId);
}

void ChatMessageWidget::highlight()
{
    QPalette p = palette();
    p.setBrush(QPalette::Window, QColor(100, 100, 100, 80));
    setPalette(p);
    setAutoFillBackground(true);
    QTimer::singleShot(500, this, &ChatMessageWidget::updateBgColor);
}

void ChatMessageWidget::updateBgColor()
{
    QColor color = palette().color(QPalette::Window);
    if (color.alpha() > 0) {
        color.setAlpha(qMax(0, color.alpha() - 10));
        QTimer::singleShot(100, this, &ChatMessageWidget::updateBgColor);
    }
    QPalette p = palette();
    p.setBrush(QPalette::Window, color);
    setAutoFillBackground(true);
    setPalette(p);
}

QString ChatMessageWidget::bodyHtml() const
{
    return body->toHtml();
}

QString ChatMessageWidget::bodyPlainText() const
{
    return body->toPlainText();
}

QString ChatMessageWidget::shownText() const
{
    return BubbleText::plainText(*body->document());
}

QString ChatMessageWidget::kindWord() const
{
    const char* key = MessageSummary::kindKey(message, "_Poll");
    return key ? MessageSummary::kindText(message, tr(key)) : QString();
}

QString ChatMessageWidget::spokenText() const
{
    QStringList parts;
    if (!senderText().isEmpty())
        parts << senderText();
    const QString kind = kindWord();
    if (!kind.isEmpty())
        parts << kind;
    const QString text = shownText().simplified();
    if (!text.isEmpty())
        parts << text;
    parts << timeText();
    const QString tick = footer->tickName();
    if (!tick.isEmpty())
        parts << tick;
    return parts.join(QStringLiteral("، "));
}

QString ChatMessageWidget::timeText() const
{
    return timeLabel->text();
}

QString ChatMessageWidget::senderText() const
{
    return !senderLabel || senderLabel->isHidden() ? QString() : senderLabel->text();
}

bool ChatMessageWidget::editedMarkShown() const
{
    return footer->editedMarkShown();
}

QString ChatMessageWidget::likesText() const
{
    return footer->likesText();
}

QString ChatMessageWidget::tickKey() const
{
    return footer->tickKey();
}

DoubleStateButton* ChatMessageWidget::likeButton() const
{
    return footer->likeButton();
}

QList<QAction*> ChatMessageWidget::prepareMenu()
{
    if (!menu) {
        menu = new BubbleMenu(this);
        connect(menu, &BubbleMenu::replyWanted, this,
                qOverload<>(&ChatMessageWidget::replyMessage));
        connect(menu, &BubbleMenu::editWanted, this, qOverload<>(&ChatMessageWidget::editMessage));
        connect(menu, &BubbleMenu::copySelectionWanted, this, &ChatMessageWidget::copySelectedText);
        connect(menu, &BubbleMenu::copyTextWanted, this, &ChatMessageWidget::copyText);
        connect(menu, &BubbleMenu::likeWanted, this, [this] {
            if (DoubleStateButton* like = footer->likeButton())
                like->press();
        });
    }
    return menu->prepare(message, body->textCursor().hasSelection(),
                         footer->likeButton() != nullptr);
}

QRect ChatMessageWidget::bubbleRect() const
{
    return QRect(frame->mapTo(this, QPoint(0, 0)), frame->size());
}

QMenu* ChatMessageWidget::openMenuByKeys()
{
    prepareMenu();
    // At the bubble's start edge, below its top, where a right click would
    // open it.
    const QPoint at = mapToGlobal(
        QPoint(layoutDirection() == Qt::RightToLeft ? width() / 2 : 0, qMin(height() / 2, 20)));
    menu->popup(at, true);
    return menu->shownMenu();
}

void ChatMessageWidget::contextMenuEvent(QContextMenuEvent* event)
{
    prepareMenu();
    menu->popup(event->globalPos());
}

void ChatMessageWidget::replyMessage()
{
    emit replyMessage(message);
}

void ChatMessageWidget::editMessage()
{
    emit editMessage(message);
}

void ChatMessageWidget::copySelectedText()
{
    body->copySelection();
}

void ChatMessageWidget::copyText()
{
    body->selectAll();
    body->copySelection();
    QTextCursor cursor = body->textCursor();
    cursor.clearSelection();
    body->setTextCursor(cursor);
}

void ChatMessageWidget::linkActivated(const QUrl& url)
{
    L_DEBUG(QStringLiteral("ChatMessageWidget::linkActivated | ") + url.toString());
    const QString text = url.toString();
    const QString host = LinkGenerator::getPublicLinkHost();
    const bool serviceLink = text.contains(QStringLiteral("http://") + host) ||
                             text.contains(QStringLiteral("https://") + host) ||
                             text.startsWith(QLatin1Char('@'));
    if (serviceLink) {
        emit command(CMD_Lookup, QVariant(text));
        return;
    }
    // Any other web link opens in the desktop's browser; the bubble draws no
    // link of another scheme (see BubbleText), so none is left doing nothing.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        DesktopOpener::openUrl(url);
}

void ChatMessageWidget::likeButtonClicked(bool checked)
{
    if (message.getLiked() == checked)
        return;
    message.setLikes(qMax(0, message.getLikes() + (checked ? 1 : -1)));
    message.setLiked(checked);
    footer->showLikes(message.getLikes());
    emit likeStatusChange(message.getMessageId(), checked);
}

void ChatMessageWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::XButton2) {
        L_DEBUG(
            QStringLiteral("ChatMessageWidget::mouseReleaseEvent | message: ") +
            QString::fromUtf8(QJsonDocument(message.toDBJson()).toJson(QJsonDocument::Compact)));
    }
    event->accept();
}

void ChatMessageWidget::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
}

void ChatMessageWidget::getMessageDetails()
{
    L_DEBUG(QStringLiteral("ChatMessageWidget::getMessageDetails | ") +
            QString::fromUtf8(QJsonDocument(message.toJson()).toJson(QJsonDocument::Compact)));
}
