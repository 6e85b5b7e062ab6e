// The board's paging without widgets: what a BoardPager asks of the core
// and what it puts on a board, for a board of ids and a core answering pages
// as the store does. Each row is a short script of what the user and the core
// do, and what should have been asked and shown by the end.
#include "chat/boardpager.h"

#include <QtTest>

namespace {
QString idOf(int n)
{
    return QStringLiteral("m%1").arg(n, 3, 10, QLatin1Char('0'));
}

int numberOf(const QString& id)
{
    return id.mid(1).toInt();
}

// A stretch of ids written "m010-m019" (or "" for none).
QStringList span(const QString& range)
{
    QStringList ids;
    if (range.isEmpty())
        return ids;
    const QStringList ends = range.split(QLatin1Char('-'));
    for (int n = numberOf(ends.first()); n <= numberOf(ends.last()); ++n)
        ids.append(idOf(n));
    return ids;
}

// The board as the pager sees it: ids above it, on it and below it, all in
// send-time order. It fills the view with more than viewRows bubbles; the
// view is always near its end and at its top (a short view).
class Board : public BoardPager::View
{
public:
    QStringList earlier;
    QStringList bubbles;
    QList<BoardPager::Later> later;
    int viewRows = 8;
    bool isShown = true;

    QStringList asks;
    QString marked;
    QString shownAt;
    bool stepPosted = false;

    bool shown() const override { return isShown; }
    bool fillsView() override { return bubbles.size() > viewRows; }
    bool nearEnd() const override { return true; }
    bool atTop() const override { return true; }
    QString firstMessageId() const override { return bubbles.value(0); }
    int bubbleCount() const override { return bubbles.size(); }
    bool holds(const QString& msgId) const override { return bubbles.contains(msgId); }
    const QList<BoardPager::Later>& laterMessages() const override { return later; }

    void ask(int number, const QString& before) override
    {
        asks.append(QStringLiteral("%1<%2").arg(number).arg(before));
    }
    void flushArrivals() override {}
    void placeOlder(const MessageReply&, const QList<Message>& messages) override
    {
        for (const Message& m : messages) {
            earlier.removeAll(m.getMessageId());
            place(m.getMessageId());
        }
    }
    void placeLater(const MessageReply&, const QList<Message>& messages) override
    {
        for (const Message& m : messages)
            place(m.getMessageId());
    }
    void addEarlier(const QString& msgId, qint64) override
    {
        earlier.append(msgId);
        earlier.sort();
    }
    void forgetLater(int count) override { later = later.mid(count); }
    void settle(bool) override {}
    void layOut() override {}
    void settled() override {}
    void postOlderStep() override { stepPosted = true; }
    void markNewest() override { marked = bubbles.last(); }
    bool restartAt(const QString& msgId) override
    {
        QStringList all = earlier + bubbles;
        for (const BoardPager::Later& l : qAsConst(later))
            all.append(l.id);
        if (!all.contains(msgId))
            return false;
        all.sort();
        const int at = all.indexOf(msgId);
        earlier = all.mid(0, at);
        bubbles.clear();
        setLater(all.mid(at));
        return true;
    }
    void showWanted(const QString& msgId, BoardPager::WantedView) override { shownAt = msgId; }

    void setLater(const QStringList& ids)
    {
        later.clear();
        for (const QString& id : ids)
            later.append({id, numberOf(id) * 1000});
    }

private:
    void place(const QString& id)
    {
        if (!bubbles.contains(id))
            bubbles.append(id);
        bubbles.sort();
    }
};

// The store's side: messages m000 on, a second apart; a page is the number
// before the given message, or the newest.
MessageReply answer(int chatSize, const QString& asked)
{
    const int number = asked.section(QLatin1Char('<'), 0, 0).toInt();
    const QString before = asked.section(QLatin1Char('<'), 1);
    const int end = before.isEmpty() ? chatSize : qMin(numberOf(before), chatSize);
    QList<Message> page;
    for (int n = end - 1; n >= qMax(0, end - number); --n) {
        Message m;
        m.setMessageId(idOf(n));
        m.setSendTimeInGMT(n * 1000);
        page.append(m);
    }
    MessageRequest request;
    request.setNumber(number);
    request.setMessageId(before);
    MessageReply reply;
    reply.setRequest(request);
    reply.setMsgs(page);
    return reply;
}
} // namespace

