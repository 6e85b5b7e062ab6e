// What the chat server will not take, through real programs on prosody: a
// message to an account the server does not have, or one the server counts
// and refuses after, is shown and stored not sent with its reason within
// seconds and the next message goes; an edit
// longer than one message is refused with the reason in the window's words,
// and a text after it arrives within seconds, also after a restart.

#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "laterefusal.h"
#include "model/message.h"
#include "prosodyserver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

const int kCmdMessageEdited = 50;
const int kCmdToastMessage = 72;

// The core's state answer for the message: "notSent" with the failure.
CoreProcess::Match notSentFor(const QString& messageId)
{
    return [messageId](const QJsonObject& line) {
        const QJsonObject value = line.value("value").toObject();
        return line.value("command").toInt() == kCmdMessageStateChange &&
               value.value("messageId").toString() == messageId &&
               value.value("failure").toInt() != MessageBase::SendFailure_None;
    };
}

QString shownId(const CoreProcess& core, int line)
{
    return pairMessage(core.lines().at(line)).value("MESSAGE_ID").toString();
}

// The message as the core's store holds it (empty when it is not there).
QJsonObject storedMessage(CoreProcess* core, const QString& chatId, const QString& messageId)
{
    const int from = core->lineCount();
    core->send(kCmdGetChatMessages,
               QJsonObject{{"chatId", chatId}, {"messageId", ""}, {"number", 50}, {"chatType", 1}});
    const int answered = core->waitFor(
        [&](const QJsonObject& line) {
            return line.value("command").toInt() == kCmdGetChatMessages &&
                   line.value("value").toObject().value("chatId").toString() == chatId;
        },
        20000, from);
    if (answered < 0)
        return {};
    for (const QJsonValue& message :
         core->lines().at(answered).value("value").toObject().value("messages").toArray()) {
        if (message.toObject().value("MESSAGE_ID").toString() == messageId)
            return message.toObject();
    }
    return {};
}

} // namespace

class TestRefusedAndLong : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedMessageIsShownNotSentAndTheNextGoes();
    void refusedAfterTheCountIsNotSentAndStaysSo();
    void longEditIsToldAndTheNextTextGoes();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b}); }

    QTemporaryDir root;
    QTemporaryDir modules;
    GroupStack stack;
    GroupStack::Member a, b;
};

void TestRefusedAndLong::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989180000001", root.filePath("A"), {}};
    b = {"B", "989180000002", root.filePath("B"), {}};
    QVERIFY(modules.isValid());
    stack.configureChatServer = [this](ProsodyServer* server) {
        return laterefusal::install(server, modules.path());
    };
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    QVERIFY2(stack.startCores({&a, &b}, &error), qPrintable(error));
}

void TestRefusedAndLong::cleanupTestCase()
{
    stack.stop({&a, &b});
}

void TestRefusedAndLong::refusedMessageIsShownNotSentAndTheNextGoes()
{
    // The service knows no such number and the chat server has no account.
    const QString nobody = QStringLiteral("989180000099");
    const int fromA = a.core->lineCount();
    const int fromB = b.core->lineCount();
    a.core->send(kCmdSendMessage, textMessage(nobody, "to no one"));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "after the refusal"));
    const int shown = a.core->waitFor(pairWithBody("to no one"), 10000, fromA);
    QVERIFY2(shown >= 0, qPrintable(failure("A never showed its message")));
    const QString refusedId = shownId(*a.core, shown);
    const int told = a.core->waitFor(notSentFor(refusedId), 10000, fromA);
    QVERIFY2(told >= 0, qPrintable(failure("A never said the message was not sent")));
    QCOMPARE(a.core->lines().at(told).value("value").toObject().value("failure").toInt(),
             int(MessageBase::SendFailure_Unreachable));
    QVERIFY2(b.core->waitFor(pairWithBody("after the refusal"), 10000, fromB) >= 0,
             qPrintable(failure("the next message did not go")));
    // Never shown sent or delivered, and not sent again after a restart.
    QTest::qWait(1000);
    QCOMPARE(a.core->count(stateChange(refusedId, "sent"), fromA), 0);
    QCOMPARE(a.core->count(stateChange(refusedId, "delivered"), fromA), 0);
    QVERIFY(a.core->stop());
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start again")));
    const int afterRestart = a.core->lineCount();
    a.core->send(kCmdSendMessage, textMessage(b.phone, "after the restart"));
    QVERIFY2(b.core->waitFor(pairWithBody("after the restart"), 10000, fromB) >= 0,
             qPrintable(failure("nothing went after the restart")));
    QCOMPARE(a.core->count(notSentFor(refusedId), afterRestart), 0);
}

