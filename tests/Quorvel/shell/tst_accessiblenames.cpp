// Through the accessibility tree, as a screen reader reads the program: every
// top-level screen and popup is opened the way a person opens it, and each
// visible button, tab, menu entry and input in it has a name; the kit's text
// and icon buttons are buttons, not labels.
#include "Managers/Chat/chatrecipient.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/content/emojibutton.h"
#include "chat/content/emojiwidget.h"
#include "chat/messagebody.h"
#include "chat/poll/createpollwidget.h"
#include "chat/replymessagewidget.h"
#include "model/channelinfo.h"
#include "model/channellookup.h"
#include "model/channelmembersreply.h"
#include "model/channelmembersrequest.h"
#include "model/groupinfo.h"
#include "model/grouplookup.h"
#include "model/userlookup.h"
#include "screens/channelcategorypopup.h"
#include "screens/channelcategorywidget.h"
#include "screens/channelprofileadmin.h"
#include "screens/channelprofilenormal.h"
#include "screens/contactprofile.h"
#include "screens/groupprofile.h"
#include "shell/channellookupviewer.h"
#include "shell/channeltab.h"
#include "shell/contentpanel.h"
#include "shell/enteractivationcode.h"
#include "shell/entermobilenumber.h"
#include "shell/grouplookupviewer.h"
#include "shell/grouptab.h"
#include "shell/intro.h"
#include "shell/menuitem.h"
#include "shell/messengermainwindow.h"
#include "shell/register.h"
#include "shell/sidepanel.h"
#include "shell/slidingmenu.h"
#include "shell/topmenu.h"
#include "shell/userlookupviewer.h"
#include "widgets/accessibledecoration.h"
#include "widgets/addressbook.h"
#include "widgets/avatarviewer.h"
#include "widgets/chatmember.h"
#include "widgets/checkbox.h"
#include "widgets/contactselect.h"
#include "widgets/currentuser.h"
#include "widgets/doublestatebutton.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/label.h"
#include "widgets/overlaystack.h"
#include "widgets/popupmanager.h"
#include "widgets/progresscircle.h"
#include "widgets/radiobutton.h"
#include "widgets/searchbar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

namespace {

bool isControl(QWidget* w)
{
    // A picture that only decorates (or answers the mouse beside a button
    // doing the same) is no control of its own.
    if (AccessibleDecoration::isMarked(w))
        return false;
    return qobject_cast<FlatButton*>(w) || qobject_cast<IconButton*>(w) ||
           qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<CheckBox*>(w) || qobject_cast<RadioButton*>(w) ||
           (qobject_cast<MenuItem*>(w) && !qobject_cast<MenuItem*>(w)->getId().isEmpty()) ||
           qobject_cast<DoubleStateButton*>(w) || qobject_cast<ProgressCircle*>(w) ||
           (qobject_cast<AvatarViewer*>(w) && qobject_cast<AvatarViewer*>(w)->isCheckable());
}

QString describe(QWidget* w)
{
    QStringList chain;
    for (QWidget* p = w; p; p = p->parentWidget())
        chain << QString::fromLatin1(p->metaObject()->className()) +
                     (p->objectName().isEmpty() ? QString() : "#" + p->objectName());
    return chain.join(QStringLiteral(" < "));
}

// Every object a screen reader reaches from the window, going down the
// accessibility tree as it does (not the widget tree: a scroll area, for
// one, shows only its view and bars).
QSet<QObject*> inTree(QWidget* window)
{
    QSet<QObject*> reached;
    QList<QAccessibleInterface*> next{QAccessible::queryAccessibleInterface(window)};
    while (!next.isEmpty()) {
        QAccessibleInterface* a = next.takeLast();
        if (!a || !a->isValid() || !a->object() || reached.contains(a->object()))
            continue;
        reached.insert(a->object());
        for (int i = 0; i < a->childCount(); ++i)
            next << a->child(i);
    }
    return reached;
}

// The nameless controls of what is shown now, those a screen reader cannot
// reach, and the kit buttons that do not read as buttons.
QStringList faults(const QList<QWidget*>& roots, int* controls)
{
    QStringList out;
    *controls = 0;
    for (QWidget* root : roots) {
        if (!root || !root->isVisible())
            continue;
        const QSet<QObject*> tree = inTree(root->window());
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (!w->isVisible() || !isControl(w))
                continue;
            ++*controls;
            // What lies wholly under a page or panel drawn over it is out of
            // the tree on purpose: a person does not see it.
            if (!tree.contains(w) && OverlayStack::inSight(w, w->rect()))
                out << "outside the tree: " + describe(w);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                out << "no name: " + describe(w);
            else if ((qobject_cast<FlatButton*>(w) || qobject_cast<IconButton*>(w) ||
                      qobject_cast<DoubleStateButton*>(w) || qobject_cast<ProgressCircle*>(w)) &&
                     a->role() != QAccessible::Button &&
                     // A tab's button is a page tab.
                     !(qobject_cast<IconButtonUnreadCount*>(w) &&
                       a->role() == QAccessible::PageTab) &&
                     // One choice of several (a scale) is a radio button.
                     !(a->role() == QAccessible::RadioButton && a->state().checkable))
                out << "not a button: " + describe(w);
        }
    }
    out.removeDuplicates();
    return out;
}

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