class TestBoardPager : public QObject
{
    Q_OBJECT

private slots:
    void paging_data()
    {
        QTest::addColumn<int>("chatSize");
        // How many bubbles the view shows.
        QTest::addColumn<int>("viewRows");
        QTest::addColumn<QString>("onBoard");
        QTest::addColumn<QString>("below");
        // open | top | keys | refuse (the next ask is never answered) | refill | end | unseen ID |
        // original ID | arrive N | answer (every ask so far, with the end of each turn) | answer1
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("asks");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<int>("laterLeft");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("chatStart");

        const QStringList none;
        QTest::newRow("open: pages until the board fills")
            << 30 << 8 << ""
            << "" << QStringList{"open", "answer"} << QStringList{"5<", "5<m025"} << "m020-m029"
            << 0 << ""
            << ""
            << "";
        QTest::newRow("open: a short history ends with its short page")
            << 12 << 50 << ""
            << "" << QStringList{"open", "answer"} << QStringList{"5<", "5<m007", "5<m002"}
            << "m000-m011" << 0 << ""
            << ""
            << "";
        QTest::newRow("open: an empty chat asks once")
            << 0 << 8 << ""
            << "" << QStringList{"open", "answer"} << QStringList{"5<"} << "" << 0 << ""
            << ""
            << "";
        QTest::newRow("top reached: asked once while on its way")
            << 30 << 8 << "m020-m029"
            << "" << QStringList{"top", "top", "answer", "top"} << QStringList{"5<m020", "5<m015"}
            << "m015-m029" << 0 << ""
            << ""
            << "";
        QTest::newRow("keys at the top: asked again, also a page never answered")
            << 30 << 8 << "m020-m029"
            << "" << QStringList{"top", "refuse", "top", "keys", "answer"}
            << QStringList{"5<m020", "5<m020"} << "m015-m029" << 0 << ""
            << ""
            << "";
        QTest::newRow("keys at the top: the chat's first asks no more")
            << 10 << 8 << "m000-m009"
            << "" << QStringList{"keys", "answer", "keys", "keys"} << QStringList{"5<m000"}
            << "m000-m009" << 0 << ""
            << ""
            << "m000";
        QTest::newRow("top reached: the chat's first asks no more")
            << 10 << 8 << "m000-m009"
            << "" << QStringList{"top", "answer", "top", "top"} << QStringList{"5<m000"}
            << "m000-m009" << 0 << ""
            << ""
            << "m000";
        QTest::newRow("refill: later messages near the end, in steps")
            << 50 << 8 << "m000-m009"
            << "m010-m049" << QStringList{"refill", "refill", "answer"}
            << QStringList{"20<m030", "40<"} << "m000-m049" << 0 << ""
            << ""
            << "";
        QTest::newRow("gap: a newest page below the next later message asks between")
            << 50 << 8 << "m030-m044"
            << "m045-m049" << QStringList{"refill", "arrive 30", "answer1", "answer1"}
            << QStringList{"25<", "10<m055", "20<m075"} << "m030-m054" << 25 << ""
            << ""
            << "";
        QTest::newRow("End: starts anew near the newest, marks it once there")
            << 60 << 8 << "m000-m009"
            << "m010-m059" << QStringList{"end", "answer"} << QStringList{"40<", "5<m040"}
            << "m035-m059" << 0 << "m059"
            << ""
            << "";
        QTest::newRow("End: an empty board asks the newest page once and marks it")
            << 7 << 8 << ""
            << "" << QStringList{"end", "end", "answer"} << QStringList{"5<", "5<m002"}
            << "m000-m006" << 0 << "m006"
            << ""
            << "";
        QTest::newRow("End: a board at the newest asks nothing")
            << 20 << 8 << "m010-m019"
            << "" << QStringList{"end"} << none << "m010-m019" << 0 << ""
            << ""
            << "";
        QTest::newRow("the first unseen: the board starts anew at it")
            << 40 << 8 << "m000-m009"
            << "m010-m039" << QStringList{"unseen m020", "answer"} << QStringList{"40<", "5<m020"}
            << "m015-m039" << 0 << ""
            << "m020"
            << "";
        QTest::newRow("a reply's original: the board starts anew at it")
            << 60 << 8 << "m050-m059"
            << "" << QStringList{"original m010", "answer1", "answer1"}
            << QStringList{"20<m030", "5<m010", "20<m050"} << "m005-m029" << 30 << ""
            << "m010"
            << "";
        QTest::newRow("a reply's original the board never knew: nothing asked")
            << 60 << 8 << "m050-m059"
            << "" << QStringList{"original m999"} << none << "m050-m059" << 0 << ""
            << ""
            << "";
        QTest::newRow("empty answers: later messages the core no longer has are forgotten")
            << 0 << 8 << "m000-m009"
            << "m010-m019" << QStringList{"refill", "answer"} << QStringList{"30<"} << "m000-m009"
            << 0 << ""
            << ""
            << "";
        QTest::newRow("empty answers: a board left empty starts from the newest page")
            << 0 << 8 << "m000-m009"
            << "m010-m019" << QStringList{"original m015", "answer"} << QStringList{"25<", "5<"}
            << "" << 0 << ""
            << ""
            << "";
        QTest::newRow("a page for a board started anew since is left aside")
            << 60 << 8 << "m020-m029"
            << "m030-m059" << QStringList{"top", "original m040", "answer1"}
            << QStringList{"5<m020", "40<"} << "" << 20 << ""
            << ""
            << "";
    }

