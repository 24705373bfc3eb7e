// The paged rows of a song list and its controller: page sizes, the first load, paging to the
// end, reloads on changed lists and songs, select mode, and loads that overlap.
#include "support/fake_song_pages.h"

#include "app/router/route_changed_event.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "components/rows/song_tile_look.h"
#include "pages/lists/selection_bar_slot.h"
#include "pages/lists/song_list_controller.h"
#include "player/queue/library_item_changed_event.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Only the kind and the id differ between the lists of these tests; the title is fixed. The id may
// be left out where a test needs nothing but the kind, and then stays an empty string.
PageInfo listOf(const QString& kind, const QString& id = {})
{
    PageInfo info;
    info.type = kind;
    info.id = id;
    info.pageTitle = QStringLiteral("Title");
    return info;
}

// Scrolls to the end of what is loaded, as the view does, and waits for the page.
bool scrollToEnd(SongListSource& source)
{
    // Nothing left to fetch returns false at once, so a QVERIFY around the call fails instead of
    // waiting for a page that was never asked for.
    if (!source.canFetchMore({}))
        return false;
    const int before = source.count();
    source.fetchMore({});
    // The load ends in the event loop, which qWaitFor keeps running for up to two seconds. A page
    // that adds no rows still passes because of the >=, so callers check the exact count
    // themselves.
    return QTest::qWaitFor([&] { return !source.loadingMore(); }, 2000) && source.count() >= before;
}

// Reads through data() and a role, the way a view does. An empty variant turns into an empty
// string, so a missing title shows up as a failed comparison.
QString titleAt(const SongListSource& source, int row)
{
    return source.data(source.index(row), SongListSource::TitleRole).toString();
}

} // namespace

