// Values of channels, groups, polls and likes set and copied by hand: a copy
// keeps every field (the local ones too), a clear empties only what it names.
#include "model/channelcategory.h"
#include "model/channelinfo.h"
#include "model/channelmemberprofile.h"
#include "model/channelmessagecondition.h"
#include "model/groupinfomembers.h"
#include "model/lvreply.h"
#include "model/lvrequest.h"
#include "model/polldata.h"
#include "model/pollresult.h"

#include <QtTest>

class TestValueCopies : public QObject
{
    Q_OBJECT

private slots:
    void channelInfoCopiesLocalState();
    void channelSmallValues();
    void groupInfoMembersCopy();
    void pollValues();
    void likeClears_data();
    void likeClears();
};

void TestValueCopies::channelInfoCopiesLocalState()
{
    ChannelInfo info;
    info.setId("c1");
    info.setAdmins({"a"});
    info.addAdmin("b");
    info.addAdmin("b"); // appended as given: the service's list may repeat
    QCOMPARE(info.getAdmins(), (QStringList{"a", "b", "b"}));
    info.setMute(true);
    info.setUnreadCount(4);
    info.setAvThumbnail(QImage(2, 2, QImage::Format_ARGB32));

    ChannelInfo copy;
    copy.setName("other");
    copy.fromChannelInfo(info);
    QCOMPARE(copy, info);
    QVERIFY(copy.getMute());
    QCOMPARE(copy.getUnreadCount(), 4);
    QCOMPARE(copy.getAvThumbnail().size(), QSize(2, 2));
    QCOMPARE(copy.getName(), QString());
}

void TestValueCopies::channelSmallValues()
{
    ChannelCategory category;
    category.setCategoryID("7");
    category.setCategoryName("News");
    category.setCategoryDescrition("what happens");
    category.setBannerUrl("https://b");
    category.setParentCategoryID("0");
    ChannelCategory read;
    QVERIFY(read.setDataFromJson(category.toJsonObject()));
    QCOMPARE(read.getCategoryDescrition(), QString("what happens"));
    QCOMPARE(read.getBannerUrl(), QString("https://b"));
    QCOMPARE(read, category);

    ChannelMemberProfile member;
    member.setUserName("u");
    member.setNickName("n");
    member.setRole(ChannelRole::ADMIN);
    member.setAvThumbnailUrl("https://t");
    member.setMotto("m");
    member.setMemberId("9891");
    ChannelMemberProfile copy;
    copy.setDataFromChannelMemberProfile(member);
    QCOMPARE(copy, member);
    QCOMPARE(ChannelMemberProfile(member.toJsonObject()).getAvThumbnailUrl(), QString("https://t"));
    QCOMPARE(copy.getMotto(), QString("m"));

    ChannelMessageCondition condition;
    condition.setChannelId("c");
    QVERIFY(condition.isEmpty());
    condition.setMessageId("m");
    condition.setCondition(MessageCondition::PUBLISH);
    QVERIFY(!condition.isEmpty());
    QCOMPARE(condition.getCondition(), MessageCondition::PUBLISH);
    condition.clear();
    QVERIFY(condition.isEmpty());
    QCOMPARE(condition.getCondition(), MessageCondition::PUBLISH);
}

void TestValueCopies::groupInfoMembersCopy()
{
    GroupInfo info;
    info.setJid("g");
    GroupMember member;
    member.setUserName("u");
    GroupInfoMembers source;
    source.setInfo(info);
    source.insertMember(member);

    GroupMember stale;
    stale.setUserName("gone");
    GroupInfoMembers target;
    target.insertMember(stale);
    target.fromGroupInfoMembers(source);
    QCOMPARE(target, source);
    QVERIFY(!target.getMembers().contains("gone"));
}

void TestValueCopies::pollValues()
{
    QStringList types = PollData::getPollTypesStrings();
    types.sort();
    QCOMPARE(types, (QStringList{"checkbox", "commentbox", "radio"}));
    for (const QString& text : PollData::getPollTypesStrings())
        QVERIFY(PollData::toPollType(text) != PollData::None);

    PollResult result;
    result.setLastUpdate(1700000000);
    result.setUserVote("o2");
    result.setQuestion("q");
    const QJsonObject json = result.toJsonObject();
    PollResult read;
    read.setDataFromJson(json);
    QCOMPARE(read.getLastUpdate(), 1700000000);
    QCOMPARE(read.getUserVote(), QString("o2"));
}

void TestValueCopies::likeClears_data()
{
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("chatId");
    QTest::addColumn<int>("ids");
    QTest::addColumn<int>("results");
    QTest::newRow("request chat id") << "clearChatId"
                                     << "" << 2 << 1;
    QTest::newRow("request ids") << "clearMessageIds"
                                 << "c" << 0 << 1;
    QTest::newRow("reply request") << "clearRequest"
                                   << "" << 0 << 1;
    QTest::newRow("reply results") << "clearResults"
                                   << "c" << 2 << 0;
    QTest::newRow("reply all") << "clear"
                               << "" << 0 << 0;
}

void TestValueCopies::likeClears()
{
    QFETCH(QString, clear);
    QFETCH(QString, chatId);
    QFETCH(int, ids);
    QFETCH(int, results);
    LVRequest request("c", {"m1", "m2"});
    QVERIFY(request.contains("m2"));
    LVReply reply(request);
    reply.addResult("m1", 3);
    if (clear == "clearChatId")
        request.clearChatId();
    else if (clear == "clearMessageIds")
        request.clearMessageIds();
    else if (clear == "clearRequest")
        reply.clearRequest();
    else if (clear == "clearResults")
        reply.clearResults();
    else
        reply.clear();
    if (clear.startsWith("clearChat") || clear == "clearMessageIds") {
        QCOMPARE(request.getChatId(), chatId);
        QCOMPARE(request.size(), ids);
        QVERIFY(request.isEmpty());
        return;
    }
    QCOMPARE(reply.getChatId(), chatId);
    QCOMPARE(reply.getRequest().size(), ids);
    QCOMPARE(reply.getResult().size(), results);
    QVERIFY(reply.isEmpty());
    reply.setResult({{"m9", 1}});
    QCOMPARE(reply.getLikeCount("m9"), 1);
}

QTEST_GUILESS_MAIN(TestValueCopies)
#include "tst_valuecopies.moc"
