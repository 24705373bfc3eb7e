// Desktop multi-select on a song list, the multi-select actions, and the removal of songs
// from a playlist, over fake pages, a recording server and a real database.

#include "base/app_events.h"
#include "components/toast/toast_center.h"
#include "database/row_values.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "pages/lists/playlist_song_removal.h"
#include "pages/lists/selection_actions.h"
#include "pages/lists/song_list_controller.h"
#include "player/queue/library_item_changed_event.h"
#include "server/config/server_config.h"
#include "server/data/data_support.h"
#include "server/data/playlist_relations.h"

#include "support/database_fixture.h"
#include "support/fake_song_pages.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include "components/icons/app_icons.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

using Clicks = QList<QPair<int, int>>;   // row, keyboard modifiers

// A server that records playlist edits.
class EditServer : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    // The edits in the order they were sent, each with the playlist id it was meant for.
    QList<QPair<QString, PlaylistUpdate>> updates;
    // The answer of the server to each edit. A test sets it to false to play a refusal.
    bool accept = true;
    // The edit is recorded before the answer is given, so a refused one can still be inspected.
    // The parameters are taken by value, as a coroutine keeps such copies in its own frame for as
    // long as it runs.
    QCoro::Task<bool> updatePlaylist(QString id, PlaylistUpdate update) override
    {
        updates.append({id, update});
        co_return accept;
    }
};

// Stands in for everything a selection action needs from its surroundings: it hands out the
// callbacks, answers them from the two flags and writes down what was asked of it. The callbacks
// point back to this object, so it must stay in place and outlive the environment and the tasks
// that use it.
struct Actions {
    // Declared before server, which is built from a reference to it. Members go away in reverse
    // order, so the server is released first.
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<EditServer> server;
    // What the network check reports; false plays offline mode.
    bool usable = true;
    // The reply to each confirmation question; false is the user declining.
    bool answer = true;
    // The text of each question, in order. An empty list proves that an action stopped before
    // asking.
    QStringList asked;
    QList<QStringList> downloads;   // row keys
    // Item ids here and in unstarred, unlike downloads, which holds row keys. A test comparing
    // them has to use the matching form.
    QList<QStringList> added;
    QList<QStringList> unstarred;
    bool overlayAtPanel = false;   // the loading overlay was up when a panel or question opened

    // Builds a real configuration with one host and one account, so that server scope and playlist
    // keys can be derived from it as usual. No test talks to the host, since the edit call is
    // answered by the recording server.
    explicit Actions(MusicServerType kind = MusicServerType::subsonic)
    {
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        ServerConfig::Options options;
        options.id = QStringLiteral("S1");
        config = ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {credentials}, options);
        server = std::make_shared<EditServer>(kind, *config, nullptr);
    }

    ListActionEnvironment env()
    {
        ListActionEnvironment e;
        // The environment is typed on the base class, so the pointer is converted upward; it still
        // shares ownership with the member.
        e.server = [this] { return std::static_pointer_cast<MusicService>(server); };
        e.networkUsable = [this] { return usable; };
        // A coroutine lambda reads its captures through the lambda object, which therefore has to
        // live until the returned task has finished. The environment keeps it, so it must not be
        // dropped while an action is running.
        e.confirm = [this](QString message) -> QCoro::Task<bool> {
            // The overlay is looked at in the moment of the call and the result is only ever added
            // to. One opening under a visible overlay is remembered even if later ones are in
            // order.
            overlayAtPanel |= ToastCenter::instance().loadingShown();
            asked << message;
            co_return answer;
        };
        e.openDownloadPanel = [this](QStringList songKeys) {
            overlayAtPanel |= ToastCenter::instance().loadingShown();
            downloads << songKeys;
        };
        e.openAddToPlaylist = [this](QStringList ids) {
            overlayAtPanel |= ToastCenter::instance().loadingShown();
            added << ids;
        };
        e.unstarSongs = [this](QStringList ids) -> QCoro::Task<bool> {
            // Unlike the playlist edit, this always reports success; the list of ids is what the
            // tests look at.
            unstarred << ids;
            co_return true;
        };
        // Without co_return the body would not be a coroutine and could not produce the task that
        // the callback promises.
        e.reloadPlaylists = []() -> QCoro::Task<> { co_return; };
        e.leavePage = [] {};
        return e;
    }
};

