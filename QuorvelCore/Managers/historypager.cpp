#include "Managers/historypager.h"

#include "Managers/Chat/chat.h"
#include "foundation/simpleqtlogger.h"

namespace {
QString describe(const MessageRequest& request)
{
    return QStringLiteral("%1 before '%2' in %3")
        .arg(request.getNumber())
        .arg(request.getMessageId(), request.getChatId());
}
} // namespace

HistoryPager::HistoryPager(Source* source, MessageBase::MsgMajorType kind)
    : source(source), kind(kind)
{
}

// ---- requests ---------------------------------------------------------------

void HistoryPager::request(const MessageRequest& request)
{
    if (request.getChatId().isEmpty()) {
        L_WARN(QStringLiteral("HistoryPager | a history request without conversation ignored"));
        return;
    }
    if (messageRequestExists(request)) {
        L_DEBUG(QStringLiteral("HistoryPager | already asked: ") + describe(request));
        return;
    }
    if (!current.isEmpty()) {
        L_DEBUG(QStringLiteral("HistoryPager | waits: ") + describe(request));
        waiting.append(request);
        return;
    }
    serve(request);
}

bool HistoryPager::messageRequestExists(const MessageRequest& request) const
{
    return (!current.isEmpty() && current == request) || waiting.contains(request);
}

void HistoryPager::serve(const MessageRequest& request)
{
    L_DEBUG(QStringLiteral("HistoryPager | serving ") + describe(request));
    // Older history of a conversation not kept: nothing to read or fetch.
    if (request.getNumber() <= 0 || !isKnown(request)) {
        answer(request, QList<Message>());
        return;
    }
    const QList<Message> page = readPage(request);
    if (page.size() >= request.getNumber()) {
        answer(request, page);
        return;
    }
    // Short of the number asked: the archive is asked for what comes before
    // the oldest message read.
    const QString before = page.isEmpty() ? request.getMessageId() : page.last().getMessageId();
    if (!source->askArchive(request.getChatId(), before)) {
        answer(request, page);
        return;
    }
    fetches.enqueue({request.getChatId(), before, true});
    current = request;
    answeredSize = -1;
    // What is stored now is shown at once; a page with nothing waits.
    if (!page.isEmpty()) {
        answer(request, page);
        answeredSize = page.size();
    }
}

bool HistoryPager::isKnown(const MessageRequest& request) const
{
    // The newest page of a conversation not kept yet may be in the archive.
    return request.getMessageId().isEmpty() || source->historyStore(request.getChatId());
}

QList<Message> HistoryPager::readPage(const MessageRequest& request)
{
    Chat* store = source->historyStore(request.getChatId());
    if (!store)
        return QList<Message>();
    if (request.getMessageId().isEmpty())
        return store->getLastMessages(0, request.getNumber());
    QList<Message> page;
    if (!store->getMessagesBefore(request.getMessageId(), request.getNumber(), &page))
        page.clear();
    return page;
}

void HistoryPager::answer(const MessageRequest& request, const QList<Message>& page)
{
    MessageReply reply;
    reply.setRequest(request);
    reply.setType(kind);
    reply.setOrder(MessageReply::NewestFirst);
    reply.setMsgs(page);
    addReplyMessages(&reply);
    L_DEBUG(QStringLiteral("HistoryPager | %1 messages for ").arg(page.size()) + describe(request));
    source->answerPage(reply);
}

void HistoryPager::addReplyMessages(MessageReply* reply)
{
    const QList<Message> page = reply->getMsgs();
    for (const Message& message : page) {
        const QString repliedId = message.getReplyOnMessageId();
        if (repliedId.isEmpty() || reply->getReplyMessages().contains(repliedId))
            continue;
        Chat* store = source->historyStore(message.getChatId());
        Message replied;
        if (store && store->getMessage(repliedId, &replied))
            reply->addReplyMessage(replied);
    }
}

void HistoryPager::runNext()
{
    while (current.isEmpty() && !waiting.isEmpty())
        serve(waiting.takeFirst());
}

// ---- the archive ------------------------------------------------------------

void HistoryPager::fetch(const QString& id, const QString& beforeId, bool forPage)
{
    if (source->askArchive(id, beforeId))
        fetches.enqueue({id, beforeId, forPage});
}

void HistoryPager::refresh(const QString& id)
{
    if (id.isEmpty() || isFetching(id))
        return;
    fetch(id, QString(), false);
}

bool HistoryPager::isFetching(const QString& id) const
{
    for (const Fetch& fetch : fetches) {
        if (fetch.id == id)
            return true;
    }
    return false;
}

QString HistoryPager::archiveInHand() const
{
    return fetches.isEmpty() ? QString() : fetches.head().id;
}

bool HistoryPager::archiveInHandForPage() const
{
    return !fetches.isEmpty() && fetches.head().forPage;
}

QString HistoryPager::archiveInHandBefore() const
{
    return fetches.isEmpty() ? QString() : fetches.head().beforeId;
}

void HistoryPager::proceedToMessageRequests(const QList<Message>& brought, int added)
{
    if (fetches.isEmpty()) {
        L_WARN(QStringLiteral("HistoryPager | an archive answer nobody asked for"));
        return;
    }
    const Fetch done = fetches.dequeue();
    // What any other fetch brings the source announces itself, as it
    // announces what comes live.
    if (!done.forPage)
        return;
    if (current.isEmpty() || current.getChatId() != done.id) {
        runNext();
        return;
    }
    QList<Message> page = readPage(current);
    if (page.isEmpty() && !brought.isEmpty()) {
        // The store did not take them (a conversation not kept, a store
        // that cannot be written): the page is what the archive brought.
        QList<Message> own;
        for (const Message& message : brought) {
            if (message.getChatId() == done.id)
                own.append(message);
        }
        MessageReply sorted;
        sorted.setRequest(current);
        sorted.sortAndSetMessages(own);
        page = sorted.getMsgs();
    }
    // Answered again only with more than it was answered with.
    if (answeredSize < 0 || page.size() > answeredSize)
        answer(current, page);
    current.clear();
    answeredSize = -1;
    runNext();
}

void HistoryPager::archiveFailed()
{
    L_WARN(QStringLiteral("HistoryPager | archive fetch of %1 failed").arg(archiveInHand()));
    // A page before a message that the store could not fill and the archive
    // did not answer ends without an answer: an empty page would read as the
    // conversation's start, which nothing said. The window keeps what it has
    // and may ask again.
    if (!fetches.isEmpty() && fetches.head().forPage && answeredSize < 0 && !current.isEmpty() &&
        current.getChatId() == fetches.head().id && !current.getMessageId().isEmpty() &&
        readPage(current).isEmpty()) {
        fetches.dequeue();
        current.clear();
        runNext();
        return;
    }
    proceedToMessageRequests(QList<Message>(), 0);
}
