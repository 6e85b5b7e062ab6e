// What a like, a vote and a post cost the local service as its channels hold
// more posts: an empty store (a poll's post alone), then 1,000, 100,000
// and 1,000,000 posts (or up to the count given as the first argument),
// each written as the service writes a post (the record and where it
// stands). Each request goes over HTTPS on loopback as a program sends it; beside it are a signed
// request that touches no channel (the service's floor) and one LevelDB write
// of a post-sized record (the library beneath), both measured in the same run.
// A follower who missed the newest 50,000 posts then catches up page by
// page, as the program asks.
//
// First, on stores of their own (so that nothing else grows with the
// stages, such as the request ids the measured requests leave), the start of
// a service at each size beside one on an empty store: the store opened,
// the service made and its posts ready to be asked for, as a service
// starting on the folder does. The posts' own database opens when a
// channel's posts are first read: beside the start is what that first read
// of the channel's newest page costs once (the database opened and where the
// channel's posts stand read).

#include "benchhome.h"
#include "benchload.h"

#include "channelposts.h"
#include "httpsservice.h"
#include "localservice.h"
#include "servicecertificates.h"
#include "servicecrypto.h"
#include "servicestore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <leveldb/db.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kChannel = QStringLiteral("bench");
const QString kOwner = QStringLiteral("491710000000");
const QString kToken = QStringLiteral("bench-token");
const int kRounds = 41;
const int kStarts = 31;

QString voter(int n)
{
    return QStringLiteral("4917200%1").arg(n, 5, 10, QChar('0'));
}

QJsonObject postOf(qint64 number)
{
    return {{"MESSAGE_ID", QStringLiteral("p-%1").arg(number)},
            {"MESSAGE_BODY", QStringLiteral("A post of the benchmark's channel, number %1, "
                                            "about as long as a short channel post is.")
                                 .arg(number)},
            {"MAJOR_TYPE", "CHANNEL_CHAT"},
            {"MINOR_TYPE", "TEXT"},
            {"CHANNEL_ID", kChannel},
            {"USER_ID", kOwner},
            {"SEND_TIME_IN_GMT", double(1600000000000LL + number)}};
}