// The id is "pl1" whatever the kind, the same playlist id the removal tests pass on.
PageInfo listOf(const QString& kind)
{
    PageInfo info;
    info.type = kind;
    info.id = QStringLiteral("pl1");
    info.pageTitle = QStringLiteral("Road");
    return info;
}

// A list whose first page has arrived.
std::unique_ptr<SongListController> loadedList(FakeSongPages& pages, EventBus& bus, const QString& kind = QStringLiteral("song_list"))
{
    // The list is given the fetcher and the bus and goes on using them. The tests declare both
    // before the list, so they are destroyed after it.
    auto list = std::make_unique<SongListController>(listOf(kind), PlayMode::all, std::nullopt, pages.fetcher(), bus, nullptr, 0);
    // The first page arrives asynchronously, so the event loop is run until there are rows, for
    // ten seconds at most.
    waitUntil([&] { return list->source()->count() > 0; }, 10000);
    return list;
}

QStringList itemIds(const QList<SongRow>& songs)
{
    QStringList ids;
    for (const SongRow& song : songs)
        ids << song.id;
    return ids;
}

// Only a title is needed where just the text of a question is tested; id and row key stay empty.
SongRow titled(const QString& title)
{
    SongRow row;
    row.title = title;
    return row;
}

} // namespace