private:
    QStringList found;

    void check(const QString& screen, const QList<QWidget*>& roots)
    {
        QApplication::processEvents();
        int controls = 0;
        for (const QString& fault : faults(roots, &controls))
            found << screen + ": " + fault;
        // A screen that was not really open would pass for lack of controls.
        if (controls == 0)
            found << screen + ": no control is shown";
    }

    static void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }

    // The popup the window's layer shows now, if any, with the window.
    static QList<QWidget*> withPopup(QWidget* window)
    {
        QList<QWidget*> shown{window};
        if (PopupManager* layer = PopupManager::existingInstance()) {
            if (layer->getActivePopup() && layer->getActivePopup()->isVisible())
                shown << layer->getActivePopup();
        }
        return shown;
    }

    static void closePopup()
    {
        if (PopupManager* layer = PopupManager::existingInstance()) {
            if (QWidget* popup = layer->getActivePopup())
                popup->hide();
        }
    }

    // Opens a row of a side tab as a person does and waits for its chat.
    static ChatWindow* openRow(MessengerMainWindow& w, IconButtonUnreadCount* tab, QWidget* row)
    {
        QTest::mouseClick(tab, Qt::LeftButton);
        if (!QTest::qWaitFor([row] { return row->isVisible(); }, 5000))
            return nullptr;
        click(row);
        QApplication::processEvents();
        return w.getContentPanel()->currentWidget();
    }

