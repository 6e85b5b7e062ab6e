// The durable lists of the program (the outbox, the receipts owed, the
// arrivals kept aside, the channel outbox) and a conversation's positions,
// when the table holding their records cannot be read for one load: nothing
// is written over, nothing is passed, and after a restart every item is
// there once, in order. The preload library makes the table's opens fail in
// this very process.

#include "Managers/Channel/channeloutbox.h"
#include "Managers/Chat/chat.h"
#include "Managers/XMPP/owedreceipts.h"
#include "Managers/XMPP/parkedarrivals.h"
#include "Managers/XMPP/xmppmanager.h"
#include "failfs.h"
#include "foundation/database.h"
#include "foundation/durablequeue.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <leveldb/db.h>

#include <memory>

namespace {

QStringList tablesOf(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
}

// Opening a closed store again moves its log into a table of its own.
void settle(const QString& name)
{
    DataBase db(name);
    QVERIFY(db.isOpen());
}

// The store's seed written again, so that it lies in the log (a table of its
// own at the next open) and is read without the list's table.
void seedIntoLog(const QString& dir)
{
    leveldb::DB* raw = nullptr;
    QVERIFY(leveldb::DB::Open(leveldb::Options(), dir.toStdString(), &raw).ok());
    std::unique_ptr<leveldb::DB> holder(raw);
    std::string seed;
    QVERIFY(raw->Get(leveldb::ReadOptions(), "index", &seed).ok());
    QVERIFY(raw->Put(leveldb::WriteOptions(), "index", seed).ok());
}

Message textFrom(const QString& peer, const QString& id, qint64 time)
{
    Message message(MessageBase::MsgMajorType_SimpleChat, peer, peer,
                    QStringLiteral("text of ") + id);
    message.setMessageId(id);
    message.setSendTimeInGMT(time);
    message.setState(MessageBase::MsgState_Delivered);
    return message;
}

// One durable list as its owner uses it: opened (and read) as at a start,
// an item added, the items read back oldest first.
class Subject
{
public:
    virtual ~Subject() = default;
    virtual QString storeName() const = 0;
    virtual void open() = 0;
    virtual bool add(const QString& id) = 0;
    virtual int count() = 0;
    // Oldest first; may use the list up.
    virtual QStringList items() = 0;
    virtual void close() = 0;
};

class ParkedSubject : public Subject
{
public:
    QString storeName() const override { return QStringLiteral("parkedStore"); }
    void open() override
    {
        db.setDBName(storeName());
        parked = std::make_unique<ParkedArrivals>(&db);
        parked->load();
    }
    bool add(const QString& id) override
    {
        return parked->park(textFrom(QStringLiteral("peer"), id, 1000 + next++));
    }
    int count() override { return parked->count(); }
    QStringList items() override
    {
        QStringList ids;
        for (const ParkedArrivals::Entry& entry : parked->parked())
            ids.append(entry.message.getMessageId());
        return ids;
    }
    void close() override
    {
        parked.reset();
        db.close();
    }

private:
    DataBase db;
    std::unique_ptr<ParkedArrivals> parked;
    int next = 0;
};

class OwedSubject : public Subject
{
public:
    QString storeName() const override { return QStringLiteral("owedStore"); }
    void open() override
    {
        db.setDBName(storeName());
        owed = std::make_unique<OwedReceipts>(&db);
        owed->load();
    }
    // A receipt is owed in memory whatever the store does: it is kept once
    // the list reads.
    bool add(const QString& id) override
    {
        const bool owedNow = owed->owe(QStringLiteral("peer@localhost"), id);
        owed->keep();
        return owedNow;
    }
    int count() override { return owed->count(); }
    QStringList items() override { return owed->ids(); }
    void close() override
    {
        owed.reset();
        db.close();
    }

private:
    DataBase db;
    std::unique_ptr<OwedReceipts> owed;
};

class OutboxSubject : public Subject
{
public:
    QString storeName() const override { return QStringLiteral("xmppManagerDBname"); }
    void open() override
    {
        manager = std::make_unique<XMPPManager>();
        manager->startLoading();
    }
    bool add(const QString& id) override
    {
        Message message(MessageBase::MsgMajorType_SimpleChat, QString(), QStringLiteral("bob"),
                        QStringLiteral("to bob: ") + id);
        message.setMessageId(id);
        return manager->sendMessage(&message);
    }
    int count() override { return manager->outboxIds().size(); }
    QStringList items() override { return manager->outboxIds(); }
    void close() override { manager.reset(); }

private:
    std::unique_ptr<XMPPManager> manager;
};

class ChannelOutboxSubject : public Subject
{
public:
    QString storeName() const override { return QStringLiteral("channelStore"); }
    void open() override
    {
        db.setDBName(storeName());
        outbox = std::make_unique<ChannelOutbox>();
        outbox->load(&db);
    }
    bool add(const QString& id) override
    {
        Message post(MessageBase::MsgMajorType_ChannelChat, QStringLiteral("me"),
                     QStringLiteral("news"), QStringLiteral("post ") + id);
        post.setMessageId(id);
        return outbox->append(post);
    }
    int count() override { return outbox->size(); }
    // The posts as they go out, one after the other.
    QStringList items() override
    {
        QStringList ids;
        while (!outbox->isEmpty()) {
            ids.append(outbox->head().getMessageId());
            outbox->takeHead();
        }
        return ids;
    }
    void close() override
    {
        outbox.reset();
        db.close();
    }

private:
    DataBase db;
    std::unique_ptr<ChannelOutbox> outbox;
};

class PositionsSubject : public Subject
{
public:
    QString storeName() const override { return Chat::storeName(QStringLiteral("peer")); }
    void open() override
    {
        chat = std::make_unique<Chat>();
        chat->setChatId(QStringLiteral("peer"), Chat::ChatMode_Stored);
    }
    bool add(const QString& id) override
    {
        return chat->addMessage(textFrom(QStringLiteral("peer"), id, 1000 + next++));
    }
    int count() override { return chat->getNumberOfMessages(); }
    QStringList items() override
    {
        QStringList ids;
        for (int counter = chat->getMinCounter(); counter <= chat->getMaxCounter(); ++counter) {
            Message message;
            ids.append(chat->getMessage(counter, &message) ? message.getMessageId()
                                                           : QStringLiteral("<none>"));
        }
        return ids;
    }
    void close() override { chat.reset(); }

private:
    std::unique_ptr<Chat> chat;
    int next = 0;
};

std::unique_ptr<Subject> subjectFor(const QString& kind)
{
    if (kind == QLatin1String("parked"))
        return std::make_unique<ParkedSubject>();
    if (kind == QLatin1String("owed"))
        return std::make_unique<OwedSubject>();
    if (kind == QLatin1String("outbox"))
        return std::make_unique<OutboxSubject>();
    if (kind == QLatin1String("channel"))
        return std::make_unique<ChannelOutboxSubject>();
    return std::make_unique<PositionsSubject>();
}

} // namespace

