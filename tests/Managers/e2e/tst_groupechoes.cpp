// A group's text is done when its room hands it back to its sender: the
// chat server takes a member's text, the room passes it on and keeps it, and
// its copy to the sender is lost on the way (a module of the chat server
// loses it once). The sender's program is killed, more than the room's
// history holds is said meanwhile, and it starts again: entering the room,
// it does not meet its text, and once the room's history had time to come it
// sends the text again with its id (also when the look after the entry comes
// before the text's own wait is over: the program enters the room about a
// second after it wrote the text here). The room's copy reaches it this time;
// the other member and the service's keeper keep the text once, and it goes
// no more. A shows the text sent while the room has not handed it back,
// and seen once it has.

#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "localgroups.h"
#include "localservice.h"
#include "prosodyserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

// The text whose first copy to its sender is lost (no quote in it: the
// server writes quotes as references).
const QString kAstray = QStringLiteral("this copy from the room goes astray");
// How long the program waits, after it entered a room again, before it sends
// what the room did not hand back.
const int kConfirmWaitMs = 15000;

// Loses the first copy of a room message with the text that the room sends
// to the account, and tells of every later one in the file (live or from the
// room's history).
const char* const kModule =
    "local text = module:get_option_string(\"quorvel_astray_text\");\n"
    "local to = module:get_option_string(\"quorvel_astray_to\");\n"
    "local told = module:get_option_string(\"quorvel_astray_file\");\n"
    "local jid_bare = require \"util.jid\".bare;\n"
    "local lost = false;\n"
    "local function tell(what)\n"
    "    local file = io.open(told, \"a\");\n"
    "    file:write(what, \"\\n\");\n"
    "    file:close();\n"
    "end\n"
    "tell(\"astray: loaded on \" .. module.host);\n"
    "module:hook(\"message/full\", function(event)\n"
    "    local stanza = event.stanza;\n"
    "    if stanza.attr.type ~= \"groupchat\" or jid_bare(stanza.attr.to) ~= to then\n"
    "        return;\n"
    "    end\n"
    "    for body in stanza:childtags(\"body\") do\n"
    "        if body:get_text() == text then\n"
    "            if not lost then\n"
    "                lost = true;\n"
    "                tell(\"astray: the room's copy is lost\");\n"
    "                return true;\n"
    "            end\n"
    "            if stanza:get_child(\"delay\", \"urn:xmpp:delay\") then\n"
    "                tell(\"astray: the room's history passed it\");\n"
    "            else\n"
    "                tell(\"astray: the room's copy passed\");\n"
    "            end\n"
    "            return;\n"
    "        end\n"
    "    end\n"
    "end, 10);\n";

} // namespace

class TestGroupEchoes : public QObject
{
    Q_OBJECT
private slots:
    void groupTextWhoseCopyIsLostGoesAgainOnce();
};

