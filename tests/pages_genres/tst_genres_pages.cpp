// The genres page and the genre page over their real controllers, with the server fakes: the
// grid's columns, the tile colours, where a tap leads by server kind, a failed load, and the
// genre page's artists and albums above its songs.
#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "base/network_state.h"
#include "fakes/jellyfin/media_browser_fake.h"
#include "model/app_localizations.h"
#include "server/config/music_service_config.h"
#include "server/jellyfin/media_browser_service.h"
#include "server/jellyfin/register_media_browser_services.h"
#include "server/music_service_manager.h"
#include "support/database_fixture.h"
#include "pages/genres/genre_detail_controller.h"
#include "pages/genres/genres_page_controller.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "app/theme/app_theme.h"
#include "pages_server_setup/page_shots.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace velorin;
using namespace velorin::test;

namespace {

// Stands in for the genres page's surroundings: the constructor builds an environment of lambdas
// over this object's own fields and hands it to a real controller, so a test steers the answers
// and reads back the navigation. The lambdas hold `this`, so the object must stay where it was
// built; moving it would leave them pointing at the old place.
struct Genres {
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicService> server;
    QList<Genre> answer;
    // Read when the genres are asked for, not when the controller is built, so a test can set it
    // after construction and before the load.
    bool fails = false;
    // Navigation requests in the order they came, as route name and extra data; nothing is really
    // opened.
    QList<QPair<QString, QVariant>> pushed;
    // Declared last, so it is destroyed first, while the fields its lambdas refer to still exist.
    std::unique_ptr<GenresPageController> controller;

    explicit Genres(MusicServerType kind = MusicServerType::subsonic)
    {
        config = unreachableServer(kind);
        server = std::make_shared<StubMusicService>(kind, *config, nullptr);
        // Gives ids g0 to g13, with titles to match except at index 3, whose empty title exercises
        // the page's substitute text. Fourteen genres are enough for a third row in a six-column
        // grid: 6 + 6 + 2.
        for (int i = 0; i < 14; ++i)
            answer << Genre(QStringLiteral("0"), QStringLiteral("s"), QString(), QStringLiteral("g%1").arg(i),
                            i == 3 ? QString() : QStringLiteral("Genre %1").arg(i));
        GenresPageEnvironment env;
        env.currentServer = [this] { return server; };
        env.genres = [this](std::shared_ptr<MusicService>) -> QCoro::Task<QList<Genre>> {
            // The `co_return` below makes this lambda a coroutine, so the exception is kept in the
            // task and comes out where the task is awaited, not at the call itself.
            if (fails)
                throw std::runtime_error("offline");
            co_return answer;
        };
        env.pushNamed = [this](const QString& name, const QVariant& extra) { pushed << qMakePair(name, extra); };
        // Fixed to dark, so these tests don't depend on the application's theme; renderPages
        // builds its own controller to follow the theme.
        env.dark = [] { return true; };
        controller = std::make_unique<GenresPageController>(env);
    }
};

// An Emby server on the Emby fake as the program's current server (its three songs in three
// albums by three artists), the network usable; afterwards the manager holds no server.
struct CurrentEmbyServer {
    CurrentEmbyServer()
    {
        registerMediaBrowserServices();
        fake.generateLibrary(3, 3, 3, 0);
        auto user = std::make_shared<ServerCredentials>();
        user->username = fake.username;
        user->password = fake.password;
        ServerConfig::Options options;
        options.id = QStringLiteral("S1");
        options.username = fake.username;
        // The fake must already be listening at its address and have its user name, because the
        // configuration copies out both here; the id S1 has to equal the one given to
        // MusicServiceConfig below, which picks the current server by it.
        server = ServerConfig::create(MusicServerType::emby, {HostInfo{fake.baseUrl(), true}}, {user}, options);
        // the client names itself as the fake expects
        const MusicServiceConfig::Identity identity{fake.identity.deviceId, fake.identity.client, fake.identity.version,
                                                    QStringLiteral("书房电脑"), QStringLiteral("Linux"), fake.identity.device};
        config = std::make_unique<MusicServiceConfig>(identity, QStringLiteral("S1"), std::vector<std::shared_ptr<ServerConfig>>{server});
        musicServiceManager().loadConfig(*config);
        NetworkState::instance().setOfflineMode(false);
        NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
    }
    ~CurrentEmbyServer()
    {
        // the manager keeps a pointer to its configuration: one that outlives every test
        static const auto none = std::make_unique<MusicServiceConfig>(MusicServiceConfig::Identity{}, std::nullopt,
                                                                      std::vector<std::shared_ptr<ServerConfig>>{});
        // The manager has to let go of `config` before that member is destroyed, which happens
        // right after this body ends.
        musicServiceManager().loadConfig(*none);
        // Drops this configuration's hold on its client while the fake still exists; members are
        // only destroyed after the destructor's body.
        server->client.reset();
    }
    // Needs the constructor's loadConfig to have made the server current. If the current server is
    // null or of another class, the cast gives null and the result is false, so the caller's check
    // fails in place of a null dereference.
    bool signIn()
    {
        auto* client = dynamic_cast<MediaBrowserService*>(musicServiceManager().currentMusicServer().get());
        return client && runTask(client->login());
    }