class TestListSelection : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, not once for the class. One test below switches to
    // Chinese, and this sets the next one back to English.
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void clicksSelectAsDesktopListsDo_data()
    {
        QTest::addColumn<bool>("selectMode");
        QTest::addColumn<Clicks>("clicks");   // row, modifiers
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("lastWasSelection");
        const int ctrl = Qt::ControlModifier;
        // The modifiers are kept as plain int, as a click is stored as a pair of ints. A 0 in the
        // rows means no modifier.
        const int shift = Qt::ShiftModifier;
        // Nothing is selected and the call returns false, which tells the caller that the click
        // was not used for the selection and may play the song.
        QTest::newRow("plain click outside select mode plays") << false << Clicks{{3, 0}} << QList<int>{} << false;
        QTest::newRow("ctrl click enters select mode") << false << Clicks{{3, ctrl}} << QList<int>{3} << true;
        // With no earlier click there is no start for a range, so the clicked row is selected
        // alone.
        QTest::newRow("shift click without anchor selects the row") << false << Clicks{{4, shift}} << QList<int>{4} << true;
        // Row 1 is selected, then row 2, then row 1 is clicked again and leaves: only 2 remains.
        QTest::newRow("plain clicks toggle in select mode") << true << Clicks{{1, 0}, {2, 0}, {1, 0}} << QList<int>{2} << true;
        QTest::newRow("ctrl toggles") << true << Clicks{{1, ctrl}, {5, ctrl}, {1, ctrl}} << QList<int>{5} << true;
        QTest::newRow("shift selects the range down") << true << Clicks{{2, 0}, {5, shift}} << QList<int>{2, 3, 4, 5} << true;
        // The range starts at the first click and runs towards the second, so the order is 5, 4,
        // 3, 2 and not ascending. The order matters because the songs are handed on in it.
        QTest::newRow("shift selects the range up") << true << Clicks{{5, 0}, {2, shift}} << QList<int>{5, 4, 3, 2} << true;
        // The range starts at the most recent click, row 4, and not at row 0. Row 0 stays selected
        // and row 4 is not entered twice.
        QTest::newRow("shift adds to what is selected") << true << Clicks{{0, 0}, {4, ctrl}, {6, shift}} << QList<int>{0, 4, 5, 6} << true;
        // The list has ten rows. Row 99 is refused with false even in select mode, where a valid
        // plain click returns true.
        QTest::newRow("out of range does nothing") << true << Clicks{{99, 0}} << QList<int>{} << false;
    }

    void clicksSelectAsDesktopListsDo()
    {
        QFETCH(bool, selectMode);
        QFETCH(Clicks, clicks);
        QFETCH(QList<int>, selected);
        QFETCH(bool, lastWasSelection);
        FakeSongPages pages(10);
        EventBus bus;
        auto list = loadedList(pages, bus);
        if (selectMode)
            list->toggleSelectMode(nullptr);
        // Only the result of the last click is compared; the earlier ones set the scene.
        bool last = false;
        for (const auto& [row, modifiers] : clicks)
            last = list->selectRow(row, modifiers);
        QCOMPARE(last, lastWasSelection);
        QCOMPARE(list->selectedIndices(), selected);
        // Select mode is on if it was on before or if a click has selected something. No case here
        // ends with a selection outside select mode.
        QCOMPARE(list->selectMode(), selectMode || !selected.isEmpty());
    }

    void selectAllEntersSelectModeAndSelectedSongsComeInSelectionOrder()
    {
        FakeSongPages pages(10);
        EventBus bus;
        auto list = loadedList(pages, bus);
        list->selectAllRows();
        QVERIFY(list->selectMode());
        QVERIFY(list->allSelected());
        // As all rows are selected, toggling clears them but stays in select mode. Otherwise the
        // plain clicks below would play instead of selecting.
        list->toggleSelectAll();
        list->selectRow(7);
        list->selectRow(2);
        // Row 7 was clicked before row 2, so its song comes first although it is further down the
        // list.
        QCOMPARE(itemIds(runTask(list->selectedSongs())), (QStringList{"s7", "s2"}));
    }

    void selectedRowsDroppedFromMemoryAreReadAgain()
    {
        FakeSongPages pages(1000);
        EventBus bus;
        auto list = loadedList(pages, bus);
        // Allows 300 rows in memory for a list of 1000, so rows have to be dropped while the pages
        // are read.
        list->source()->setHeldRowLimit(300);
        // Reads on page by page to the end. A failed page ends the test through QVERIFY, so the
        // loop cannot run forever.
        while (list->source()->count() < 1000)
            QVERIFY(runTask(list->source()->loadPage(false)));
        // Confirms that rows really were dropped; without it the test could pass from memory
        // alone.
        QVERIFY(!list->source()->holdsAllRows());
        list->toggleSelectMode(nullptr);
        list->selectRow(5);
        // Row 990 is more than 300 rows away from 5 and 6, so the three cannot all lie in one held
        // stretch. Selecting it between the two also shows that reading missing rows again keeps
        // the order of the clicks.
        list->selectRow(990);
        list->selectRow(6);
        QCOMPARE(itemIds(runTask(list->selectedSongs())), (QStringList{"s5", "s990", "s6"}));
    }

    void actionsWithNothingSelectedSayPleaseSelect_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("download") << "download";
        QTest::newRow("add") << "add";
        QTest::newRow("remove") << "remove";
        QTest::newRow("unfavorite") << "unfavorite";
    }

    void actionsWithNothingSelectedSayPleaseSelect()
    {
        QFETCH(QString, key);
        FakeSongPages pages(5);
        EventBus bus;
        auto list = loadedList(pages, bus);
        // Select mode is on with no row selected, which is the state in which the bar can be used
        // too early.
        list->toggleSelectMode(nullptr);
        Actions actions;
        runTask(runSelectionAction(*list, key, actions.env()));
        QCOMPARE(ToastCenter::instance().plainToastMessage(), QStringLiteral("Please select"));
        QVERIFY(list->selectMode());   // nothing changed
        // No panel was opened and no question asked, so the check for an empty selection comes
        // before anything else.
        QVERIFY(actions.downloads.isEmpty() && actions.added.isEmpty() && actions.asked.isEmpty());
    }

    void addingEverySelectedRowLoadsTheWholeListFirst()
    {
        FakeSongPages pages(250);
        EventBus bus;
        auto list = loadedList(pages, bus);
        // Only the first page of 100 has been read at this point, while the list has 250 songs.
        QCOMPARE(list->source()->count(), 100);
        list->selectAllRows();
        Actions actions;
        runTask(addSelectedToPlaylist(*list, actions.env()));
        QCOMPARE(actions.added.size(), 1);
        QCOMPARE(actions.added[0].size(), 250);
        // s249 is the last song of the list, counted from 0. Getting it proves that the action did
        // not stop at the rows already read.
        QCOMPARE(actions.added[0].last(), QStringLiteral("s249"));
        // A page size of 0 asks for the whole list in a single request, in place of further pages.
        QCOMPARE(pages.requests.last().pageSize, 0);
        // Loading the whole list may show the overlay, but it has to be gone before the panel
        // opens, and must not come back afterwards. The action then leaves select mode.
        QVERIFY(!actions.overlayAtPanel);
        QVERIFY(!ToastCenter::instance().loadingShown());
        QVERIFY(!list->selectMode());
    }

    // A long list selected whole keeps the read songs for the selection and only the rows near
    // the top in the view: what the selection hands on is still every row as the list has it.
    void everyRowOfALongListSelected_data()
    {
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("deselected");   // -1: none
        QTest::addColumn<bool>("songChanged");
        QTest::addColumn<bool>("asRead");   // the loader hands the songs as read, not as list rows
        QTest::newRow("every row") << 5000 << -1 << false << false;
        QTest::newRow("every row, as read") << 5000 << -1 << false << true;
        QTest::newRow("every row, one song changed since") << 5000 << -1 << true << false;
        QTest::newRow("one row taken out again, far from the held ones") << 5000 << 4321 << false << false;
        QTest::newRow("one row taken out, one song changed, as read") << 5000 << 7 << true << true;
        QTest::newRow("short list: every row held") << 150 << -1 << true << false;
    }

    void everyRowOfALongListSelected()
    {
        QFETCH(int, songs);
        QFETCH(int, deselected);
        QFETCH(bool, songChanged);
        QFETCH(bool, asRead);
        FakeSongPages pages(songs);
        SongPageFetcher fetcher = pages.fetcher();
        // Wraps the fake pages in a loader that answers in the other form when asked to. Requests
        // without the songsAsRead flag pass through unchanged, so ordinary paging still works.
        if (asRead)
            fetcher = [&pages](SongPageRequest request) -> QCoro::Task<std::optional<SongPage>> {
                std::optional<SongPage> page = co_await pages.answerRequest(request);
                if (page && request.songsAsRead) {
                    QList<SongRow> read;
                    // Each item is expected to hold a song. std::get throws if a list item is of
                    // another kind, which the fake pages do not produce here.
                    for (const SongListItem& item : std::as_const(page->result.items))
                        read << std::get<SongRow>(item);
                    // The items are cleared so that the answer carries each song once, in songs
                    // only.
                    page->result.items.clear();
                    page->songs = read;
                }
                co_return page;
            };
        EventBus bus;
        // Built by hand and not through loadedList(), which has no way to pass another fetcher.
        auto list = std::make_unique<SongListController>(listOf(QStringLiteral("all_music")), PlayMode::all, std::nullopt,
                                                         fetcher, bus, nullptr, 0);
        QVERIFY(waitUntil([&] { return list->source()->count() > 0; }, 10000));
        // The limit is 300: 5000 songs exceed it and 150 do not. This decides below whether all
        // rows are held.
        list->source()->setHeldRowLimit(300);
        list->selectAllRows();
        // Selecting all marks the whole list, while reading it is a separate step that this call
        // waits for. From then on the count, the total and the selection must agree on the number
        // of songs.
        QVERIFY(runTask(list->loadWholeListWhenAllSelected()));
        QCOMPARE(pages.requests.last().pageSize, 0);
        QCOMPARE(list->source()->count(), songs);
        QCOMPARE(list->source()->total(), qint64(songs));
        QVERIFY(!list->source()->hasMore());
        QCOMPARE(list->selectedIndices().size(), songs);
        QVERIFY(list->allSelected());
        QCOMPARE(list->source()->holdsAllRows(), songs <= 300);
        // a second ask reads nothing more
        const qsizetype asked = pages.requests.size();
        QVERIFY(runTask(list->loadWholeListWhenAllSelected()));
        QCOMPARE(pages.requests.size(), asked);

        QStringList expected;
        for (int i = 0; i < songs; ++i)
            expected << FakeSongPages::song(i).id;
        if (songChanged) {
            SongRow changed = FakeSongPages::song(songs - 1);
            changed.title = QStringLiteral("Renamed");
            // The event carries the changed song. drain() delivers it right here, so the selection
            // has seen it before the songs are collected.
            bus.fire(LibraryItemChangedEvent{changed, {}, {}, {}});
            bus.drain();
        }
        // Runs for row 0 and up; -1 stands for no deselection. Row number and position in the
        // expected list are the same here, so removing at that index is enough.
        if (deselected >= 0) {
            list->toggleSelected(deselected);
            expected.removeAt(deselected);
        }
        const QList<SongRow> picked = runTask(list->selectedSongs());
        QCOMPARE(itemIds(picked), expected);
        // The changed song is the last of the list and is not one of the deselected rows. Its
        // title must be the new one exactly when the event was fired, even though the song was
        // read before that.
        QCOMPARE(picked.last().title == QStringLiteral("Renamed"), songChanged);
        // handing the selection on leaves it in place for the next ask
        QCOMPARE(itemIds(runTask(list->selectedSongs())), expected);
        // the rows not held are read again by page when they are reached
        const SongListItem* far = list->source()->itemAt(songs - 1);
        // The last row is far beyond the held ones in a long list, so there is nothing to return
        // yet. In the short list it is available at once.
        QCOMPARE(far != nullptr, songs <= 300);
    }

    // A loader that reads a whole list as row keys only: the selection holds the keys, hands
    // them on in list order without the deselected rows, and reads songs by them as they are now.
    void everyRowSelectedAsKeys_data()
    {
        QTest::addColumn<QList<int>>("deselected");
        QTest::addColumn<bool>("listChanged");   // the keys come in another order than the pages did
        QTest::addColumn<bool>("spansTotal");    // the rows span the list's total before the selection
        QTest::newRow("every row") << QList<int>{} << false << false;
        QTest::newRow("first, middle and last taken out") << QList<int>{0, 2500, 4999} << false << false;
        QTest::newRow("held rows no longer the list's") << QList<int>{1} << true << false;
        QTest::newRow("rows spanning the total, as the songs page has them") << QList<int>{} << false << true;
        QTest::newRow("spanning the total, rows taken out") << QList<int>{3, 4321} << false << true;
    }

    void everyRowSelectedAsKeys()
    {
        QFETCH(QList<int>, deselected);
        QFETCH(bool, listChanged);
        QFETCH(bool, spansTotal);
        const int n = 5000;
        // A real database is needed because the selection here holds only keys and reads the songs
        // by them.
        DatabaseFixture db;
        FakeSongPages pages(n);
        QList<SongRow> stored;
        QStringList listed;
        for (int i = 0; i < n; ++i) {
            stored << FakeSongPages::song(i);
            listed << stored.last().rowKey;
        }
        runTask(saveSongs(stored));
        // The pages keep answering in the old order while the key list is reversed. This plays a
        // list that has changed between the first page and the selection.
        if (listChanged)
            std::reverse(listed.begin(), listed.end());
        // Counts the reads of the complete key list, which are the expensive ones and must not be
        // repeated.
        int keyReads = 0;
        SongPageFetcher fetcher = [&](SongPageRequest request) -> QCoro::Task<std::optional<SongPage>> {
            // Only a request for the whole list, page size 0, is answered with keys. Pages for the
            // view still come with their songs.
            if (request.keysOnly && request.pageSize == 0) {
                ++keyReads;
                // The answer has no items, just the keys and the total, so a caller cannot rely on
                // song data being there.
                SongPage page;
                page.songKeys = listed;
                page.result.total = listed.size();
                co_return page;
            }
            co_return co_await pages.answerRequest(request);
        };
        EventBus bus;
        auto list = std::make_unique<SongListController>(listOf(QStringLiteral("all_music")), PlayMode::all, std::nullopt,
                                                         fetcher, bus, nullptr, 0);
        // With this set, the row count equals the list's total from the start, with rows that have
        // not been read. It is set before the first page is waited for.
        list->source()->setExtentIsTotal(spansTotal);
        QVERIFY(waitUntil([&] { return list->source()->count() > 0; }, 10000));
        list->source()->setHeldRowLimit(300);
        list->selectAllRows();
        // When the rows already span the total, the count is right without reading the list. The
        // key read is then left to the first call that needs the keys.
        if (!spansTotal)
            QVERIFY(runTask(list->loadWholeListWhenAllSelected()));
        QCOMPARE(list->source()->count(), n);
        QVERIFY(list->allSelected());
        // the rows the view holds are the list's rows, or none at all
        const SongListItem* top = list->source()->itemAt(0);
        // After a reversed key list the rows held from the first page are no longer the top of the
        // list. Showing them would be wrong, so they are dropped and row 0 has nothing. In the
        // other cases row 0 still has the first key.
        QCOMPARE(top ? std::get<SongRow>(*top).rowKey : QString(), listChanged ? QString() : listed.first());

        QStringList expected = listed;
        for (int row : deselected)
            list->toggleSelected(row);
        // Removing from the highest index down keeps the lower indices valid. For 0, 2500 and 4999
        // the other direction would shift the later rows by one after the first removal.
        std::sort(deselected.begin(), deselected.end(), std::greater<>());
        for (int row : deselected)
            expected.removeAt(row);
        QCOMPARE(runTask(list->selectedSongKeys()), expected);
        // rows spanning the total, not all of them selected: the selected rows are read by page
        const int wholeListReads = spansTotal && !deselected.isEmpty() ? 0 : 1;
        QCOMPARE(keyReads, wholeListReads);

        // Changes the title in the database after the keys were read. Songs that were fetched
        // earlier and kept would still show the old one.
        runTask(requireAppDatabase()->execute(QStringLiteral("UPDATE song SET title = 'Renamed' WHERE _id = ?"),
                                              {expected.last()}));
        const QList<SongRow> picked = runTask(list->selectedSongs());
        QStringList pickedKeys;
        for (const SongRow& song : picked)
            pickedKeys << song.rowKey;
        QCOMPARE(pickedKeys, expected);
        // Songs read by page come from the fake pages, which know nothing of the update, so the
        // new title is only expected when the keys were used.
        if (wholeListReads > 0)   // read by key: as the database has them now
            QCOMPARE(picked.last().title, QStringLiteral("Renamed"));

        Actions actions;
        runTask(downloadSelectedSongs(*list, actions.env()));
        QCOMPARE(actions.downloads, QList<QStringList>{expected});
        // The download takes the keys already held. A higher count would mean that the list was
        // read once more.
        QCOMPARE(keyReads, wholeListReads);
    }

    void downloadingHandsTheSelectedRowsToThePanel()
    {
        FakeSongPages pages(20);
        EventBus bus;
        auto list = loadedList(pages, bus);
        list->toggleSelectMode(nullptr);
        list->selectRow(4);
        list->selectRow(1);
        Actions actions;
        runTask(downloadSelectedSongs(*list, actions.env()));
        QCOMPARE(actions.downloads.size(), 1);
        // Row keys are handed over, not item ids, and in the order of the clicks: row 4 before row
        // 1.
        QCOMPARE(actions.downloads[0], (QStringList{FakeSongPages::song(4).rowKey, FakeSongPages::song(1).rowKey}));
        QVERIFY(!list->selectMode());
    }

    void unfavoritingAsksAboutTheStarredSongsOnly()
    {
        FakeSongPages pages(6);
        // Replaces the usual answers by one page of three songs, of which the middle one has no
        // star. It plays a favourites list that still shows a song whose star is already gone.
        pages.answerFor = [](const SongPageRequest&) {
            SongPage page;
            for (int i = 0; i < 3; ++i) {
                SongRow song = FakeSongPages::song(i);
                if (i != 1)
                    song.starred = QDateTime::currentDateTime();
                page.result.items << SongListItem(song);
            }
            page.result.total = 3;
            return std::optional<SongPage>(page);
        };
        EventBus bus;
        auto list = loadedList(pages, bus, QStringLiteral("starred_music"));
        list->selectAllRows();
        Actions actions;
        runTask(unfavoriteSelectedSongs(*list, actions.env()));
        // s1 has no star and is left out, so two songs remain. The number in the text is the count
        // of the songs concerned, the named one included.
        QCOMPARE(actions.asked, QStringList{"Are you sure you want to remove Song 0 and 2 more songs from favorites?"});
        QCOMPARE(actions.unstarred, QList<QStringList>{(QStringList{"s0", "s2"})});

        actions.usable = false;
        // The rows are selected again so that the network check is what stops the action, and not
        // an empty selection.
        list->selectAllRows();
        runTask(unfavoriteSelectedSongs(*list, actions.env()));
        QCOMPARE(ToastCenter::instance().plainToastMessage(), QStringLiteral("Currently in offline mode, operation not allowed"));
        // Still the one entry from the first call: nothing was sent while offline.
        QCOMPARE(actions.unstarred.size(), 1);
    }

    // A single song is named without a number. From two on, the number is the size of the whole
    // list, first song included, in both languages: two songs give 2 and three give 3.
    void removalQuestionNamesTheFirstSongAndCountsEvery_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("songs");
        QTest::addColumn<QString>("question");
        QTest::newRow("one, en") << "en" << 1 << "Are you sure you want to remove T from the playlist?";
        QTest::newRow("two, en") << "en" << 2 << "Are you sure you want to remove T and 2 more songs from the playlist?";
        QTest::newRow("two, zh") << "zh" << 2 << QStringLiteral("确定要从歌单中移除 T等 2 首歌曲吗？");
        QTest::newRow("three, zh") << "zh" << 3 << QStringLiteral("确定要从歌单中移除 T等 3 首歌曲吗？");
    }

    void removalQuestionNamesTheFirstSongAndCountsEvery()
    {
        QFETCH(QString, locale);
        QFETCH(int, songs);
        QFETCH(QString, question);
        setAppLocale(QLocale(locale));
        // Only the first title may appear in the question. The others are called U1, U2 and so on,
        // so that a wrong pick would be visible.
        QList<SongRow> rows{titled(QStringLiteral("T"))};
        for (int i = 1; i < songs; ++i)
            rows << titled(QStringLiteral("U%1").arg(i));
        QCOMPARE(removeFromPlaylistQuestion(rows), question);
    }

    void removalFollowsTheServer_data()
    {
        // The server kind travels as an int, which needs no metatype declaration, and is cast back
        // when the server is built.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("sentRemovals");
        QTest::addColumn<QStringList>("sentAdditions");
        QTest::addColumn<QStringList>("storedAfter");
        // entries: s0..s5 with removal ids 0..5; s2 and s4 go
        QTest::newRow("subsonic") << int(MusicServerType::subsonic) << true << QStringList{"2", "4"} << QStringList{}
                                  << QStringList{"s0", "s1", "s3", "s5"};
        // The edit is sent in the same form, but the server says no. The stored playlist must then
        // keep all six entries, so the local rows may only be changed after the server has agreed.
        QTest::newRow("refused: the stored playlist stays") << int(MusicServerType::subsonic) << false << QStringList{"2", "4"}
                                                            << QStringList{} << QStringList{"s0", "s1", "s2", "s3", "s4", "s5"};
        // from removal id 2, the 3 entries 2..4 go and the one kept between them comes back
        QTest::newRow("audio station rewrites the range") << int(MusicServerType::audioStation) << true << QStringList{"2", "3"}
                                                          << QStringList{"s3"} << QStringList{"s0", "s1", "s3", "s5"};
    }

    void removalFollowsTheServer()
    {
        QFETCH(int, kind);
        QFETCH(bool, accept);
        QFETCH(QStringList, sentRemovals);
        QFETCH(QStringList, sentAdditions);
        QFETCH(QStringList, storedAfter);
        DatabaseFixture db;
        Actions actions{MusicServerType(kind)};
        actions.server->accept = accept;
        const ServerScope scope = scopeOf(*actions.server);
        // The key is built from the scope of the recording server, the same way as the song keys
        // below. Otherwise the removal would not find the stored entries.
        const QString playlistKey = playlistKeyOf(scope, QStringLiteral("pl1"));
        QList<SongListRelationRow> relations;
        QList<SongRow> songs;
        for (int i = 0; i < 6; ++i) {
            SongListRelationRow relation;
            relation.songListId = playlistKey;
            relation.songId = rowKeyOf(scope.serverType, scope.serverId, scope.sectionId, QStringLiteral("s%1").arg(i));
            relation.listIndex = i;
            // The id by which the server knows the entry. It equals the list index here, so "2"
            // and "4" in the table can be read as positions.
            relation.removeId = QString::number(i);
            relations << relation;
            SongRow song = FakeSongPages::song(i);
            // Replaces the fake row key by the one used in the relation, because that key ties the
            // song to its entry in the playlist.
            song.rowKey = relation.songId;
            songs << song;
        }
        runTask(saveSongListRelations(relations));
        int changed = 0;
        // The subscription is held in a variable, since the handler should stay connected until
        // the end of the test.
        Subscription seen = appEventBus().on<SongListChangedEvent>(this, [&changed](const SongListChangedEvent&) { ++changed; });

        // The songs are handed over in reverse, s4 before s2. The ids are still expected in
        // playlist order, 2 before 4, so the order of the selection does not reach the server.
        const bool done = runTask(removeSongsFromPlaylist(QStringLiteral("pl1"), {songs[4], songs[2]}, actions.env()));
        QCOMPARE(done, accept);
        QCOMPARE(actions.asked.size(), 1);
        // One edit for both songs, and no second try after a refusal.
        QCOMPARE(actions.server->updates.size(), 1);
        const PlaylistUpdate& sent = actions.server->updates[0].second;
        QCOMPARE(actions.server->updates[0].first, QStringLiteral("pl1"));
        QCOMPARE(sent.songIdsToAdd, sentAdditions);
        QCOMPARE(sent.itemIdsToRemove, sentRemovals);
        QStringList stored;
        // Reads the table directly and not through the code under test. The part after the last
        // underscore of the key is the item id, so a key ending in "_s3" becomes "s3".
        for (const SqlRow& row : runTask(db.db->rawQuery(QStringLiteral("SELECT song_id FROM song_list_relation ORDER BY list_index"))))
            stored << row.value(QStringLiteral("song_id")).toString().section(QLatin1Char('_'), -1);
        QCOMPARE(stored, storedAfter);
        // The event can arrive after the task has returned, so the count is waited for. It is
        // expected once in each row, the refused one included.
        QTRY_COMPARE_WITH_TIMEOUT(changed, 1, 10000);
        QVERIFY(!ToastCenter::instance().loadingShown());
    }

    void removalRefusedOfflineOrUnconfirmed()
    {
        Actions actions;
        actions.usable = false;
        // Offline, the removal ends with a message before any question is put: asked stays empty.
        QVERIFY(!runTask(removeSongsFromPlaylist(QStringLiteral("pl1"), {titled(QStringLiteral("T"))}, actions.env())));
        QCOMPARE(ToastCenter::instance().plainToastMessage(), QStringLiteral("Currently in offline mode, operation not allowed"));
        QVERIFY(actions.asked.isEmpty());
        actions.usable = true;
        actions.answer = false;
        QVERIFY(!runTask(removeSongsFromPlaylist(QStringLiteral("pl1"), {titled(QStringLiteral("T"))}, actions.env())));
        // The network is back but the user declines. One question in total shows that the first
        // call asked none, and no edit may have been sent.
        QCOMPARE(actions.asked.size(), 1);
        QVERIFY(actions.server->updates.isEmpty());
    }

    void barOffersRemovalOnPlainPlaylistsOnly()
    {
        // Reduces the buttons to their keys in the order shown, so that both the choice and the
        // order are compared.
        auto keys = [](const PageInfo& info) {
            QStringList out;
            for (const QVariant& button : selectionBarButtons(info))
                out << button.toMap().value(QStringLiteral("key")).toString();
            return out;
        };
        QCOMPARE(keys(listOf(QStringLiteral("song_list"))), (QStringList{"download", "delete", "add", "remove", "unfavorite"}));
        PageInfo smart = listOf(QStringLiteral("song_list"));
        // The same list kind as before, changed only by this flag. The remove button disappears,
        // and the other four keep their places.
        smart.isSmartPlaylist = true;
        QCOMPARE(keys(smart), (QStringList{"download", "delete", "add", "unfavorite"}));
        QCOMPARE(keys(listOf(QStringLiteral("album"))), (QStringList{"download", "delete", "add", "unfavorite"}));
    }

    // Taking songs out of the favourites shows a broken heart, which the icon font draws.
    void unfavouritingShowsABrokenHeart()
    {
        QString icon;
        // Looks the button up by its key and not by its position, so the order of the bar may
        // change without touching this test.
        for (const QVariant& button : selectionBarButtons(listOf(QStringLiteral("album"))))
            if (button.toMap().value(QStringLiteral("key")) == QLatin1String("unfavorite"))
                icon = button.toMap().value(QStringLiteral("icon")).toString();
        QCOMPARE(icon, QStringLiteral("heart_broken"));
        const QString glyph = AppIcons::glyph(icon);
        // The name has to lead to exactly one code point; a name drawn letter by letter would give
        // several.
        QCOMPARE(glyph.toUcs4(), QList<uint>{0xeac2});
        QFont font(AppIcons::fontFamily());
        // QFontInfo reports the font that is really used. If the icon font were not loaded, Qt
        // would put another in its place and the names would differ, and the glyph check below
        // would then be made on the wrong font.
        QCOMPARE(QFontInfo(font).family(), AppIcons::fontFamily());
        QVERIFY(QFontMetricsF(font).inFontUcs4(glyph.toUcs4().first()));
    }
};

QTEST_MAIN(TestListSelection)
#include "tst_list_selection.moc"
