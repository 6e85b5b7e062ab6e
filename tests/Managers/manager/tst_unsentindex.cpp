// The index of own messages stored as not sent, on a real store: it keeps
// its entries in the order added across a restart, holds each message once,
// and never writes over an index it could not read (another holder has the
// store): what was added meanwhile is written with what was there.

#include "Managers/unsentindex.h"
#include "foundation/database.h"

#include <QtTest>

namespace {

Message message(const QString& chatId, const QString& id, MessageBase::MsgMajorType kind)
{
    Message m;
    m.setChatId(chatId);
    m.setMessageId(id);
    m.setMajorType(kind);
    return m;
}

QStringList ids(const UnsentIndex& index)
{
    QStringList out;
    for (const UnsentIndex::Entry& entry : index.entries())
        out << entry.chatId + "/" + entry.messageId;
    return out;
}

} // namespace

class TestUnsentIndex : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void keptInOrderAcrossARestart();
    void unreadableIndexIsNeverWrittenOver();
};

void TestUnsentIndex::init()
{
    DataBase store(UnsentIndex::kStoreName);
    store.remove();
}

void TestUnsentIndex::keptInOrderAcrossARestart()
{
    {
        UnsentIndex index;
        index.open();
        QVERIFY(index.isRead());
        QVERIFY(index.isEmpty());
        QVERIFY(index.add(message("989120000001", "m1", MessageBase::MsgMajorType_SimpleChat)));
        QVERIFY(index.add(message("group1", "m2", MessageBase::MsgMajorType_GroupChat)));
        QVERIFY(index.add(message("news", "m3", MessageBase::MsgMajorType_ChannelChat)));
        QVERIFY(index.add(message("989120000001", "m1", MessageBase::MsgMajorType_SimpleChat)));
        QVERIFY(index.remove("m2"));
        QVERIFY(index.remove("not there"));
    }
    UnsentIndex again;
    again.open();
    QCOMPARE(ids(again), (QStringList{"989120000001/m1", "news/m3"}));
    QCOMPARE(again.entries().at(1).kind, MessageBase::MsgMajorType_ChannelChat);
    QVERIFY(again.contains("m3"));
    QVERIFY(again.remove("m1"));
    QVERIFY(again.remove("m3"));
    again.close();
    UnsentIndex emptied;
    emptied.open();
    QVERIFY(emptied.isRead());
    QVERIFY(emptied.isEmpty());
}

void TestUnsentIndex::unreadableIndexIsNeverWrittenOver()
{
    {
        UnsentIndex index;
        index.open();
        QVERIFY(index.add(message("989120000001", "before", MessageBase::MsgMajorType_SimpleChat)));
    }
    auto holder = std::make_unique<DataBase>(UnsentIndex::kStoreName);
    QVERIFY(holder->isOpen());
    UnsentIndex index;
    index.open();
    QVERIFY(!index.isRead());
    // Not on disk yet, but not forgotten either.
    QVERIFY(!index.add(message("989120000002", "meanwhile", MessageBase::MsgMajorType_SimpleChat)));
    QVERIFY(index.contains("meanwhile"));
    holder.reset();
    // The store opens at its next use once its retry time has come.
    QTRY_VERIFY_WITH_TIMEOUT(
        index.add(message("989120000003", "after", MessageBase::MsgMajorType_SimpleChat)), 5000);
    QVERIFY(index.isRead());
    index.close();
    UnsentIndex again;
    again.open();
    QCOMPARE(ids(again),
             (QStringList{"989120000001/before", "989120000002/meanwhile", "989120000003/after"}));
}

QTEST_GUILESS_MAIN(TestUnsentIndex)
#include "tst_unsentindex.moc"
