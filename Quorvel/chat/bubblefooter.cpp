#include "chat/bubblefooter.h"

#include "chat/chatmessagewidget.h"
#include "widgets/accessibledecoration.h"
#include "widgets/counttext.h"
#include "widgets/currentuser.h"
#include "widgets/doublestatebutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/pixmapcaching.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmapCache>
#include <QVBoxLayout>

namespace {
const QMap<QString, QString>& footerImages()
{
    static const QMap<QString, QString> images{
        {QStringLiteral("msgStateNotSentKEY"),
         QStringLiteral(":/Images/ic_message_schedule_white.png")},
        {QStringLiteral("msgStateFailedKEY"), QStringLiteral(":/Images/ic_message_failed.png")},
        {QStringLiteral("msgStateSentKEY"), QStringLiteral(":/Images/ic_message_tick_white.png")},
        {QStringLiteral("msgStateDeliveredKEY"),
         QStringLiteral(":/Images/ic_message_tick_double_white.png")},
        // Every tick stands out from the own bubble's green, which a green
        // tick would not.
        {QStringLiteral("msgStateSeenKEY"),
         QStringLiteral(":/Images/ic_message_tick_double_seen.png")},
        {QStringLiteral("msgEditBlackIcon"), QStringLiteral(":/Images/ic_edit_black_32.png")},
        {QStringLiteral("msgEditWhiteIcon"), QStringLiteral(":/Images/ic_edit_white_32.png")}};
    return images;
}

// A message of the user's that will not go out as things stand.
bool notSentFor(const Message& message)
{
    return message.getState() == MessageBase::MsgState_NotSent &&
           message.getSendFailure() != MessageBase::SendFailure_None;
}
} // namespace

BubbleFooter::BubbleFooter(QWidget* bubble, QFrame* frame, QLabel* timeLabel)
    : QObject(bubble), frame(frame), timeLabel(timeLabel), footerRow(new QHBoxLayout)
{
    cachePixmaps(footerImages(), QSize(scaleValue(14), scaleValue(14)));
}

bool BubbleFooter::createLikeWidgets(int side, bool liked)
{
    if (likeBtn)
        return false;
    likesCountLabel = new QLabel(frame);
    likesCountLabel->setFont(Fonts::getFont(baseFontSize));
    likesCountLabel->setObjectName(side == 0 ? QStringLiteral("ChatMessageSentTimeByMe")
                                             : QStringLiteral("ChatMessageSentTimeByOthers"));
    likeIconLabel = new QLabel(frame);
    const QSize icon(scaleValue(16), scaleValue(16));
    QPixmap like;
    if (side == 0)
        findCachedPixmap(QStringLiteral("msgLikeLabelMe"), &like,
                         QStringLiteral(":/Images/ic_like_chat_white.png"), icon);
    else
        findCachedPixmap(QStringLiteral("msgLikeLabelOthers"), &like,
                         QStringLiteral(":/Images/ic_like_chat_gray.png"), icon);
    likeIconLabel->setPixmap(like);
    likeBtn = new DoubleStateButton(qobject_cast<QWidget*>(parent()));
    likeBtn->setImages(QStringLiteral("msgLikeButtonChecked"),
                       QStringLiteral(":/Images/ic_message_like_fill.png"),
                       QStringLiteral("msgLikeButtonUnChecked"),
                       QStringLiteral(":/Images/ic_message_like_outline.png"),
                       QSize(scaleValue(25), scaleValue(25)));
    likeBtn->setState(liked);
    likeBtn->setAccessibleName(QCoreApplication::translate("ChatMessageWidget", "_LikeMessage"));
    // The count beside it says how many liked; the heart icon only shows it.
    AccessibleDecoration::mark(likeIconLabel);
    return true;
}