private slots:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        // The user of the window, whose own bubbles carry ticks.
        ownUserName = QStringLiteral("me");
    }

    void signUpPages()
    {
        found.clear();
        Register reg;
        reg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reg));
        check("welcome", {&reg});
        reg.introNextClicked();
        check("number", {&reg});
        reg.activationCodePage()->show();
        reg.mobileNumberPage()->hide();
        check("code", {&reg});
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    void mainWindowAndItsPopups()
    {
        found.clear();
        MessengerMainWindow w;
        w.resize(1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SidePanel* side = w.getSidePanel();
        Contact sara;
        sara.setNumber(QStringLiteral("989120000002"));
        sara.setNickName(QStringLiteral("Sara"));
        side->setContactList({{sara.getNumber(), sara}});
        QVERIFY(AddressBook::getInstance()->contains(sara.getNumber()));
        ChatRecipient chat;
        chat.setContact(sara);
        side->addChatRecipient(chat);
        GroupInfo group;
        group.setJid(QStringLiteral("friends"));
        group.setName(QStringLiteral("Friends"));
        side->setGroups({group});
        ChannelInfo channel;
        channel.setId(QStringLiteral("news"));
        channel.setName(QStringLiteral("News"));
        channel.setMyRole(ChannelRole::MEMBER);
        ChannelInfo mine;
        mine.setId(QStringLiteral("mine"));
        mine.setName(QStringLiteral("Mine"));
        mine.setMyRole(ChannelRole::OWNER);
        side->setChannels({channel, mine});

        const QList<IconButtonUnreadCount*> tabs{side->getContactButton(), side->getChatButton(),
                                                 side->getGroupButton(), side->getChannelButton()};
        for (IconButtonUnreadCount* tab : tabs) {
            QTest::mouseClick(tab, Qt::LeftButton);
            check("main window, tab", {&w});
        }

        // The side menu and every form it opens.
        QTest::mouseClick(w.getTopMenu()->getMenuButton(), Qt::LeftButton);
        QTRY_VERIFY(w.getSlidingMenu()->isVisible());
        check("side menu", {w.getSlidingMenu()});
        for (const char* id :
             {"Profile", "AddNewContact", "CreateNewChanel", "ChannelList", "Settings", "Logout"}) {
            w.showMenu();
            MenuItem* item = nullptr;
            for (MenuItem* candidate : w.getSlidingMenu()->findChildren<MenuItem*>()) {
                if (candidate->getId() == QLatin1String(id))
                    item = candidate;
            }
            QVERIFY2(item, id);
            QTest::mouseClick(item, Qt::LeftButton);
            QApplication::processEvents();
            QList<QWidget*> shown{&w};
            if (PopupManager* layer = PopupManager::existingInstance())
                shown << layer->getActivePopup();
            check(QStringLiteral("menu %1").arg(QLatin1String(id)), shown);
            if (PopupManager* layer = PopupManager::existingInstance()) {
                if (QWidget* popup = layer->getActivePopup())
                    popup->hide();
            }
            w.getChannelDirectory()->hide();
        }

        // A contact's profile, then a chat with its window.
        w.showContactProfile(sara);
        QTRY_VERIFY(w.getContactProfile()->isVisible());
        check("contact profile", {w.getContactProfile()});
        w.hideContactProfile();
        w.startMessaging(sara);
        QTRY_VERIFY(w.getContentPanel()->currentWidget());
        check("chat window", {w.getContentPanel()->currentWidget()});

        // With her words and the user's answer, its tick read by its state,
        // and the reply bar opened from the bubble's menu.
        ChatWindow* withSara = w.getContentPanel()->currentWidget();
        Message hers(MessageBase::MsgMajorType_SimpleChat, sara.getNumber(), sara.getNumber(),
                     QStringLiteral("hello"));
        hers.setMessageId(QStringLiteral("hers"));
        Message answer(MessageBase::MsgMajorType_SimpleChat, QStringLiteral("me"), sara.getNumber(),
                       QStringLiteral("hi"));
        answer.setMessageId(QStringLiteral("mine"));
        answer.setState(MessageBase::MsgState_Delivered);
        withSara->appendMessage(hers);
        withSara->appendMessage(answer);
        QTRY_VERIFY(withSara->bubble(QStringLiteral("mine")));
        QStringList tickNames;
        for (QLabel* label : withSara->bubble(QStringLiteral("mine"))->findChildren<QLabel*>()) {
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label))
                tickNames << a->text(QAccessible::Name);
        }
        if (!tickNames.contains(QCoreApplication::translate("ChatMessageWidget", "_TickDelivered")))
            found << "chat window: the delivered tick has no name";
        for (QAction* action : withSara->bubble(QStringLiteral("hers"))->prepareMenu()) {
            if (action->text() == QCoreApplication::translate("ChatMessageWidget", "_ReplyMessage"))
                action->trigger();
        }
        QTRY_VERIFY(withSara->replyBar()->isVisible());
        check("chat window with its reply bar", {withSara->replyBar()});

        // A group chat, then its profile panel from the chat's title.
        ChatWindow* groupChat =
            openRow(w, side->getGroupButton(), side->getGroupTab()->row(QStringLiteral("friends")));
        QVERIFY(groupChat && groupChat->getChatId() == QLatin1String("friends"));
        check("group chat", {groupChat});
        click(groupChat->title());
        QTRY_VERIFY(groupChat->findChild<GroupProfile*>() &&
                    groupChat->findChild<GroupProfile*>()->isVisible());
        check("group profile", {groupChat->findChild<GroupProfile*>()});

        // A followed channel's panel, and an owned channel's panel with its
        // people and the contact picker.
        ChatWindow* followed = openRow(w, side->getChannelButton(),
                                       side->getChannelTab()->row(QStringLiteral("news")));
        QVERIFY(followed && followed->followerPanel());
        click(followed->title());
        QTRY_VERIFY(followed->followerPanel()->isVisible());
        check("channel follower panel", {followed->followerPanel()});
        ChatWindow* owned = openRow(w, side->getChannelButton(),
                                    side->getChannelTab()->row(QStringLiteral("mine")));
        QVERIFY(owned && owned->adminPanel());
        ChannelMembersRequest request(QStringLiteral("mine"),
                                      ChannelMembersRequest::ReqType_Managers, 0, 1);
        ChannelMemberProfile owner;
        owner.setUserName(QStringLiteral("989120000001"));
        owner.setRole(ChannelRole::OWNER);
        ChannelMemberProfile admin;
        admin.setUserName(QStringLiteral("989120000003"));
        admin.setRole(ChannelRole::ADMIN);
        ChannelMembersReply people;
        people.setReq(request);
        people.setProfiles({owner, admin});
        owned->setChannelMembersReply(people);
        // The poll form, opened by the channel's poll button.
        click(owned->pollButton());
        QTRY_VERIFY(CreatePollWidget::getInstance()->isVisible());
        check("poll form", {CreatePollWidget::getInstance()});
        QTest::keyClick(CreatePollWidget::getInstance(), Qt::Key_Escape);
        QTRY_VERIFY(!CreatePollWidget::getInstance()->isVisible());
        click(owned->title());
        QTRY_VERIFY(owned->adminPanel()->isVisible());
        check("channel administrators' panel", {owned->adminPanel()});
        click(owned->adminPanel()->addMemberButton());
        QTRY_VERIFY(owned->adminPanel()->contactPicker()->isVisible());
        check("contact picker", withPopup(&w));
        closePopup();
        click(owned->adminPanel()->editLink());
        check("edit channel", {owned->adminPanel()});

        // The look-up previews, as a clicked mention brings them.
        UserLookup user;
        user.setUserID(QStringLiteral("989120000004"));
        user.setUsername(QStringLiteral("bahar"));
        user.setNickname(QStringLiteral("Bahar"));
        GroupLookup groupLink;
        groupLink.setJid(QStringLiteral("readers"));
        groupLink.setName(QStringLiteral("Readers"));
        ChannelLookup channelLink;
        channelLink.setId(QStringLiteral("daily"));
        channelLink.setName(QStringLiteral("Daily"));
        const struct
        {
            const char* screen;
            Command answer;
            QVariant value;
            QWidget* preview;
        } previews[] = {
            {"user preview", CMD_UserLookup, QVariant::fromValue(user), w.getUserLookupViewer()},
            {"group preview", CMD_GroupLookup, QVariant::fromValue(groupLink),
             w.getGroupLookupViewer()},
            {"channel preview", CMD_ChannelLookup, QVariant::fromValue(channelLink),
             w.getChannelLookupViewer()},
        };
        for (const auto& preview : previews) {
            w.commandResponse(preview.answer, preview.value);
            QTRY_VERIFY2(preview.preview->isVisible(), preview.screen);
            check(preview.screen, withPopup(&w));
            closePopup();
        }

        // The forced-update notice.
        w.commandResponse(CMD_ForceUpdate, QVariant(true));
        check("forced update", {w.getForceUpdateError()});
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // What a person presses in a conversation, a group's member list and the
    // directory is a named button to a screen reader, and the reader's press
    // does what a click does: the like heart, a file's transfer circle, a
    // member's delete, a directory's tile. The emoji picker is among the
    // program's windows, and emoji in a bubble read as their characters.
    void pressablesAreNamedButtons()
    {
        QWidget host;
        host.resize(600, 700);
        auto* window = new ChatWindow;
        window->setParent(&host);
        window->setChatId(QStringLiteral("news"));
        window->setChatType(MessageBase::MsgMajorType_ChannelChat);
        window->setGeometry(host.rect());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        window->showChatWindow();
        const qint64 time = QDateTime(QDate(2024, 3, 20), QTime(9, 0)).toMSecsSinceEpoch();
        Message post(MessageBase::MsgMajorType_ChannelChat, QStringLiteral("peer"),
                     QStringLiteral("news"), QStringLiteral("a post"));
        post.setMinorType(MessageBase::MsgMinorType_Text);
        post.setMessageId(QStringLiteral("p1"));
        post.setSendTimeInGMT(time);
        Message file = post;
        file.setMessageId(QStringLiteral("f1"));
        file.setMessageBody(QStringLiteral(" "));
        file.setMinorType(MessageBase::MsgMinorType_File);
        FileMessage attached;
        attached.setFileType(FileMessage::MsgFileType_Other);
        attached.setFileName(QStringLiteral("notes.pdf"));
        attached.setFileSize(2048);
        file.setFileMessage(attached);
        file.setSendTimeInGMT(time + 1000);
        Message mine = post;
        mine.setMessageId(QStringLiteral("e1"));
        mine.setUserId(QStringLiteral("me"));
        mine.setMessageBody(QStringLiteral("hi \U0001F600"));
        mine.setSendTimeInGMT(time + 2000);
        for (const Message& m : {post, file, mine})
            QVERIFY(window->appendMessage(m));
        QApplication::processEvents();

        const auto button = [](QWidget* w) {
            QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
            return a && a->role() == QAccessible::Button &&
                           !a->text(QAccessible::Name).trimmed().isEmpty() &&
                           a->actionInterface() &&
                           a->actionInterface()->actionNames().contains(
                               QAccessibleActionInterface::pressAction())
                       ? a
                       : nullptr;
        };
        // The heart: a press likes the post.
        DoubleStateButton* heart = window->bubble("p1")->likeButton();
        QAccessibleInterface* like = button(heart);
        QVERIFY(like);
        QVERIFY(!heart->getState());
        like->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(heart->getState());
        QCOMPARE(window->bubble("p1")->getMessage().getLiked(), true);
        // The file's circle, named by what a press does.
        auto* circle = window->bubble("f1")->findChild<ProgressCircle*>();
        QVERIFY(button(circle));
        QCOMPARE(button(circle)->text(QAccessible::Name), ProgressCircle::tr("_Download"));
        // Emoji read as themselves, never as object marks.
        const QString read =
            QAccessible::queryAccessibleInterface(window->bubble("e1")->bodyWidget())
                ->text(QAccessible::Name);
        QVERIFY2(read.contains(QStringLiteral("\U0001F600")) && !read.contains(QChar(0xFFFC)),
                 qPrintable(read));

        // A member's delete, shown while Tab has the keyboard in the row.
        ChatMember member(&host);
        member.setMemberId(QStringLiteral("bob"));
        member.setName(QStringLiteral("Bob"));
        member.setDeletable(true);
        member.setGeometry(0, 0, 400, 60);
        member.show();
        member.setFocus(Qt::TabFocusReason);
        QVERIFY(member.deleteText()->isVisible());
        QVERIFY(button(member.deleteText()));
        QTest::keyClick(&member, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(member.deleteText()));
        QVERIFY(member.deleteText()->isVisible());

        // A directory's tile: named by its category, pressed by the reader.
        ChannelCategoryWidget tile(&host);
        ChannelCategory category;
        category.setCategoryID(QStringLiteral("1"));
        category.setCategoryName(QStringLiteral("News"));
        tile.setCategory(category);
        QAccessibleInterface* tileButton = button(&tile);
        QVERIFY(tileButton);
        QCOMPARE(tileButton->text(QAccessible::Name), QStringLiteral("News"));
        QSignalSpy opened(&tile, &ChannelCategoryWidget::channelCategoryClicked);
        tileButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened.count(), 1);

        // The picker is a window a screen reader finds among the program's.
        EmojiWidget* picker = EmojiWidget::getInstance();
        picker->open(window, window);
        QTRY_VERIFY(picker->isVisible());
        QAccessibleInterface* program = QAccessible::queryAccessibleInterface(qApp);
        QVERIFY(program);
        bool listed = false;
        for (int i = 0; i < program->childCount(); ++i)
            listed = listed || program->child(i)->object() == picker;
        QVERIFY(listed);
        QVERIFY(!QAccessible::queryAccessibleInterface(picker)
                     ->text(QAccessible::Name)
                     .trimmed()
                     .isEmpty());
        // Its emoji are buttons named by their characters.
        picker->fillShownPages();
        const QList<EmojiButton*> emoji = picker->findChildren<EmojiButton*>();
        QVERIFY(!emoji.isEmpty());
        for (EmojiButton* one : emoji) {
            QAccessibleInterface* a = button(one);
            QVERIFY2(a, qPrintable(one->filePath()));
            const QString name = a->text(QAccessible::Name);
            QVERIFY2(!name.contains(QLatin1Char('<')) && !name.at(0).isLetterOrNumber(),
                     qPrintable(name));
        }
        picker->close();
        QTRY_VERIFY(!picker->isVisible());
    }

    // The group tab before the first group: its header button, the notice
    // that there is none yet and the button under it are read by name, in
    // the order they stand.
    void emptyGroupTabReadsWhole()
    {
        MessengerMainWindow w;
        w.resize(1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SidePanel* side = w.getSidePanel();
        QTest::mouseClick(side->getGroupButton(), Qt::LeftButton);
        GroupTab* tab = side->getGroupTab();
        QTRY_VERIFY(tab->isVisible() && tab->emptyStateShown());
        const QSet<QObject*> tree = inTree(&w);
        QStringList read;
        for (QWidget* shown : std::initializer_list<QWidget*>{
                 tab->headerNewGroupButton(), tab->emptyNotice(), tab->emptyNewGroupButton()}) {
            QVERIFY(shown->isVisible());
            QVERIFY2(tree.contains(shown), qPrintable(describe(shown)));
            read << QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name);
        }
        const QString newGroup = GroupTab::tr("_NewGroup");
        QCOMPARE(read, QStringList({newGroup, GroupTab::tr("_NoGroupYet"), newGroup}));
        QCOMPARE(QAccessible::queryAccessibleInterface(tab->emptyNewGroupButton())->role(),
                 QAccessible::Button);

        // A search that finds no group says so, also to a screen reader.
        QLineEdit* search = side->getSearchBar()->getInput();
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, "zzz");
        QLabel* none = nullptr;
        QTRY_VERIFY([&] {
            for (QLabel* label : tab->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == GroupTab::tr("No chat find."))
                    none = label;
            return none != nullptr;
        }());
        QVERIFY2(inTree(&w).contains(none), qPrintable(describe(none)));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
