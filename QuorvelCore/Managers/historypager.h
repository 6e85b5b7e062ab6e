#ifndef HISTORYPAGER_H
#define HISTORYPAGER_H

#include "foundation/quorvelcore_export.h"
#include "model/message.h"
#include "model/messagereply.h"
#include "model/messagerequest.h"

#include <QList>
#include <QQueue>
#include <QString>

class Chat;

// The history pages the windows ask for, for one kind of conversation
// (one-to-one chats, groups or channels): a page is read from the
// conversation's store; what the store lacks is fetched from the service's
// archive, and the page is answered with what the store holds at once and
// again once the archive's answer is stored. One request is served at a
// time; the others wait in the order they came, each once. Archive answers
// carry no conversation of their own: they come back in the order the
// fetches went out, and the pager keeps that order for its keeper.
//
// Every page runs newest first, as the store reads it: messages of one
// moment keep the order they were stored in.
class QUORVELCORE_EXPORT HistoryPager
{
public:
    // What differs between the kinds of conversation, given by their keeper.
    class Source
    {
    public:
        virtual ~Source() = default;
        // The conversation's store, opened when needed; null for a
        // conversation the keeper does not keep (yet).
        virtual Chat* historyStore(const QString& id) = 0;
        // Asks the service's archive for the conversation's messages before
        // beforeId, or its newest ones when beforeId is empty. False when
        // there is no archive to ask: nothing will answer.
        virtual bool askArchive(const QString& id, const QString& beforeId) = 0;
        // A page for the window that asked.
        virtual void answerPage(const MessageReply& reply) = 0;
    };

    HistoryPager(Source* source, MessageBase::MsgMajorType kind);

    // A window's request for a page.
    void request(const MessageRequest& request);
    // Whether the request is the one served now or one that waits.
    bool messageRequestExists(const MessageRequest& request) const;
    // Attaches to the reply every message its page replies to that the
    // conversation's store holds, each once.
    void addReplyMessages(MessageReply* reply);
    // Fetches the conversation's newest messages into the store, unless a
    // fetch of its archive is already on its way. The source announces
    // what the fetch adds to the store.
    void refresh(const QString& id);
    bool isFetching(const QString& id) const;
    // Whether a request of the conversation waits for the archive.
    bool isServing(const QString& id) const
    {
        return !current.isEmpty() && current.getChatId() == id;
    }

    // The conversation of the archive answer in hand (empty when no fetch is
    // on its way), and whether a page waits for it.
    QString archiveInHand() const;
    bool archiveInHandForPage() const;
    // The message the archive answer in hand was asked before (empty for the
    // newest messages): what it brings is older than that message.
    QString archiveInHandBefore() const;
    // The archive answer in hand was stored: brought holds what it held, of
    // which added were new to the store. A page is read again from the
    // store; where the store could not keep them, brought answers it.
    void proceedToMessageRequests(const QList<Message>& brought, int added);
    // The fetch in hand failed: the page waiting for it is answered with
    // what the store holds (a page before a message the store holds nothing
    // before is not answered: nothing says the conversation starts there),
    // and the next request goes on.
    void archiveFailed();

private:
    struct Fetch
    {
        QString id;
        QString beforeId;
        bool forPage = false;
    };

    void serve(const MessageRequest& request);
    void runNext();
    // The page the store holds for request; empty for an unknown conversation.
    QList<Message> readPage(const MessageRequest& request);
    void answer(const MessageRequest& request, const QList<Message>& page);
    void fetch(const QString& id, const QString& beforeId, bool forPage);
    bool isKnown(const MessageRequest& request) const;

    Source* source;
    MessageBase::MsgMajorType kind;
    // The request waiting for the archive (empty when none), and how many
    // messages it has been answered with so far (-1: not answered yet).
    MessageRequest current;
    int answeredSize = -1;
    QList<MessageRequest> waiting;
    QQueue<Fetch> fetches;
};

#endif // HISTORYPAGER_H
