// The chat window's input and sending offscreen: the send key, what goes out as
// typed, the reply and edit bars and the text a bubble shows for what was typed.
#include "chat/chatinputbar.h"
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chat/editmessagewidget.h"
#include "chat/messagebody.h"
#include "chat/replymessageoutline.h"
#include "chat/replymessagewidget.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "foundation/htmlmanager.h"
#include "inkbounds.h"
#include "shell/channeltab.h"
#include "shell/grouptab.h"
#include "shell/messengermainwindow.h"
#include "shell/stylesheetloader.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/flatbutton.h"
#include "widgets/interfacescale.h"
#include "widgets/popupwarning.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <functional>

class TestChatInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        qRegisterMetaType<ChatWindow*>();
        ownUserName = me;
    }
    // A test that speaks Persian leaves the next one in the keys.
    void cleanup() { Catalogues::uninstall(); }

    // ---- input and sending ----

    void returnKeyFollowsTheSendKey_data()
    {
        QTest::addColumn<int>("sendKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("return sends") << 0 << int(Qt::NoModifier) << true;
        QTest::newRow("shift+return breaks") << 0 << int(Qt::ShiftModifier) << false;
        QTest::newRow("swapped: return breaks") << 1 << int(Qt::NoModifier) << false;
        QTest::newRow("swapped: shift+return sends") << 1 << int(Qt::ShiftModifier) << true;
        QTest::newRow("ctrl+return is plain") << 0 << int(Qt::ControlModifier) << false;
    }

    void returnKeyFollowsTheSendKey()
    {
        QFETCH(int, sendKey);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        useSendKey(MainSettings::SendKey(sendKey));
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QSignalSpy spy(window, &ChatWindow::command);
        typeText(window->input(), QStringLiteral("hello"));
        QTest::keyClick(window->input(), Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(commandsOf(spy).count(CMD_SendMessage), sends ? 1 : 0);
        if (sends) {
            const Message sent = lastPayload(spy, CMD_SendMessage).value<Message>();
            QCOMPARE(sent.getMessageBody(), QStringLiteral("hello"));
            QCOMPARE(sent.getChatId(), peer);
            QCOMPARE(sent.getUserId(), me);
            QCOMPARE(sent.getMinorType(), MessageBase::MsgMinorType_Text);
            QVERIFY(window->input()->toPlainText().isEmpty());
        } else {
            QVERIFY(window->input()->toPlainText().startsWith(QStringLiteral("hello")));
        }
        useSendKey(MainSettings::SendKey(0));
    }

    void nothingToSendSendsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("tabs and blanks") << QStringLiteral(" \t \t ");
    }

    void nothingToSendSendsNothing()
    {
        QFETCH(QString, typed);
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QSignalSpy spy(window, &ChatWindow::command);
        typeText(window->input(), typed);
        QTest::keyClick(window->input(), Qt::Key_Return);
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);
        QVERIFY(!commandsOf(spy).contains(CMD_SendMessage));
        // Emptied again: the send button sends nothing.
        window->input()->clear();
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);
        QVERIFY(!commandsOf(spy).contains(CMD_SendMessage));
    }

    // The placeholder is painted over an empty input only: a message that
    // says the same words as it is a message like any other, in either
    // language.
    void placeholderWordsGoOutAsTyped_data()
    {
        QTest::addColumn<bool>("persian");
        QTest::newRow("keys") << false;
        QTest::newRow("Persian catalogue") << true;
    }

    void placeholderWordsGoOutAsTyped()
    {
        QFETCH(bool, persian);
        if (persian)
            QVERIFY(Catalogues::install());
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        const QString words = window->input()->placeholderText();
        QVERIFY(!words.isEmpty());
        QCOMPARE(words.isRightToLeft(), persian);
        QSignalSpy spy(window, &ChatWindow::command);
        typeText(window->input(), words);
        QTest::keyClick(window->input(), Qt::Key_Return);
        typeText(window->input(), QStringLiteral("  ") + words + QStringLiteral(" "));
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);
        QList<QString> bodies;
        for (const QList<QVariant>& call : spy) {
            if (call.at(0).toInt() == CMD_SendMessage)
                bodies << call.at(1).value<Message>().getMessageBody();
        }
        Catalogues::uninstall();
        const QString sent = HtmlManager::insertHtmlTags(words);
        QCOMPARE(bodies, QList<QString>({sent, sent}));
        QVERIFY(window->input()->toPlainText().isEmpty());
    }

    // The attach button's dialog names its filter in the user's language,
    // and the filter still shows a file without an extension.
    void attachDialogSpeaksTheCatalogue()
    {
        QVERIFY(Catalogues::install());
        // It opens on the download folder.
        const QString downloads =
            QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0);
        QVERIFY(QDir().mkpath(downloads));
        for (const QString& name : {"README", "notes.txt"}) {
            QFile file(downloads + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QStringList filters;
        QStringList listed;
        bool looked = false;
        // The dialog runs its own loop: read it from inside, then close it.
        std::function<void()> look = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(50, look);
                return;
            }
            filters = dialog->nameFilters();
            QAbstractItemView* list = dialog->findChild<QAbstractItemView*>("listView");
            QTest::qWaitFor(
                [&] {
                    listed.clear();
                    const QModelIndex root = list ? list->rootIndex() : QModelIndex();
                    for (int row = 0; list && row < list->model()->rowCount(root); ++row)
                        listed << list->model()->index(row, 0, root).data().toString();
                    return listed.size() == 2;
                },
                10000);
            looked = true;
            dialog->reject();
        };
        auto* bar = qobject_cast<ChatInputBar*>(window->inputBar());
        QVERIFY(bar);
        QTimer::singleShot(0, look);
        QTest::mouseClick(bar->attachButton(), Qt::LeftButton);
        QTRY_VERIFY(looked);
        Catalogues::uninstall();
        QCOMPARE(filters.size(), 1);
        QVERIFY2(filters.first().isRightToLeft(), qPrintable(filters.first()));
        QVERIFY2(filters.first().endsWith(QStringLiteral("(*)")), qPrintable(filters.first()));
        listed.sort();
        QCOMPARE(listed, QStringList({"README", "notes.txt"}));
    }

    void persianTextAndEmojiGoOutAsTyped()
    {
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QSignalSpy spy(window, &ChatWindow::command);
        typeText(window->input(), QString::fromUtf8("سلام دنیا"));
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);
        QCOMPARE(lastPayload(spy, CMD_SendMessage).value<Message>().getMessageBody(),
                 QString::fromUtf8("سلام دنیا"));
    }

    // The field shows a pasted emoji as a picture; a screen reader reads
    // the emoji's own characters, with the caret where they are.
    void emojiInTheFieldReadsAsItsCharacters()
    {
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        CustomTextEdit* input = window->input();
        const QString typed = QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
                                                "\xF0\x9F\x98\x80 ok");
        QApplication::clipboard()->setText(typed);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input->typedText(), typed);
        QVERIFY(input->toPlainText().contains(QChar::ObjectReplacementCharacter));

        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(input);
        QVERIFY(field && field->textInterface());
        QAccessibleTextInterface* text = field->textInterface();
        QCOMPARE(field->role(), QAccessible::EditableText);
        QVERIFY(field->state().editable);
        QCOMPARE(text->characterCount(), typed.size());
        QCOMPARE(text->text(0, text->characterCount()), typed);
        QVERIFY(!text->text(0, typed.size()).contains(QChar::ObjectReplacementCharacter));
        QCOMPARE(text->cursorPosition(), typed.size());
        // The caret set by the reader after the emoji lands after its picture.
        const int afterEmoji = typed.indexOf(QStringLiteral(" ok"));
        text->setCursorPosition(afterEmoji);
        QCOMPARE(text->cursorPosition(), afterEmoji);
        QCOMPARE(input->textCursor().position(),
                 input->toPlainText().indexOf(QStringLiteral(" ok")));
        text->setSelection(0, 0, afterEmoji);
        QCOMPARE(input->textCursor().selectedText(),
                 input->toPlainText().left(input->toPlainText().indexOf(QStringLiteral(" ok"))));
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, afterEmoji);
    }

    void inputGrowsUpToItsLimit()
    {
        QWidget host;
        host.resize(500, 700);
        ChatWindow* window = openWindow(&host);
        host.show();
        window->showChatWindow();
        useSendKey(MainSettings::SendKey(0));
        QSignalSpy grew(window->input(), &CustomTextEdit::heightChanged);
        const int first = window->input()->height();
        int last = first;
        for (int i = 0; i < 30; ++i) {
            typeText(window->input(), QStringLiteral("x"));
            QTest::keyClick(window->input(), Qt::Key_Return, Qt::ShiftModifier);
            QVERIFY(window->input()->height() >= last);
            last = window->input()->height();
        }
        QVERIFY(last > first);
        QCOMPARE(last, inputMaxHeight);
        QVERIFY(grew.size() >= 2);
    }

    // ---- reply and edit ----

    void replyAndEditChangeWhatIsSent()
    {
        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = openWindow(&host);
        window->setChatType(MessageBase::MsgMajorType_GroupChat);
        window->setChatId(QStringLiteral("room@conference.localhost"));
        host.show();
        window->showChatWindow();
        Message theirs = textMessage("t1", peer, "their words", at(20, 9));
        Message mine = textMessage("m1", me, "line one\nline two", at(20, 10));
        window->appendMessage(theirs);
        window->appendMessage(mine);
        QSignalSpy spy(window, &ChatWindow::command);

        window->bubble("t1")->replyMessage();
        QVERIFY(window->replyBar()->isVisible());
        QCOMPARE(window->replyBar()->summaryText(), QStringLiteral("their words"));
        typeText(window->input(), QStringLiteral("answer"));
        QTest::keyClick(window->input(), Qt::Key_Return);
        const Message reply = lastPayload(spy, CMD_SendMessage).value<Message>();
        QCOMPARE(reply.getReplyOnMessageId(), QStringLiteral("t1"));
        QCOMPARE(reply.getReplyOnThreadId(), QStringLiteral("room@conference.localhost"));
        QVERIFY(!window->replyBar()->isVisible());

        // Editing keeps the line break, sends an edit and nothing else.
        window->bubble("m1")->editMessage();
        QVERIFY(window->editBar()->isVisible());
        QCOMPARE(window->editBar()->summaryText(), QStringLiteral("line one line two"));
        QCOMPARE(window->input()->toPlainText(), QStringLiteral("line one\nline two"));
        const int sentBefore = commandsOf(spy).count(CMD_SendMessage);
        typeText(window->input(), QStringLiteral("!"));
        QTest::keyClick(window->input(), Qt::Key_Return);
        QCOMPARE(commandsOf(spy).count(CMD_SendMessage), sentBefore);
        const Message edit = lastPayload(spy, CMD_MessageEdited).value<Message>();
        QVERIFY(edit.getGroupControlMessage());
        QCOMPARE(edit.getEditMessage().getEditedMessageId(), QStringLiteral("m1"));
        QVERIFY(!window->editBar()->isVisible());

        // Closing the edit bar empties the input.
        window->bubble("m1")->editMessage();
        QTest::mouseClick(window->editBar()->findChild<FlatButton*>(), Qt::LeftButton);
        QVERIFY(!window->editBar()->isVisible());
        QVERIFY(window->input()->toPlainText().isEmpty());
    }

    void replyBarAndOutlineSummaries()
    {
        ReplyMessageWidget bar;
        Message text = textMessage("a", peer, "  many   words\nhere ", at(20, 9));
        bar.setMessage(text, text.getMessageId());
        QCOMPARE(bar.summaryText(), QStringLiteral("many words here"));
        // A kind with no word leaves no earlier summary behind.
        Message unknown = textMessage("b", peer, QString(), at(20, 9));
        unknown.setMinorType(MessageBase::MsgMinorType_File);
        bar.setMessage(unknown, unknown.getMessageId());
        QCOMPARE(bar.summaryText(), QString());

        Message image = textMessage("c", peer, "look", at(20, 9));
        image.setMinorType(MessageBase::MsgMinorType_File);
        FileMessage file;
        file.setFileType(FileMessage::MsgFileType_Image);
        image.setFileMessage(file);
        bar.setMessage(image, image.getMessageId());
        QCOMPARE(bar.summaryText(), QStringLiteral("look"));
        ReplyMessageOutLine outline;
        outline.setMessage(image);
        QCOMPARE(outline.summaryText(),
                 QCoreApplication::translate("ReplyMessageOutLine", "_MsgFileType_Image") +
                     QStringLiteral("look"));
        QSignalSpy clicked(&outline, &ReplyMessageOutLine::clicked);
        outline.resize(100, 40);
        outline.show();
        QTest::mouseClick(&outline, Qt::RightButton);
        QCOMPARE(clicked.size(), 0);
        QTest::mouseClick(&outline, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("c"));
    }

    void longRepliesShowTheirStart()
    {
        // The reply bar and a quoted reply show how the message begins, cut
        // at its end, whatever the direction of its text.
        for (const QString& start :
             {QStringLiteral("START"), QStringLiteral("\u0622\u063a\u0627\u0632")}) {
            QString body = start;
            for (int i = 0; i < 80; ++i)
                body += QStringLiteral(" word%1").arg(i);
            QWidget host;
            ChatWindow* window = openShownWindow(&host);
            const Message long_ = textMessage("long", peer, body, at(20, 9));
            window->appendMessage(long_);
            window->bubble("long")->replyMessage();
            QVERIFY(window->replyBar()->isVisible());
            QTRY_VERIFY(window->replyBar()->shownSummary().startsWith(start));
            QVERIFY(window->replyBar()->shownSummary().size() < body.size());
            QVERIFY(window->replyBar()->shownSummary().endsWith(QChar(0x2026)));

            ChatMessageWidget quoting(textMessage("q", me, "answer", at(20, 10)), 0, true, long_);
            QVERIFY(quoting.replyOutline());
            QVERIFY(quoting.replyOutline()->shownSummary().startsWith(start));
            QVERIFY(quoting.replyOutline()->shownSummary().size() < body.size());
        }
    }

    void inputStaysRightAlignedAfterSending()
    {
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QVERIFY(window->input()->alignment() & Qt::AlignRight);
        typeText(window->input(), QStringLiteral("hello"));
        QTest::keyClick(window->input(), Qt::Key_Return);
        QVERIFY(window->input()->toPlainText().isEmpty());
        QVERIFY(window->input()->alignment() & Qt::AlignRight);
        QVERIFY(window->input()->alignment() & Qt::AlignAbsolute);
        // The placeholder is drawn on the right with it.
        const QImage shot = window->input()->grab().toImage();
        const QRect ink = InkBounds::darkerThan(
            shot, 200, window->input()->viewport()->geometry().adjusted(1, 1, -1, -1));
        QVERIFY(!ink.isEmpty());
        QVERIFY2(
            ink.left() > shot.width() / 2,
            qPrintable(
                QStringLiteral("placeholder at x %1 of %2").arg(ink.left()).arg(shot.width())));
    }

    void placeholderFollowsAlignment_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("onTheRight");
        const QString english = QStringLiteral("compose message...");
        const QString persian = QStringLiteral(
            "\u067e\u06cc\u0627\u0645 \u0628\u0646\u0648\u06cc\u0633\u06cc\u062f...");
        const int right = int(Qt::AlignRight | Qt::AlignAbsolute);
        QTest::newRow("right-aligned, English, left-to-right")
            << english << int(Qt::LeftToRight) << right << true;
        QTest::newRow("right-aligned, Persian, right-to-left")
            << persian << int(Qt::RightToLeft) << right << true;
        QTest::newRow("right-aligned, Persian, left-to-right")
            << persian << int(Qt::LeftToRight) << right << true;
        QTest::newRow("left-aligned, English, right-to-left")
            << english << int(Qt::RightToLeft) << int(Qt::AlignLeft | Qt::AlignAbsolute) << false;
        QTest::newRow("default, Persian starts on the right")
            << persian << int(Qt::LeftToRight) << 0 << true;
        QTest::newRow("default, English starts on the left")
            << english << int(Qt::LeftToRight) << 0 << false;
    }

    void placeholderFollowsAlignment()
    {
        QFETCH(QString, hint);
        QFETCH(int, direction);
        QFETCH(int, alignment);
        QFETCH(bool, onTheRight);
        CustomTextEdit input;
        input.setLayoutDirection(Qt::LayoutDirection(direction));
        input.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        input.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        input.resize(400, 40);
        input.setPlaceholderText(hint);
        QCOMPARE(input.placeholderText(), hint);
        if (alignment != 0)
            input.setAlignment(Qt::Alignment(alignment));
        // The text cursor stays out of the picture.
        input.setCursorWidth(0);
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        // Inside the frame: where text goes.
        const QRect inside = input.viewport()->geometry().adjusted(1, 1, -1, -1);
        const QImage shot = input.grab().toImage();
        const QRect ink = InkBounds::darkerThan(shot, 200, inside);
        QVERIFY(!ink.isEmpty());
        const QString where = QStringLiteral("placeholder ink from x %1 to %2 of %3")
                                  .arg(ink.left())
                                  .arg(ink.right())
                                  .arg(shot.width());
        if (onTheRight)
            QVERIFY2(ink.left() > shot.width() / 2 && ink.right() > inside.right() - 20,
                     qPrintable(where));
        else
            QVERIFY2(ink.right() < shot.width() / 2 && ink.left() < inside.left() + 20,
                     qPrintable(where));
        // Typed text takes its place.
        input.setPlainText(QStringLiteral("."));
        QVERIFY(InkBounds::darkerThan(input.grab().toImage(), 200, inside).width() < 10);
        input.clear();
        QVERIFY(InkBounds::darkerThan(input.grab().toImage(), 200, inside).width() > 10);
    }

    // ---- typed text and markup ----

    void bodiesShowAsTyped_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        const QString typed = QStringLiteral("a<b>bold</b> & c > d \"q\" 1<2");
        // The user's own message comes back with the text as typed.
        QTest::newRow("own text, bare") << typed << typed;
        // A received text has its markup characters escaped by the core.
        QTest::newRow("received, escaped") << HtmlManager::insertHtmlTags(typed) << typed;
        const QString hostile = QStringLiteral(
            "<img src=\"file:///etc/hostname\"/><a href=\"https://example.org/\">elsewhere</a>"
            "<script>alert(1)</script><table><tr><td>cell</td></tr></table><font "
            "color=\"red\">red</font>&nbsp;&copy;");
        QTest::newRow("bare markup never renders") << hostile << hostile;
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree<br />four")
                                     << QStringLiteral("one\ntwo\nthree\nfour");
    }

    void bodiesShowAsTyped()
    {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        for (const QString& sender : {me, peer}) {
            ChatMessageWidget bubble(textMessage("t", sender, body, at(20, 9)),
                                     sender == me ? 0 : 1, false, Message());
            QCOMPARE(bubble.bodyPlainText(), shown);
            QVERIFY(!bubble.bodyHtml().contains(QStringLiteral("file:///")) ||
                    bubble.bodyHtml().contains(QStringLiteral("&lt;img")));
        }
    }

    // The body is driven as a person does: a click on a link reports it, a
    // drag selects (and opens nothing), a double click takes a word, the copy
    // key copies the selection, and the own bubble's text is drawn white.
    void bodyTakesClicksDragsAndCopy()
    {
        const QString body = HtmlManager::insertHtmlTags(QStringLiteral("read @someone now"));
        QWidget host;
        loadStyleSheet(&host);
        auto* bubble = new ChatMessageWidget(textMessage("b", me, body, at(20, 9)), 0, false,
                                             Message(), &host);
        host.resize(400, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        MessageBody* text = bubble->bodyWidget();
        QSignalSpy links(text, &MessageBody::anchorClicked);
        const QTextCursor mention = text->document()->find(QStringLiteral("@someone"));
        QVERIFY(!mention.isNull());
        QTextCursor inside(text->document());
        inside.setPosition(mention.selectionStart() + 3);
        const QPoint onLink = text->cursorRect(inside).center();
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, onLink);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().first().toUrl().toString(), QStringLiteral("@someone"));

        // From the first word across the link: a selection, no link opened.
        const QPoint start = text->cursorRect(QTextCursor(text->document())).center();
        QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, start);
        QMouseEvent drag(QEvent::MouseMove, onLink, text->mapToGlobal(onLink), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text, &drag);
        QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, onLink);
        QCOMPARE(links.size(), 1);
        QVERIFY(text->textCursor().selectedText().startsWith(QStringLiteral("read @so")));
        QCOMPARE(bubble->prepareMenu().last()->text(), QStringLiteral("_CopySelectedText"));

        QTest::mouseDClick(text, Qt::LeftButton, Qt::NoModifier, start);
        QCOMPARE(text->textCursor().selectedText(), QStringLiteral("read"));
        QApplication::clipboard()->clear();
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("read"));

        // Drawn in the style sheet's colour for the own bubble's text.
        text->setTextCursor(QTextCursor(text->document()));
        const QImage image = text->grab().toImage();
        bool white = false;
        for (int y = 0; y < image.height() && !white; ++y)
            for (int x = 0; x < image.width() && !white; ++x)
                white = image.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY(white);
    }

    void emojiAndLinksStayMarkup()
    {
        const QString body =
            HtmlManager::insertHtmlTags(QString::fromUtf8("hi \xF0\x9F\x98\x80 @someone & <b>"));
        ChatMessageWidget bubble(textMessage("t", peer, body, at(20, 9)), 1, false, Message());
        QTextDocument* document = bubble.bodyWidget()->document();
        int images = 0;
        QStringList anchors;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat() &&
                    format.toImageFormat().name().startsWith(QStringLiteral(":/emojis/png/")))
                    ++images;
                if (format.isAnchor())
                    anchors << format.anchorHref();
            }
        }
        QCOMPARE(images, 1);
        QCOMPARE(anchors, QStringList({"@someone"}));
        QVERIFY(bubble.bodyPlainText().endsWith(QStringLiteral(" & <b>")));
        // A link whose text is not its address is not one the link marking
        // made: it shows as text.
        ChatMessageWidget other(textMessage("o", peer, "<a href=\"@someone\">@else</a>", at(20, 9)),
                                1, false, Message());
        QCOMPARE(other.bodyPlainText(), QStringLiteral("<a href=\"@someone\">@else</a>"));
    }

    void typedMarkupGoesOutAndEditsAsTyped()
    {
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QSignalSpy spy(window, &ChatWindow::command);
        const QString typed = QStringLiteral("x<i>y</i> & z > w");
        typeText(window->input(), typed);
        QTest::keyClick(window->input(), Qt::Key_Return);
        Message sent = lastPayload(spy, CMD_SendMessage).value<Message>();
        // The body is in the form a peer's text is kept in: escaped, so its
        // plain text is exactly what was typed.
        QCOMPARE(sent.getMessageBody(), HtmlManager::insertHtmlTags(typed));
        QCOMPARE(HtmlManager::toPlainText(sent.getMessageBody()), typed);
        // The core answers with the message as stored: the text as typed.
        sent.setMessageId(QStringLiteral("own"));
        window->appendMessage(sent);
        QCOMPARE(window->bubble("own")->bodyPlainText(), typed);
        // Editing puts the same text back into the input, tags and all.
        Message stored =
            textMessage("own2", me, HtmlManager::insertHtmlTags("x<i>y</i> & z"), at(20, 9));
        window->appendMessage(stored);
        window->bubble("own2")->editMessage();
        QCOMPARE(window->input()->toPlainText(), QStringLiteral("x<i>y</i> & z"));
        QTest::keyClick(window->input(), Qt::Key_Return);
        const Message edit = lastPayload(spy, CMD_MessageEdited).value<Message>();
        QCOMPARE(HtmlManager::toPlainText(edit.getEditMessage().getEditedText()),
                 QStringLiteral("x<i>y</i> & z"));
    }

    // An edit replaces one message's text: one longer than a message is not
    // sent, and nothing typed is lost; shortened, it goes.
    void editLongerThanOneMessageIsRefusedAndKept()
    {
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QSignalSpy spy(window, &ChatWindow::command);
        window->appendMessage(textMessage("own3", me, "short", at(20, 9)));
        window->bubble("own3")->editMessage();
        QVERIFY(window->editBar()->isVisible());
        const QString longText(5000, QLatin1Char('w'));
        QGuiApplication::clipboard()->setText(longText);
        QTest::keyClick(window->input(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window->input(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(window->input()->toPlainText(), longText);
        QTest::keyClick(window->input(), Qt::Key_Return);
        QCOMPARE(commandsOf(spy).count(CMD_MessageEdited), 0);
        QCOMPARE(commandsOf(spy).count(CMD_SendMessage), 0);
        QCOMPARE(window->input()->toPlainText(), longText);
        QVERIFY(window->editBar()->isVisible());

        for (int i = 0; i < 1000; ++i)
            QTest::keyClick(window->input(), Qt::Key_Backspace);
        QTest::keyClick(window->input(), Qt::Key_Return);
        const Message edit = lastPayload(spy, CMD_MessageEdited).value<Message>();
        QCOMPARE(HtmlManager::toPlainText(edit.getEditMessage().getEditedText()),
                 QString(4000, QLatin1Char('w')));
        QVERIFY(!window->editBar()->isVisible());
    }

    void typedTextShowsAsTypedOnBothSides_data() { addTypedTextRows(); }

    void typedTextShowsAsTypedOnBothSides()
    {
        QFETCH(QString, typed);
        QFETCH(int, pictures);
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        QSignalSpy spy(window, &ChatWindow::command);
        // Whole characters, as a keyboard gives them.
        for (const uint c : typed.toUcs4())
            QTest::sendKeyEvent(QTest::KeyAction::Click, window->input(), Qt::Key_unknown,
                                QString::fromUcs4(&c, 1), Qt::NoModifier);
        QTest::keyClick(window->input(), Qt::Key_Return);
        Message sent = lastPayload(spy, CMD_SendMessage).value<Message>();
        // What travels is what was typed (the client sends the body's plain
        // text), and the receiver keeps it in the very form the sender does.
        const QString wire = HtmlManager::toPlainText(sent.getMessageBody());
        QCOMPARE(wire, typed);
        QCOMPARE(HtmlManager::insertHtmlTags(wire), sent.getMessageBody());
        sent.setMessageId(QStringLiteral("own"));
        window->appendMessage(sent);
        window->appendMessage(
            textMessage("theirs", peer, HtmlManager::insertHtmlTags(wire), at(20, 9)));
        for (const char* id : {"own", "theirs"}) {
            ChatMessageWidget* bubble = window->bubble(QLatin1String(id));
            QVERIFY(bubble);
            QCOMPARE(bubble->shownText(), typed);
            QCOMPARE(bubble->bodyHtml().count(QStringLiteral(":/emojis/png/")), pictures);
        }
    }
};

QTEST_MAIN(TestChatInput)
#include "tst_chatinput.moc"