    // Declared first, so it is built before the configuration that takes its address and is
    // destroyed after it.
    MediaBrowserFake fake{true};
    std::shared_ptr<ServerConfig> server;
    std::unique_ptr<MusicServiceConfig> config;
};

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in `_data` supplies
// the rows for the slot of the same name, which then runs once per row. init and cleanup surround
// each of those runs.
class TestGenresPages : public QObject {
    Q_OBJECT

private slots:
    // Turns a warning whose text contains "qml" into a failure, so a broken binding can't pass
    // unnoticed. Qt Test forgets such patterns after each test function, which is why this is set
    // in init and not once for the class.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // renderPages switches the locale by row, also when it fails half way; the other tests compare
    // English texts such as "Unknown Genre", so English is put back after each run.
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void columnsByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cell");
        // The cell is the width shared evenly among the columns, with nothing left over: 1000 / 6
        // is about 166.67, and 959 / 5 is 191.8. The step from five to six columns lies somewhere
        // between these two widths.
        QTest::newRow("1000") << 1000.0 << 6 << 1000.0 / 6;
        QTest::newRow("959") << 959.0 << 5 << 191.8;
        // Even a very narrow page keeps one column, which then takes the whole width.
        QTest::newRow("narrow") << 100.0 << 1 << 100.0;
    }
    void columnsByWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, cell);
        QCOMPARE(GenresPageController::columns(width), columns);
        // QCOMPARE allows doubles a tiny relative difference, so 959 / 5 may differ from 191.8 in
        // its last bits.
        QCOMPARE(GenresPageController::cellWidth(width), cell);
    }

    void tileColoursStayInTheirRange_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        // Both ranges hold 100 values with both ends included, and they don't overlap: dark
        // channels end at 99 and light ones begin at 120.
        QTest::newRow("dark") << true << 0 << 99;
        QTest::newRow("light") << false << 120 << 219;
    }
    void tileColoursStayInTheirRange()
    {
        QFETCH(bool, dark);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        // The fixed seed gives the same sequence in every run, so a failing colour can be
        // reproduced.
        QRandomGenerator random(7);
        for (int i = 0; i < 500; ++i) {
            const QColor c = GenresPageController::randomGenreColor(dark, random);
            for (int channel : {c.red(), c.green(), c.blue()}) {
                QVERIFY(channel >= lowest);
                QVERIFY(channel <= highest);
            }
            // The colour must be fully opaque as well.
            QCOMPARE(c.alpha(), 255);
        }
    }

    void theSecondColourShiftsLightness_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<double>("shifted");
        // HSL lightness is (largest + smallest channel) / 510. Here 281 / 510 is about 0.55, above
        // one half, so 0.2 is taken away; in the next row 230 / 510 is about 0.45, and 0.2 is
        // added.
        QTest::newRow("0.55") << QColor(200, 81, 100) << 0.35;   // (200 + 81) / 510
        QTest::newRow("0.45") << QColor(180, 50, 60) << 0.65;    // (180 + 50) / 510
        // The boundary case: 255 / 510 is exactly 0.5, which counts with the darker colours and
        // goes up to 0.7, not down to 0.3.
        QTest::newRow("exactly 0.5") << QColor(200, 55, 100) << 0.7;
    }
    void theSecondColourShiftsLightness()
    {
        QFETCH(QColor, first);
        QFETCH(double, shifted);
        // The tolerance covers the rounding in the rows and in QColor's channels: 281 / 510 - 0.2
        // is 0.351, while the row says 0.35.
        QVERIFY(qAbs(GenresPageController::shiftedLightness(first).lightnessF() - shifted) < 0.01);
    }

    void aTapOpensAlbumsOrTheGenrePage_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("route");
        // Jellyfin and Plex go straight to the albums list; the other four kinds listed here open
        // the genre page. Emby belongs to the second group although it shares its client class
        // with Jellyfin.
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << "albums";
        QTest::newRow("plex") << MusicServerType::plex << "albums";
        QTest::newRow("emby") << MusicServerType::emby << "genresDetail";
        QTest::newRow("subsonic") << MusicServerType::subsonic << "genresDetail";
        QTest::newRow("navidrome") << MusicServerType::navidrome << "genresDetail";
        QTest::newRow("audio station") << MusicServerType::audioStation << "genresDetail";
    }
    void aTapOpensAlbumsOrTheGenrePage()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, route);
        Genres g(kind);
        // The load has to finish first, because openGenre takes an index into the loaded tiles;
        // index 2 is the genre with id g2.
        runTask(g.controller->loadGenres());
        g.controller->openGenre(2);
        QCOMPARE(g.pushed.size(), 1);
        QCOMPARE(g.pushed.first().first, route);
        QCOMPARE(g.pushed.first().second.toMap().value("itemId").toString(), QStringLiteral("g2"));
        QCOMPARE(g.pushed.first().second.toMap().value("title").toString(), QStringLiteral("Genre 2"));
    }

    void aFailedLoadEndsLoading()
    {
        Genres g;
        // Works after construction because the lambda looks at the flag on each call.
        g.fails = true;
        runTask(g.controller->loadGenres());
        // The exception must not leave the page waiting: loading is over, the failure is recorded,
        // and no tiles are left to show.
        QVERIFY(!g.controller->loading());
        QVERIFY(g.controller->failed());
        QVERIFY(g.controller->tiles().isEmpty());
    }

    // At width 1000 the grid has six columns; an empty title reads "Unknown Genre"; a tap on a
    // Plex genre opens its albums page.
    void theGridAtWidthAThousand()
    {
        Genres g(MusicServerType::plex);
        // Declared after `g`, so the view and the page in it go before the controller the page
        // uses.
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("GenresPage"), g.controller.get()));
        // The test doesn't call loadGenres itself; the page brings the tiles in. Tile 6 is the
        // first of the second row, needed for the comparison below.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("genreTile_6"), true) != nullptr; }));
        QQuickItem* grid = view.get(QStringLiteral("genresGrid"));
        QCOMPARE(grid->width(), 1000.0);
        // Positions are mapped into the grid's coordinates, since an item's own y only counts from
        // its parent. Tiles 0 to 5 must share one y, and tile 6 must lie one row height, 80,
        // below.
        const qreal firstRow = view.get(QStringLiteral("genreTile_0"))->mapToItem(grid, QPointF()).y();
        QCOMPARE(view.get(QStringLiteral("genreTile_5"))->mapToItem(grid, QPointF()).y(), firstRow);
        QCOMPARE(view.get(QStringLiteral("genreTile_6"))->mapToItem(grid, QPointF()).y(), firstRow + 80);
        // Genre 3 is the one the fixture gives an empty title.
        QCOMPARE(view.get(QStringLiteral("genreTitle_3"))->property("text").toString(), QStringLiteral("Unknown Genre"));
        view.click(view.get(QStringLiteral("genreTile_1")));
        QCOMPARE(g.pushed.size(), 1);
        QCOMPARE(g.pushed.first().first, QStringLiteral("albums"));
    }

    // The genre page asks for the genre's artists and its first 20 albums by name from the server,
    // side by side; a section without answers is hidden.
    void theGenrePageLoadsArtistsAndAlbums()
    {
        auto config = unreachableServer(MusicServerType::subsonic);
        auto server = std::make_shared<StubMusicService>(MusicServerType::subsonic, *config, nullptr);
        QList<FilterItem> artistFilters;
        AlbumsOptions albumOptions;
        QStringList pushed;
        QList<QPair<QString, QVariant>> named;
        GenreDetailEnvironment env;
        env.currentServer = [&] { return server; };
        // The environment's lambdas capture this function's locals by reference and store what was
        // asked, so the checks below see the latest request. Those locals are declared before the
        // controller and so outlive it.
        env.artists = [&](std::shared_ptr<MusicService>, QList<FilterItem> filters) -> QCoro::Task<QList<ArtistRow>> {
            artistFilters = filters;
            // The empty list is what makes the artists section disappear, checked further down by
            // the missing genreArtists item.
            co_return QList<ArtistRow>{};
        };
        env.albums = [&](std::shared_ptr<MusicService>, AlbumsOptions options) -> QCoro::Task<PagedResult<AlbumRow>> {
            albumOptions = options;
            Album a;
            a.id = QStringLiteral("al1");
            a.title = QStringLiteral("Blue");
            a.year = 1970;
            co_return pageOf(QList<AlbumRow>{AlbumRow(a)}, 25, 1, 20);
        };
        env.push = [&](const QString& location) { pushed << location; };
        env.pushNamed = [&](const QString& name, const QVariant& extra) { named << qMakePair(name, extra); };
        GenreDetailController controller(env);
        controller.setGenre(QVariantMap{{"itemId", "Rock"}, {"title", "Rock"}});
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("GenreDetailPage"), &controller, QStringLiteral("genre: ({itemId: 'Rock', title: 'Rock'})")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("genreAlbum_0"), true) != nullptr; }));
        QCOMPARE(artistFilters.size(), 1);
        QCOMPARE(artistFilters.first().type, FilterType::genre);
        QCOMPARE(artistFilters.first().value.toString(), QStringLiteral("Rock"));
        QVERIFY(albumOptions.force);
        QCOMPARE(albumOptions.pageSize, 20);
        QCOMPARE(albumOptions.sortTypes, QList<SortType>{SortType::nameAsc});
        // Checked only after the first album has appeared, so the page has had answers to lay out
        // by then.
        QVERIFY(!view.find(QStringLiteral("genreArtists"), true));
        QCOMPARE(view.get(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Rock"));
        QCOMPARE(controller.songsPageInfo().value("type").toString(), QStringLiteral("genre"));
        QCOMPARE(controller.songsPageInfo().value("id").toString(), QStringLiteral("Rock"));
        // An album is opened through `push` with a complete location, whereas the section's title
        // below goes through `pushNamed` with a route name and the genre as extra data.
        view.click(view.get(QStringLiteral("genreAlbum_0")));
        QCOMPARE(pushed.size(), 1);
        // The location is percent-encoded: %3A is the colon and %20 the space, so this looks for
        // the subtitle "year: Unknown".
        QVERIFY(pushed.first().contains(QStringLiteral("pageSubTitle=year%3A%20Unknown")));
        view.click(view.get(QStringLiteral("genreAlbumsTitle")));
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first().first, QStringLiteral("albums"));
        QCOMPARE(named.first().second.toMap().value("itemId").toString(), QStringLiteral("Rock"));
    }

    // The TV genre page as the program builds it, over an Emby server (which lists a genre's
    // artists and albums): the rows hold the genre's own, the remote walks them, and select on
    // an album opens its songs.
    void theTvGenrePageOverAServerThatListsTheGenre()
    {
        DatabaseFixture database;
        CurrentEmbyServer emby;
        // The page loads from the manager's current server, so signing in comes before the page is
        // built.
        QVERIFY(emby.signIn());
        AppFlags::instance().setTvMode(true);
        // TV mode belongs to the whole process. A failed QVERIFY returns from the function at
        // once, and the guard still switches the mode off for the tests that follow.
        const auto back = qScopeGuard([] { AppFlags::instance().setTvMode(false); });
        QmlTestView view({1280, 720});
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("TvGenreDetailPage { anchors.fill: parent; genre: theGenre }"),
                                                     QStringLiteral("property var theGenre")),
                          {{QStringLiteral("theGenre"), QVariantMap{{"itemId", "g1"}, {"title", "Rock"}}}}));
        const auto titles = [&view](const QString& card) {
            QStringList out;
            // Counts up from 0 and stops at the first card that isn't found, so the list holds the
            // unbroken run from the start: with cards 0 and 1 present it has two titles.
            for (int i = 0; QQuickItem* item = view.find(card + QString::number(i), true); ++i)
                out << item->property("title").toString();
            return out;
        };
        // g1 holds the odd songs: the first and third album and artist, not the second
        QVERIFY2(waitUntil([&] { return titles(QStringLiteral("tvGenreAlbum_")).size() == 2; }, 20000),
                 qPrintable(titles(QStringLiteral("tvGenreAlbum_")).join(u',')));
        QCOMPARE(titles(QStringLiteral("tvGenreAlbum_")), (QStringList{"Album 1", "Album 3"}));
        QCOMPARE(titles(QStringLiteral("tvGenreArtist_")), (QStringList{"Artist 1", "Artist 3"}));
        // Of the three songs only the first and third belong to g1, so rows 0 and 1 exist and row
        // 2 must not.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("tvSongRow_1"), true) != nullptr; }, 20000));
        QVERIFY(!view.find(QStringLiteral("tvSongRow_2"), true));

        // the page enters on the artists; Right along them, Down to the albums, select
        const auto focused = [&view] {
            const QQuickItem* item = view.window()->activeFocusItem();
            // An empty name while nothing has the focus, so waitUntil can poll this before the
            // page has settled.
            return item ? item->objectName() : QString();
        };
        // Each key waits until the focus has arrived where the last one sent it; a key sent too
        // early would go to the wrong item.
        QVERIFY2(waitUntil([&] { return focused() == QLatin1String("tvGenreArtist_0"); }, 20000), qPrintable(focused()));
        view.pressKey(Qt::Key_Right);
        QVERIFY2(waitUntil([&] { return focused() == QLatin1String("tvGenreArtist_1"); }, 20000), qPrintable(focused()));
        view.pressKey(Qt::Key_Down);
        QVERIFY2(waitUntil([&] { return focused() == QLatin1String("tvGenreAlbum_0"); }, 20000), qPrintable(focused()));
        // Down from the second artist lands on the first album, so one more Right is needed to
        // reach the second card, which is Album 3.
        view.pressKey(Qt::Key_Right);
        QVERIFY2(waitUntil([&] { return focused() == QLatin1String("tvGenreAlbum_1"); }, 20000), qPrintable(focused()));
        view.pressKey(Qt::Key_Return);
        QVERIFY2(waitUntil([] { return AppRouter::instance().currentLocation().startsWith(QLatin1String("/songs?")); }, 20000),
                 qPrintable(AppRouter::instance().currentLocation()));
        // Proves that the focused card was opened: the second card stands for the third album, so
        // the id is al3 and not al2.
        QVERIFY(AppRouter::instance().currentLocation().contains(QStringLiteral("id=al3")));
        // The fake gathers its complaints in a list during the run; they are printed one per line
        // if there are any.
        QVERIFY2(emby.fake.problems().isEmpty(), qPrintable(emby.fake.problems().join(u'\n')));
        // The router is shared by the whole process, so the songs page opened above is popped
        // again, down to the page that can't be popped.
        while (AppRouter::instance().canPop())
            AppRouter::instance().pop();
    }

    // Pictures of both pages for a person to look at, in both themes and languages; only when
    // VELORIN_PAGE_SHOTS names a folder.
    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        // Skips each row by itself, before the locale is touched or a page is built.
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        Genres g;
        g.answer = {};
        // Twelve titles, so the last tile is genreTile_11, which is awaited below. Among them are
        // an empty one, one too long for its tile and two in Chinese, the cases where the layout
        // shows most.
        for (const char* title : {"Rock", "Jazz", "", "Electronic", "流行", "Classical", "Hip-Hop", "Folk",
                                  "A genre name far too long to fit on its tile", "Blues", "民谣", "Soundtrack"})
            g.answer << Genre(QStringLiteral("0"), QStringLiteral("s"), QString(), QString::fromUtf8(title), QString::fromUtf8(title));
        // Replaces the fixture's controller, whose `dark` is fixed to true, with one that asks the
        // application's theme. The inner lambdas refer to the test's own `g`, not to anything
        // local to this outer lambda, so they stay valid after it returns.
        g.controller = std::make_unique<GenresPageController>([&] {
            GenresPageEnvironment env;
            env.currentServer = [&] { return g.server; };
            env.genres = [&](std::shared_ptr<MusicService>) -> QCoro::Task<QList<Genre>> { co_return g.answer; };
            env.pushNamed = [](const QString&, const QVariant&) {};
            env.dark = [] { return AppTheme::instance().dark(); };
            return env;
        }());
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("GenresPage"), g.controller.get()));
        // Where the page paints nothing, the window's own colour shows; it has to match the theme
        // or the picture would be misleading.
        view.view().setColor(AppTheme::instance().background());
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("genreTile_11"), true) != nullptr; }));
        // Finding the last tile only shows that it exists; the pause lets the event loop go on
        // drawing before the picture is taken.
        QTest::qWait(300);
        QVERIFY(view.savePng(shots.path(QStringLiteral("genres"))));

        auto config = unreachableServer(MusicServerType::navidrome);
        auto server = std::make_shared<StubMusicService>(MusicServerType::navidrome, *config, nullptr);
        GenreDetailEnvironment env;
        env.currentServer = [&] { return server; };
        env.artists = [](std::shared_ptr<MusicService>, QList<FilterItem>) -> QCoro::Task<QList<ArtistRow>> {
            QList<ArtistRow> rows;
            for (const char* name : {"Bob Dylan", "Patti Smith", "The Band", "Neil Young", "崔健", "A name too long for a tile"}) {
                ArtistRow row;
                // The name doubles as the id, which keeps the ids distinct without a second list.
                row.itemId = QString::fromUtf8(name);
                row.name = QString::fromUtf8(name);
                rows << row;
            }
            co_return rows;
        };
        env.albums = [](std::shared_ptr<MusicService>, AlbumsOptions) -> QCoro::Task<PagedResult<AlbumRow>> {
            QList<AlbumRow> rows;
            int year = 1965;
            for (const char* title : {"Highway 61", "Horses", "Music from Big Pink", "Harvest", "一无所有", "Blonde on Blonde"}) {
                Album a;
                a.id = QString::fromUtf8(title);
                a.title = QString::fromUtf8(title);
                a.artists = {QStringLiteral("Various")};
                // The increment comes after the value is used, so the six albums get 1965 to 1970
                // in order.
                a.year = year++;
                rows << AlbumRow(a);
            }
            co_return pageOf(rows, rows.size(), 1, 20);
        };
        env.push = [](const QString&) {};
        env.pushNamed = [](const QString&, const QVariant&) {};
        GenreDetailController detail(env);
        QmlTestView detailView({1000, 600});
        // setGenre isn't called here as it is in theGenrePageLoadsArtistsAndAlbums; the genre
        // reaches the page through its QML property.
        QVERIFY(loadPageOver(detailView, QStringLiteral("GenreDetailPage"), &detail, QStringLiteral("genre: ({itemId: 'Rock', title: 'Rock'})")));
        detailView.view().setColor(AppTheme::instance().background());
        // The sixth and last album, so the whole row is there before the picture is taken.
        QVERIFY(waitUntil([&] { return detailView.find(QStringLiteral("genreAlbum_5"), true) != nullptr; }));
        QTest::qWait(300);
        QVERIFY(detailView.savePng(shots.path(QStringLiteral("genre_detail"))));
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output must be included after the class, as
// below; without it the class's meta-object would be undefined when linking.
QTEST_MAIN(TestGenresPages)
#include "tst_genres_pages.moc"
