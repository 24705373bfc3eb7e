// Turning a song list into a play queue: the 500-song window, the whole list read when more
// pages remain, shuffle keeping the chosen song, folder rows, long audio, and the question
// asked on a mobile network.
#include "support/fake_song_pages.h"

#include "base/event_bus.h"
#include "pages/lists/play_list.h"
#include "support/run_task.h"

#include <QTest>

using namespace velorin;
using namespace velorin::test;

namespace {

PageInfo allSongs()
{
    PageInfo info;
    info.type = QStringLiteral("all_music");
    return info;
}

// Hooks that touch nothing outside the test.
PlayListHooks quietHooks()
{
    // Hooks not set here, such as loadingOverlay and startQueue, stay at their defaults, so a test
    // that depends on one assigns it on its own copy.
    PlayListHooks hooks;
    hooks.excludeLongAudio = [] { return false; };
    hooks.longAudioMinutes = [] { return 7; };
    hooks.needsMobilePrompt = [] { return false; };
    // Reversing stands in for a random order, so the result can be predicted: rows 0 to 19 come
    // out as 19 to 0.
    hooks.shuffle = [](QList<SongRow>& songs) { std::reverse(songs.begin(), songs.end()); };
    return hooks;
}

// With durationEvery at 2, rows 1, 3, 5 and so on get longDuration, in seconds. The default 0
// marks no row, and the check for it comes first so that the modulo never divides by zero.
QList<SongListItem> songs(int n, int durationEvery = 0, qint64 longDuration = 0)
{
    QList<SongListItem> rows;
    for (int i = 0; i < n; ++i) {
        SongRow song = FakeSongPages::song(i);
        if (durationEvery > 0 && i % durationEvery == 1)
            song.duration = longDuration;
        rows << song;
    }
    return rows;
}

// Needs a queue with at least one item, because first() and last() may not be called on an empty
// list.
QString firstAndLast(const PlayQueue& queue)
{
    return queue.items.first().title + QStringLiteral("…") + queue.items.last().title;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Every test builds its own bus and controller, so none depends on the order they run
// in.
class TestPlayList : public QObject {
    Q_OBJECT

private slots:
    void windowOfFiveHundredAroundTheChosenSong_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("current");
        // Half a window before row 10 would fall below zero, so the window starts at song 0 and
        // the current index equals the row.
        QTest::newRow("near the start") << 10 << "Song 0…Song 499" << 10;
        // 250 songs go before the chosen one: 900 - 250 = 650, and 500 songs from there end at
        // 1149.
        QTest::newRow("in the middle") << 900 << "Song 650…Song 1149" << 250;
        // Starting at 1100 - 250 = 850 would leave only 350 songs, so the window slides back to
        // 1200 - 500 = 700 and the current index becomes 1100 - 700 = 400.
        QTest::newRow("near the end") << 1100 << "Song 700…Song 1199" << 400;
    }
    void windowOfFiveHundredAroundTheChosenSong()
    {
        QFETCH(int, row);
        QFETCH(QString, range);
        QFETCH(int, current);
        EventBus bus;
        SongListController controller(allSongs(), PlayMode::all, songs(1200), {}, bus);
        const auto queue = runTask(buildPlayQueue(controller, false, row, allSongs(), PlayMode::all,
                                                  QStringLiteral("all_music"), quietHooks()));
        // A failed QVERIFY returns from the test function, so the dereferences below are reached
        // only when there is a queue.
        QVERIFY(queue);
        QCOMPARE(queue->items.size(), 500);
        QCOMPARE(firstAndLast(*queue), range);
        QCOMPARE(queue->currentIndex, std::optional<int>(current));
        QCOMPARE(queue->items[current].title, QStringLiteral("Song %1").arg(row));
        QCOMPARE(queue->id, QStringLiteral("all_music"));
    }

    void aWindowOverDroppedRowsReadsThemAgain()
    {
        EventBus bus;
        FakeSongPages pages(1200);
        SongListController controller(allSongs(), PlayMode::all, std::nullopt, pages.fetcher(), bus, nullptr, 0);
        SongListSource& source = *controller.source();
        // Set before the remaining pages are read, so that reading all 1200 songs goes past the
        // limit and rows are dropped.
        source.setHeldRowLimit(300);
        QTRY_COMPARE(source.count(), 100);
        while (source.hasMore()) {
            source.fetchMore({});
            // The load finishes through the event loop, which this macro keeps running. Without
            // the wait, the loop would call fetchMore again while a page is still on its way.
            QTRY_VERIFY(!source.loadingMore());
        }
        // Confirms the precondition: had no row been dropped, the queue could be built from held
        // rows and the test would show nothing new.
        QVERIFY(!source.holdsAllRows());
        const auto queue = runTask(buildPlayQueue(controller, false, 900, allSongs(), PlayMode::all,
                                                  QStringLiteral("all_music"), quietHooks()));
        QVERIFY(queue);
        QCOMPARE(firstAndLast(*queue), QStringLiteral("Song 650…Song 1149"));
        QCOMPARE(queue->currentIndex, std::optional<int>(250));
    }

    void morePagesReadTheWholeListFirst()
    {
        EventBus bus;
        FakeSongPages pages(300);
        SongListController controller(allSongs(), PlayMode::all, std::nullopt, pages.fetcher(), bus, nullptr, 0);
        SongListSource& source = *controller.source();
        QTRY_COMPARE(source.count(), 100);
        source.fetchMore({});
        QTRY_COMPARE(source.count(), 200);
        // Forgets the two page loads above, so the counts below cover only what buildPlayQueue
        // asks for.
        pages.requests.clear();
        int overlays = 0;
        PlayListHooks hooks = quietHooks();
        hooks.loadingOverlay = [&](bool shown) { overlays += shown ? 1 : -1; };
        // The second argument is true because 100 of the 300 songs are still unread; tests whose
        // rows have all been read pass false.
        const auto queue = runTask(buildPlayQueue(controller, true, 5, allSongs(), PlayMode::all,
                                                  QStringLiteral("all_music"), hooks));
        QCOMPARE(pages.requests.size(), 1);
        QCOMPARE(pages.requests[0].page, 1);
        QCOMPARE(pages.requests[0].pageSize, 500);
        QVERIFY(!pages.requests[0].random);
        QCOMPARE(overlays, 0);   // shown and hidden again
        QCOMPARE(source.count(), 300);
        // At 100 rows a page, 300 songs fill pages 1 to 3, so the source stands at the page after
        // them even though the last read used a page size of 500.
        QCOMPARE(source.page, 4);
        QVERIFY(queue);
        QCOMPARE(queue->items.size(), 300);
        QCOMPARE(queue->items[*queue->currentIndex].title, QStringLiteral("Song 5"));
    }

    void shuffleKeepsTheChosenSong()
    {
        EventBus bus;
        FakeSongPages pages(1000);
        // Plain requests get the usual slice, while random ones get songs 600 to 609, which leaves
        // out song 42 on purpose.
        pages.answerFor = [&](const SongPageRequest& r) {
            if (!r.random)
                return pages.slice(r);
            SongPage page;   // a random selection without the chosen song
            for (int i = 600; i < 610; ++i)
                page.result.items << FakeSongPages::song(i);
            page.result.pageSize = r.pageSize;
            return std::optional<SongPage>(page);
        };
        SongListController controller(allSongs(), PlayMode::shuffle, std::nullopt, pages.fetcher(), bus, nullptr, 0);
        // These 100 rows must come from a plain request, since the random answer holds only ten.
        QTRY_COMPARE(controller.source()->count(), 100);
        const auto queue = runTask(buildPlayQueue(controller, true, 42, allSongs(), PlayMode::shuffle,
                                                  QStringLiteral("all_music"), quietHooks()));
        QVERIFY(queue);
        QVERIFY(pages.requests.last().random);
        // The ten random songs plus song 42, which is added at the front because the answer lacked
        // it.
        QCOMPARE(queue->items.size(), 11);
        QCOMPARE(queue->items.first().title, QStringLiteral("Song 42"));
        QCOMPARE(queue->currentIndex, std::optional<int>(0));
        QCOMPARE(queue->playMode, PlayMode::shuffle);

        // everything loaded: the rows are shuffled and the chosen one stays current
        SongListController loaded(allSongs(), PlayMode::shuffle, songs(20), {}, bus);
        const auto shuffled = runTask(buildPlayQueue(loaded, false, 3, allSongs(), PlayMode::shuffle,
                                                     QStringLiteral("all_music"), quietHooks()));
        QVERIFY(shuffled);
        QCOMPARE(shuffled->items.first().title, QStringLiteral("Song 19"));
        // The reversal moves song 3 from index 3 to 16, so the current index has to follow the
        // song and not keep the tapped row.
        QCOMPARE(shuffled->items[*shuffled->currentIndex].title, QStringLiteral("Song 3"));
    }

    void folderRowTapStartsThatRowsSong()
    {
        EventBus bus;
        FakeSongPages pages(10);
        pages.folderCount = 2;
        PageInfo folder;
        folder.type = QStringLiteral("folder");
        folder.id = QStringLiteral("f");
        SongListController controller(folder, PlayMode::all, std::nullopt, pages.fetcher(), bus, nullptr, 0);
        // Two folder rows come before the ten songs, so row 4 is song 4 - 2 = 2 once the folders
        // are left out of the queue.
        QTRY_COMPARE(controller.source()->count(), 12);
        const auto queue = runTask(buildPlayQueue(controller, false, 4, folder, PlayMode::all,
                                                  QStringLiteral("folder=f"), quietHooks()));
        QVERIFY(queue);
        QCOMPARE(queue->items.size(), 10);
        QCOMPARE(queue->items[*queue->currentIndex].title, QStringLiteral("Song 2"));
        // a folder row plays nothing
        QVERIFY(!runTask(buildPlayQueue(controller, false, 1, folder, PlayMode::all, QStringLiteral("folder=f"),
                                        quietHooks())));
    }

    void longAudioIsLeftOutOnlyForAShortStart_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("queued");
        // Song 0 lasts 200 s, under the 7 minutes from quietHooks, so the five 2400 s songs are
        // dropped.
        QTest::newRow("3-minute start drops the long songs") << 0 << 5;
        QTest::newRow("40-minute start keeps them") << 1 << 10;
    }
    void longAudioIsLeftOutOnlyForAShortStart()
    {
        QFETCH(int, row);
        QFETCH(int, queued);
        EventBus bus;
        // songs 1, 3, 5, 7, 9 last 40 minutes; the others 200 s
        SongListController controller(allSongs(), PlayMode::all, songs(10, 2, 2400), {}, bus);
        PlayListHooks hooks = quietHooks();
        hooks.excludeLongAudio = [] { return true; };
        const auto queue = runTask(buildPlayQueue(controller, false, row, allSongs(), PlayMode::all,
                                                  QStringLiteral("all_music"), hooks));
        QVERIFY(queue);
        QCOMPARE(queue->items.size(), queued);
        QCOMPARE(queue->items[*queue->currentIndex].title, QStringLiteral("Song %1").arg(row));
    }

