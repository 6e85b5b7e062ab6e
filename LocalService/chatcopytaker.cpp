#include "chatcopytaker.h"

#include "chatcopymodule.h"
#include "servicelog.h"
#include "servicestore.h"
#include "userchatarchive.h"

#include <QDateTime>
#include <QDomElement>
#include <QXmppClient.h>
#include <QXmppElement.h>
#include <QXmppIq.h>

namespace {
const int kFirstRetryMs = 1000;
const int kLastRetryMs = 60 * 1000;

QXmppIq copiesIq(const QString& domain, const QString& tag, const QString& key = QString())
{
    QXmppElement element;
    element.setTagName(tag);
    element.setAttribute(QStringLiteral("xmlns"), ChatCopyModule::copiesNamespace());
    if (!key.isEmpty())
        element.setAttribute(QStringLiteral("key"), key);
    QXmppIq iq(QXmppIq::Set);
    iq.setTo(domain);
    iq.setExtensions({element});
    return iq;
}
} // namespace

ChatCopyTaker::ChatCopyTaker(QXmppClient* client, ServiceStore* store, QObject* parent)
    : QObject(parent), client(client), store(store)
{
    retry.setSingleShot(true);
    retry.setInterval(kFirstRetryMs);
    connect(&retry, &QTimer::timeout, this, &ChatCopyTaker::askAgain);
}

void ChatCopyTaker::ask()
{
    // A new session: the server gives every copy it keeps before any new one.
    firstUnstored = -1;
    leastHeldBack = -1;
    retry.stop();
    retry.setInterval(kFirstRetryMs);
    client->sendPacket(copiesIq(domain, QStringLiteral("copies")));
}

bool ChatCopyTaker::take(const QDomElement& element)
{
    if (element.attribute(QStringLiteral("from")) != domain)
        return false;
    const QString key = element.attribute(QStringLiteral("id"));
    bool numbered = false;
    const qint64 number = key.toLongLong(&numbered);
    if (numbered && firstUnstored >= 0 && number > firstUnstored) {
        // Later than one the disk refused: it comes again after that one.
        if (leastHeldBack < 0 || number < leastHeldBack)
            leastHeldBack = number;
        return true;
    }
    const UserChatArchive::Recorded recorded =
        UserChatArchive(store, domain).record(element, QDateTime::currentMSecsSinceEpoch());
    if (recorded == UserChatArchive::Recorded::Failed) {
        // The chat server keeps it, and every later one, until it is stored.
        SERVICE_WARN(QStringLiteral("ChatCopyTaker | a one-to-one message was not kept: ") +
                     store->errorString());
        if (numbered) {
            firstUnstored = number;
            firstCameAgain = true;
            leastHeldBack = -1;
        }
        if (!retry.isActive())
            retry.start();
        return true;
    }
    if (numbered && number == firstUnstored) {
        firstUnstored = -1;
        retry.stop();
        retry.setInterval(kFirstRetryMs);
    }
    // Stored (and synced) or nothing to keep: the chat server may forget it.
    if (!key.isEmpty())
        tellStored(key);
    return true;
}

void ChatCopyTaker::askAgain()
{
    // The server gave the kept copies again without the first one the disk
    // refused: it keeps it no more, and the least later one comes first.
    if (firstUnstored >= 0 && !firstCameAgain)
        firstUnstored = leastHeldBack;
    firstCameAgain = false;
    leastHeldBack = -1;
    if (firstUnstored < 0) {
        retry.setInterval(kFirstRetryMs);
        return;
    }
    // Copies in order from the oldest kept, which is no later than the first
    // one refused; new ones in between are held back as they are later.
    client->sendPacket(copiesIq(domain, QStringLiteral("copies")));
    retry.setInterval(qMin(retry.interval() * 2, kLastRetryMs));
    retry.start();
}

void ChatCopyTaker::tellStored(const QString& key)
{
    client->sendPacket(copiesIq(domain, QStringLiteral("stored"), key));
}