class TestDurableQueues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { FailFs::clearHere(); }
    void unreadableForOneLoad_data();
    void unreadableForOneLoad();
    void queueRemovalsAndPositions();
    void sentChannelPostStaysRemoved();
    void channelOutboxOfEarlierVersionsMovesOnce();
};

void TestDurableQueues::initTestCase()
{
    QCoreApplication::setOrganizationName("Quorvel");
    QCoreApplication::setApplicationName("Quorvel Desktop");
}

void TestDurableQueues::unreadableForOneLoad_data()
{
    QTest::addColumn<QString>("kind");
    // What is there after the restart: a receipt owed while its list could
    // not be read still goes, and is kept once the list reads.
    QTest::addColumn<QStringList>("expected");
    const QStringList plain{"i0", "i1", "i2", "i3"};
    QTest::newRow("arrivals kept aside") << "parked" << plain;
    QTest::newRow("receipts owed") << "owed" << QStringList{"i0", "i1", "i2", "while", "i3"};
    QTest::newRow("outbox") << "outbox" << plain;
    QTest::newRow("channel outbox") << "channel" << plain;
    QTest::newRow("conversation positions") << "positions" << plain;
}

void TestDurableQueues::unreadableForOneLoad()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    std::unique_ptr<Subject> subject = subjectFor(kind);
    const QString dir = DataBase::pathForName(subject->storeName());
    QDir(dir).removeRecursively();
    // The list's records in a table of their own.
    settle(subject->storeName());
    subject->open();
    for (const char* id : {"i0", "i1", "i2"})
        QVERIFY2(subject->add(QLatin1String(id)), id);
    QCOMPARE(subject->count(), 3);
    subject->close();
    const int before = tablesOf(dir).size();
    settle(subject->storeName());
    const QStringList tables = tablesOf(dir);
    QCOMPARE(tables.size(), before + 1);
    seedIntoLog(dir);

    // One load while that table cannot be opened: the list reads as closed,
    // never as empty, and takes nothing over what it holds.
    const QString faulty = QDir::temp().filePath(
        QStringLiteral("durablequeues-fault-%1").arg(QCoreApplication::applicationPid()));
    QFile flag(faulty);
    QVERIFY(flag.open(QIODevice::WriteOnly));
    flag.close();
    QVERIFY2(FailFs(dir)
                 .operations(QStringLiteral("open"))
                 .error(QStringLiteral("EIO"))
                 .matching(tables.last())
                 .readOpensOnly()
                 .whileExists(faulty)
                 .applyHere(),
             "the failing-file library is not loaded");
    subject->open();
    if (kind == QLatin1String("owed")) {
        QCOMPARE(subject->count(), 0);
        QVERIFY(subject->add(QStringLiteral("while")));
    } else {
        QCOMPARE(subject->count(), 0);
        QVERIFY2(!subject->add(QStringLiteral("while")),
                 "an item was taken while the list could not be read");
    }

    // The table reads again: the next item joins the end.
    QVERIFY(QFile::remove(faulty));
    QVERIFY(subject->add(QStringLiteral("i3")));
    subject->close();
    FailFs::clearHere();

    subject->open();
    QCOMPARE(subject->items(), expected);
    subject->close();
}

