#include "shell/sidepanel.h"
#include "widgets/accessiblescreens.h"

#include "chat/chatwidget.h"
#include "screens/contactwidget.h"
#include "shell/channeltab.h"
#include "shell/chatrouter.h"
#include "shell/chattab.h"
#include "shell/contacttab.h"
#include "shell/grouptab.h"
#include "widgets/accessiblebutton.h"
#include "widgets/addressbook.h"
#include "widgets/announcer.h"
#include "widgets/biditext.h"
#include "widgets/focusring.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/interfacescale.h"
#include "widgets/keyboardreach.h"
#include "widgets/rowkeys.h"
#include "widgets/searchbar.h"
#include "widgets/stylesheetpaint.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

SidePanel::SidePanel(QWidget* parent)
    : QWidget(parent), contactTab(new ContactTab), chatTab(new ChatTab), groupTab(new GroupTab),
      channelTab(new ChannelTab), router(new ChatRouter(this))
{
    // Every row of the lists asks the router for its chat's window.
    chatTab->setChatRouter(router);
    groupTab->setChatRouter(router);
    channelTab->setChatRouter(router);
    setObjectName(QStringLiteral("SidePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 0, 0, 0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 10, 10, 10);
    searchBar = new SearchBar(this);
    searchRow->addWidget(searchBar);
    layout->addLayout(searchRow);
    connect(searchBar, &SearchBar::textChanged, this, &SidePanel::showSearchResult);

    const QSize buttonSize(tabIconSize, tabIconSize);
    contactButton =
        new IconButtonUnreadCount(buttonSize, QStringLiteral(":/Images/ic_contact_bold.png"), this);
    chatButton =
        new IconButtonUnreadCount(buttonSize, QStringLiteral(":/Images/ic_chat.png"), this);
    groupButton =
        new IconButtonUnreadCount(buttonSize, QStringLiteral(":/Images/ic_group.png"), this);
    channelButton =
        new IconButtonUnreadCount(buttonSize, QStringLiteral(":/Images/ic_channel_bold.png"), this);
    contactButton->setAccessibleName(tr("_TabContacts"));
    chatButton->setAccessibleName(tr("_TabChats"));
    groupButton->setAccessibleName(tr("_TabGroups"));
    channelButton->setAccessibleName(tr("_TabChannels"));
    tabs = {{Chats, chatButton, chatTab, QStringLiteral(":/Images/ic_chat.png"),
             QStringLiteral(":/Images/ic_chat_colored.png")},
            {Groups, groupButton, groupTab, QStringLiteral(":/Images/ic_group.png"),
             QStringLiteral(":/Images/ic_group_active.png")},
            {Channels, channelButton, channelTab, QStringLiteral(":/Images/ic_channel_bold.png"),
             QStringLiteral(":/Images/ic_channel_bold_active.png")},
            {Contacts, contactButton, contactTab, QStringLiteral(":/Images/ic_contact_bold.png"),
             QStringLiteral(":/Images/ic_contact_bold_active.png")}};
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    for (IconButtonUnreadCount* button : {contactButton, chatButton, groupButton, channelButton}) {
        button->setContentsMargins(0, 5, 0, 5);
        button->setObjectName(button == chatButton ? QStringLiteral("TabButtonSelected")
                                                   : QStringLiteral("TabButtonUnSelected"));
        AccessibleButton::setSelected(button, button == chatButton);
        buttonRow->addWidget(button);
    }
    layout->addLayout(buttonRow);
    connect(chatButton, &IconButton::onClick, this, &SidePanel::buttonChatClicked);
    connect(contactButton, &IconButton::onClick, this, &SidePanel::buttonContactClicked);
    connect(groupButton, &IconButton::onClick, this, &SidePanel::buttonGroupClicked);
    connect(channelButton, &IconButton::onClick, this, &SidePanel::buttonChannelClicked);

    chatTab->setParent(this);
    contactTab->setParent(this);
    groupTab->setParent(this);
    channelTab->setParent(this);
    connect(channelTab, &ChannelTab::showChannelWindow, this, &SidePanel::showChatWindow);
    connect(channelTab, &ChannelTab::channelTabSelected, this, &SidePanel::channelTabSelected);
    connect(groupTab, &GroupTab::showSimpleChatWindow, this, &SidePanel::showChatWindow);
    connect(groupTab, &GroupTab::groupTabSelected, this, &SidePanel::groupTabSelected);
    connect(groupTab, &GroupTab::createGroupRequested, this, &SidePanel::createGroupRequested);
    connect(channelTab, &ChannelTab::createChannelRequested, this,
            &SidePanel::createChannelRequested);
    connect(channelTab, &ChannelTab::directoryRequested, this,
            &SidePanel::channelDirectoryRequested);
    connect(chatTab, &ChatTab::showSimpleChatWindow, this, &SidePanel::showChatWindow);
    connect(chatTab, &ChatTab::chatTabSelected, this, &SidePanel::chatTabSelected);
    connect(contactTab, &ContactTab::contactClicked, this, &SidePanel::contactWidgetClicked);
    connect(contactTab, &ContactTab::contactClicked, this, &SidePanel::contactTabSelected);
    // A list reached by Tab shows that it has the keyboard.
    for (const TabEntry& entry : tabs) {
        auto* list = qobject_cast<QAbstractScrollArea*>(entry.list);
        if (!list)
            list = entry.list->findChild<QAbstractScrollArea*>();
        if (list) {
            FocusRing::attach(list);
            // The list is named as its tab is.
            list->setAccessibleName(entry.button->accessibleName());
        }
    }
    layout->addWidget(chatTab);
    layout->addWidget(groupTab);
    layout->addWidget(contactTab);
    layout->addWidget(channelTab);

    // By keys: Tab goes from the search field along the tab buttons to the
    // list shown; Ctrl+Tab steps through the tabs from anywhere in the
    // window; Return in the search field opens the first match of a search.
    QWidget* previous = searchBar->getInput();
    for (IconButtonUnreadCount* button : {contactButton, chatButton, groupButton, channelButton}) {
        KeyboardReach::enable(button);
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    for (QWidget* list : {static_cast<QWidget*>(chatTab), static_cast<QWidget*>(groupTab),
                          static_cast<QWidget*>(contactTab), static_cast<QWidget*>(channelTab)}) {
        QWidget::setTabOrder(previous, list);
        previous = list;
    }
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { stepTab(1); });
    auto* back = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(back, &QShortcut::activated, this, [this] { stepTab(-1); });
    auto* backAlso = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this);
    connect(backAlso, &QShortcut::activated, this, [this] { stepTab(-1); });
    connect(searchBar->getInput(), &QLineEdit::returnPressed, this, [this] {
        // An empty search chose nothing: the list's top row is not opened.
        if (searchBar->getInput()->text().trimmed().isEmpty())
            return;
        if (RowKeys* keys = keysOf(Tab(currentTab)))
            keys->openFirst();
    });
    // The panel opens on the channel list.
    currentTab = Chats;
    switchTo(Channels);
    // Out of a screen reader's reading while something covers it.
    AccessibleScreens::markScreen(this);
}

void SidePanel::keyboardToContact(const QString& number)
{
    switchTo(Contacts);
    contactTab->keys()->markWhenListed(
        [this, number]() -> QWidget* { return contactTab->row(number); });
}

void SidePanel::keyboardToChannel(const QString& id)
{
    switchTo(Channels);
    channelTab->keys()->markWhenListed([this, id]() -> QWidget* { return channelTab->row(id); });
}

void SidePanel::switchTo(Tab tab)
{
    if (currentTab == tab)
        return;
    searchBar->clear();
    currentTab = tab;
    for (const TabEntry& entry : qAsConst(tabs)) {
        const bool chosen = entry.tab == tab;
        entry.button->setIconAtIconSize(chosen ? entry.selectedIcon : entry.icon);
        entry.button->setObjectName(chosen ? QStringLiteral("TabButtonSelected")
                                           : QStringLiteral("TabButtonUnSelected"));
        AccessibleButton::setSelected(entry.button, chosen);
        entry.button->setStyleSheet(QString());
        entry.list->setVisible(chosen);
    }
    if (tab != Contacts)
        emit hideContactDetails();
}

void SidePanel::stepTab(int step)
{
    // Along the buttons as they stand in the row.
    const QList<IconButtonUnreadCount*> row = {contactButton, chatButton, groupButton,
                                               channelButton};
    int at = 0;
    for (const TabEntry& entry : qAsConst(tabs)) {
        if (entry.tab == currentTab)
            at = row.indexOf(entry.button);
    }
    IconButtonUnreadCount* button = row.at((at + step + row.size()) % row.size());
    for (const TabEntry& entry : qAsConst(tabs)) {
        if (entry.button == button)
            switchTo(entry.tab);
    }
    button->setFocus(Qt::TabFocusReason);
}

RowKeys* SidePanel::keysOf(Tab tab) const
{
    switch (tab) {
    case Chats:
        return chatTab->keys();
    case Groups:
        return groupTab->keys();
    case Channels:
        return channelTab->keys();
    case Contacts:
        return contactTab->keys();
    }
    return nullptr;
}

void SidePanel::buttonChatClicked()
{
    switchTo(Chats);
}

void SidePanel::buttonContactClicked()
{
    switchTo(Contacts);
}

void SidePanel::buttonGroupClicked()
{
    switchTo(Groups);
}

void SidePanel::addContact(const Contact& contact)
{
    contactTab->addContact(contact);
    chatTab->setContact(contact);
    AddressBook::getInstance()->addContact(contact);
}

void SidePanel::removeContact(const QString& number)
{
    contactTab->removeContact(number);
    AddressBook::getInstance()->removeContact(number);
}

void SidePanel::setContactList(const QHash<QString, Contact>& contacts)
{
    contactTab->setContactList(contacts);
    AddressBook::getInstance()->setContacts(contacts);
}

void SidePanel::setChatRecipients(const QList<ChatRecipient>& recipients)
{
    chatTab->setChatRecipients(recipients);
    refreshChatBadge();
}

void SidePanel::addChatRecipient(const ChatRecipient& recipient)
{
    chatTab->addChatRecipient(recipient);
    refreshChatBadge();
}

bool SidePanel::containsChat(const QString& id) const
{
    return chatTab->containsChat(id);
}

void SidePanel::openChat(const QString& id)
{
    for (const TabEntry& entry : qAsConst(tabs))
        entry.list->setVisible(entry.list == chatTab);
    chatTab->openChat(id);
}

void SidePanel::removeChat(const QString& id)
{
    chatTab->removeChat(id);
    router->drop(MessageBase::MsgMajorType_SimpleChat, id);
}

void SidePanel::processMessage(const Message& message)
{
    switch (message.getMajorType()) {
    case MessageBase::MsgMajorType_SimpleChat:
    case MessageBase::MsgMajorType_ChannelDirect:
        chatTab->processMessage(message);
        refreshChatBadge();
        break;
    // A group's notices count on its row as its messages do.
    case MessageBase::MsgMajorType_GroupChat:
    case MessageBase::MsgMajorType_ControlMessage:
        groupTab->processNewMessage(message);
        refreshGroupBadge();
        break;
    case MessageBase::MsgMajorType_ChannelChat:
    case MessageBase::MsgMajorType_ChannelChatReply:
        channelTab->processMessage(message);
        refreshChannelBadge();
        break;
    default:
        break;
    }
}

void SidePanel::processMessagePair(const MessagePair& pair)
{
    switch (pair.getMajorType()) {
    case MessageBase::MsgMajorType_SimpleChat:
    case MessageBase::MsgMajorType_ChannelDirect:
        chatTab->processMessagePair(pair);
        refreshChatBadge();
        break;
    case MessageBase::MsgMajorType_GroupChat:
    case MessageBase::MsgMajorType_ControlMessage:
        groupTab->processNewMessagePair(pair);
        refreshGroupBadge();
        break;
    case MessageBase::MsgMajorType_ChannelChat:
    case MessageBase::MsgMajorType_ChannelChatReply:
        channelTab->newMessage(pair);
        refreshChannelBadge();
        break;
    default:
        break;
    }
}

void SidePanel::processMessagePairs(const QList<MessagePair>& pairs)
{
    bool chats = false;
    for (const MessagePair& pair : pairs) {
        const MessageBase::MsgMajorType type = pair.getMajorType();
        if (type == MessageBase::MsgMajorType_SimpleChat ||
            type == MessageBase::MsgMajorType_ChannelDirect) {
            chatTab->processMessagePair(pair);
            chats = true;
        } else {
            processMessagePair(pair);
        }
    }
    if (chats)
        refreshChatBadge();
}

void SidePanel::processMessageReply(const MessageReply& reply)
{
    router->takeMessageReply(reply, false);
}

void SidePanel::addGroup(const GroupInfo& info)
{
    groupTab->addGroup(info);
    openAwaitedGroup();
}

void SidePanel::setGroups(const QList<GroupInfo>& groups)
{
    groupTab->setGroups(groups);
    refreshGroupBadge();
    openAwaitedGroup();
}

void SidePanel::openGroupWhenListed(const QString& jid)
{
    awaitedGroup = jid;
    openAwaitedGroup();
}

void SidePanel::openAwaitedGroup()
{
    if (awaitedGroup.isEmpty() || !groupTab->row(awaitedGroup))
        return;
    const QString jid = awaitedGroup;
    awaitedGroup.clear();
    if (currentTab != Groups)
        buttonGroupClicked();
    groupTab->selectGroup(jid);
}

void SidePanel::removeGroup(const QString& jid)
{
    groupTab->removeGroup(jid);
    router->drop(MessageBase::MsgMajorType_GroupChat, jid);
    refreshGroupBadge();
}

void SidePanel::processGroupInfoMembers(const GroupInfoMembers& members)
{
    groupTab->processGroupInfoMembers(members);
}

void SidePanel::setGroupLastMessage(const Message& message)
{
    groupTab->processMessage(message);
}

void SidePanel::setChatsData(const QList<ChatWidgetData>& chats)
{
    Q_UNUSED(chats)
}

void SidePanel::processMembers(const Members& members)
{
    chatTab->processMembers(members);
    groupTab->processMembers(members);
}

void SidePanel::setLastSeen(const QString& number, const QDateTime& time, bool online)
{
    chatTab->setLastSeen(number, time, online);
}

void SidePanel::processLVReply(const LVReply& reply)
{
    channelTab->processLVReply(reply);
}

void SidePanel::processChannelMembersReply(const ChannelMembersReply& reply)
{
    channelTab->processChannelMembersReply(reply);
}

void SidePanel::setMessageState(const MessageState& state)
{
    chatTab->setMessageState(state);
    channelTab->setMessageState(state);
    groupTab->setMessageState(state);
}

void SidePanel::groupCommandSniffer(Command command, const QVariant& payload)
{
    if (command != CMD_SendSeen)
        return;
    if (ChatWidget* row = groupTab->row(payload.toString()))
        row->setUnreadCount(0);
    refreshGroupBadge();
}

void SidePanel::chatCommandSniffer(Command command, const QVariant& payload)
{
    if (command != CMD_SendSeen)
        return;
    chatTab->markRead(payload.toString());
    refreshChatBadge();
}

void SidePanel::channelCommandSniffer(Command command, const QVariant& payload)
{
    if (command != CMD_SendSeen)
        return;
    if (ChatWidget* row = channelTab->row(payload.toString()))
        row->setUnreadCount(0);
    refreshChannelBadge();
}

void SidePanel::refreshGroupBadge()
{
    groupButton->setUnreadCount(groupTab->getTotalUnreadCount());
}

void SidePanel::markRead(MessageBase::MsgMajorType kind, const QString& chatId)
{
    switch (kind) {
    case MessageBase::MsgMajorType_SimpleChat:
        chatCommandSniffer(CMD_SendSeen, chatId);
        break;
    case MessageBase::MsgMajorType_GroupChat:
        groupCommandSniffer(CMD_SendSeen, chatId);
        break;
    case MessageBase::MsgMajorType_ChannelChat:
        channelCommandSniffer(CMD_SendSeen, chatId);
        break;
    default:
        break;
    }
}

void SidePanel::groupTabSelected()
{
    if (currentTab != Groups)
        buttonGroupClicked();
    emit hideContactDetails();
}

void SidePanel::buttonChannelClicked()
{
    switchTo(Channels);
}

void SidePanel::addChannel(const ChannelInfo& info)
{
    channelTab->addChannel(info);
}

void SidePanel::setChannels(const QList<ChannelInfo>& channels)
{
    channelTab->setChannels(channels);
    refreshChannelBadge();
}

void SidePanel::channelJoined(const QString& id)
{
    if (currentTab != Channels)
        buttonChannelClicked();
    emit hideContactDetails();
    channelTab->selectChannel(id);
    // Said aloud as well as shown: the channel followed is listed and open.
    const ChatWidget* row = channelTab->row(id);
    const QString name = row ? row->nameText() : QString();
    Announcer::announce(
        this, tr("_ChannelFollowed").arg(BidiText::confinedControls(name.isEmpty() ? id : name)));
}

void SidePanel::removeChannel(const QString& id)
{
    channelTab->removeChannel(id);
    router->drop(MessageBase::MsgMajorType_ChannelChat, id);
    refreshChannelBadge();
}

void SidePanel::processChannelMessageReply(const MessageReply& reply)
{
    router->takeMessageReply(reply, true);
}

void SidePanel::setChannelLastMessage(const Message& message)
{
    channelTab->setLastMessage(message);
}

void SidePanel::refreshChannelBadge()
{
    channelButton->setUnreadCount(channelTab->getUnreadCount());
}

void SidePanel::channelTabSelected()
{
    if (currentTab != Channels)
        buttonChannelClicked();
    emit hideContactDetails();
}

void SidePanel::refreshChatBadge()
{
    chatButton->setUnreadCount(chatTab->getUnreadCount());
}

void SidePanel::contactWidgetClicked(Contact c)
{
    emit contactClicked(c);
}

void SidePanel::showSearchResult(const QString& str)
{
    if (currentTab == Contacts)
        contactTab->searchString(str);
    else if (currentTab == Chats)
        chatTab->filterChats(str);
    else if (currentTab == Groups)
        groupTab->filterChats(str);
    else if (currentTab == Channels)
        channelTab->filterChats(str);
}

void SidePanel::chatTabSelected()
{
    if (currentTab != Chats)
        buttonChatClicked();
    emit hideContactDetails();
}

void SidePanel::contactTabSelected()
{
    if (currentTab != Contacts)
        buttonContactClicked();
}

void SidePanel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    StyleSheetPaint::plain(this);
}
