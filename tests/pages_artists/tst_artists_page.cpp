// The artists page over its real controller, with the artist and song sources fakes that record
// what they were asked: the letter strip and its jump, the song counts rows fetch once after they
// first show, loads that overlap, the filter control by server kind, and what a tap opens.
#include "model/app_localizations.h"
#include "pages/artists/artists_page_controller.h"
#include "player/queue/library_item_changed_event.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "support/answer_gate.h"
#include "app/theme/app_theme.h"
#include "pages_server_setup/page_shots.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

#include <memory>

using namespace velorin;
using namespace velorin::test;

namespace {

// Left without a song count, a row is one whose count still has to be asked for. Passing a number
// makes a row that asks nothing when it shows.
ArtistRow artist(const QString& id, const QString& name, const QString& letter, std::optional<qint64> songs = std::nullopt)
{
    ArtistRow row;
    row.itemId = id;
    row.name = name;
    row.indexType = letter;
    row.songCount = songs;
    return row;
}

// `count` artists per letter of `letters`, in the order the database answers (by letter, then name).
QList<ArtistRow> library(const QStringList& letters, int count)
{
    // Ids are the letter followed by the index within it, so a test can tell a row's id from its
    // position: with "#", A, B, C and 12 each, row 24 is "B0".
    QList<ArtistRow> rows;
    for (const QString& letter : letters)
        for (int i = 0; i < count; ++i)
            rows << artist(QStringLiteral("%1%2").arg(letter).arg(i), QStringLiteral("%1 artist %2").arg(letter).arg(i), letter);
    return rows;
}

// A delayed call kept with the delay asked for, so tests can check the delay and run the call
// without waiting for it.
struct Scheduled {
    int ms;
    std::function<void()> call;
};

// The controller with its environment replaced by closures over this object, which must therefore
// stay where it was built. Member order matters: destruction runs backwards, so the view goes
// before the controller it shows, and the controller before the bus and the records its closures
// write to.
struct Artists {
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicService> server;
    QList<ArtistRow> answer = library({"#", "A", "B", "C"}, 12);
    // One entry per load, holding the filters it was asked with, so the size is also the number of
    // loads.
    QList<QList<FilterItem>> asked;
    QList<std::shared_ptr<AnswerGate>> gates;   // one per load while set, else answers at once
    // Each ask is written as page size, colon, value of the first filter, so a count fetched for
    // artist a1 reads "1:a1".
    QStringList songAsks;
    QList<Scheduled> scheduled;
    QStringList opened;
    bool grid = false;
    EventBus bus;
    std::unique_ptr<ArtistsPageController> controller;
    QmlTestView view;

    explicit Artists(MusicServerType kind = MusicServerType::navidrome, bool directMode = false) : view({1000, 600})
    {
        config = unreachableServer(kind);
        // Set before the service and the controller are built, so both meet the final mode from
        // the start.
        config->directMode = directMode;
        server = std::make_shared<StubMusicService>(kind, *config, nullptr);
        ArtistsPageEnvironment env;
        env.currentServer = [this] { return server; };
        // The closure only forwards to a member coroutine. The coroutine's frame then refers to
        // the fixture, not to the closure, and stays valid while it is suspended as long as the
        // fixture lives.
        env.artists = [this](std::shared_ptr<MusicService>, QList<FilterItem> filters) { return artists(filters); };
        env.songs = [this](std::shared_ptr<MusicService>, int pageSize, SongsOptions options) { return songs(pageSize, options); };
        // Nothing runs by itself: calls pile up until runScheduled. The context object is ignored,
        // so a held call is not dropped when that object dies and must be run while the controller
        // is alive.
        env.after = [this](QObject*, int ms, std::function<void()> call) { scheduled << Scheduled{ms, std::move(call)}; };
        env.openArtist = [this](const ArtistRow& row, std::optional<QString>) { opened << row.itemId; };
        env.gridLayout = [this] { return grid; };
        env.saveGridLayout = [this](bool value) { grid = value; };
        env.bus = &bus;
        controller = std::make_unique<ArtistsPageController>(env);
    }