void TestGroupEchoes::groupTextWhoseCopyIsLostGoesAgainOnce()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    GroupStack stack;
    GroupStack::Member a{"A", "989180000001", root.filePath("A"), {}};
    GroupStack::Member b{"B", "989180000002", root.filePath("B"), {}};
    const QString aAddress = a.phone + QStringLiteral("@localhost");
    // Where the module tells what it did.
    const QString toldFile = root.filePath("astray.txt");
    const auto told = [&](const char* what) {
        QFile file(toldFile);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(what)) : 0;
    };
    stack.configureChatServer = [&](ProsodyServer* server) {
        QFile module(root.filePath("mod_quorvel_astray.lua"));
        if (!module.open(QIODevice::WriteOnly) || module.write(kModule) < 0)
            return false;
        module.close();
        return server->addModule(root.path(), "quorvel_astray",
                                 "quorvel_astray_file = \"" + toldFile + "\"\n" +
                                     "quorvel_astray_text = \"" + kAstray + "\"\n" +
                                     "quorvel_astray_to = \"" + aAddress + "\"");
    };
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    QVERIFY2(QTest::qWaitFor([&] { return told("astray: loaded on localhost") == 1; }, 10000),
             "the chat server did not load the module");
    QVERIFY2(stack.startCores({&a, &b}, &error), qPrintable(error));
    const QString groupId = stack.createGroupAllIn(&a, "Astray", {&b}, &error);
    QVERIFY2(!groupId.isEmpty(), qPrintable(error));
    const auto recorded = [&] {
        const QByteArray wanted = "<body>" + kAstray.toUtf8() + "</body>";
        int found = 0;
        for (const QString& stanza :
             LocalGroups::of(*stack.service)->messagesSince(a.phone, {groupId}, 0))
            found += int(stanza.toUtf8().count(wanted));
        return found;
    };

    // The server takes A's text (A shows it sent), B and the keeper get it,
    // and A's copy is lost: A never shows it seen in the group.
    const int fromA = a.core->lineCount();
    stack.say(&a, groupId, kAstray);
    const int shown = a.core->waitFor(pairWithBody(kAstray), 20000, fromA);
    QVERIFY2(shown >= 0, qPrintable(a.core->tail()));
    const QString id = pairMessage(a.core->lines().at(shown)).value("MESSAGE_ID").toString();
    QVERIFY2(a.core->waitFor(stateChange(id, "sent"), 20000, fromA) >= 0,
             qPrintable(a.core->tail()));
    QVERIFY2(b.core->waitFor(pairWithBody(kAstray), 20000) >= 0, qPrintable(b.core->tail()));
    QVERIFY(QTest::qWaitFor([&] { return recorded() == 1; }, 20000));
    QVERIFY2(told("astray: the room's copy is lost") == 1,
             qPrintable(stack.prosody->logText().right(3000)));
    QCOMPARE(a.core->count(stateChange(id, "seen"), fromA), 0);
    // A's next text comes back from the room at once: seen after sent.
    const QString next = QStringLiteral("and this one comes back");
    stack.say(&a, groupId, next);
    const int nextShown = a.core->waitFor(pairWithBody(next), 20000, fromA);
    QVERIFY2(nextShown >= 0, qPrintable(a.core->tail()));
    const QString nextId =
        pairMessage(a.core->lines().at(nextShown)).value("MESSAGE_ID").toString();
    const int nextSent = a.core->waitFor(stateChange(nextId, "sent"), 20000, fromA);
    QVERIFY2(nextSent >= 0, qPrintable(a.core->tail()));
    QVERIFY2(a.core->waitFor(stateChange(nextId, "seen"), 20000, nextSent) >= 0,
             qPrintable(a.core->tail()));
    QCOMPARE(a.core->count(stateChange(id, "seen"), fromA), 0);

    // A is killed; more than the room's history holds is said meanwhile,
    // and the room has it all (B's last text came back to B from it).
    a.core.reset();
    const int fromB = b.core->lineCount();
    for (int i = 0; i < 25; ++i)
        stack.say(&b, groupId, QStringLiteral("while A is away %1").arg(i));
    const int lastShown = b.core->waitFor(pairWithBody("while A is away 24"), 20000, fromB);
    QVERIFY2(lastShown >= 0, qPrintable(b.core->tail()));
    const QString lastId =
        pairMessage(b.core->lines().at(lastShown)).value("MESSAGE_ID").toString();
    QVERIFY2(b.core->waitFor(stateChange(lastId, "seen"), 30000, lastShown) >= 0,
             qPrintable(b.core->tail()));

    // A starts again, enters the room, and after the wait its text goes
    // again: the room's copy reaches A, and everyone keeps the text once.
    QVERIFY2(stack.startCore(&a), qPrintable(a.core ? a.core->tail() : QString()));
    QVERIFY2(QTest::qWaitFor([&] { return told("astray: the room's copy passed") == 1; },
                             kConfirmWaitMs * 3),
             qPrintable(stack.failure("A's text did not go again", {&a, &b})));
    QVERIFY2(a.core->waitFor(stateChange(id, "seen"), 20000) >= 0, qPrintable(a.core->tail()));
    // The keeper and B drop the id they know (a while for a second copy).
    QTest::qWait(2000);
    QCOMPARE(recorded(), 1);
    QCOMPARE(bodiesShown(*b.core, kAstray).size(), 1);

    // Confirmed now: A entering the room again later (where its history
    // hands the text over once more) sends nothing again.
    a.core->stop();
    QVERIFY2(stack.startCore(&a), qPrintable(a.core ? a.core->tail() : QString()));
    QTest::qWait(kConfirmWaitMs + 6000);
    QCOMPARE(told("astray: the room's copy passed"), 1);
    QCOMPARE(recorded(), 1);
    stack.stop({&a, &b});
}

QTEST_GUILESS_MAIN(TestGroupEchoes)
#include "tst_groupechoes.moc"