void TestDurableQueues::queueRemovalsAndPositions()
{
    // Entries leave from the front and from the middle; the head moves past
    // those gone from the front only, and a restart reads what is left.
    const QString name = QStringLiteral("plainQueue");
    QDir(DataBase::pathForName(name)).removeRecursively();
    {
        DataBase db(name);
        DurableQueue queue(&db, "h", "t", "e");
        QVERIFY(queue.load());
        QVERIFY(queue.isEmpty());
        QCOMPARE(queue.append({"a", "b", "c", "d"}), qint64(0));
        QVERIFY(queue.remove({2}));
        QVERIFY(queue.removeFirst(1));
        QCOMPARE(queue.head(), qint64(1));
        QCOMPARE(queue.append("e"), qint64(4));
    }
    {
        DataBase db(name);
        DurableQueue queue(&db, "h", "t", "e");
        QVERIFY(queue.load());
        QStringList values;
        for (const DurableQueue::Entry& entry : queue.entries())
            values.append(QString::fromUtf8(entry.value));
        QCOMPARE(values, QStringList({"b", "d", "e"}));
        QCOMPARE(queue.head(), qint64(1));
        QCOMPARE(queue.tail(), qint64(5));
        QVERIFY(queue.removeFirst(3));
        QCOMPARE(queue.head(), qint64(5));
    }
    DataBase db(name);
    DurableQueue queue(&db, "h", "t", "e");
    QVERIFY(queue.load());
    QVERIFY(queue.isEmpty());
    QCOMPARE(queue.head(), qint64(5));
    // A list whose store is not open is closed, not empty.
    db.close();
    QVERIFY(!queue.load());
    QVERIFY(!queue.isOpen());
    QCOMPARE(queue.append("x"), qint64(-1));
}

void TestDurableQueues::sentChannelPostStaysRemoved()
{
    // A post the service took leaves the outbox for good: not after a
    // restart, not after the outbox is read again in the same run.
    const QString name = QStringLiteral("channelSent");
    QDir(DataBase::pathForName(name)).removeRecursively();
    const auto post = [](const QString& id) {
        Message message(MessageBase::MsgMajorType_ChannelChat, QStringLiteral("me"),
                        QStringLiteral("news"), QStringLiteral("post ") + id);
        message.setMessageId(id);
        return message;
    };
    {
        DataBase db(name);
        ChannelOutbox outbox;
        QVERIFY(outbox.load(&db));
        QVERIFY(outbox.append(post("p1")));
        QVERIFY(outbox.append(post("p2")));
        QVERIFY(outbox.append(post("p3")));
        outbox.takeHead();
        QVERIFY(outbox.load(&db));
        QCOMPARE(outbox.head().getMessageId(), QString("p2"));
        outbox.takeHead();
    }
    for (int start = 0; start < 2; ++start) {
        DataBase db(name);
        ChannelOutbox outbox;
        QVERIFY(outbox.load(&db));
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.head().getMessageId(), QString("p3"));
        QVERIFY(!outbox.contains(QStringLiteral("p1")));
        QVERIFY(!outbox.contains(QStringLiteral("p2")));
    }
    DataBase db(name);
    ChannelOutbox outbox;
    QVERIFY(outbox.load(&db));
    outbox.takeHead();
    QVERIFY(outbox.isEmpty());
    QVERIFY(outbox.load(&db));
    QVERIFY(outbox.isEmpty());
}

void TestDurableQueues::channelOutboxOfEarlierVersionsMovesOnce()
{
    // Earlier versions kept every post in one record: read once, moved into
    // the posts' own records, and gone, so that a post sent afterwards
    // cannot come back from it.
    const QString name = QStringLiteral("channelEarlier");
    QDir(DataBase::pathForName(name)).removeRecursively();
    QJsonArray kept;
    for (const char* id : {"old1", "old2"}) {
        Message message(MessageBase::MsgMajorType_ChannelChat, QStringLiteral("me"),
                        QStringLiteral("news"), QStringLiteral("post"));
        message.setMessageId(QLatin1String(id));
        kept.append(message.toDBJson());
    }
    {
        DataBase db(name);
        QVERIFY(db.put(ChannelOutbox::kKey, kept));
    }
    {
        DataBase db(name);
        ChannelOutbox outbox;
        QVERIFY(outbox.load(&db));
        QCOMPARE(outbox.size(), 2);
        QCOMPARE(outbox.head().getMessageId(), QString("old1"));
        QVERIFY(!db.contains(ChannelOutbox::kKey));
        outbox.takeHead();
    }
    DataBase db(name);
    ChannelOutbox outbox;
    QVERIFY(outbox.load(&db));
    QCOMPARE(outbox.size(), 1);
    QCOMPARE(outbox.head().getMessageId(), QString("old2"));
}

int main(int argc, char** argv)
{
    FailFs::preloadIntoSelf(argv);
    QCoreApplication app(argc, argv);
    TestDurableQueues test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_durablequeues.moc"