    // The filters come by value because the coroutine may suspend at the gate, and a reference
    // could dangle by the time it resumes.
    QCoro::Task<QList<ArtistRow>> artists(QList<FilterItem> filters)
    {
        asked << filters;
        // Gates are used up in the order of the loads. Once the list is empty, later loads answer
        // without waiting.
        std::shared_ptr<AnswerGate> gate = gates.isEmpty() ? nullptr : gates.takeFirst();
        // Copied before the wait, so a held load returns the library as it was when asked, even if
        // the test has changed the answer since.
        QList<ArtistRow> rows = answer;
        if (gate)
            co_await gate->pass();
        co_return rows;
    }
    // Answers an empty page with a total of 7, and that total is what ends up as the row's song
    // count. Asked without filters, it records an empty value instead of failing, since value(0)
    // falls back to a default item.
    QCoro::Task<PagedResult<SongRow>> songs(int pageSize, SongsOptions options)
    {
        const QList<FilterItem> filters = options.filters.value_or(QList<FilterItem>());
        songAsks << QStringLiteral("%1:%2").arg(pageSize).arg(filters.value(0).value.toString());
        co_return pageOf(QList<SongRow>{}, 7, 1, pageSize);
    }
    void runScheduled()
    {
        // The list is emptied before the calls run, so a call that schedules another adds to the
        // new list, not the one being walked, and the addition waits for the next runScheduled.
        const QList<Scheduled> due = std::exchange(scheduled, {});
        for (const Scheduled& s : due)
            s.call();
    }
    bool load()
    {
        return loadPageOver(view, QStringLiteral("ArtistsPage"), controller.get());
    }
};

} // namespace

// Each test builds its own fixture, so no rows, gates or records pass between tests. The locale is
// shared by the process, which is why cleanup puts it back to English after every test, failed
// ones included.
class TestArtistsPage : public QObject {
    Q_OBJECT

private slots:
    // a QML error on the page is a fault of the page
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void lettersSortByCodeUnit()
    {
        const QList<ArtistRow> rows{artist("1", "Bob", "B"), artist("2", "9 Lives", "#"), artist("3", "Ann", "A"),
                                    artist("4", "Bill", "B")};
        // "#" comes first because its code unit, 0x23, is below that of "A", 0x41. The two B rows
        // give one letter.
        QCOMPARE(ArtistsPageController::lettersOf(rows), (QStringList{"#", "A", "B"}));
        QCOMPARE(ArtistsPageController::firstRowOf(rows, QStringLiteral("B")), 0);
        QCOMPARE(ArtistsPageController::firstRowOf(rows, QStringLiteral("A")), 2);
        // A letter no row has gives 0, the same answer as a match on the first row, so callers
        // can't tell the two apart.
        QCOMPARE(ArtistsPageController::firstRowOf(rows, QStringLiteral("Z")), 0);
    }

