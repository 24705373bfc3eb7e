/*
 * Checks the event bus's promises: fire returns before listeners run, events of different types
 * keep their common order, and a listener that has gone hears nothing. Events wait until
 * processEvents delivers them, so what happens between firing and processing decides who still
 * hears them.
 */
#include "base/event_bus.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;

namespace {
struct Ping { int n; };
struct Pong { QString text; };
}

class TestEventBus : public QObject {
    Q_OBJECT
private slots:
    void deliversTypedEventsInOrderAndLater()
    {
        EventBus bus;
        QStringList seen;
        auto a = bus.on<Ping>(this, [&](const Ping& p) { seen << QStringLiteral("ping%1").arg(p.n); });
        auto b = bus.on<Pong>(this, [&](const Pong& p) { seen << p.text; });
        bus.fire(Ping{1});
        bus.fire(Pong{QStringLiteral("pong")});
        bus.fire(Ping{2});
        QVERIFY2(seen.isEmpty(), "fire must return before any listener runs");
        test::processEvents();
        QCOMPARE(seen, (QStringList{"ping1", "pong", "ping2"}));
    }

    void cancelledOrDestroyedListenersHearNothing()
    {
        EventBus bus;
        int heard = 0;
        auto context = std::make_unique<QObject>();
        auto byContext = bus.on<Ping>(context.get(), [&](const Ping&) { ++heard; });
        {
            // The subscription ends with this block. Adding 100 instead of 1 lets a failing count
            // tell which of the two listeners was still called.
            auto scoped = bus.on<Ping>(this, [&](const Ping&) { heard += 100; });
        }
        bus.fire(Ping{1});
        // The context dies after fire but before delivery, so the queued event must not reach its
        // listener.
        context.reset();
        test::processEvents();
        QCOMPARE(heard, 0);
    }

    void eventsFiredDuringDeliveryComeInALaterRound()
    {
        EventBus bus;
        QList<int> seen;
        // Ping 3 is fired while 1 is being delivered and 2 is already queued, so it comes last.
        auto s = bus.on<Ping>(this, [&](const Ping& p) {
            seen << p.n;
            if (p.n == 1)
                bus.fire(Ping{3});
        });
        bus.fire(Ping{1});
        bus.fire(Ping{2});
        test::processEvents();
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
    }
};

QTEST_GUILESS_MAIN(TestEventBus)
#include "tst_event_bus.moc"
