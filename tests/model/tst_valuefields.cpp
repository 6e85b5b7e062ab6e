// Value types taking all of another's fields (fromX, setAll), the reach of
// a file part's picture size, and the time ordering of a history page.
#include "model/channelidavailability.h"
#include "model/channellookup.h"
#include "model/filemessage.h"
#include "model/grouplookup.h"
#include "model/messagereply.h"
#include "model/messagerequest.h"
#include "model/messagestate.h"
#include "model/userlookup.h"

#include <QtTest>

#include <limits>

class TestValueFields : public QObject
{
    Q_OBJECT

private slots:
    void lookupsTakeEveryField();
    void fileMessageTakesEveryField();
    void pictureSizeParts_data();
    void pictureSizeParts();
    void requestStateAndReplySetAll();
    void sortTimes_data();
    void sortTimes();
    void sortMessagesFollowsSortTimes();
    void channelIdAvailabilitySetters();
};

void TestValueFields::lookupsTakeEveryField()
{
    UserLookup user;
    user.setUsername("ann");
    user.setNickname("Ann");
    user.setUserID("u1");
    user.setMotto("hi");
    UserLookup userCopy;
    userCopy.setNickname("stale");
    userCopy.fromUserLookup(user);
    QCOMPARE(userCopy.toJsonObject(), user.toJsonObject());
    QCOMPARE(userCopy.getUserID(), QString("u1"));
    QCOMPARE(userCopy.getNickname(), user.getNickname());

    GroupLookup group;
    group.setJid("g1");
    group.setName("friends");
    group.setDescription("d");
    group.setMembersCount(7);
    GroupLookup groupCopy;
    groupCopy.setName("stale");
    groupCopy.fromGroupLookup(group);
    QCOMPARE(groupCopy.toJsonObject(), group.toJsonObject());
    QCOMPARE(groupCopy.getName(), QString("friends"));

    ChannelLookup channel;
    channel.setId("news");
    channel.setName("News");
    channel.setMembersCount(3);
    ChannelLookup channelCopy;
    channelCopy.setDescription("stale");
    channelCopy.fromChannelLookup(channel);
    QCOMPARE(channelCopy.toJsonObject(), channel.toJsonObject());
    QCOMPARE(channelCopy.getDescription(), QString());
}

void TestValueFields::fileMessageTakesEveryField()
{
    FileMessage part;
    part.setFilePath("/tmp/a.png");
    part.setFileId("f1");
    part.setFileName("a.png");
    part.setFileSize(1234);
    part.setFileUrl("https://files/f1");
    part.setFileHasThumbnail(true);
    part.setFileThumbnailUrl("https://files/f1t");
    part.setFileType(FileMessage::MsgFileType_Image);
    part.setImageSize(QSize(640, 480));
    FileMessage copy;
    copy.setFileName("stale");
    copy.setPushToTalkDuration(9);
    copy.fromFileMessage(part);
    QVERIFY(copy == part);
    QCOMPARE(copy.getPushToTalkDuration(), 0);
}

void TestValueFields::pictureSizeParts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("landscape") << 640 << 480;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("one side only") << 300 << 0;
}

void TestValueFields::pictureSizeParts()
{
    QFETCH(int, width);
    QFETCH(int, height);
    FileMessage part;
    part.setImageWidth(width);
    part.setImageHeight(height);
    QCOMPARE(part.getImageSize(), QSize(width, height));
    QCOMPARE(part.getImageWidth(), width);
    QCOMPARE(part.getImageHeight(), height);
    // Each setter changes its own side only.
    part.setImageHeight(height + 1);
    QCOMPARE(part.getImageWidth(), width);
    // And the size reads back through the JSON form the message carries.
    part.setFileType(FileMessage::MsgFileType_Image);
    const FileMessage read(part.toJsonObject());
    QCOMPARE(read.getImageWidth(), width);
    QCOMPARE(read.getImageHeight(), height + 1);
}