// The chat server counts the text and refuses it a second later (as a
// recipient's server elsewhere would): shown sent, then not sent with the
// reason, stored so and so after a restart, never sent again; the next
// message goes.
void TestRefusedAndLong::refusedAfterTheCountIsNotSentAndStaysSo()
{
    const QString body = QString::fromLatin1(laterefusal::kRefusedLater);
    const int fromA = a.core->lineCount();
    const int fromB = b.core->lineCount();
    a.core->send(kCmdSendMessage, textMessage(b.phone, body));
    const int shown = a.core->waitFor(pairWithBody(body), 10000, fromA);
    QVERIFY2(shown >= 0, qPrintable(failure("A never showed its message")));
    const QString refusedId = shownId(*a.core, shown);
    QVERIFY2(a.core->waitFor(stateChange(refusedId, "sent"), 10000, shown) > shown,
             qPrintable(failure("the server never counted it")));
    const int told = a.core->waitFor(notSentFor(refusedId), 10000, shown);
    QVERIFY2(told >= 0, qPrintable(failure("A never said the message was not sent")));
    QCOMPARE(a.core->lines().at(told).value("value").toObject().value("state").toString(),
             QStringLiteral("notSent"));
    QCOMPARE(a.core->lines().at(told).value("value").toObject().value("failure").toInt(),
             int(MessageBase::SendFailure_Refused));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "after the late refusal"));
    QVERIFY2(b.core->waitFor(pairWithBody("after the late refusal"), 10000, fromB) >= 0,
             qPrintable(failure("the next message did not go")));
    QJsonObject stored = storedMessage(a.core.get(), b.phone, refusedId);
    QCOMPARE(stored.value("_state").toString(), QStringLiteral("notSent"));
    QCOMPARE(stored.value("_sendFailure").toInt(), int(MessageBase::SendFailure_Refused));

    // Not sent again after a restart, whatever B shows of himself.
    QVERIFY(a.core->stop());
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start again")));
    const int afterRestart = a.core->lineCount();
    b.core->send(kCmdSendMessage, textMessage(a.phone, "B is here"));
    QVERIFY2(a.core->waitFor(pairWithBody("B is here"), 10000, afterRestart) >= 0,
             qPrintable(failure("A never got B's text")));
    stored = storedMessage(a.core.get(), b.phone, refusedId);
    QCOMPARE(stored.value("_state").toString(), QStringLiteral("notSent"));
    QCOMPARE(stored.value("_sendFailure").toInt(), int(MessageBase::SendFailure_Refused));
    QCOMPARE(a.core->count(stateChange(refusedId, "sent"), afterRestart), 0);
    QCOMPARE(b.core->count(pairWithBody(body), fromB), 0);
}

void TestRefusedAndLong::longEditIsToldAndTheNextTextGoes()
{
    const int fromA = a.core->lineCount();
    const int fromB = b.core->lineCount();
    a.core->send(kCmdSendMessage, textMessage(b.phone, "to be edited"));
    const int shown = a.core->waitFor(pairWithBody("to be edited"), 10000, fromA);
    QVERIFY2(shown >= 0, qPrintable(failure("A never showed its message")));
    QVERIFY2(b.core->waitFor(pairWithBody("to be edited"), 10000, fromB) >= 0,
             qPrintable(failure("B never got the message")));

    Message original(MessageBase::MsgMajorType_SimpleChat, a.phone, b.phone, "to be edited");
    original.setMessageId(shownId(*a.core, shown));
    Message edit;
    edit.setEditMessage(original, QString(300000, QLatin1Char('e')));
    a.core->send(kCmdMessageEdited, edit.toDBJson());
    QVERIFY2(a.core->waitFor(
                 [](const QJsonObject& line) {
                     return line.value("command").toInt() == kCmdToastMessage &&
                            line.value("value").toString() == QLatin1String("_EditTooLong");
                 },
                 10000, fromA) >= 0,
             qPrintable(failure("A never told of the long edit")));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "after the long edit"));
    QVERIFY2(b.core->waitFor(pairWithBody("after the long edit"), 10000, fromB) >= 0,
             qPrintable(failure("the text after the long edit did not arrive")));

    QVERIFY(a.core->stop());
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start again")));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "after the long edit and a restart"));
    QVERIFY2(b.core->waitFor(pairWithBody("after the long edit and a restart"), 10000, fromB) >= 0,
             qPrintable(failure("the text after the restart did not arrive")));
    // B's copy was never edited.
    QCOMPARE(b.core->count(
                 [](const QJsonObject& line) {
                     return line.value("command").toInt() == kCmdMessageEdited;
                 },
                 fromB),
             0);
}

QTEST_GUILESS_MAIN(TestRefusedAndLong)
#include "tst_refusedandlong.moc"