// Each slot builds its own bus, page source and controller. The controller is declared after the
// bus and the pages it was given, so it is destroyed before them; keep that order in new tests.
// SelectionBarSlot is the exception: it is one instance for the whole process, so a test that
// fills it must leave it empty.
class TestSongListSource : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot first and then the slot of the same name without _data once for each
    // row added here.
    void pageSizeFollowsTheListKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("folder") << "folder" << 1000;
        QTest::newRow("genre") << "genre" << 200;
        QTest::newRow("album") << "album" << 100;
        QTest::newRow("all songs") << "all_music" << 100;
        QTest::newRow("playlist") << "song_list" << 100;
    }
    void pageSizeFollowsTheListKind()
    {
        QFETCH(QString, kind);
        QFETCH(int, pageSize);
        EventBus bus;
        // 5000 songs are more than the largest page size of 1000, so a first page is full for each
        // kind and the row count equals the page size.
        FakeSongPages pages(5000);
        // The last argument delays the first load. With 0 the test need not sit out the default
        // delay, but the request still comes from the event loop, hence the QTRY below.
        SongListController controller(listOf(kind), PlayMode::all, std::nullopt, pages.fetcher(), bus, nullptr, 0);
        QTRY_COMPARE(pages.requests.size(), 1);
        QCOMPARE(pages.requests[0].page, 1);
        QCOMPARE(pages.requests[0].pageSize, pageSize);
        QTRY_COMPARE(controller.source()->count(), pageSize);
    }

    void firstPageLoadsOnceAfterTheDelayUnlessRowsAreGiven()
    {
        // Both controllers share one page source, so its request list would also show a load
        // started by the list that was given its rows.
        EventBus bus;
        FakeSongPages pages(10);
        SongListController given(listOf("all_music"), PlayMode::all, QList<SongListItem>{FakeSongPages::song(7)},
                                 pages.fetcher(), bus);
        // No waiting here: rows passed to the constructor are in the list as soon as it exists.
        QCOMPARE(given.source()->count(), 1);
        QCOMPARE(titleAt(*given.source(), 0), QStringLiteral("Song 7"));

        SongListController loaded(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus);
        // Without an explicit delay the first load must not start within these 60 ms. An absent
        // request can't be waited for, so the test runs the event loop for a fixed time.
        QTest::qWait(60);
        QVERIFY(pages.requests.isEmpty());
        QTRY_COMPARE(loaded.source()->count(), 10);
        // Leaves time for a second request to turn up before the requests are counted.
        QTest::qWait(250);
        QCOMPARE(pages.requests.size(), 1);   // the list with given rows never asked
    }

    void pagesAppendUntilTheTotalIsReached()
    {
        EventBus bus;
        // With pages of 100 the list grows 100, 200, 250. The third page holds 50 songs and
        // reaches the total, so the last row is 249 and the last page asked for is 3.
        FakeSongPages pages(250);
        SongListController controller(listOf("song_list", "p1"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        QTRY_COMPARE(source.count(), 100);
        QVERIFY(source.hasMore());
        QVERIFY(scrollToEnd(source));
        QVERIFY(scrollToEnd(source));
        QCOMPARE(source.count(), 250);
        QCOMPARE(source.total(), 250);
        QVERIFY(!source.hasMore());
        QVERIFY(!source.canFetchMore({}));
        QCOMPARE(titleAt(source, 249), QStringLiteral("Song 249"));
        QCOMPARE(pages.requests.last().page, 3);
    }

    void statusSetsTheLoadingFlagAndTellsLater()
    {
        EventBus bus;
        FakeSongPages pages(0);
        // Held requests stay pending until the test releases them, which lets it look at the state
        // in the middle of a load.
        pages.holdAnswers = true;
        // no load of its own in the test's time: the test starts it
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 600000);
        QSignalSpy told(&controller, &SongListController::isLoadingChanged);
        controller.source()->reloadFirstPage();
        // The request is out by the time reloadFirstPage() returns, so this is checked without
        // waiting.
        QCOMPARE(pages.pendingCount(), 1);
        QVERIFY(controller.isLoading());
        // The flag is already true but the signal has not been sent: it comes later from the event
        // loop. Code that reads isLoading() right after starting a load sees the new value before
        // any listener does.
        QCOMPARE(told.size(), 0);
        QTRY_COMPARE(told.size(), 1);
        // Releasing the answer runs the load to its end inside this call, so the flag is down on
        // the next line, while the second signal again needs the event loop.
        pages.releaseAll();
        QVERIFY(!controller.isLoading());   // an empty first page
        QTRY_COMPARE(told.size(), 2);
    }

    void changedListReloadsEveryLoadedRowInOneRequest()
    {
        EventBus bus;
        FakeSongPages pages(1000);
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        QTRY_COMPARE(source.count(), 100);
        QVERIFY(scrollToEnd(source));
        QVERIFY(scrollToEnd(source));
        QCOMPARE(source.count(), 300);
        // Forgets the three requests made so far, so the counts below start with the reload.
        pages.requests.clear();

        pages.songCount = 1000;
        // Answers with the same slice as before but marks the titles, so reloaded rows can be told
        // from old ones. std::get throws if an item is not a SongRow; it fits here because this
        // source has no folders.
        pages.answerFor = [&](const SongPageRequest& r) {
            auto page = pages.slice(r);
            for (auto& item : page->result.items)
                std::get<SongRow>(item).title += QStringLiteral(" (new)");
            return page;
        };
        bus.fire(SongListChangedEvent{});
        QTRY_COMPARE(pages.requests.size(), 1);
        QCOMPARE(pages.requests[0].page, 1);
        // Three pages of 100 were loaded, and the reload asks for page 1 with 400 rows, so one
        // request covers the loaded rows and a further hundred.
        QCOMPARE(pages.requests[0].pageSize, 400);
        QTRY_COMPARE(titleAt(source, 0), QStringLiteral("Song 0 (new)"));
        QCOMPARE(source.count(), 400);
        QCOMPARE(source.page, 4);
        // The size of 400 belongs to that one request. The list's own page size stays 100, and its
        // page number stands at 4, matching 400 rows.
        QCOMPARE(source.pageSize, 100);
        QVERIFY(source.hasMore());

        // no answer: the rows stay
        pages.answerFor = [](const SongPageRequest&) { return std::optional<SongPage>(); };
        // This reload gets an empty optional instead of a page. The test waits for the request
        // itself, then a little longer, so that rows cleared by mistake would be gone by the time
        // they are counted.
        bus.fire(SongListChangedEvent{});
        QTRY_COMPARE(pages.requests.size(), 2);
        QTest::qWait(20);
        QCOMPARE(source.count(), 400);
        QCOMPARE(titleAt(source, 0), QStringLiteral("Song 0 (new)"));
    }

    // An album's rows show their disc only when its songs span more than one disc.
    void discBadgeOnlyOnMultiDiscAlbums_data()
    {
        QTest::addColumn<QList<int>>("discs");
        QTest::addColumn<QStringList>("badges");
        // Two songs on disc 1 give blank badges. In the next row discs 1 and 2 occur together, so
        // both songs show their number, the one on disc 1 included.
        QTest::newRow("one disc") << QList<int>{1, 1} << QStringList{"", ""};
        QTest::newRow("two discs") << QList<int>{1, 2} << QStringList{"1", "2"};
    }
    void discBadgeOnlyOnMultiDiscAlbums()
    {
        QFETCH(QList<int>, discs);
        QFETCH(QStringList, badges);
        EventBus bus;
        QList<SongListItem> rows;
        for (int i = 0; i < discs.size(); ++i) {
            SongRow song = FakeSongPages::song(i);
            song.discNumber = discs.at(i);
            rows << song;
        }
        // The rows are given, so the list needs no fetcher and gets an empty one.
        SongListController controller(listOf("album", "al1"), PlayMode::all, rows, {}, bus);
        SongListSource& source = *controller.source();
        QStringList shown;
        for (int i = 0; i < source.count(); ++i)
            shown << source.data(source.index(i), SongListSource::LookRole).value<SongTileLook>().discBadge;
        QCOMPARE(shown, badges);
    }

    void changedSongReplacesOnlyTheFirstRowWithItsId()
    {
        EventBus bus;
        QList<SongListItem> rows;
        // Song 2 is in the list twice, at rows 1 and 3, as can happen in a list that allows
        // repeats.
        for (int i : {1, 2, 3, 2})
            rows << FakeSongPages::song(i);
        SongListController controller(listOf("all_music"), PlayMode::all, rows, {}, bus);
        SongRow changed = FakeSongPages::song(2);
        changed.title = QStringLiteral("Changed");
        // The event carries the changed song in its first field and leaves the other three empty.
        bus.fire(LibraryItemChangedEvent{changed, {}, {}, {}});
        QTRY_COMPARE(titleAt(*controller.source(), 1), QStringLiteral("Changed"));
        // Row 3 has the same id and keeps its old title: the search stops at the first match. This
        // is checked after row 1 has changed, so the event has been handled by then.
        QCOMPARE(titleAt(*controller.source(), 3), QStringLiteral("Song 2"));

        // Song 9 is not in the list. Its event must neither add a row nor touch one, and as there
        // is no change to wait for, the test lets the event loop run for a moment.
        SongRow stranger = FakeSongPages::song(9);
        bus.fire(LibraryItemChangedEvent{stranger, {}, {}, {}});
        QTest::qWait(10);
        // The list on the right is in parentheses because the preprocessor would split the macro's
        // arguments at the commas inside the braces.
        QCOMPARE(titlesOf(controller.songsOf()),
                 (QStringList{"Song 1", "Changed", "Song 3", "Song 2"}));
    }

    void selectModeHoldsTheBarUntilLeftOrNavigatedAway()
    {
        EventBus bus;
        QList<SongListItem> rows{FakeSongPages::song(1), FakeSongPages::song(2), FakeSongPages::song(3)};
        SongListController controller(listOf("all_music"), PlayMode::all, rows, {}, bus);
        // A plain QObject is enough as the bar, since the test only compares its address with what
        // the slot holds.
        QObject bar;
        controller.toggleSelectMode(&bar);
        QCOMPARE(SelectionBarSlot::instance().bar(), &bar);
        // Row 0 is switched on and off again, with row 2 switched on in between, so the selection
        // ends as row 2 alone.
        controller.toggleSelected(0);
        controller.toggleSelected(2);
        controller.toggleSelected(0);
        QCOMPARE(controller.selectedIndices(), QList<int>{2});
        // From a partial selection the first call selects all the rows; called again with all of
        // them selected, it clears the selection.
        controller.toggleSelectAll();
        QVERIFY(controller.allSelected());
        controller.toggleSelectAll();
        QVERIFY(controller.selectedIndices().isEmpty());
        // Selects a row so that leaving select mode has something to clear.
        controller.toggleSelected(1);

        // The second call leaves the mode. It needs no bar, empties the shared slot and drops the
        // selection.
        controller.toggleSelectMode(nullptr);
        QVERIFY(SelectionBarSlot::instance().empty());
        QVERIFY(controller.selectedIndices().isEmpty());

        controller.toggleSelectMode(&bar);
        controller.toggleSelected(1);
        // Going to another route ends select mode too. The event is handled later, so the mode is
        // waited for; by then the slot and the selection must have been cleared with it.
        bus.fire(RouteChangedEvent{});
        QTRY_VERIFY(!controller.selectMode());
        QVERIFY(SelectionBarSlot::instance().empty());
        QVERIFY(controller.selectedIndices().isEmpty());
    }

    // The look a row hands to the shared song row: its number, the current song of this list
    // and the selection of multi-select mode, told to the view when they change.
    void rowLookFollowsCurrentSongAndSelection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("thirdIndex");
        QTest::addColumn<bool>("starredShown");
        QTest::newRow("all songs") << "all_music" << "3" << true;
        // The third song is starred in all three cases, yet the list of favourites does not show
        // the mark.
        QTest::newRow("favourites") << "starred_music" << "3" << false;
        // The third row of an album shows the song's track number, 1 for this song, instead of its
        // place in the list, 3.
        QTest::newRow("album: the track number") << "album" << "1" << true;
    }
    void rowLookFollowsCurrentSongAndSelection()
    {
        QFETCH(QString, kind);
        QFETCH(QString, thirdIndex);
        QFETCH(bool, starredShown);
        EventBus bus;
        SongRow starred = FakeSongPages::song(3);
        starred.starred = QDateTime::currentDateTimeUtc();
        QList<SongListItem> rows{FakeSongPages::song(1), FakeSongPages::song(2), starred};
        SongListController controller(listOf(kind), PlayMode::all, rows, {}, bus);
        SongListSource& source = *controller.source();
        // Asks the model again on each call, so a look is never left over from before a change.
        auto look = [&](int row) { return source.data(source.index(row), SongListSource::LookRole).value<SongTileLook>(); };
        QCOMPARE(look(2).indexText, thirdIndex);
        QCOMPARE(look(2).starredMark, starredShown);
        QCOMPARE(look(0).leading, SongTileLook::rowNumber);

        // The spy starts after the first looks were read and records the changes made by the steps
        // below.
        QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);
        // The current song is found by its row key. With playing switched on as well, its number
        // gives way to the now-playing sign, while row 0 is not marked as current.
        source.setCurrentSongKey(FakeSongPages::song(2).rowKey);
        source.setPlaying(true);
        QVERIFY(look(1).current);
        QCOMPARE(look(1).leading, SongTileLook::nowPlaying);
        QVERIFY(!look(0).current);

        QObject bar;
        controller.toggleSelectMode(&bar);
        controller.toggleSelected(2);
        // In select mode the check box takes the place of the number on unselected rows too, and
        // the menu button goes. Leaving the mode brings the number back.
        QCOMPARE(look(0).leading, SongTileLook::checkBox);
        QVERIFY(look(2).selected);
        QVERIFY(!look(0).selected);
        QVERIFY(!look(0).menuButton);
        controller.toggleSelectMode(nullptr);
        QVERIFY(!look(2).selected);
        QCOMPARE(look(0).leading, SongTileLook::rowNumber);
        // The third argument of dataChanged is the list of changed roles. It must name LookRole,
        // as a view that reads the look by role relies on it to repaint the row.
        for (const QList<QVariant>& signal : changed)
            QVERIFY(signal.at(2).value<QList<int>>().contains(SongListSource::LookRole));
    }

    void nextPageLoadsOneAtATime()
    {
        EventBus bus;
        FakeSongPages pages(1000);
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        QTRY_COMPARE(source.count(), 100);
        pages.holdAnswers = true;
        // Page 2 is asked for three times, twice as a view would and once directly, while its
        // answer is held. One request may go out. The direct call returns although the answer is
        // still held, so it does not wait for the running load.
        source.fetchMore({});
        source.fetchMore({});
        runTask(source.loadPage(false));
        QCOMPARE(pages.pendingCount(), 1);
        QVERIFY(source.loadingMore());
        pages.releaseAll();
        // One page was added, not three: 100 rows became 200, and row 199 holds Song 199.
        QCOMPARE(source.count(), 200);
        QVERIFY(!source.loadingMore());
        QCOMPARE(titleAt(source, 199), QStringLiteral("Song 199"));
    }

    void firstPageReloadSupersedesRunningLoads()
    {
        EventBus bus;
        FakeSongPages pages(1000);
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        QTRY_COMPARE(source.count(), 100);
        // From here the answers come in the order the test picks, which need not be the order of
        // the requests.
        pages.holdAnswers = true;
        source.fetchMore({});                 // page 2 of the old list, held
        source.keyword = QStringLiteral("Song 1");
        source.reloadFirstPage();             // "Song 1" search, held
        source.keyword = QStringLiteral("Song 12");
        source.reloadFirstPage();             // "Song 12" search, held
        // All three are under way together: a reload does not wait for the loads before it. While
        // a first page is loading, the list also refuses to fetch more.
        QTRY_COMPARE(pages.pendingCount(), 3);
        QVERIFY(!source.canFetchMore({}));

        // Pending requests are numbered from the oldest, so 2 is the search for "Song 12".
        pages.release(2);                     // the newest answers first
        QCOMPARE(source.count(), 11);         // Song 12, 120 … 129
        QVERIFY(!controller.isLoading());
        // Releasing a request takes it out of the queue and the next one moves to index 0, so the
        // same call twice lets both old answers in. They must not touch the rows or the loading
        // flags.
        pages.release(0);                     // stale answers change nothing
        pages.release(0);
        QCOMPARE(source.count(), 11);
        QCOMPARE(titleAt(source, 0), QStringLiteral("Song 12"));
        QVERIFY(!source.loadingMore());
        QVERIFY(!controller.isLoading());
        QCOMPARE(source.page, 2);
    }

    void failedLoadsClearEveryFlag()
    {
        EventBus bus;
        FakeSongPages pages(1000);
        // Fails a single load; the retry below works without resetting it.
        pages.failNext = true;
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        // Waits for the request before looking at the flag. The flag is also false before the load
        // has begun, so without this line the next check could pass too early.
        QTRY_COMPARE(pages.requests.size(), 1);
        QTRY_VERIFY(!source.loadingFirstPage());
        QVERIFY(!controller.isLoading());
        // After a failure the list reports no further pages, so a view does not keep asking by
        // itself; retryLoading() is the way on.
        QVERIFY(!source.hasMore());
        QCOMPARE(source.count(), 0);
        // the footer shows the error, not the end of the list
        QVERIFY(source.loadFailed());

        // the retry of the error indicator starts again from page 1 with the list's own size
        QVERIFY(runTask(source.retryLoading()));
        QCOMPARE(source.count(), 100);
        QVERIFY(source.hasMore());
        QVERIFY(!source.loadFailed());
        // Now the second page fails. The rows of the first page stay, and the failed load reports
        // false to its caller.
        pages.failNext = true;
        QVERIFY(!runTask(source.loadPage(false)));
        QVERIFY(!source.loadingMore());
        QVERIFY(!source.hasMore());
        QVERIFY(source.loadFailed());
        QVERIFY(runTask(source.retryLoading()));   // rows there: the next page again
        QVERIFY(!source.loadFailed());
        // The retry read page 2, the one that failed, and did not skip it: row 150 holds Song 150.
        QCOMPARE(source.count(), 200);
        QCOMPARE(titleAt(source, 150), QStringLiteral("Song 150"));
    }

    void aLongListKeepsOnlyThePagesNearTheView()
    {
        EventBus bus;
        FakeSongPages pages(20000);
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        // At most 1000 of the 20000 songs may be held at a time, ten pages of 100.
        source.setHeldRowLimit(1000);
        QTRY_COMPARE(source.count(), 100);
        // The first page is loaded, so 199 scrolls reach the end. The limit of 300 stops the loop
        // if hasMore() never turns false.
        for (int i = 0; i < 300 && source.hasMore(); ++i)
            QVERIFY(scrollToEnd(source));
        // The count includes the rows that were dropped, so row numbers stay valid while far fewer
        // songs are held.
        QCOMPARE(source.count(), 20000);
        QVERIFY(!source.hasMore());
        QVERIFY(source.heldSongs().size() <= 1000);
        QVERIFY(!source.holdsAllRows());
        QCOMPARE(titleAt(source, 19999), QStringLiteral("Song 19999"));

        // back at the top: the dropped rows come again, once per page
        const int asked = int(pages.requests.size());
        // Reading a dropped row answers "pending" at once and asks for its page. Row 6 lies on the
        // same page, so reading it must not send a second request.
        QCOMPARE(source.data(source.index(5), SongListSource::KindRole).toString(), QStringLiteral("pending"));
        source.data(source.index(6), SongListSource::KindRole);
        QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);
        // The whole page is announced by one change, not one for each row.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(int(pages.requests.size()), asked + 1);
        QCOMPARE(pages.requests.last().page, 1);
        QCOMPARE(titleAt(source, 5), QStringLiteral("Song 5"));
        QCOMPARE(source.songPosition(5), std::optional<int>(5));

        // Rows 9990 to 10009 cross from page 100 to page 101. The caller gets the real songs in
        // order and no pending rows.
        const QList<SongListItem> middle = runTask(source.rowsInRange(9990, 20));
        QCOMPARE(middle.size(), 20);
        QCOMPARE(std::get<SongRow>(middle.first()).title, QStringLiteral("Song 9990"));
        QCOMPARE(std::get<SongRow>(middle.last()).title, QStringLiteral("Song 10009"));
    }

    // A list whose page waits under others keeps only the rows last looked at: the place the
    // user left shows at once when they come back, the rest is read again by page. A list that
    // cannot read its rows again by page (folders) keeps every row.
    void aPageTakenDownKeepsOnlyTheRowsLastSeen()
    {
        EventBus bus;
        FakeSongPages pages(20000);
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        source.setExtentIsTotal(true);
        QTRY_COMPARE(source.count(), 20000);
        // Rows 105, 205, 305 and 4005 lie on four pages. Reading a row starts its load, and the
        // test waits for each before going on, so the order in which they were seen is known.
        for (int block : {1, 2, 3, 40}) {
            source.data(source.index(block * 100 + 5), SongListSource::KindRole);
            QTRY_COMPARE(titleAt(source, block * 100 + 5), QStringLiteral("Song %1").arg(block * 100 + 5));
        }
        source.data(source.index(4005), SongListSource::KindRole);   // the view's place, last seen

        source.holdOnlyRecentRows();
        // Counts the requests first, to show that row 4005 is answered from what is held and not
        // read again.
        const int asked = int(pages.requests.size());
        QCOMPARE(titleAt(source, 4005), QStringLiteral("Song 4005"));
        QCOMPARE(source.count(), 20000);
        QCOMPARE(int(pages.requests.size()), asked);
        // Three pages of 100 at most survive. Row 105 was seen longest ago of the four, so it is
        // dropped, answers "pending" and loads again.
        QVERIFY(source.heldSongs().size() <= 300);
        QCOMPARE(source.data(source.index(105), SongListSource::KindRole).toString(), QStringLiteral("pending"));
        QTRY_COMPARE(titleAt(source, 105), QStringLiteral("Song 105"));

        FakeSongPages folder(0);
        folder.folderCount = 150;
        SongListController folders(listOf("folder"), PlayMode::all, std::nullopt, folder.fetcher(), bus, nullptr, 0);
        QTRY_VERIFY(folders.source()->count() > 0);
        // Takes whatever count the first load gave. First and last row must both still be there
        // after the call that dropped rows above.
        const int held = int(folders.source()->count());
        folders.source()->holdOnlyRecentRows();
        QVERIFY(folders.source()->itemAt(0) != nullptr);
        QVERIFY(folders.source()->itemAt(held - 1) != nullptr);
    }

    // A list that knows its total has that many rows from its first page on, so its scroll bar
    // spans all of it: rows past the first page are read by their page when the view reaches
    // them, and a changed library reads again only what is seen.
    void extentIsTheTotal()
    {
        EventBus bus;
        FakeSongPages pages(20000);
        SongListController controller(listOf("all_music"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        // Set before the event loop has run, so the first page already arrives with the full
        // length in force.
        source.setExtentIsTotal(true);
        QTRY_COMPARE(source.count(), 20000);
        QVERIFY(source.extendedToTotal());
        QCOMPARE(source.total(), 20000);
        // All 20000 rows exist from the start, so there is nothing to append. They came from a
        // single request.
        QVERIFY(!source.canFetchMore({}));
        QCOMPARE(pages.requests.size(), 1);
        QCOMPARE(titleAt(source, 99), QStringLiteral("Song 99"));

        QCOMPARE(source.data(source.index(15050), SongListSource::KindRole).toString(), QStringLiteral("pending"));
        QTRY_COMPARE(titleAt(source, 15050), QStringLiteral("Song 15050"));
        // Row 15050 is on page 15050 / 100 + 1 = 151; rows count from 0 and pages from 1.
        QCOMPARE(pages.requests.last().page, 151);
        QCOMPARE(pages.requests.last().pageSize, 100);
        QCOMPARE(source.songPosition(15050), std::optional<int>(15050));
        // Twenty rows from 19990 would run past the end at 19999, so the range is cut to the ten
        // that exist.
        const QList<SongListItem> tail = runTask(source.rowsInRange(19990, 20));
        QCOMPARE(tail.size(), 10);
        QCOMPARE(std::get<SongRow>(tail.last()).title, QStringLiteral("Song 19999"));

        // the library changed, same length: one page read, the rest again when seen
        const int asked = int(pages.requests.size());
        runTask(source.reloadLoadedRows());
        QCOMPARE(int(pages.requests.size()), asked + 1);
        QCOMPARE(pages.requests.last().pageSize, 100);
        QCOMPARE(source.count(), 20000);
        // The old songs past the first page were dropped by the reload, so this row is pending
        // again until its page is read.
        QCOMPARE(source.data(source.index(15050), SongListSource::KindRole).toString(), QStringLiteral("pending"));
        QTRY_COMPARE(titleAt(source, 15050), QStringLiteral("Song 15050"));

        // a shorter library: the new length
        pages.songCount = 15000;
        // The one page read brings the new total, and the row count follows it down.
        runTask(source.reloadLoadedRows());
        QCOMPARE(source.count(), 15000);
        QCOMPARE(source.total(), 15000);
        QVERIFY(source.extendedToTotal());
    }

    // Folder lists keep appending: their folder rows cannot be read again by page.
    void folderListsAppendTheirPages()
    {
        EventBus bus;
        FakeSongPages pages(3000);
        pages.folderCount = 3;
        SongListController controller(listOf("folder", "f"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        // Asks for the full length, which a list of folders does not take up: it shows its first
        // page of 1000 rows and can still fetch more.
        source.setExtentIsTotal(true);
        QTRY_COMPARE(source.count(), 1000);
        QVERIFY(!source.extendedToTotal());
        QVERIFY(source.canFetchMore({}));
    }

    void songIndexSkipsFolderRows()
    {
        EventBus bus;
        FakeSongPages pages(10);
        pages.folderCount = 3;
        SongListController controller(listOf("folder", "f"), PlayMode::all, std::nullopt, pages.fetcher(), bus,
                                      nullptr, 0);
        SongListSource& source = *controller.source();
        // Three folder rows come first, then ten songs. Row 3 is therefore song 0 and row 12 is
        // song 9, while a folder row has no song position.
        QTRY_COMPARE(source.count(), 13);
        QCOMPARE(source.songCount(), 10);
        QCOMPARE(source.songPosition(1), std::nullopt);
        QCOMPARE(source.songPosition(3), std::optional<int>(0));
        QCOMPARE(source.songPosition(12), std::optional<int>(9));
        QCOMPARE(source.data(source.index(0), SongListSource::KindRole).toString(), QStringLiteral("folder"));
    }
};

// Q_OBJECT is used in a .cpp file, so the .moc file has to be included after the class.
QTEST_MAIN(TestSongListSource)
#include "tst_song_list_source.moc"