void TestValueFields::requestStateAndReplySetAll()
{
    const MessageRequest request("c1", "m9", 20, MessageBase::MsgMajorType_GroupChat);
    MessageRequest requestCopy("stale", "x", 1, MessageBase::MsgMajorType_SimpleChat);
    requestCopy.setAll(request);
    QCOMPARE(requestCopy.getChatId(), QString("c1"));
    QCOMPARE(requestCopy.getMessageId(), QString("m9"));
    QCOMPARE(requestCopy.getNumber(), 20);
    QCOMPARE(requestCopy.getChatType(), MessageBase::MsgMajorType_GroupChat);

    const MessageState state("c1", "m1", MessageBase::MsgState_Seen, MessageBase::SendFailure_None);
    MessageState stateCopy("stale", "x", MessageBase::MsgState_Sent);
    stateCopy.setAll(state);
    QVERIFY(stateCopy == state);

    Message one(MessageBase::MsgMajorType_SimpleChat, "u", "c1", "one");
    one.setMessageId("m1");
    Message replied(MessageBase::MsgMajorType_SimpleChat, "u", "c1", "zero");
    replied.setMessageId("m0");
    MessageReply reply;
    reply.setRequest(request);
    reply.setType(MessageBase::MsgMajorType_GroupChat);
    reply.setMsgs({one});
    reply.addReplyMessage(replied);
    MessageReply replyCopy;
    replyCopy.setAll(reply);
    QCOMPARE(replyCopy.getRequest().getChatId(), QString("c1"));
    QCOMPARE(replyCopy.getType(), MessageBase::MsgMajorType_GroupChat);
    QCOMPARE(replyCopy.getMsgs().size(), 1);
    QVERIFY(replyCopy.getReplyMessage("m0", nullptr));
}

void TestValueFields::sortTimes_data()
{
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("empty") << QList<qint64>() << QList<int>();
    QTest::newRow("already newest first") << QList<qint64>{30, 20, 10} << QList<int>{0, 1, 2};
    QTest::newRow("oldest first") << QList<qint64>{10, 20, 30} << QList<int>{2, 1, 0};
    // Of one moment, the later index (stored later) comes first.
    QTest::newRow("ties") << QList<qint64>{5, 9, 5, 9} << QList<int>{3, 1, 2, 0};
    QTest::newRow("negative and huge")
        << QList<qint64>{-1, std::numeric_limits<qint64>::max(), 0} << QList<int>{1, 2, 0};
}

void TestValueFields::sortTimes()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<int>, order);
    QHash<int, qint64> byIndex;
    for (int i = 0; i < times.size(); ++i)
        byIndex.insert(i, times.at(i));
    QCOMPARE(MessageReply::sortTimes(byIndex), order);
}

void TestValueFields::sortMessagesFollowsSortTimes()
{
    QList<Message> list;
    const QList<qint64> times{5, 9, 5, 9, 1};
    for (int i = 0; i < times.size(); ++i) {
        Message m(MessageBase::MsgMajorType_SimpleChat, "u", "c", "t");
        m.setMessageId(QString("m%1").arg(i));
        m.setSendTimeInGMT(times.at(i));
        list.append(m);
    }
    QStringList ids;
    for (const Message& m : MessageReply::sortMessages(list))
        ids.append(m.getMessageId());
    QCOMPARE(ids, (QStringList{"m3", "m1", "m2", "m0", "m4"}));
}

void TestValueFields::channelIdAvailabilitySetters()
{
    ChannelIdAvailability availability;
    QVERIFY(!availability.getAvailable());
    availability.setChannelId("news");
    availability.setAvailable(true);
    QVERIFY(availability == ChannelIdAvailability("news", true));
    availability.setAvailable(false);
    QVERIFY(availability == ChannelIdAvailability("news", false));
}

QTEST_GUILESS_MAIN(TestValueFields)
#include "tst_valuefields.moc"
