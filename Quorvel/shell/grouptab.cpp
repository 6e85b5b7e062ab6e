#include "shell/grouptab.h"

#include "chat/chatroworder.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "model/members.h"
#include "shell/chatrouter.h"
#include "widgets/customscrollarea.h"
#include "widgets/emptylistguide.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/listarea.h"
#include "widgets/rowkeys.h"

#include <QLabel>
#include <QVBoxLayout>

GroupTab::GroupTab(QWidget* parent)
    : QWidget(parent), area(new CustomScrollArea(this)), contents(new QWidget(area)),
      emptyLabel(new QLabel(area)), headerNewGroup(new FlatButton(tr("_NewGroup"), this)),
      emptyState(new EmptyListGuide(tr("_NoGroupYet"), area)),
      emptyNewGroup(emptyState->addButton(tr("_NewGroup"), QStringLiteral("AddNewContactButton")))
{
    layout = setUpListArea(area, contents, emptyLabel,
                           QStringLiteral("ChatTabContactsListContents"), tr("No chat find."));
    order = new ChatRowOrder(layout, this);

    // The header stays above the scrolled rows.
    headerNewGroup->setObjectName(QStringLiteral("GroupTabNewGroup"));
    headerNewGroup->setFont(Fonts::getFont(baseFontSize));
    headerNewGroup->setAlignment(Qt::AlignCenter);
    headerNewGroup->setCursor(Qt::PointingHandCursor);
    headerNewGroup->setFixedHeight(scaleValue(36));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(headerNewGroup);
    column->addWidget(area);

    connect(headerNewGroup, &FlatButton::onClick, this, &GroupTab::createGroupRequested);
    connect(emptyNewGroup, &FlatButton::onClick, this, &GroupTab::createGroupRequested);
    showEmptyState();
    RowKeys::Rows keyRows = RowKeys::layoutRows(layout, "ChatWidget", [this] { order->settle(); });
    keyRows.open = [](QWidget* row) { static_cast<ChatWidget*>(row)->select(); };
    keyRows.start = [this, indexOf = keyRows.indexOf] { return qMax(0, indexOf(selected.data())); };
    rowKeys = new RowKeys(area, keyRows);
}

void GroupTab::showEmptyState()
{
    emptyState->setShown(rows.isEmpty() && !filtering);
}

QLabel* GroupTab::emptyNotice() const
{
    return emptyState->notice();
}

bool GroupTab::emptyStateShown() const
{
    return !emptyState->isHidden();
}

void GroupTab::addGroup(const GroupInfo& info)
{
    addOrUpdateGroup(info);
}

void GroupTab::setGroups(const QList<GroupInfo>& groups)
{
    for (auto it = groups.crbegin(); it != groups.crend(); ++it)
        addOrUpdateGroup(*it);
}

void GroupTab::addOrUpdateGroup(const GroupInfo& info)
{
    if (ChatWidget* existing = rows.value(info.getJid())) {
        existing->updateGroupInfo(info);
        return;
    }
    auto* widget = new ChatWidget(this);
    widget->setObjectName(QStringLiteral("ChatWidgetNormal"));
    widget->setFixedHeight(chatRowHeight);
    connect(widget, &ChatWidget::clicked, this, &GroupTab::ChatWidgetClicked);
    if (chatRouter)
        chatRouter->serve(widget);
    connect(widget, &ChatWidget::lastMessageTimeChanged, this, &GroupTab::lastMessageTimeChanged);
    widget->setGroupInfo(info);
    layout->insertWidget(0, widget);
    widget->show();
    rows.insert(info.getJid(), widget);
    showEmptyState();
}

void GroupTab::removeGroup(const QString& jid)
{
    ChatWidget* widget = rows.take(jid);
    if (!widget)
        return;
    layout->removeWidget(widget);
    widget->hide();
    if (selected == widget)
        selected = nullptr;
    showEmptyState();
    // Later, not now: the answer that removes the group may be on its way
    // through a chain that started at this row.
    widget->deleteLater();
}

void GroupTab::ChatWidgetClicked(ChatWindow* chatwindow)
{
    emit showSimpleChatWindow(chatwindow);
    if (selected)
        selected->deselect();
    selected = chatwindow ? rows.value(chatwindow->getChatId()) : nullptr;
    emit groupTabSelected();
}

bool GroupTab::selectGroup(const QString& jid)
{
    ChatWidget* widget = rows.value(jid);
    if (!widget)
        return false;
    widget->select();
    order->settle();
    area->ensureWidgetVisible(widget, 50, 50);
    return true;
}

void GroupTab::lastMessageTimeChanged(QString id)
{
    if (ChatWidget* moved = rows.value(id))
        order->placeByLastMessage(moved);
}

void GroupTab::processNewMessage(const Message& message)
{
    ChatWidget* widget = rows.value(message.getChatId());
    if (!widget)
        return;
    widget->processMessage(message);
    order->moveToTop(widget);
}

void GroupTab::processNewMessagePair(const MessagePair& pair)
{
    ChatWidget* widget = rows.value(pair.getChatId());
    if (!widget)
        return;
    widget->processMessagePair(pair);
    order->moveToTop(widget);
}

void GroupTab::processMessageReply(const QString& chatId, const MessageReply& reply)
{
    if (ChatWidget* widget = rows.value(chatId))
        widget->processMessageReply(reply);
}

void GroupTab::processGroupInfoMembers(const GroupInfoMembers& members)
{
    if (ChatWidget* widget = rows.value(members.getInfo().getJid()))
        widget->processGroupInfoMembers(members);
}

void GroupTab::processMessage(const Message& message)
{
    if (ChatWidget* widget = rows.value(message.getChatId()))
        widget->updateLastMessage(message);
}

void GroupTab::filterChats(const QString& text)
{
    filtering = !text.isEmpty();
    showEmptyState();
    if (text.isEmpty()) {
        emptyLabel->hide();
        for (ChatWidget* widget : qAsConst(rows))
            widget->show();
        return;
    }
    bool any = false;
    for (ChatWidget* widget : qAsConst(rows)) {
        const bool match = widget->containsText(text);
        widget->setVisible(match);
        any = any || match;
    }
    emptyLabel->setVisible(!any);
}

int GroupTab::getTotalUnreadCount() const
{
    int total = 0;
    for (ChatWidget* widget : rows)
        total += widget->getUnreadCount();
    return total;
}

QStringList GroupTab::rowIds() const
{
    QStringList ids;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* widget = qobject_cast<ChatWidget*>(layout->itemAt(i)->widget()))
            ids << widget->getId();
    }
    return ids;
}

bool GroupTab::placeholderShown() const
{
    return !emptyLabel->isHidden();
}

void GroupTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    contents->setFixedWidth(width());
}

void GroupTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit showSimpleChatWindow(selected ? selected->getChatWindow() : nullptr);
}

void GroupTab::processMembers(const Members& members)
{
    if (ChatWidget* widget = rows.value(members.getRequestId()))
        widget->processMembers(members);
}

void GroupTab::setMessageState(const MessageState& state)
{
    if (ChatWidget* widget = rows.value(state.getChatId()))
        widget->setMessageState(state);
}

void GroupTab::deselectLastChat()
{
    if (selected)
        selected->deselect();
    selected = nullptr;
}
