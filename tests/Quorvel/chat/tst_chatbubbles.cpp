// The bubbles of a chat window offscreen: ticks, the not-sent reason, looks,
// sender colours, the context menu and links. Screens are saved under the build
// folder.
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/editmessagewidget.h"
#include "chat/messagebody.h"
#include "chat/replymessageoutline.h"
#include "chat/replymessagewidget.h"
#include "chat/sendername.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "colourcontrast.h"
#include "foundation/desktopopener.h"
#include "foundation/htmlmanager.h"
#include "foundation/linkgenerator.h"
#include "inkbounds.h"
#include "model/members.h"
#include "shell/channeltab.h"
#include "shell/chattab.h"
#include "shell/grouptab.h"
#include "shell/stylesheetloader.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/interfacescale.h"
#include "widgets/phonetext.h"
#include "widgets/popupwarning.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <functional>

class TestChatBubbles : public QObject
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

    // ---- bubbles ----

    void ticksFollowTheState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("reason");
        const QString none;
        const QString noSpace = QStringLiteral("_NotSentNoDiskSpace");
        const QString refused = QStringLiteral("_NotSentRefused");
        QTest::newRow("draft") << 0 << 0 << QStringLiteral("o") << none;
        QTest::newRow("not sent") << 1 << 0 << QStringLiteral("msgStateNotSentKEY") << none;
        QTest::newRow("sent") << 2 << 0 << QStringLiteral("msgStateSentKEY") << none;
        QTest::newRow("delivered") << 3 << 0 << QStringLiteral("msgStateDeliveredKEY") << none;
        QTest::newRow("seen") << 4 << 0 << QStringLiteral("msgStateSeenKEY") << none;
        QTest::newRow("out of range keeps the last")
            << 5 << 0 << QStringLiteral("msgStateSentKEY") << none;
        // A message that cannot go out says so, and why, instead of waiting.
        QTest::newRow("not sent, no disk space")
            << 1 << 1 << QStringLiteral("msgStateFailedKEY") << noSpace;
        QTest::newRow("not sent, refused")
            << 1 << 2 << QStringLiteral("msgStateFailedKEY") << refused;
        // Once on its way, an old reason no longer shows.
        QTest::newRow("sent after all") << 2 << 1 << QStringLiteral("msgStateSentKEY") << none;
        QTest::newRow("unknown reason") << 1 << 9 << QStringLiteral("msgStateFailedKEY") << refused;
    }

    void ticksFollowTheState()
    {
        QFETCH(int, state);
        QFETCH(int, failure);
        QFETCH(QString, tick);
        QFETCH(QString, reason);
        Message m = textMessage("x", me, "mine", at(20, 9));
        m.setState(MessageBase::MsgState_Sent);
        ChatMessageWidget mine(m, 0, false, Message());
        mine.setState(MessageBase::MsgState(state), MessageBase::SendFailure(failure));
        QCOMPARE(mine.tickKey(), tick);
        const QString said =
            reason.isEmpty()
                ? QString()
                : QCoreApplication::translate("ChatMessageWidget", reason.toLatin1().constData());
        QCOMPARE(mine.failureText(), said);
        auto* note = mine.findChild<QLabel*>(QStringLiteral("ChatMessageFailure"));
        QCOMPARE(note && !note->isHidden(), !said.isEmpty());
        ChatMessageWidget theirs(textMessage("y", peer, "theirs", at(20, 9)), 1, false, Message());
        theirs.setState(MessageBase::MsgState_NotSent, MessageBase::SendFailure_Refused);
        QVERIFY(theirs.tickKey().isEmpty());
        QVERIFY(!theirs.findChild<QLabel*>(QStringLiteral("ChatMessageFailure")));
    }

    // The tick on the user's own bubble reads on the bubble's green in every
    // state: its most distinct pixel, as drawn, stands at least 3:1 from the
    // bubble's colour.
    void ownTicksStandOutFromTheBubble_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("not sent") << int(MessageBase::MsgState_NotSent);
        QTest::newRow("sent") << int(MessageBase::MsgState_Sent);
        QTest::newRow("delivered") << int(MessageBase::MsgState_Delivered);
        QTest::newRow("seen") << int(MessageBase::MsgState_Seen);
    }

    void ownTicksStandOutFromTheBubble()
    {
        QFETCH(int, state);
        QWidget host;
        loadStyleSheet(&host);
        host.resize(400, 200);
        Message m = textMessage("x", me, "mine", at(20, 9));
        m.setState(MessageBase::MsgState_Sent);
        auto* bubble = new ChatMessageWidget(m, 0, false, Message(), &host);
        bubble->setState(MessageBase::MsgState(state), MessageBase::SendFailure_None);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QLabel* tick = nullptr;
        for (QLabel* label : bubble->findChildren<QLabel*>()) {
            if (label->pixmap() && !label->pixmap()->isNull() && label->isVisible())
                tick = label;
        }
        QVERIFY(tick);
        auto* frame = bubble->findChild<QFrame*>(QStringLiteral("Sender"));
        QVERIFY(frame);
        const QImage shot = host.grab().toImage();
        // The bubble's colour: the one most of its frame is drawn in.
        QHash<QRgb, int> counts;
        const QRect bubbleArea(frame->mapTo(&host, QPoint(0, 0)), frame->size());
        for (int y = bubbleArea.top(); y <= bubbleArea.bottom(); ++y) {
            for (int x = bubbleArea.left(); x <= bubbleArea.right(); ++x)
                ++counts[shot.pixel(x, y)];
        }
        QRgb behind = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(behind))
                behind = it.key();
        }
        // The tick's picture only: the label may reach past the bubble's
        // rounded corner.
        const QRect picture = QStyle::alignedRect(tick->layoutDirection(), tick->alignment(),
                                                  tick->pixmap()->size(), tick->contentsRect());
        const QRect tickArea(tick->mapTo(&host, picture.topLeft()), picture.size());
        double best = 1;
        QColor drawn;
        for (int y = tickArea.top(); y <= tickArea.bottom(); ++y) {
            for (int x = tickArea.left(); x <= tickArea.right(); ++x) {
                const double ratio = colourContrast(shot.pixelColor(x, y), QColor(behind));
                if (ratio > best) {
                    best = ratio;
                    drawn = shot.pixelColor(x, y);
                }
            }
        }
        saveShot(&host, QStringLiteral("own-tick-%1.png").arg(state));
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3")
                                             .arg(drawn.name(), QColor(behind).name())
                                             .arg(best, 0, 'f', 2)));
    }

    // A stored message refused for good reads so when its bubble is built
    // again (after a restart), and the reason shows whole in Persian, right
    // to left, inside its bubble; once it goes out after all the reason goes.
    void notSentReasonShownWholeFromTheStore()
    {
        QTranslator persian;
        QVERIFY(persian.load(QStringLiteral(":/Lng/quorvel_persian.qm")));
        QCoreApplication::installTranslator(&persian);
        for (const MessageBase::SendFailure why :
             {MessageBase::SendFailure_NoSpace, MessageBase::SendFailure_Refused}) {
            for (const QString& body : {QStringLiteral("ok"), QString(60, QLatin1Char('w'))}) {
                Message stored = textMessage("r", me, body, at(20, 9));
                stored.setState(MessageBase::MsgState_NotSent);
                stored.setSendFailure(why);
                Message read;
                QVERIFY(read.fromDBJson(stored.toDBJson()));
                QWidget board;
                board.setLayoutDirection(Qt::RightToLeft);
                auto* bubble = new ChatMessageWidget(read, 0, false, Message(), &board);
                board.resize(600, 400);
                board.show();
                QVERIFY(QTest::qWaitForWindowExposed(&board));
                QCOMPARE(bubble->tickKey(), QStringLiteral("msgStateFailedKEY"));
                auto* note = bubble->findChild<QLabel*>(QStringLiteral("ChatMessageFailure"));
                QVERIFY(note && note->isVisible());
                QVERIFY(note->text().startsWith(QStringLiteral("ارسال نشد")));
                QCOMPARE(note->text(), bubble->failureText());
                // Every line of it inside the label, the label inside the bubble.
                const QRect box = note->contentsRect();
                const QRect needed = note->fontMetrics().boundingRect(
                    box, Qt::TextWordWrap | int(note->alignment()), note->text());
                QVERIFY2(needed.width() <= box.width() && needed.height() <= box.height(),
                         qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                        .arg(needed.width())
                                        .arg(needed.height())
                                        .arg(box.width())
                                        .arg(box.height())));
                QWidget* frame = note->parentWidget();
                QVERIFY(frame->rect().contains(note->geometry()));
                QVERIFY(bubble->rect().contains(frame->geometry()));
                bubble->setState(MessageBase::MsgState_Sent);
                QVERIFY(note->isHidden());
                QCOMPARE(bubble->tickKey(), QStringLiteral("msgStateSentKEY"));
            }
        }
        QCoreApplication::removeTranslator(&persian);
    }

    void bubbleLooks()
    {
        QCOMPARE(ChatMessageWidget::userColor(QStringLiteral("ab")), QColor("#547bca"));
        // Plain text from a peer is never read as markup.
        Message hostile = textMessage("h", peer, "&lt;b&gt;bold&lt;/b&gt;", at(20, 9, 5));
        ChatMessageWidget bubble(hostile, 1, false, Message());
        QCOMPARE(bubble.bodyPlainText(), QStringLiteral("<b>bold</b>"));
        QCOMPARE(bubble.timeText(), QStringLiteral("09:05"));
        // Long text wraps at 290 pixels.
        ChatMessageWidget wide(
            textMessage("w", peer, QString(80, QLatin1Char('w')) + " end", at(20, 9)), 1, false,
            Message());
        QCOMPARE(wide.bodyWidget()->width(), 290);
        Message edited = textMessage("e", me, "changed", at(20, 9));
        edited.setEdited(true);
        ChatMessageWidget mark(edited, 0, false, Message());
        QVERIFY(mark.editedMarkShown());
        Message control = textMessage("c", peer, "Ann joined", at(20, 9),
                                      MessageBase::MsgMajorType_ControlMessage);
        ChatMessageWidget notice(control, 1, false, Message());
        QVERIFY(notice.tickKey().isEmpty());
        QVERIFY(notice.senderText().isEmpty());
    }

    // A group notice's pill holds its whole text in the font it is drawn in;
    // past a bubble's width it ends in "…" and its tooltip tells it whole.
    void noticePillsHoldTheirText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << QStringLiteral("Ann joined") << false;
        QTest::newRow("persian") << QString::fromUtf8(
                                        "\u200f\u2068مریم مریمی\u2069 به گروه افزوده شد")
                                 << false;
        QTest::newRow("long name") << (QStringLiteral("\u2068") + QString(60, QLatin1Char('m')) +
                                       QStringLiteral("\u2069 was added"))
                                   << true;
    }

    void noticePillsHoldTheirText()
    {
        QFETCH(QString, text);
        QFETCH(bool, elided);
        QWidget host;
        loadStyleSheet(&host);
        host.resize(520, 200);
        Message control =
            textMessage("c", peer, text, at(20, 9), MessageBase::MsgMajorType_ControlMessage);
        auto* notice = new ChatMessageWidget(control, 1, false, Message(), &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        MessageBody* body = notice->bodyWidget();
        QTextDocument* document = body->document();
        // Everything the document lays out, margins included, is inside the pill.
        const qreal needed = document->idealWidth() + 2 * document->documentMargin();
        QVERIFY2(body->width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(body->width()).arg(needed)));
        QVERIFY(body->height() >= document->size().height());
        QVERIFY(body->width() <= ChatMessageWidget::bodyMaxWidth);
        const QString shown = body->toPlainText();
        QCOMPARE(shown.contains(QChar(0x2026)), elided);
        QCOMPARE(body->toolTip(), elided ? text : QString());
        if (!elided)
            QCOMPARE(shown, text);
        saveShot(
            &host,
            QStringLiteral("notice-pill-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'));
    }

    // A bubble in view keeps its text shaped between paints: once edited it
    // paints the new text (and its new clock time) exactly as a bubble made
    // for the edited message does, never the glyphs of the text before.
    void anEditedBubblePaintsItsNewText_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("edited");
        QTest::newRow("own, longer") << 0 << QStringLiteral("the text as it reads after the edit");
        QTest::newRow("peer's, shorter") << 1 << QStringLiteral("short");
        QTest::newRow("peer's, right to left") << 1 << QStringLiteral("متن ویرایش شده");
    }
    void anEditedBubblePaintsItsNewText()
    {
        QFETCH(int, side);
        QFETCH(QString, edited);
        QWidget host;
        loadStyleSheet(&host);
        host.resize(400, 300);
        const QString sender = side == 0 ? me : QStringLiteral("peer");
        Message m = textMessage("e", sender, "the text before the edit", at(20, 9));
        auto* bubble = new ChatMessageWidget(m, side, false, Message(), &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Painted once, so that whatever it keeps of its text is kept.
        const QImage before = bubble->bodyWidget()->grab().toImage();
        m.setMessageBody(edited);
        m.setSendTimeInGMT(at(21, 45));
        bubble->setMessage(m);
        bubble->setSendTime(m.getSendTimeInGMT());
        QWidget freshHost;
        loadStyleSheet(&freshHost);
        freshHost.resize(400, 300);
        auto* fresh = new ChatMessageWidget(m, side, false, Message(), &freshHost);
        freshHost.show();
        QVERIFY(QTest::qWaitForWindowExposed(&freshHost));
        QCOMPARE(bubble->bodyWidget()->size(), fresh->bodyWidget()->size());
        const QImage body = bubble->bodyWidget()->grab().toImage();
        QVERIFY(body != before);
        QCOMPARE(body, fresh->bodyWidget()->grab().toImage());
        QLabel* clock =
            bubble->findChild<QLabel*>(side == 0 ? QStringLiteral("ChatMessageSentTimeByMe")
                                                 : QStringLiteral("ChatMessageSentTimeByOthers"));
        QLabel* freshClock = fresh->findChild<QLabel*>(clock->objectName());
        QVERIFY(clock && freshClock);
        QCOMPARE(clock->text(), freshClock->text());
        QCOMPARE(clock->grab().toImage(), freshClock->grab().toImage());
    }

    // The program's style sheet gives every widget a text colour; a group
    // bubble's sender name is still painted in the sender's own colour,
    // without a style sheet per bubble.
    void senderNamesArePaintedInTheirColour()
    {
        QWidget host;
        loadStyleSheet(&host);
        host.resize(400, 300);
        const QString sender = QStringLiteral("ab");
        Message m =
            textMessage("g", sender, "hello room", at(20, 9), MessageBase::MsgMajorType_GroupChat);
        auto* bubble = new ChatMessageWidget(m, 1, false, Message(), &host);
        bubble->setSenderLabel(QStringLiteral("Ann"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Drawn by the name itself: no style sheet of its own to polish.
        SenderName* name = bubble->findChild<SenderName*>();
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Ann"));
        QVERIFY(name->styleSheet().isEmpty());
        QCOMPARE(bubble->senderText(), QStringLiteral("Ann"));
        const QImage image = name->grab().toImage();
        const QColor wanted = ChatMessageWidget::userColor(sender);
        int inColour = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - wanted.red()) < 12 && qAbs(c.green() - wanted.green()) < 12 &&
                    qAbs(c.blue() - wanted.blue()) < 12)
                    ++inColour;
            }
        }
        QVERIFY2(inColour > 10,
                 qPrintable(QStringLiteral("%1 pixels in the sender's colour").arg(inColour)));
    }

    // A sender's name too long for its bubble ends in "…" at the name's own
    // end, whatever the direction of the program around it, and is measured
    // as it is drawn: its start is not cut off.
    void aCutSenderNameEndsInItsEllipsis_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("name");
        QTest::newRow("Latin, right to left")
            << Qt::RightToLeft << QStringLiteral("Reza the very long nickname of Tehran city 2024");
        QTest::newRow("Persian, right to left")
            << Qt::RightToLeft
            << QString::fromUtf8("رضا با نام خانوادگی بسیار بلند از شهر تهران و اصفهان");
    }

    void aCutSenderNameEndsInItsEllipsis()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, name);
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        QGuiApplication::setLayoutDirection(direction);
        const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
        QWidget host;
        host.setLayoutDirection(direction);
        auto* label = new SenderName(&host);
        label->setName(name, Qt::black);
        label->setGeometry(0, 0, 160, label->sizeHint().height());
        host.resize(200, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage picture = label->grab().toImage();
        QVERIFY2(label->shownText().endsWith(QChar(0x2026)), qPrintable(label->shownText()));
        const QRect ink = InkBounds::darkerThan(picture, 160);
        QVERIFY(!ink.isEmpty());
        // Three dots end the name: the ink in its last columns is a dot's
        // height, where a letter would stand much taller.
        // Drawn whole from its start: nothing is cut at the far side.
        const int startColumn = name.isRightToLeft() ? ink.right() : ink.left();
        QVERIFY2(startColumn > 0 && startColumn < picture.width() - 1,
                 qPrintable(QStringLiteral("the name's start at %1 of %2")
                                .arg(startColumn)
                                .arg(picture.width())));
        const int endColumn = name.isRightToLeft() ? ink.left() : ink.right() - 2;
        const QRect dots =
            InkBounds::darkerThan(picture, 160, QRect(endColumn, ink.top(), 3, ink.height()));
        QVERIFY2(!dots.isEmpty() && dots.height() <= ink.height() / 4,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels high")
                                .arg(label->shownText())
                                .arg(dots.height())
                                .arg(ink.height())));
    }

    void contextMenuOffersWhatApplies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QStringList>("actions");
        const QString reply = QStringLiteral("_ReplyMessage");
        const QString edit = QStringLiteral("_EditMessage");
        const QString copy = QStringLiteral("_CopyText");
        // A post that can be liked is liked from the menu too.
        QTest::newRow("their channel post")
            << 3 << peer << 1 << QStringList{copy, QStringLiteral("_LikeMessage")};
        QTest::newRow("own group text") << 2 << me << 1 << QStringList{reply, edit, copy};
        QTest::newRow("own image") << 1 << me << 3 << QStringList{reply, copy};
        QTest::newRow("their text") << 1 << peer << 1 << QStringList{reply, copy};
    }

    void contextMenuOffersWhatApplies()
    {
        QFETCH(int, kind);
        QFETCH(QString, sender);
        QFETCH(int, minor);
        QFETCH(QStringList, actions);
        Message m = textMessage("m", sender, "text", at(20, 9), MessageBase::MsgMajorType(kind));
        m.setMinorType(MessageBase::MsgMinorType(minor));
        ChatMessageWidget bubble(m, sender == me ? 0 : 1, false, Message());
        QStringList texts;
        for (QAction* action : bubble.prepareMenu())
            texts << action->text();
        QCOMPARE(texts, actions);
        bubble.bodyWidget()->selectAll();
        QStringList selected;
        for (QAction* action : bubble.prepareMenu())
            selected << action->text();
        QVERIFY(selected.contains(QStringLiteral("_CopySelectedText")));
        QVERIFY(!selected.contains(QStringLiteral("_CopyText")));
    }

    void linksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("looksUp");
        QTest::addColumn<bool>("opens");
        const QString host = LinkGenerator::getPublicLinkHost();
        QTest::newRow("https channel link")
            << QStringLiteral("https://%1/news").arg(host) << true << false;
        QTest::newRow("host in the query")
            << QStringLiteral("https://other.example/?u=http://%1/x").arg(host) << true << false;
        QTest::newRow("mention") << QStringLiteral("@someone") << true << false;
        QTest::newRow("other site") << QStringLiteral("https://example.org/") << false << true;
        QTest::newRow("plain http") << QStringLiteral("http://example.org/a?b=1") << false << true;
        QTest::newRow("other scheme") << QStringLiteral("ftp://example.org/") << false << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname") << false << false;
    }

    void linksOpen()
    {
        // The service's links are looked up, other web links open in the
        // browser, anything else does nothing.
        QFETCH(QString, link);
        QFETCH(bool, looksUp);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        DesktopOpener::setHandler([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        ChatMessageWidget bubble(textMessage("l", peer, "link", at(20, 9)), 1, false, Message());
        QSignalSpy spy(&bubble, &ChatMessageWidget::command);
        bubble.linkActivated(QUrl(link));
        DesktopOpener::setHandler(DesktopOpener::Handler());
        QCOMPARE(spy.size(), looksUp ? 1 : 0);
        if (looksUp) {
            QCOMPARE(spy.at(0).at(0).toInt(), int(CMD_Lookup));
            QCOMPARE(spy.at(0).at(1).toString(), QUrl(link).toString());
        }
        QCOMPARE(opened, opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>());
    }

    void onlyLinksThatOpenAreDrawnAsLinks()
    {
        // A #-word is marked by the link marking but no click would open it:
        // it shows as its text, not as a link.
        const QString body = HtmlManager::insertHtmlTags(QStringLiteral("#news and @someone"));
        ChatMessageWidget bubble(textMessage("t", peer, body, at(20, 9)), 1, false, Message());
        QCOMPARE(bubble.shownText(), QStringLiteral("#news and @someone"));
        QVERIFY(!bubble.bodyHtml().contains(QStringLiteral("href=\"#news\"")));
        QVERIFY(bubble.bodyHtml().contains(QStringLiteral("href=\"@someone\"")));
    }

    // A mention on the own green bubble is white like its text; on others'
    // bubbles it keeps the palette's link colour. Both stay underlined.
    void linksReadOnTheirBubble_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("own green bubble: white") << 0 << QColor(Qt::white);
        QTest::newRow("others' bubble: the link colour")
            << 1 << QGuiApplication::palette().link().color();
    }

    void linksReadOnTheirBubble()
    {
        QFETCH(int, side);
        QFETCH(QColor, colour);
        QVERIFY(QGuiApplication::palette().link().color() != QColor(Qt::white));
        const QString body = HtmlManager::insertHtmlTags(QStringLiteral("ask @someone first"));
        ChatMessageWidget bubble(textMessage("c", side == 0 ? me : peer, body, at(20, 9)), side,
                                 false, Message());
        QTextDocument* document = bubble.bodyWidget()->document();
        const QTextCursor mention = document->find(QStringLiteral("@someone"));
        QVERIFY(!mention.isNull());
        QTextCursor inside(document);
        inside.setPosition(mention.selectionStart() + 1);
        const QTextCharFormat link = inside.charFormat();
        QVERIFY(link.isAnchor());
        QCOMPARE(link.foreground().color(), colour);
        QVERIFY(link.fontUnderline());
        // The plain words around it are not links and keep the body's colour.
        inside.setPosition(1);
        QVERIFY(!inside.charFormat().isAnchor());
        QVERIFY(inside.charFormat().foreground().color() != colour ||
                inside.charFormat().foreground().style() == Qt::NoBrush);
    }

    // ---- screens ----

    void screens()
    {
        QWidget host;
        loadStyleSheet(&host);
        host.resize(520, 1000);
        ChatWindow* window = openWindow(&host);
        Contact contact;
        contact.setNumber(peer);
        contact.setNickName(QString::fromUtf8("مریم"));
        contact.setIsMyContact(true);
        window->setContact(contact);
        window->setContactProfile(contact);
        host.show();
        window->showChatWindow();
        QList<Message> list;
        list << textMessage("s1", peer, QString::fromUtf8("سلام! حالت چطوره؟"), at(19, 21, 5));
        list << textMessage("s2", me, "Hello, all good \xF0\x9F\x98\x80 and you?", at(19, 21, 7));
        list.last().setState(MessageBase::MsgState_Seen);
        list.last().setMessageBody(HtmlManager::insertHtmlTags(list.last().getMessageBody()));
        for (int s = 0; s <= 4; ++s) {
            Message m = textMessage(QStringLiteral("t%1").arg(s), me,
                                    QStringLiteral("state %1").arg(s), at(20, 9, s));
            m.setState(MessageBase::MsgState(s));
            list << m;
        }
        Message edited = textMessage("e1", peer, QString::fromUtf8("ویرایش شد"), at(20, 10));
        edited.setEdited(true);
        list << edited;
        for (const Message& m : list)
            window->appendMessage(m);
        MessagePair pair;
        Message answer = textMessage("r1", me, QString::fromUtf8("جواب: خوبم"), at(20, 11));
        answer.setReplyOnMessageId("s1");
        answer.setState(MessageBase::MsgState_Seen);
        pair.setMessage(answer);
        pair.setReplyMessage(list.first());
        window->appendMessagePair(pair);
        Members peerName;
        peerName.setRequestId(peer);
        Profile profile;
        profile.setMemberID(peer);
        profile.setNickName(QString::fromUtf8("مریم"));
        peerName.addProfile(profile);
        window->setMembersProfiles(peerName);
        QTest::qWait(100);
        saveShot(&host, QStringLiteral("chat-one-to-one.png"));

        QWidget groupHost;
        loadStyleSheet(&groupHost);
        groupHost.resize(520, 600);
        ChatWindow* group = openWindow(&groupHost, QStringLiteral("room"));
        GroupInfo info;
        info.setJid(QStringLiteral("room"));
        info.setName(QStringLiteral("Team room"));
        info.setMemberCount(4);
        group->setGroupProfile(info);
        groupHost.show();
        group->showChatWindow();
        Members names;
        names.setRequestId(QStringLiteral("room"));
        const QStringList senders{"ann", "bob", "cyrus", "dara"};
        int i = 0;
        for (const QString& s : senders) {
            Message m = textMessage(QStringLiteral("g%1").arg(i), s, QStringLiteral("hi from ") + s,
                                    at(20, 12, i), MessageBase::MsgMajorType_GroupChat);
            m.setChatId(QStringLiteral("room"));
            group->appendMessage(m);
            Profile p;
            p.setMemberID(s);
            p.setNickName(s.at(0).toUpper() + s.mid(1));
            names.addProfile(p);
            ++i;
        }
        group->setMembersProfiles(names);
        QTest::qWait(100);
        saveShot(&groupHost, QStringLiteral("chat-group.png"));
    }
};

QTEST_MAIN(TestChatBubbles)
#include "tst_chatbubbles.moc"
