// What hands freed memory back: a page change, and a page that let go of much of what it held
// (a search's songs) start the quiet wait alike; other records do not.
#include "app/memory/freed_memory_release.h"
#include "base/app_events.h"
#include "base/event_bus.h"

#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

class TestFreedMemoryRelease : public QObject {
    Q_OBJECT

private slots:
    void contentLetGoStartsTheRelease()
    {
        EventBus bus;
        // a wait that does not end within the test: only whether it started is seen
        FreedMemoryRelease release(nullptr, 10min, &bus);
        bus.fire(SongListChangedEvent{});
        bus.drain();
        QVERIFY(!release.pending());
        bus.fire(ContentLetGoEvent{});
        bus.drain();
        QVERIFY(release.pending());

        FreedMemoryRelease paged(nullptr, 10min);
        paged.pagesLetGo();
        QVERIFY(paged.pending());
    }
};

QTEST_GUILESS_MAIN(TestFreedMemoryRelease)
#include "tst_freed_memory_release.moc"