    void jumpPutsTheLettersFirstRowSixtyBelowTheTop_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("offset");
        // 12 rows a letter, rows 64 high below a 62 px header
        QTest::newRow("first letter") << "#" << 1 << 2.0;
        // B starts at row 24, after 12 "#" and 12 A rows: its top is at 62 + 24 * 64 = 1598, and
        // scrolling to 1538 leaves it 60 below the top.
        QTest::newRow("B in the list") << "B" << 1 << 62.0 + 24 * 64 - 60;
        // With 8 columns, artist 24 sits in grid row 24 / 8 = 3, so the offset is 62 + 192 - 60 =
        // 194.
        QTest::newRow("B in a grid of 8") << "B" << 8 << 62.0 + 3 * 64 - 60;
        QTest::newRow("a missing letter jumps to the top") << "Z" << 1 << 2.0;
    }
    void jumpPutsTheLettersFirstRowSixtyBelowTheTop()
    {
        QFETCH(QString, letter);
        QFETCH(int, columns);
        QFETCH(double, offset);
        Artists a;
        runTask(a.controller->loadArtists());
        QCOMPARE(a.controller->jumpOffset(letter, 64, 62, columns), offset);
    }

    void detailsAreFetchedOnceHalfASecondAfterARowFirstShows()
    {
        Artists a;
        a.answer = {artist("a1", "Ann", "A"), artist("a2", "Amy", "A", 3), artist("b1", "Bob", "B")};
        runTask(a.controller->loadArtists());
        // Both ends of a range are included. This call schedules rows 0 and 1, the next adds only
        // row 2, and the third adds none, which makes three. Row 1 is scheduled although it
        // already has a count; it just asks nothing when its time comes.
        a.controller->showRows(0, 1);
        a.controller->showRows(1, 2);
        a.controller->showRows(0, 2);
        QCOMPARE(a.scheduled.size(), 3);
        for (const Scheduled& s : a.scheduled)
            QCOMPARE(s.ms, 500);
        QVERIFY(a.songAsks.isEmpty());   // nothing before the delay
        a.runScheduled();
        QVERIFY(waitUntil([&] { return a.controller->detailsLoaded(0) && a.controller->detailsLoaded(2); }));
        // the row that had a count asks nothing
        QCOMPARE(a.songAsks, (QStringList{"1:a1", "1:b1"}));
        QCOMPARE(a.controller->rows().at(0).songCount, std::optional<qint64>(7));
        QCOMPARE(a.controller->rows().at(1).songCount, std::optional<qint64>(3));
        auto* model = a.controller->artists();
        QCOMPARE(model->data(model->index(2, 0), ArtistListModel::SubtitleRole).toString(), QStringLiteral("7 songs"));
        // shown again: still once
        a.controller->showRows(0, 2);
        // runScheduled emptied the list, so anything in it now would be a second fetch for a row
        // already done.
        QVERIFY(a.scheduled.isEmpty());
        // a reload forgets them: its rows ask again
        runTask(a.controller->loadArtists());
        a.controller->showRows(0, 0);
        QCOMPARE(a.scheduled.size(), 1);
    }

    void aRowScrolledAwayBeforeItsTimeWaitsForItsNextShowing()
    {
        Artists a;
        a.answer = library({"A"}, 40);
        runTask(a.controller->loadArtists());
        a.controller->showRows(0, 9);
        a.controller->showRows(30, 39);
        // Twenty calls are due, but the ten for rows 0 to 9 find their rows out of view and ask
        // nothing.
        a.runScheduled();
        QVERIFY(waitUntil([&] { return a.songAsks.size() == 10; }));
        // Gives a late eleventh ask the chance to arrive before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(a.songAsks.size(), 10);
        QCOMPARE(a.songAsks.first(), QStringLiteral("1:A30"));
        QVERIFY(!a.controller->detailsLoaded(0));
        // A fetch that was passed over doesn't count as done, so these rows are scheduled afresh.
        a.controller->showRows(0, 9);
        QCOMPARE(a.scheduled.size(), 10);
    }

    void aDelayedFetchOfAnEarlierLoadTouchesNothing()
    {
        Artists a;
        a.answer = {artist("a1", "Ann", "A")};
        runTask(a.controller->loadArtists());
        a.controller->showRows(0, 0);
        a.answer = {artist("z1", "Zoe", "Z", 2)};
        runTask(a.controller->loadArtists());
        // The call held here was made for a1, but row 0 is z1 by now.
        a.runScheduled();
        QCoreApplication::processEvents();
        QVERIFY(a.songAsks.isEmpty());
        QCOMPARE(a.controller->rows().at(0).itemId, QStringLiteral("z1"));
    }

    void theNewestLoadKeepsItsRowsAndClearsTheFlag()
    {
        Artists a;
        auto slow = std::make_shared<AnswerGate>();
        slow->holding = true;
        a.gates = {slow};
        a.answer = library({"A"}, 3);
        // This load has to take the only gate. Otherwise the load below would take it and wait for
        // an opening that comes only after it.
        a.controller->start();
        QVERIFY(a.controller->loading());
        a.answer = library({"B"}, 2);
        runTask(a.controller->loadArtists());
        QCOMPARE(a.controller->count(), 2);
        QVERIFY(!a.controller->loading());
        // The older load now ends with its three A rows. They must be dropped, and its ending must
        // not disturb the loading flag either.
        slow->open();
        QCoreApplication::processEvents();
        QCOMPARE(a.controller->count(), 2);
        QCOMPARE(a.controller->rows().at(0).indexType, QStringLiteral("B"));
        QVERIFY(!a.controller->loading());
    }

    void aChangedArtistReplacesItsRow()
    {
        Artists a;
        a.answer = {artist("a1", "Ann", "A"), artist("b1", "Bob", "B")};
        a.controller->start();
        QVERIFY(waitUntil([&] { return a.controller->count() == 2; }));
        LibraryItemChangedEvent event;
        // The same id with a new name and count: the row is found by its id, and its neighbour
        // stays as it was.
        event.artist = artist("b1", "Bobby", "B", 9);
        a.bus.fire(event);
        a.bus.drain();
        QCOMPARE(a.controller->rows().at(1).name, QStringLiteral("Bobby"));
        QCOMPARE(a.controller->rows().at(0).name, QStringLiteral("Ann"));
    }

    void filterControlByKind_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<bool>("directMode");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("control");
        QTest::newRow("subsonic") << MusicServerType::subsonic << false << true << "menu";
        QTest::newRow("subsonic direct") << MusicServerType::subsonic << true << false << "menu";
        QTest::newRow("plex") << MusicServerType::plex << false << true << "menu";
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << false << true << "favorite";
        // Direct mode alone doesn't hide the search: Emby keeps it, while Subsonic in the same
        // mode loses it.
        QTest::newRow("emby") << MusicServerType::emby << true << true << "favorite";
        QTest::newRow("audio station") << MusicServerType::audioStation << false << true << "";
    }
    void filterControlByKind()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(bool, directMode);
        QFETCH(bool, search);
        QFETCH(QString, control);
        Artists a(kind, directMode);
        QCOMPARE(a.controller->showSearch(), search);
        QCOMPARE(a.controller->filterControl(), control);
    }

    void filterGlyphAndMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<bool>("starredEnabled");
        // Zero stars is a filter of its own: it is sent to the source and enables the last menu
        // entry, yet the glyph stays the one shown without a filter.
        QTest::newRow("stars 0") << "stars0" << "filter_list" << true;
        QTest::newRow("stars 3") << "stars3" << "star_half" << true;
        QTest::newRow("stars 5") << "stars5" << "star" << true;
        // Once starred is chosen, the first menu entry is disabled, so it can't be chosen twice.
        QTest::newRow("starred") << "starred" << "star" << false;
    }
    void filterGlyphAndMenu()
    {
        QFETCH(QString, entry);
        QFETCH(QString, glyph);
        QFETCH(bool, starredEnabled);
        Artists a;
        QCOMPARE(a.controller->filterGlyph(), QStringLiteral("filter_list"));
        QVERIFY(!a.controller->filterMenu().last().toMap().value("enabled").toBool());
        a.controller->chooseFilter(entry);
        QVERIFY(waitUntil([&] { return a.asked.size() == 1; }));
        QCOMPARE(a.controller->filterGlyph(), glyph);
        const QVariantList menu = a.controller->filterMenu();
        QCOMPARE(menu.first().toMap().value("enabled").toBool(), starredEnabled);
        QVERIFY(menu.last().toMap().value("enabled").toBool());
        QCOMPARE(a.asked.first().size(), 1);
        a.controller->chooseFilter(QStringLiteral("clear"));
        QVERIFY(waitUntil([&] { return a.asked.size() == 2; }));
        QVERIFY(a.asked.last().isEmpty());
    }

    void typingLoadsOnceAfterThePause()
    {
        Artists a;
        a.controller->setSearchText(QStringLiteral("a"));
        a.controller->setSearchText(QStringLiteral("an"));
        a.controller->setSearchText(QStringLiteral("ann"));
        // This pause doesn't go through the fixture's held calls, which nobody runs here, so the
        // test waits in real time.
        QVERIFY(waitUntil([&] { return a.asked.size() == 1; }, 5000));
        QCoreApplication::processEvents();
        QCOMPARE(a.asked.size(), 1);
        QCOMPARE(a.asked.first().first().type, FilterType::keyword);
        QCOMPARE(a.asked.first().first().value.toString(), QStringLiteral("ann"));
    }

    // On the page: the strip shows "#", A, B, C; touching B puts the first B artist 60 px below
    // the list's top; rows that show ask for their counts; a tap opens the artist.
    void touchingALetterScrollsItsFirstArtistUnderTheTop()
    {
        Artists a;
        QVERIFY(a.load());
        QVERIFY(waitUntil([&] { return a.view.find(QStringLiteral("artistRow_0"), true) != nullptr; }));
        QQuickItem* bar = a.view.get(QStringLiteral("artistLetterBar"));
        QCOMPARE(bar->property("letters").toStringList(), (QStringList{"#", "A", "B", "C"}));
        const QList<QQuickItem*> cells = a.view.findAll(QStringLiteral("alphabetIndexCell"), true);
        QCOMPARE(cells.size(), 4);
        a.view.click(cells.at(2));
        QQuickItem* list = a.view.get(QStringLiteral("artistList"));
        QVERIFY(waitUntil([&] { return a.view.find(QStringLiteral("artistRow_24"), true) != nullptr; }));
        QQuickItem* firstB = a.view.get(QStringLiteral("artistRow_24"));
        // The same 60 as in the offset rows above, here measured on the page: 1598 - 1538.
        QCOMPARE(firstB->mapToItem(list, QPointF(0, 0)).y(), 60.0);
        QVERIFY(a.view.find(QStringLiteral("artistName"), true));
        // the rows in view asked for their details, once each, half a second later
        QVERIFY(waitUntil([&] { return !a.scheduled.isEmpty(); }));
        for (const Scheduled& s : a.scheduled)
            QCOMPARE(s.ms, 500);
        a.view.click(firstB);
        QCOMPARE(a.opened, QStringList{QStringLiteral("B0")});
    }

    void theLayoutSwitchKeepsTheRowsAndStoresTheChoice()
    {
        Artists a;
        QVERIFY(a.load());
        QVERIFY(waitUntil([&] { return a.view.find(QStringLiteral("artistRow_0"), true) != nullptr; }));
        a.controller->toggleGrid();
        QVERIFY(a.grid);
        QVERIFY(waitUntil([&] { return a.view.find(QStringLiteral("artistCard_0"), true) != nullptr; }));
        // Still the one load made when the page opened; switching the layout asks for nothing.
        QCOMPARE(a.asked.size(), 1);
        QCOMPARE(ArtistsPageController::gridColumns(1000), 8);
    }

    // Pictures of the list and the grid for a person to look at, in both themes and languages;
    // only when VELORIN_PAGE_SHOTS names a folder.
    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        Artists a;
        // Every row brings its count, because the delayed fetches are never run here and couldn't
        // fill it in.
        a.answer = {artist("1", "4 Non Blondes", "#", 12), artist("2", "Adele", "A", 48), artist("3", "Aretha Franklin", "A", 230),
                    artist("4", "Björk", "B", 96), artist("5", "Bob Dylan", "B", 510), artist("6", "陈奕迅", "C", 320),
                    artist("7", "A name long enough to be cut at the end of its row, for sure", "A", 1)};
        // two with songs that share a title: the marker, beside a short and a cut name
        a.answer[4].hasDuplicates = true;
        a.answer[6].hasDuplicates = true;
        QVERIFY(a.load());
        a.view.view().setColor(AppTheme::instance().background());
        QVERIFY(waitUntil([&] { return a.view.find(QStringLiteral("artistRow_6"), true) != nullptr; }));
        // Finding the row proves only that the item exists; the wait leaves time for it to be
        // drawn before the picture is saved.
        QTest::qWait(300);
        QVERIFY(a.view.savePng(shots.path(QStringLiteral("artists_list"))));
        a.controller->toggleGrid();
        QVERIFY(waitUntil([&] { return a.view.find(QStringLiteral("artistCard_6"), true) != nullptr; }));
        QTest::qWait(300);
        QVERIFY(a.view.savePng(shots.path(QStringLiteral("artists_grid"))));
    }
};

// The include below is needed because the Q_OBJECT class is declared in a .cpp file, so its
// generated meta-object code has to be compiled in here.
QTEST_MAIN(TestArtistsPage)
#include "tst_artists_page.moc"
