// Power cuts under the standalone local service: people sign up, one of them
// makes a channel and posts to it, more sign up between the posts, each
// request in turn, until the service dies. It dies at one of its syncs (the
// preload library's model of a power cut: its folder rolled back to what its
// syncs made durable), or is killed plainly after a chosen answer. Started
// again, every sign-up it answered signs in, and the channel it answered for
// holds every post it answered 200 for.
// Mounts a tmpfs (inode numbers must not be reused under the model): needs
// root, skipped otherwise.

#include "powercut.h"
#include "servicetestclient.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kCode = QStringLiteral("13579");
const QString kChannel = QStringLiteral("cutnews");
const int kSteps = 14;

QString phoneOf(int person)
{
    return QStringLiteral("4917100%1").arg(person, 5, 10, QLatin1Char('0'));
}

// What the service answered for before it died.
struct Answered
{
    QList<ServiceTestClient::Account> accounts;
    bool channel = false;
    QStringList posts;
    int steps() const { return accounts.size() + (channel ? 1 : 0) + posts.size(); }
};

} // namespace

class TestServicePowerCut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everythingAnsweredSurvivesACut();
    void everythingAnsweredSurvivesAKill();

private:
    bool startService(const QProcessEnvironment& environment);
    void stopService();
    // A fresh copy of the service's folder (made once, with its
    // certificates), served until the model cuts it at its n-th sync (0:
    // never) or the test kills it after `killAfter` answers (0: never).
    Answered runService(int cutAtSync, int killAfter);
    // Started again on what is left: empty when everything answered is there.
    QString check(const Answered& answered);

    QTemporaryDir root;
    SmallDisk disk;
    QString base;
    QString folder;
    QString shadow;
    QProcess service;
    QString url;
    QSslCertificate authority;
};

void TestServicePowerCut::initTestCase()
{
    QVERIFY(root.isValid());
    const QString mount = root.filePath("disk");
    QString why;
    if (!disk.mount(mount, "256m", &why))
        QSKIP(qPrintable(why));
    base = root.filePath("base");
    folder = mount + "/service";
    shadow = root.filePath("shadow");
    // The service's folder as its first start leaves it: later rounds start
    // from a copy, without making certificates again.
    QDir().mkpath(base);
    QVERIFY(startService(QProcessEnvironment::systemEnvironment()));
    stopService();
}

void TestServicePowerCut::cleanupTestCase()
{
    stopService();
    disk.unmount();
}

bool TestServicePowerCut::startService(const QProcessEnvironment& environment)
{
    const QString data = QFileInfo::exists(folder) ? folder : base;
    QFile::remove(data + "/client.env");
    service.setProgram(QStringLiteral(QUORVEL_LOCALSERVICE));
    service.setArguments({"--data", data, "--demo-code", kCode, "--no-chat"});
    service.setProcessEnvironment(environment);
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.setStandardOutputFile(root.filePath("service.log"), QIODevice::Append);
    service.start();
    if (!service.waitForStarted(10000))
        return false;
    const QString settings = data + "/client.env";
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(settings) && service.state() == QProcess::Running &&
           timer.elapsed() < 30000)
        QTest::qWait(20);
    QFile env(settings);
    if (service.state() != QProcess::Running || !env.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : env.readAll().split('\n')) {
        if (line.startsWith("QUORVEL_WEB_BASE_URL="))
            url = QString::fromUtf8(line.mid(21));
        if (line.startsWith("QUORVEL_EXTRA_CA_FILE=")) {
            const QList<QSslCertificate> cas =
                QSslCertificate::fromPath(QString::fromUtf8(line.mid(22)));
            if (!cas.isEmpty())
                authority = cas.first();
        }
    }
    return !url.isEmpty() && !authority.isNull();
}

void TestServicePowerCut::stopService()
{
    if (service.state() == QProcess::NotRunning)
        return;
    service.terminate();
    if (!service.waitForFinished(10000))
        service.kill();
    service.waitForFinished(5000);
}