// The signed body a program sends (see LocalService::authValueMatches).
QByteArray signedBody(const QString& user, QJsonObject fields)
{
    fields.insert("RequestId", QUuid::createUuid().toString(QUuid::Id128));
    fields.insert("Username", user);
    fields.insert("HashMethod", "SHA256");
    fields.insert("AuthValue", "");
    const QByteArray unsignedText = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    fields.insert("AuthValue", ServiceCrypto::digestHex(QStringLiteral("SHA256"),
                                                        unsignedText + kToken.toUtf8()));
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

// One kept-alive TLS connection without Nagle's delay, each request written
// in one piece, as a program's requests reach the service.
class Client
{
public:
    Client(quint16 port, const QSslCertificate& ca)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({ca});
        socket.setSslConfiguration(tls);
        socket.setPeerVerifyName(QStringLiteral("127.0.0.1"));
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    // The service runs on this thread: waiting turns its event loop.
    bool connected()
    {
        QElapsedTimer timer;
        timer.start();
        while (!socket.isEncrypted() && socket.state() != QAbstractSocket::UnconnectedState &&
               timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return socket.isEncrypted();
    }

    // The result code (-1 when no answer came); msecs the round trip; the
    // answer's object in reply when asked for.
    int call(const QString& user, const QString& path, const QJsonObject& fields, double* msecs,
             QJsonObject* reply = nullptr)
    {
        const QByteArray body = signedBody(user, fields);
        const QByteArray request = "POST /" + path.toUtf8() +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Content-Type: application/json\r\nContent-Length: " +
                                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QElapsedTimer timer;
        timer.start();
        socket.write(request);
        QByteArray answer;
        int headEnd = -1;
        qint64 length = -1;
        while (timer.elapsed() < 30000) {
            if (headEnd < 0 && (headEnd = answer.indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = answer.left(headEnd).toLower();
                const int at = head.indexOf("content-length:");
                length = at < 0 ? 0
                                : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15)
                                      .trimmed()
                                      .toLongLong();
            }
            if (headEnd >= 0 && answer.size() >= headEnd + 4 + length)
                break;
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            answer += socket.readAll();
        }
        *msecs = timer.nsecsElapsed() / 1e6;
        if (headEnd < 0)
            return -1;
        const QJsonObject object =
            QJsonDocument::fromJson(answer.mid(headEnd + 4, int(length))).object();
        if (reply)
            *reply = object;
        return object.value("ResultCode").toInt(-1);
    }

private:
    QSslSocket socket;
};

// The catch-up of a follower who missed the newest `missed` posts of the
// channel, asked page after page from the last post of each as the program
// asks; prints the pages, their largest and the time, and whether every post
// since the time came, once. False when it did not.
bool catchUp(Client& client, const ChannelPosts* posts, const QString& who, qint64 missed)
{
    const QJsonArray all = posts->all(kChannel);
    const qint64 from = qint64(all.at(qMax<qint64>(0, all.size() - missed))
                                   .toObject()
                                   .value("SEND_TIME_IN_GMT")
                                   .toDouble());
    const qint64 since = from / 1000;
    // The service stamps each post later than the channel's last and reads a
    // channel from its newest post back to the time asked; the posts written
    // here straight into the store are older than those sent at earlier
    // sizes, so only the newest posts (and those of the same second) count.
    QSet<QString> expected;
    for (qint64 i = qMax<qint64>(0, all.size() - missed - 1000); i < all.size(); ++i) {
        const QJsonObject post = all.at(i).toObject();
        if (qint64(post.value("SEND_TIME_IN_GMT").toDouble()) > since * 1000)
            expected.insert(post.value("MESSAGE_ID").toString());
    }
    QSet<QString> got;
    int pages = 0;
    int largest = 0;
    int twice = 0;
    QString after;
    double msecs = 0;
    double total = 0;
    for (;;) {
        QJsonObject reply;
        if (client.call(who, "GAPI/channels/newMessages/JSON",
                        {{"ChannelID", ""},
                         {"MessageID", after},
                         {"MessageTimestamp", QString::number(since)}},
                        &msecs, &reply) != 200)
            return false;
        total += msecs;
        ++pages;
        const QJsonArray page = reply.value("Messages").toArray();
        largest = qMax(largest, int(page.size()));
        for (const QJsonValue& post : page) {
            after = post.toObject().value("MESSAGE_ID").toString();
            twice += got.contains(after) ? 1 : 0;
            got.insert(after);
        }
        if (page.size() < 200 || pages > expected.size())
            break;
    }
    const bool whole = got == expected && twice == 0;
    if (!whole)
        std::printf("got %d, expected %d, twice %d, missing e.g. %s, extra e.g. %s\n",
                    int(got.size()), int(expected.size()), twice,
                    qPrintable(QSet<QString>(expected).subtract(got).values().value(0)),
                    qPrintable(QSet<QString>(got).subtract(expected).values().value(0)));
    std::printf("catch-up of %d posts: %d pages of at most %d, %.0f ms in all; %s\n",
                int(expected.size()), pages, largest, total,
                whole ? "every post once" : "POSTS MISSING OR TWICE");
    std::fflush(stdout);
    return whole;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// One LevelDB write of a post-sized record, as the store makes it.
double rawWrite(leveldb::DB* db, qint64 number)
{
    const std::string key = ChannelPosts::recordKey(kChannel, number).toStdString();
    const std::string value =
        QJsonDocument(QJsonArray{postOf(number)}).toJson(QJsonDocument::Compact).toStdString();
    QElapsedTimer timer;
    timer.start();
    db->Put(leveldb::WriteOptions(), key, value);
    return timer.nsecsElapsed() / 1e6;
}

bool seed(ServiceStore* store, int voters)
{
    QJsonObject members{{kOwner, "OWNER"}};
    auto account = [&](const QString& user) {
        return store->setValue(
            "accounts", user,
            QJsonObject{
                {"PhoneNo", user}, {"Active", true}, {"Token", kToken}, {"HashMethod", "SHA256"}});
    };
    if (!account(kOwner))
        return false;
    for (int i = 0; i < voters; ++i) {
        members.insert(voter(i), "MEMBER");
        if (!account(voter(i)))
            return false;
    }
    return store->setValue("channels", kChannel,
                           QJsonObject{{"ChannelID", kChannel},
                                       {"Name", "Bench"},
                                       {"OwnerUsername", kOwner},
                                       {"Members", members}});
}

// A fresh poll for each size, posted as the channel's newest post (number),
// so its votes and its post's likes start at none each time.
bool addPoll(ServiceStore* store, ChannelPosts* posts, qint64 number, const QString& pollId)
{
    const QJsonObject poll{
        {"PollID", pollId},
        {"Question", "Which?"},
        {"Type", "radio"},
        {"Options", QJsonArray{QJsonObject{{"OptionID", "1"}, {"Text", "this"}},
                               QJsonObject{{"OptionID", "2"}, {"Text", "that"}}}}};
    QJsonObject post = postOf(number);
    post.insert("POLL_ID", pollId);
    return store->setValue("polls", pollId,
                           QJsonObject{{"Owner", kOwner},
                                       {"Poll", poll},
                                       {"Enable", true},
                                       {"ViewResults", true},
                                       {"Votes", QJsonObject()}}) &&
           posts->append(kChannel, post, true);
}

// The channel's posts up to count of them, written as the service writes
// a post.
bool fillTo(ChannelPosts* filler, qint64* stored, qint64 count)
{
    for (; *stored < count; ++*stored) {
        if (!filler->append(kChannel, postOf(*stored + 1), false))
            return false;
    }
    return true;
}

// msecs from opening the store to a service ready to answer about its posts;
// -1 (and why, on stderr) when the store does not open. With firstRead, the
// msecs of the first read of the channel's newest page after it.
double timedStart(const QString& folder, const ServiceCertificates& certificates,
                  double* firstRead = nullptr)
{
    HttpsService http(certificates);
    QElapsedTimer timer;
    timer.start();
    ServiceStore store(folder);
    if (!store.open()) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(store.errorString()));
        return -1;
    }
    LocalService service(&http, &store);
    service.installProcedures();
    service.channelPosts();
    const double started = timer.nsecsElapsed() / 1e6;
    if (firstRead) {
        timer.start();
        service.channelPosts()->page(kChannel, 0, 50, QString());
        *firstRead = timer.nsecsElapsed() / 1e6;
    }
    return started;
}

// The channel's posts up to count, in the store of the folder.
bool fillFolder(const QString& folder, qint64* stored, qint64 count)
{
    ServiceStore store(folder);
    if (!store.open() || (*stored == 0 && !seed(&store, 0))) {
        std::fprintf(stderr, "cannot make the store: %s\n", qPrintable(store.errorString()));
        return false;
    }
    ChannelPosts filler(&store);
    if (!fillTo(&filler, stored, count)) {
        std::fprintf(stderr, "cannot fill: %s\n", qPrintable(store.errorString()));
        return false;
    }
    return true;
}

// The start of a service on the store of each size, in turns with one on an
// empty store (a post alone), so that both meet the same load of the
// machine: the median of kStarts starts of each and of the ratio of each
// pair, the fastest of each, and the first start after the fill, which also
// replays what the fill left in the database's log.
bool startUps(const QList<qint64>& stages, const ServiceCertificates& certificates)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty");
    const QString filled = dir.filePath("filled");
    qint64 none = 0;
    qint64 stored = 0;
    if (!fillFolder(empty, &none, 1))
        return false;
    std::printf("%10s %10s %9s %9s %9s %9s\n", "posts", "fill s", "first ms", "start ms",
                "empty ms", "read ms");
    for (const qint64 stage : stages) {
        QElapsedTimer fill;
        fill.start();
        if (!fillFolder(filled, &stored, stage))
            return false;
        const double fillSeconds = fill.elapsed() / 1000.0;
        const double first = timedStart(filled, certificates);
        double firstRead = 0;
        if (first >= 0 && timedStart(filled, certificates, &firstRead) < 0)
            return false;
        QVector<double> starts;
        QVector<double> emptyStarts;
        QVector<double> ratios;
        for (int i = 0; i < kStarts && first >= 0; ++i) {
            emptyStarts << timedStart(empty, certificates);
            starts << timedStart(filled, certificates);
            if (emptyStarts.last() < 0 || starts.last() < 0)
                return false;
            ratios << starts.last() / qMax(1e-6, emptyStarts.last());
        }
        if (first < 0)
            return false;
        std::printf("%10s %10.1f %9.2f %9.2f %9.2f %9.1f   %.2fx the empty start (median of %d "
                    "starts in turns; fastest %.2f and %.2f ms)\n",
                    stage == 1 ? "empty" : qPrintable(QString::number(stage)), fillSeconds, first,
                    median(starts), median(emptyStarts), firstRead, median(ratios), kStarts,
                    *std::min_element(starts.begin(), starts.end()),
                    *std::min_element(emptyStarts.begin(), emptyStarts.end()));
        std::fflush(stdout);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    usePrivateHome(home);
    QCoreApplication app(argc, argv);
    const qint64 top = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QList<qint64> stages{1};
    for (const qint64 stage : {1000LL, 100000LL, 1000000LL}) {
        if (stage <= top)
            stages << stage;
    }
    printLoadAverage("start");

    const ServiceCertificates certificates = ServiceCertificates::create("Bench");
    if (!startUps(stages, certificates)) {
        std::fprintf(stderr, "cannot time the starts\n");
        return 1;
    }

    QTemporaryDir dir;
    ServiceStore store(dir.filePath("store"));
    leveldb::DB* raw = nullptr;
    leveldb::Options rawOptions;
    rawOptions.create_if_missing = true;
    if (!store.open() || !seed(&store, int(stages.size()) * kRounds) ||
        !leveldb::DB::Open(rawOptions, dir.filePath("raw").toStdString(), &raw).ok()) {
        std::fprintf(stderr, "cannot make the store: %s\n", qPrintable(store.errorString()));
        return 1;
    }
    std::unique_ptr<leveldb::DB> rawDb(raw);

    std::printf("\n%10s %10s %9s %9s %9s %9s %9s\n", "posts", "fill s", "like ms", "vote ms",
                "post ms", "floor ms", "raw ms");
    qint64 stored = 0;
    int nextVoter = 0;
    QVector<double> emptyFigures;
    for (const qint64 stage : qAsConst(stages)) {
        QElapsedTimer fill;
        fill.start();
        const QString pollId = QStringLiteral("poll-%1").arg(stage);
        QString pollPost;
        {
            ChannelPosts filler(&store);
            pollPost = QStringLiteral("p-%1").arg(stage);
            if (!fillTo(&filler, &stored, stage - 1) ||
                !addPoll(&store, &filler, ++stored, pollId)) {
                std::fprintf(stderr, "cannot fill: %s\n", qPrintable(store.errorString()));
                return 1;
            }
        }
        const double fillSeconds = fill.elapsed() / 1000.0;

        // The service reads the posts written so far when first asked.
        HttpsService http(certificates);
        if (!http.start(0))
            return 1;
        LocalService service(&http, &store);
        service.installProcedures();

        Client client(http.serverPort(), certificates.caCertificate());
        double msecs = 0;
        if (!client.connected()) {
            std::fprintf(stderr, "no connection to the service\n");
            return 1;
        }
        QVector<double> likes, votes, posts, floor, raws;
        for (int round = 0; round < kRounds; ++round) {
            const QString who = voter(nextVoter++);
            QList<int> codes;
            codes << client.call(who, "like/send/",
                                 {{"MessageLikes", QJsonObject{{pollPost, "1"}}}}, &msecs);
            likes << msecs;
            codes << client.call(
                who, "polls/vote/",
                {{"PollID", pollId}, {"VoteData", QJsonObject{{"QuestionAnswer", "1"}}}}, &msecs);
            votes << msecs;
            const QString id = QStringLiteral("new-%1-%2").arg(stage).arg(round);
            codes << client.call(kOwner, "GAPI/channels/sendmessage/",
                                 {{"ChannelID", kChannel},
                                  {"MessageID", id},
                                  {"MessageBody", "new"},
                                  {"MessageParams", QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"}}}},
                                 &msecs);
            posts << msecs;
            codes << client.call(who, "card/", {}, &msecs);
            floor << msecs;
            raws << rawWrite(rawDb.get(), stored + round + 1);
            for (const int code : qAsConst(codes)) {
                if (code != 200) {
                    std::fprintf(stderr, "a request was refused (%d) at %lld posts\n", code, stage);
                    return 1;
                }
            }
        }
        // The posts sent here count from now on.
        stored = service.channelPosts()->count(kChannel);
        if (stage == stages.last() &&
            !catchUp(client, service.channelPosts(), voter(0), qMin<qint64>(stored, 50000)))
            return 1;
        const QVector<double> figures{median(likes), median(votes), median(posts)};
        if (emptyFigures.isEmpty())
            emptyFigures = figures;
        const QByteArray label = stage == 1 ? QByteArray("empty") : QByteArray::number(stage);
        std::printf("%10s %10.1f %9.3f %9.3f %9.3f %9.3f %9.4f\n", label.constData(), fillSeconds,
                    figures[0], figures[1], figures[2], median(floor), median(raws));
        std::printf("%10s %10s %8.2fx %8.2fx %8.2fx   (of the empty store; post/raw %.0fx)\n", "",
                    "", figures[0] / emptyFigures[0], figures[1] / emptyFigures[1],
                    figures[2] / emptyFigures[2], figures[2] / qMax(1e-6, median(raws)));
        std::fflush(stdout);
    }
    printLoadAverage("end");
    return 0;
}
