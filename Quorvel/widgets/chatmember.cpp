#include "widgets/chatmember.h"

#include "widgets/accessiblebutton.h"
#include "widgets/accessibledecoration.h"
#include "widgets/accessiblelist.h"
#include "widgets/avatarviewer.h"
#include "widgets/dateconverter.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/keyboardreach.h"
#include "widgets/label.h"
#include "widgets/stylesheetpaint.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>

ChatMember::ChatMember(QWidget* parent)
    : QWidget(parent), avatar(new AvatarViewer(this)), name(new QLabel(this)),
      time(new QLabel(this)), deleteLabel(new Label(this)), menu(new QMenu(this)),
      deleteAction(new QAction(tr("_Delete"), this)),
      profileAction(new QAction(tr("_SeeProfile"), this))
{
    avatar->setFixedSize(50, 50);
    avatar->setAvatarSize(QSize(50, 50));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setAvatarType(AvatarViewer::Person);
    // The name beside it says whose picture it is.
    AccessibleDecoration::mark(avatar);
    for (QLabel* label : {name, time}) {
        label->setFont(Fonts::getFont(baseFontSize));
        label->setTextFormat(Qt::PlainText);
    }
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A button to a screen reader and to the keyboard (marked before its
    // text, which a screen reader may already hear of).
    AccessibleButton::mark(deleteLabel);
    deleteLabel->setText(tr("_delete"));
    deleteLabel->hide();
    KeyboardReach::enable(deleteLabel);
    deleteLabel->installEventFilter(this);
    KeyboardReach::enable(this);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setMargin(0);
    row->addSpacerItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    row->addWidget(avatar);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->setMargin(1);
    text->addWidget(name);
    text->addWidget(time);
    row->addLayout(text);
    row->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    row->addWidget(deleteLabel);
    row->addSpacerItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));

    menu->addAction(deleteAction);
    menu->addAction(profileAction);
    connect(deleteAction, &QAction::triggered, this, &ChatMember::deleteClicked);
    connect(deleteLabel, &Label::clicked, this, &ChatMember::deleteClicked);
    connect(profileAction, &QAction::triggered, this, &ChatMember::SeeProfieClicked);
    // Read as a row of its list (its class is known only now).
    AccessibleList::install();
    AccessibleButton::renew(this);
}

void ChatMember::setMemberId(const QString& id)
{
    memberId = id;
    avatar->setAvatarId(id);
}

void ChatMember::setName(const QString& value)
{
    name->setText(value);
    setAccessibleName(value);
}

void ChatMember::setAvatarUrl(const QString& url)
{
    if (!url.isEmpty())
        avatar->downloadAvatar(url);
}

void ChatMember::setLastSeen(unsigned int seconds)
{
    // No time known (0) shows no date rather than the first day of 1970.
    time->setText(seconds == 0 ? QString()
                               : DateConverter().chatListTime(QDateTime::fromTime_t(seconds)));
    time->adjustSize();
    time->setFixedSize(time->size());
}

void ChatMember::setDeletable(bool value)
{
    deletable = value;
    showDelete();
}

void ChatMember::showDelete()
{
    deleteLabel->setVisible(deletable &&
                            (hovered || (keyed && hasFocus()) || deleteLabel->hasFocus()));
}

void ChatMember::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Delete && deletable)
        deleteClicked();
    else if (KeyboardReach::presses(event))
        SeeProfieClicked();
    else if (event->key() == Qt::Key_Menu ||
             (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, rect().center(),
                                    mapToGlobal(rect().center()));
        contextMenuEvent(&menuEvent);
    } else
        QWidget::keyPressEvent(event);
}

void ChatMember::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    keyed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    showDelete();
    update();
}

void ChatMember::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    showDelete();
    update();
}

bool ChatMember::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == deleteLabel && event->type() == QEvent::FocusOut)
        showDelete();
    return QWidget::eventFilter(watched, event);
}

void ChatMember::contextMenuEvent(QContextMenuEvent* event)
{
    // The right to remove comes and goes with the user's role.
    if (!deletable)
        menu->removeAction(deleteAction);
    else if (!menu->actions().contains(deleteAction))
        menu->insertAction(profileAction, deleteAction);
    menu->popup(event->globalPos());
}

void ChatMember::enterEvent(QEvent* event)
{
    hovered = true;
    showDelete();
    QWidget::enterEvent(event);
}

void ChatMember::leaveEvent(QEvent* event)
{
    hovered = false;
    showDelete();
    QWidget::leaveEvent(event);
}

void ChatMember::deleteClicked()
{
    PopUpWarning::showWarning(tr("_DeleteUserWarning"), QStringLiteral("DeleteClicked"), true, 0);
    connect(PopUpWarning::getInstance(), &PopUpWarning::popUpresponse, this,
            &ChatMember::popUpresponse, Qt::UniqueConnection);
}

void ChatMember::popUpresponse(PopUpWarning::response res, QString applicator)
{
    disconnect(PopUpWarning::getInstance(), nullptr, this, nullptr);
    if (res == PopUpWarning::Yes && applicator == QLatin1String("DeleteClicked"))
        emit chatMemberDelete(memberId);
}

void ChatMember::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
    KeyboardReach::paintRing(this);
}