Answered TestServicePowerCut::runService(int cutAtSync, int killAfter)
{
    QDir(folder).removeRecursively();
    QDir(shadow).removeRecursively();
    QProcess copy;
    copy.start("cp", {"-a", base, folder});
    copy.waitForFinished(30000);
    PowerCut cut(folder, shadow);
    cut.killAt(cutAtSync);
    Answered answered;
    if (!cut.markDurable())
        return answered;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!startService(cutAtSync > 0 ? cut.apply(env) : env)) {
        // Cut while it started: nothing was answered.
        service.waitForFinished(10000);
        cut.rollBack();
        return answered;
    }
    ServiceTestClient client(url, authority);
    auto stillServing = [&] {
        if (killAfter > 0 && answered.steps() >= killAfter) {
            service.kill();
            service.waitForFinished(10000);
        }
        return service.state() == QProcess::Running;
    };
    for (int step = 0; step < kSteps && stillServing(); ++step) {
        if (step == 1) {
            const ServiceTestClient::Answer made =
                client.call(answered.accounts.first(), "GAPI/channels/create/",
                            {{"ChannelID", kChannel}, {"Name", "Cut news"}});
            if (made.code() != 200)
                break;
            answered.channel = true;
        } else if (step == 0 || step % 3 == 0) {
            const ServiceTestClient::Account account =
                client.signUp(phoneOf(answered.accounts.size()), kCode);
            if (account.token.isEmpty())
                break;
            answered.accounts << account;
        } else {
            const QString id = QStringLiteral("cut-%1").arg(step);
            const ServiceTestClient::Answer sent =
                client.call(answered.accounts.first(), "GAPI/channels/sendmessage/",
                            {{"ChannelID", kChannel},
                             {"MessageID", id},
                             {"MessageBody", "post " + id},
                             {"MessageParams", QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"},
                                                           {"MINOR_TYPE", "TEXT"}}}});
            if (sent.code() != 200)
                break;
            answered.posts << id;
        }
    }
    if (cutAtSync > 0) {
        // The cut comes at the n-th sync, or now if the requests made fewer.
        service.kill();
        service.waitForFinished(10000);
        cut.rollBack();
    } else {
        service.kill();
        service.waitForFinished(10000);
    }
    return answered;
}

QString TestServicePowerCut::check(const Answered& answered)
{
    if (!startService(QProcessEnvironment::systemEnvironment()))
        return QStringLiteral("the service did not start again");
    ServiceTestClient client(url, authority);
    QString failure;
    for (const ServiceTestClient::Account& account : answered.accounts) {
        const int code = client.call(account, "salam/").code();
        if (code != 200)
            failure +=
                QStringLiteral("%1 signed up but signs in with %2; ").arg(account.phone).arg(code);
    }
    if (answered.channel) {
        QStringList held;
        const QJsonArray posts =
            client
                .call(answered.accounts.first(), "GAPI/channels/archive/JSON",
                      {{"ChannelID", kChannel}, {"Offset", "0"}, {"Count", "100"}})
                .json.value("Messages")
                .toArray();
        for (const QJsonValue& post : posts)
            held << post.toObject().value("MESSAGE_ID").toString();
        for (const QString& id : answered.posts) {
            if (!held.contains(id))
                failure += QStringLiteral("post %1 answered but gone; ").arg(id);
        }
    }
    stopService();
    return failure;
}

void TestServicePowerCut::everythingAnsweredSurvivesACut()
{
    // A run without a cut counts the service's syncs: each is a cut point.
    const Answered whole = runService(1 << 30, 0);
    QCOMPARE(whole.steps(), kSteps);
    const int syncs = PowerCut(folder, shadow).syncCount();
    QVERIFY2(syncs >= kSteps, qPrintable(QStringLiteral("only %1 syncs").arg(syncs)));
    const int step = qMax(1, syncs / 40);
    int cuts = 0;
    for (int at = 1 + cuts % step; at <= syncs; at += step) {
        const Answered answered = runService(at, 0);
        const QString failure = check(answered);
        QVERIFY2(failure.isEmpty(),
                 qPrintable(QStringLiteral("cut at sync %1 of %2, %3 answered: %4")
                                .arg(at)
                                .arg(syncs)
                                .arg(answered.steps())
                                .arg(failure)));
        ++cuts;
    }
    qInfo("%d cut points over %d syncs", cuts, syncs);
}

void TestServicePowerCut::everythingAnsweredSurvivesAKill()
{
    int kills = 0;
    for (int after = 1; after < kSteps; after += 3) {
        const Answered answered = runService(0, after);
        QVERIFY(answered.steps() >= after);
        const QString failure = check(answered);
        QVERIFY2(failure.isEmpty(),
                 qPrintable(QStringLiteral("killed after %1 answers: %2").arg(after).arg(failure)));
        ++kills;
    }
    qInfo("%d kill points", kills);
}

QTEST_GUILESS_MAIN(TestServicePowerCut)
#include "tst_servicepowercut.moc"