void BubbleFooter::build(const Message& message, int side, QVBoxLayout* column)
{
    frameColumn = column;
    if (side == 0) {
        stateLabel = new QLabel(frame);
        updateStateIcon(message);
        footerRow->addWidget(stateLabel);
        footerRow->setSpacing(1);
        footerRow->setContentsMargins(1, 1, 1, 1);
        updateFailureNote(message, side);
    } else {
        footerRow->setContentsMargins(4, 0, 4, 0);
    }
    footerRow->addWidget(timeLabel);
    showEdited(message.getUserId(), message.getEdited());
    footerRow->addItem(new QSpacerItem(5, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (likesCountLabel) {
        likesCountLabel->setText(CountText::rounded(message.getLikes()));
        footerRow->addWidget(likesCountLabel);
        footerRow->addWidget(likeIconLabel);
    }
    frameColumn->addLayout(footerRow);
}

void BubbleFooter::showState(const Message& message, int side)
{
    updateStateIcon(message);
    updateFailureNote(message, side);
}

void BubbleFooter::updateStateIcon(const Message& message)
{
    static const QStringList keys{
        QString(), QStringLiteral("msgStateNotSentKEY"), QStringLiteral("msgStateSentKEY"),
        QStringLiteral("msgStateDeliveredKEY"), QStringLiteral("msgStateSeenKEY")};
    // Only the user's own bubbles carry a tick.
    if (!stateLabel)
        return;
    const int state = int(message.getState());
    if (notSentFor(message)) {
        QPixmap pixmap;
        if (!QPixmapCache::find(QStringLiteral("msgStateFailedKEY"), &pixmap))
            return;
        stateLabel->setPixmap(pixmap);
        stateLabel->setAccessibleName(
            QCoreApplication::translate("ChatMessageWidget", "_TickFailed"));
        shownTick = QStringLiteral("msgStateFailedKEY");
        return;
    }
    if (state == MessageBase::MsgState_Draft) {
        stateLabel->setText(QStringLiteral("o"));
        stateLabel->setAccessibleName(
            QCoreApplication::translate("ChatMessageWidget", "_TickWaiting"));
        shownTick = QStringLiteral("o");
        return;
    }
    if (state < 0 || state >= keys.size())
        return;
    QPixmap pixmap;
    if (!QPixmapCache::find(keys.at(state), &pixmap))
        return;
    stateLabel->setPixmap(pixmap);
    const QString said[]{QString(),
                         QCoreApplication::translate("ChatMessageWidget", "_TickWaiting"),
                         QCoreApplication::translate("ChatMessageWidget", "_TickSent"),
                         QCoreApplication::translate("ChatMessageWidget", "_TickDelivered"),
                         QCoreApplication::translate("ChatMessageWidget", "_TickSeen")};
    stateLabel->setAccessibleName(said[state]);
    shownTick = keys.at(state);
}

QString BubbleFooter::failureText(const Message& message)
{
    if (!notSentFor(message))
        return QString();
    // The bubble's words.
    switch (message.getSendFailure()) {
    case MessageBase::SendFailure_NoSpace:
        return QCoreApplication::translate("ChatMessageWidget", "_NotSentNoDiskSpace");
    case MessageBase::SendFailure_TooLarge:
        return QCoreApplication::translate("ChatMessageWidget", "_NotSentTooLarge");
    case MessageBase::SendFailure_Unreachable:
        return QCoreApplication::translate("ChatMessageWidget", "_NotSentUnreachable");
    case MessageBase::SendFailure_NotAllowed:
        return QCoreApplication::translate("ChatMessageWidget", "_NotSentNotAllowed");
    case MessageBase::SendFailure_TooFast:
        return QCoreApplication::translate("ChatMessageWidget", "_NotSentTooFast");
    default:
        return QCoreApplication::translate("ChatMessageWidget", "_NotSentRefused");
    }
}

void BubbleFooter::updateFailureNote(const Message& message, int side)
{
    // Only the user's own bubbles have a footer that says how a message fares.
    if (side != 0 || !stateLabel)
        return;
    const QString text = failureText(message);
    if (text.isEmpty()) {
        if (failureLabel && !failureLabel->isHidden()) {
            failureLabel->hide();
            emit resized();
        }
        return;
    }
    if (!failureLabel) {
        // Above the footer, as wide as the bubble lets the body be.
        failureLabel = new QLabel(frame);
        failureLabel->setObjectName(QStringLiteral("ChatMessageFailure"));
        failureLabel->setWordWrap(true);
        failureLabel->setTextFormat(Qt::PlainText);
        failureLabel->setFont(Fonts::getFont(baseFontSize));
        failureLabel->setContentsMargins(4, 2, 4, 0);
        frameColumn->insertWidget(frameColumn->indexOf(footerRow), failureLabel);
    }
    failureLabel->setText(text);
    const int wide = failureLabel->fontMetrics().horizontalAdvance(text) + 10;
    failureLabel->setMinimumWidth(qMin(wide, ChatMessageWidget::bodyMaxWidth));
    failureLabel->show();
    emit resized();
}

void BubbleFooter::showEdited(const QString& userId, bool edited)
{
    if (!edited) {
        if (editedLabel)
            editedLabel->hide();
        return;
    }
    const QString key = userId == ownUserName ? QStringLiteral("msgEditWhiteIcon")
                                              : QStringLiteral("msgEditBlackIcon");
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap))
        return;
    if (!editedLabel) {
        // The mark stands right before the time.
        editedLabel = new QLabel(frame);
        // A picture that says something: a screen reader reads it by name.
        editedLabel->setAccessibleName(
            QCoreApplication::translate("ChatMessageWidget", "_EditedMark"));
        footerRow->insertWidget(footerRow->indexOf(timeLabel), editedLabel);
    }
    editedLabel->setPixmap(pixmap);
    editedLabel->show();
}

void BubbleFooter::showLikes(int count)
{
    if (likesCountLabel)
        likesCountLabel->setText(CountText::rounded(count));
}

bool BubbleFooter::editedMarkShown() const
{
    return editedLabel && !editedLabel->isHidden();
}

QString BubbleFooter::likesText() const
{
    return likesCountLabel ? likesCountLabel->text() : QString();
}

QString BubbleFooter::tickName() const
{
    return stateLabel && !shownTick.isEmpty() ? stateLabel->accessibleName() : QString();
}