    void paging()
    {
        QFETCH(int, chatSize);
        QFETCH(int, viewRows);
        QFETCH(QString, onBoard);
        QFETCH(QString, below);
        QFETCH(QStringList, script);

        Board board;
        board.viewRows = viewRows;
        board.bubbles = span(onBoard);
        if (!board.bubbles.isEmpty())
            board.earlier = span(QStringLiteral("m000-") + board.bubbles.first())
                                .mid(0, numberOf(board.bubbles.first()));
        board.setLater(span(below));
        BoardPager pager(&board);

        int answered = 0;
        auto answerOne = [&] {
            if (answered >= board.asks.size())
                QFAIL("an answer with nothing asked");
            const QString asked = board.asks.at(answered++);
            pager.takePage(answer(chatSize, asked));
            // The older page's turns, then the end of the turn's refill.
            while (board.stepPosted) {
                board.stepPosted = false;
                pager.olderStep();
            }
            pager.refillIfNear();
        };
        for (const QString& step : qAsConst(script)) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("open")) {
                pager.initiate();
            } else if (verb == QLatin1String("top")) {
                pager.askOlderUnlessFirst();
            } else if (verb == QLatin1String("keys")) {
                pager.askOlderByKeys();
            } else if (verb == QLatin1String("refill")) {
                pager.refillIfNear();
            } else if (verb == QLatin1String("end")) {
                pager.restartAtNewest();
            } else if (verb == QLatin1String("unseen")) {
                pager.restartBoardAt(arg, BoardPager::WantUnseen);
            } else if (verb == QLatin1String("original")) {
                if (board.holds(arg))
                    board.shownAt = arg;
                else
                    pager.restartBoardAt(arg, BoardPager::WantOriginal);
            } else if (verb == QLatin1String("arrive")) {
                // Arrivals while the board does not reach the newest wait
                // below it.
                for (int i = 0; i < arg.toInt(); ++i, ++chatSize)
                    board.later.append({idOf(chatSize), chatSize * 1000});
            } else if (verb == QLatin1String("refuse")) {
                QVERIFY(answered < board.asks.size());
                ++answered;
            } else if (verb == QLatin1String("answer1")) {
                answerOne();
            } else if (verb == QLatin1String("answer")) {
                // Every ask, including those the answers bring, up to a bound.
                for (int guard = 0; answered < board.asks.size() && guard < 50; ++guard)
                    answerOne();
                QCOMPARE(answered, board.asks.size());
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }

        QTEST(board.asks, "asks");
        QFETCH(QString, shows);
        QCOMPARE(board.bubbles, span(shows));
        QTEST(board.later.size(), "laterLeft");
        QTEST(board.marked, "marked");
        QTEST(board.shownAt, "shown");
        QTEST(pager.chatStart(), "chatStart");
        QVERIFY(!pager.pageGoingIn());
    }
};

QTEST_GUILESS_MAIN(TestBoardPager)
#include "tst_boardpager.moc"