    void mobileNetworkQuestionDecidesWhetherToPlay_data()
    {
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("plays");
        // The answer in this row is never used, because the question is not asked.
        QTest::newRow("no question") << false << false << true;
        QTest::newRow("lifted") << true << true << true;
        QTest::newRow("cancelled") << true << false << false;
    }
    void mobileNetworkQuestionDecidesWhetherToPlay()
    {
        QFETCH(bool, asks);
        QFETCH(bool, answer);
        QFETCH(bool, plays);
        EventBus bus;
        SongListController controller(allSongs(), PlayMode::all, songs(3), {}, bus);
        PlayListHooks hooks = quietHooks();
        int asked = 0;
        std::optional<PlayQueue> started;
        hooks.needsMobilePrompt = [asks] { return asks; };
        // The coroutine reaches asked and answer through the lambda's captures, so the lambda
        // object must outlive the task.
        hooks.askMobilePlayback = [&]() -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        };
        hooks.startQueue = [&](PlayQueue queue) { started = std::move(queue); };
        runTask(playListFrom(controller, 2, hooks));
        QCOMPARE(asked, asks ? 1 : 0);
        QCOMPARE(started.has_value(), plays);
        // started is empty after a cancelled question, so it may be dereferenced only when
        // playback was expected.
        if (plays)
            QCOMPARE(started->items[*started->currentIndex].title, QStringLiteral("Song 2"));

        // an empty list plays nothing and asks nothing
        SongListController empty(allSongs(), PlayMode::all, QList<SongListItem>{}, {}, bus);
        // Clears what the first run left behind, so the checks below see only the empty list. That
        // list is passed with its type spelled out because a bare {} would mean no list given,
        // like std::nullopt.
        started.reset();
        asked = 0;
        runTask(playListFrom(empty, std::nullopt, hooks));
        QCOMPARE(asked, 0);
        QVERIFY(!started);
    }
};

// Supplies main() with an application object, which the event loop waits above need. The moc
// include follows because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPlayList)
#include "tst_play_list.moc"
