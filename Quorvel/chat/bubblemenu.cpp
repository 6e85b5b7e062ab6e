#include "chat/bubblemenu.h"

#include "widgets/currentuser.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>

BubbleMenu::BubbleMenu(QWidget* bubble)
    : QObject(bubble), menu(new QMenu(bubble)),
      replyAction(
          new QAction(QCoreApplication::translate("ChatMessageWidget", "_ReplyMessage"), bubble)),
      editAction(
          new QAction(QCoreApplication::translate("ChatMessageWidget", "_EditMessage"), bubble)),
      copySelectionAction(new QAction(
          QCoreApplication::translate("ChatMessageWidget", "_CopySelectedText"), bubble)),
      copyTextAction(
          new QAction(QCoreApplication::translate("ChatMessageWidget", "_CopyText"), bubble)),
      likeAction(new QAction(bubble))
{
    menu->setMinimumWidth(80);
    // Its words read in the interface's direction, whatever the board's.
    menu->setLayoutDirection(QGuiApplication::layoutDirection());
    menu->setFont(Fonts::getFont(baseFontSize));
    connect(replyAction, &QAction::triggered, this, &BubbleMenu::replyWanted);
    connect(editAction, &QAction::triggered, this, &BubbleMenu::editWanted);
    connect(copySelectionAction, &QAction::triggered, this, &BubbleMenu::copySelectionWanted);
    connect(copyTextAction, &QAction::triggered, this, &BubbleMenu::copyTextWanted);
    connect(likeAction, &QAction::triggered, this, &BubbleMenu::likeWanted);
}

QList<QAction*> BubbleMenu::prepare(const Message& message, bool selection, bool likeable)
{
    const auto major = message.getMajorType();
    if (major == MessageBase::MsgMajorType_SimpleChat ||
        major == MessageBase::MsgMajorType_GroupChat)
        menu->addAction(replyAction);
    else
        menu->removeAction(replyAction);
    if (message.getUserId() == ownUserName &&
        message.getMinorType() == MessageBase::MsgMinorType_Text)
        menu->addAction(editAction);
    else
        menu->removeAction(editAction);
    menu->removeAction(selection ? copyTextAction : copySelectionAction);
    menu->addAction(selection ? copySelectionAction : copyTextAction);
    menu->removeAction(likeAction);
    if (likeable) {
        likeAction->setText(QCoreApplication::translate(
            "ChatMessageWidget", message.getLiked() ? "_UnlikeMessage" : "_LikeMessage"));
        menu->addAction(likeAction);
    }
    return menu->actions();
}

void BubbleMenu::popup(const QPoint& globalPos, bool byKeys)
{
    menu->popup(globalPos);
    if (byKeys && !menu->actions().isEmpty())
        menu->setActiveAction(menu->actions().constFirst());
}
