// Back-off timers on the movable clock: they fire when their time has come,
// be it by waiting or by the clock moved forward (in this thread or from
// another), as often as their time comes, and never once stopped.
#include "backoffsteps.h"
#include "foundation/backoffclock.h"
#include "foundation/backofftimer.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

class BackOffTimerTest : public QObject
{
    Q_OBJECT
private slots:
    void movedClock_data();
    void movedClock();
    void realTimeStillCounts();
    void stoppedOrRestartedTimerWaitsItsTime();
    void clockMovedFromAnotherThread();
};

void BackOffTimerTest::movedClock_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("moved");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<int>("fired");
    QTest::addColumn<bool>("activeAfter");

    QTest::newRow("short of its time")
        << true << 30000 << qint64(29000) << qint64(1000) << 0 << true;
    QTest::newRow("its time, in steps")
        << true << 30000 << qint64(30000) << qint64(1000) << 1 << false;
    QTest::newRow("past its time at once")
        << true << 30000 << qint64(600000) << qint64(600000) << 1 << false;
    QTest::newRow("repeating, each period")
        << false << 2000 << qint64(26000) << qint64(2000) << 13 << true;
    // A repeating timer counts its next period from when it fired: a jump
    // of many periods is one.
    QTest::newRow("repeating, one jump")
        << false << 2000 << qint64(26000) << qint64(26000) << 1 << true;
}

void BackOffTimerTest::movedClock()
{
    QFETCH(bool, single);
    QFETCH(int, interval);
    QFETCH(qint64, moved);
    QFETCH(qint64, step);
    QFETCH(int, fired);
    QFETCH(bool, activeAfter);
    BackOffTimer timer;
    timer.setSingleShot(single);
    QSignalSpy timeouts(&timer, &BackOffTimer::timeout);
    timer.start(interval);
    QCOMPARE(timer.interval(), interval);
    moveBackOffClock(moved, step);
    QCOMPARE(timeouts.count(), fired);
    QCOMPARE(timer.isActive(), activeAfter);
    if (activeAfter)
        QVERIFY(timer.remainingTime() > 0 && timer.remainingTime() <= interval);
    else
        QCOMPARE(timer.remainingTime(), -1);
}

void BackOffTimerTest::realTimeStillCounts()
{
    BackOffTimer timer;
    timer.setSingleShot(true);
    QSignalSpy timeouts(&timer, &BackOffTimer::timeout);
    timer.start(20);
    QTRY_COMPARE_WITH_TIMEOUT(timeouts.count(), 1, 5000);
    QVERIFY(!timer.isActive());
}

void BackOffTimerTest::stoppedOrRestartedTimerWaitsItsTime()
{
    BackOffTimer timer;
    timer.setSingleShot(true);
    QSignalSpy timeouts(&timer, &BackOffTimer::timeout);
    timer.start(10000);
    timer.stop();
    moveBackOffClock(20000, 20000);
    QCOMPARE(timeouts.count(), 0);
    QVERIFY(!timer.isActive());
    // A new interval on a running timer counts from when it was set.
    timer.start(10000);
    moveBackOffClock(6000, 6000);
    timer.setInterval(10000);
    moveBackOffClock(6000, 6000);
    QCOMPARE(timeouts.count(), 0);
    moveBackOffClock(4000, 4000);
    QCOMPARE(timeouts.count(), 1);
}

void BackOffTimerTest::clockMovedFromAnotherThread()
{
    BackOffTimer timer;
    timer.setSingleShot(true);
    QSignalSpy timeouts(&timer, &BackOffTimer::timeout);
    timer.start(60000);
    QThread* mover = QThread::create([] { BackOffClock::advance(60000); });
    mover->start();
    QVERIFY(mover->wait(5000));
    delete mover;
    QTRY_COMPARE_WITH_TIMEOUT(timeouts.count(), 1, 5000);
}

QTEST_GUILESS_MAIN(BackOffTimerTest)
#include "tst_backofftimer.moc"
