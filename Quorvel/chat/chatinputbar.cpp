#include "chat/chatinputbar.h"

#include "chat/customtextedit.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"

#include <QHBoxLayout>

namespace {
// The narrowest input still worth typing into.
const int kInputMinimumWidth = 80;

QPixmap buttonImage(const QString& path)
{
    const int side = scaleValue(30);
    return QPixmap(path).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
} // namespace

ChatInputBar::ChatInputBar(QWidget* parent)
    : QWidget(parent), messageInput(new CustomTextEdit(this)), attachBtn(new FlatButton(this)),
      pollBtn(new FlatButton(this)), emojiBtn(new FlatButton(this)), sendBtn(new FlatButton(this))
{
    setObjectName(QStringLiteral("ChatWindowEditingWidget"));
    messageInput->setObjectName(QStringLiteral("ChatWindowMessageInput"));
    messageInput->setAccessibleName(tr("_MessageField"));
    const QFont font = Fonts::getFont(baseFontSize);
    messageInput->setFont(font);
    messageInput->setFixedHeight(QFontMetrics(font).height() + 10);
    messageInput->setPlaceholderText(tr("compose message..."));
    messageInput->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    messageInput->adjustSize();
    messageInput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageInput->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const QSize buttonSize = scaleSize(QSize(36, 36));
    const struct
    {
        FlatButton* button;
        const char* name;
        const char* image;
        QString description;
    } buttons[] = {
        {attachBtn, "ChatWindowAttachBtn", ":/Images/ic_attach.png", tr("_AttachFile")},
        {pollBtn, "ChatWindowPollBtn", ":/Images/poll.png", tr("_MakePoll")},
        {emojiBtn, "ChatWindowEmojiBtn", ":/Images/ic_emoji.png", tr("_ChooseEmoji")},
        {sendBtn, "ChatWindowSendRecodeBtn", ":/Images/ic_send_colored.png", tr("_SendMessage")}};
    for (const auto& b : buttons) {
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setAccessibleName(b.description);
        b.button->setPixmap(buttonImage(QLatin1String(b.image)));
        b.button->setFixedSize(buttonSize);
        b.button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b.button->setAlignment(Qt::AlignCenter);
    }
    connect(attachBtn, &FlatButton::onClick, this, &ChatInputBar::attachClicked);
    connect(emojiBtn, &FlatButton::onClick, this, &ChatInputBar::emojiClicked);
    connect(pollBtn, &FlatButton::onClick, this, &ChatInputBar::pollClicked);
    connect(sendBtn, &FlatButton::onClick, this, &ChatInputBar::sendWanted);
    connect(messageInput, &CustomTextEdit::sendMessage, this, &ChatInputBar::sendWanted);
    connect(messageInput, &CustomTextEdit::heightChanged, this,
            &ChatInputBar::messageInputHeightChanged);

    // The bar's own background under the buttons and around the input: the
    // board's pattern never shows through between them.
    setAttribute(Qt::WA_StyledBackground);
    // One row of peers: the buttons all of one size, each in a cell of its
    // own and bottom-aligned with the others as the input grows, so a button
    // shown or hidden (the poll button of a channel's owners and admins)
    // moves its neighbours aside and never lies over the input. The bar is
    // never narrower than its buttons and an input still worth typing into.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(0);
    row->addWidget(attachBtn, 0, Qt::AlignBottom);
    row->addWidget(messageInput, 1, Qt::AlignBottom);
    for (FlatButton* button : {pollBtn, emojiBtn, sendBtn})
        row->addWidget(button, 0, Qt::AlignBottom);
    messageInput->setMinimumWidth(scaleValue(kInputMinimumWidth));
}

void ChatInputBar::textChanged()
{
    if (messageInput->toPlainText().isEmpty()) {
        inputEmpty = true;
        return;
    }
    sendBtn->setPixmap(buttonImage(QStringLiteral(":/Images/ic_send_colored.png")));
    inputEmpty = false;
}

QString ChatInputBar::typedText() const
{
    // The placeholder is only painted over an empty input, never part of its
    // text: whatever the text says, the user typed it.
    return messageInput->getMessageText().trimmed();
}

void ChatInputBar::clearInput()
{
    messageInput->clear();
    // Clearing drops the block's alignment, and the placeholder follows it.
    messageInput->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    messageInput->adjustHeight();
}

void ChatInputBar::addTag(const QString& tag)
{
    messageInput->insertHtml(tag);
    messageInput->adjustHeight();
    messageInput->setFocus(Qt::OtherFocusReason);
}
