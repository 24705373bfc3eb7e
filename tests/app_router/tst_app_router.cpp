/*
 * Pushes locations onto a router's page stack and checks what comes out: the page built, the
 * properties and arguments read from path, query and extra, the events posted, and what each stack
 * entry keeps. Every test function builds its own EventBus and AppRouter, bus first because the
 * router takes it by reference, so no stack carries over between tests or data rows. A new router
 * already holds "/" at index 0, which is why depths and indices below count from there. Events
 * wait on the bus until it is drained, and a popped page's result reaches its waiter through a
 * coroutine, so those checks drain the bus or wait first.
 */
#include "app/router/app_router.h"
#include "app/router/route_queries.h"
#include "app/router/route_state.h"
#include "base/event_bus.h"
#include "player/page_info.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace velorin;

namespace {

// Collects what the router posts.
struct RouteEvents {
    // The handler captures this, so the collector must stay where it was built while it is
    // subscribed. In the initializer list `bus` is the parameter, not the member, which matters
    // because the reference member is declared last and is not bound yet when the subscription is
    // made.
    explicit RouteEvents(EventBus& bus)
        : subscription(bus.on<RouteChangedEvent>(&context, [this](const RouteChangedEvent& e) { events.append(e); })),
          bus(bus)
    {
    }
    // Returns what was posted since the previous call. The drain comes first so that events still
    // queued on the bus reach the list; the exchange then leaves the list empty, which lets a test
    // call this just to discard the events of its setup.
    QList<RouteChangedEvent> take()
    {
        bus.drain();
        return std::exchange(events, {});
    }
    // The order of these members matters: the context and the list exist before the subscription
    // that uses them, and since destruction runs in reverse, the subscription goes before either
    // of them.
    QObject context;
    QList<RouteChangedEvent> events;
    Subscription subscription;
    EventBus& bus;
};

// Stands for a route without a name, so that the data table can hold a plain string where the
// router has an empty optional.
const QString kUnnamed = QStringLiteral("<unnamed>");

// Turns the optional name into a comparable string: a missing name gives kUnnamed, while a name
// that is set is returned as it is.
QString nameOf(const RoutePage& page) { return page.settings.name.value_or(kUnnamed); }

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the rows for
// the slot of the same name without the suffix, which then runs once per row. The column names and
// types declared there must match the QFETCH lines of its partner, or the fetch fails at run time.
class TestAppRouter : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the layout, the location, the extra handed to push, and the expected name,
    // page and properties. The properties are compared as a whole map, so a row must list each one
    // the page is given, including those that are empty by default.
    void everyRouteBuildsItsPage_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("properties");

        const QVariant none;
        const QVariant genre = QVariantMap{{QStringLiteral("name"), QStringLiteral("Rock")}};
        // A plain string serves as the model: the rows that use it check only that the extra
        // arrives unchanged under "model", whatever its type.
        const QVariant model = QVariant::fromValue(QStringLiteral("server page model"));
        const QVariantMap nothing;
        // Takes the columns in their declared order, since newRow is filled by position. The
        // location is read as UTF-8 and the page name as Latin-1, which is enough for the names
        // used here.
        auto row = [](const char* tag, bool tv, const char* location, QVariant extra, const QString& name,
                      const char* page, QVariantMap properties) {
            QTest::newRow(tag) << tv << QString::fromUtf8(location) << extra << name << QString::fromLatin1(page)
                               << properties;
        };
        auto n = [](const char* s) { return QString::fromLatin1(s); };
        const QVariantMap standalone{{QStringLiteral("standalone"), true}};

        row("home", false, "/", none, n("/"), "HomePage", nothing);
        row("home tv", true, "/", none, n("/"), "TvShell", nothing);
        row("now playing", false, "/now_playing", none, n("nowPlaying"), "NowPlayingPage", nothing);
        row("now playing tv", true, "/now_playing", none, n("nowPlaying"), "TvNowPlayingPage", standalone);
        row("downloads", false, "/downloads", none, n("downloads"), "DownloadsPage", nothing);
        row("search", false, "/search", none, n("search"), "SearchResultPage", nothing);
        // The path segment is percent-decoded before it becomes the keyword: %E5%91%A8 is the
        // UTF-8 form of 周 and %20 is a space.
        row("search keyword", false, "/search/%E5%91%A8%20x", none, n("searchKeyword"), "SearchResultPage",
            {{n("keyword"), QStringLiteral("周 x")}});
        // pageInfo is filled from the query, with titles the query leaves out becoming empty and
        // the smart flag false, while pageKey is the query text itself, without the question mark.
        row("songs tv", true, "/songs?type=album&id=7", none, n("songs"), "TvSongListPage",
            {{n("pageInfo"), PageInfo{n("album"), QString(), QString(), n("7"), false}.toJson()}, {n("pageKey"), n("type=album&id=7")}});
        row("albums", false, "/albums", none, n("albums"), "AlbumsPage", nothing);
        // The same location as the row above, but with an extra: the genre property is present
        // only when an extra was given, and is not there as an empty value otherwise.
        row("albums of a genre", false, "/albums", genre, n("albums"), "AlbumsPage", {{n("genre"), genre}});
        row("albums tv", true, "/albums", none, n("albums"), "TvAlbumsPage", nothing);
        row("artists", false, "/artists", none, n("artists"), "ArtistsPage", nothing);
        row("genres", false, "/genres", none, n("genres"), "GenresPage", standalone);
        row("genre detail", false, "/genres/detail", genre, n("genresDetail"), "GenreDetailPage", {{n("genre"), genre}});
        row("genre detail tv", true, "/genres/detail", genre, n("genresDetail"), "TvGenreDetailPage", {{n("genre"), genre}});
        row("qr services", false, "/qrcode/services", none, n("qrcodeServices"), "QrReceivePage", nothing);
        row("qr scanners", false, "/qrcode/scanners", none, n("qrcodeScanners"), "QrScanPage", nothing);
        // With neither query nor extra the page still gets all four properties: empty strings,
        // false, and an empty JSON object as text.
        row("data transfer bare", false, "/data_transfer", none, n("dataTransfer"), "DataTransferPage",
            {{n("targetUrl"), QString()}, {n("targetName"), QString()}, {n("isSender"), false}, {n("data"), n("{}")}});
        // A map given as the extra reaches the page as compact JSON text, so {a: 1} becomes
        // {"a":1}. The target URL is percent-encoded in the query because it holds characters of
        // its own that would be read as part of the location.
        row("data transfer sender", false, "/data_transfer?targetUrl=http%3A%2F%2F127.0.0.1%3A9&targetName=Desk&isSender=true",
            QVariant(QVariantMap{{n("a"), 1}}), n("dataTransfer"), "DataTransferPage",
            {{n("targetUrl"), n("http://127.0.0.1:9")}, {n("targetName"), n("Desk")}, {n("isSender"), true},
             {n("data"), n("{\"a\":1}")}});
        // Two rules in one row: only the lower-case word "true" sets the flag, so TRUE reads as
        // false, and an extra that is already a string is passed on as it is, not encoded as JSON
        // a second time.
        row("data transfer TRUE", false, "/data_transfer?isSender=TRUE", QVariant(n("{\"x\":2}")), n("dataTransfer"),
            "DataTransferPage",
            {{n("targetUrl"), QString()}, {n("targetName"), QString()}, {n("isSender"), false}, {n("data"), n("{\"x\":2}")}});
        row("playlists reorder", false, "/playlists/reorder", none, n("playlistsReorder"), "PlaylistsReorderPage", nothing);
        row("settings", false, "/settings", none, n("settings"), "SettingsHomePage", nothing);
        row("libraries", false, "/settings/libraries", none, n("libraryListSettings"), "LibraryListPage", nothing);
        row("library hosts", false, "/settings/libraries/hosts", model, n("libraryHostSettings"), "ServerHostsPage",
            {{n("model"), model}});
        row("library", false, "/settings/libraries/1700000000000", none, n("librarySettings"), "LibraryDetailPage",
            {{n("id"), n("1700000000000")}});
        row("library password", false, "/settings/libraries/42/password", none, n("libraryPasswordSettings"),
            "LibraryPasswordPage", {{n("id"), n("42")}});
        row("library nickname", false, "/settings/libraries/42/nickname", none, n("libraryNicknameSettings"),
            "LibraryNicknamePage", {{n("id"), n("42")}});
        row("theme", false, "/settings/theme", none, n("themeSettings"), "ThemeSettingsPage", nothing);
        row("storage", false, "/settings/storage", none, kUnnamed, "StorageSettingsPage", nothing);
        row("feedback", false, "/settings/feedback", none, kUnnamed, "FeedbackPage", nothing);
        row("about", false, "/settings/about", none, kUnnamed, "AboutPage", nothing);
        row("developer", false, "/settings/developer", none, kUnnamed, "DeveloperPage", nothing);
        row("gesture", false, "/settings/gesture", none, kUnnamed, "GestureSettingsPage", nothing);
        row("custom api", false, "/settings/custom_api", none, kUnnamed, "CustomApiSettingsPage", nothing);
        row("custom content", false, "/settings/custom_content", none, kUnnamed, "CustomContentSettingsPage", nothing);
        row("audio quality", false, "/settings/audio_quality", none, kUnnamed, "AudioQualitySettingsPage", nothing);
        row("lyric style", false, "/settings/theme/lyric", none, kUnnamed, "LyricStyleSettingsPage", nothing);
        row("custom background", false, "/settings/theme/custom_background", none, kUnnamed, "CustomBackgroundPage", nothing);
        row("auto download", false, "/settings/transform/auto_download", none, kUnnamed, "AutoDownloadSettingsPage", nothing);
        row("lyrics", false, "/settings/lyrics", none, kUnnamed, "LyricsSettingsPage", nothing);
        row("helps", false, "/settings/helps", none, kUnnamed, "HelpPage", nothing);
        row("shortcuts", false, "/settings/helps/shortcuts", none, kUnnamed, "ShortcutsHelpPage", nothing);
        // Without a url in the query the property is left out altogether; the next row has it,
        // decoded. Compare the text viewer below, where a missing text is passed as an empty
        // string: the two kinds of default are told apart by the whole-map comparison.
        row("host edit new", false, "/settings/host/edit", model, n("LibraryHostEditSettings"), "ServerHostEditPage",
            {{n("model"), model}});
        row("host edit", false, "/settings/host/edit?url=http%3A%2F%2F127.0.0.1%3A4040", model, n("LibraryHostEditSettings"),
            "ServerHostEditPage", {{n("model"), model}, {n("url"), n("http://127.0.0.1:4040")}});
        row("replay gain", false, "/settings/replay_gain", none, kUnnamed, "ReplayGainSettingsPage", nothing);
        row("long audio", false, "/settings/long_audio", none, kUnnamed, "LongAudioSettingsPage", nothing);
        row("personalization", false, "/settings/personalization", none, kUnnamed, "PersonalizationSettingsPage", nothing);
        row("song info", false, "/song_info?id=1_S1_default_9", none, n("songInfo"), "SongInfoPage", {{n("songId"), n("1_S1_default_9")}});
        // Without an id there is no songId property at all, not an empty one.
        row("song info bare", false, "/song_info", none, n("songInfo"), "SongInfoPage", nothing);
        row("text viewer", false, "/text_viewer?title=T", none, n("textViewer"), "TextViewerPage",
            {{n("title"), n("T")}, {n("text"), QString()}});
        row("url viewer", false, "/url_viewer", none, n("urlViewer"), "UrlViewerPage", {{n("url"), QString()}});
        row("log viewer", false, "/log_viewer", none, n("logViewer"), "LogViewerPage", nothing);
        row("lyrics info", false, "/lyrics_info?id=9", none, kUnnamed, "LyricsInfoPage", {{n("songId"), n("9")}});
        row("http info", false, "/http_info", none, kUnnamed, "HttpInfoPage", nothing);
        // The single query value is split at its commas into a string list, in the order given;
        // the bare row after it expects no property, not an empty list.
        row("duplicate detail", false, "/duplicate_detail?songIds=a,b,c", none, kUnnamed, "DuplicateDetailPage",
            {{n("songIds"), QStringList{n("a"), n("b"), n("c")}}});
        row("duplicate detail bare", false, "/duplicate_detail", none, kUnnamed, "DuplicateDetailPage", nothing);
        // An unknown location still puts a page on the stack: the error page, which is told the
        // location that was asked for.
        row("no such route", false, "/settings/nowhere", none, kUnnamed, "RouteErrorPage",
            {{n("location"), n("/settings/nowhere")}});
    }

    void everyRouteBuildsItsPage()
    {
        QFETCH(bool, tv);
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QVariantMap, properties);

        EventBus bus;
        AppRouter router(tv, bus);
        // "/" is on the stack from the start, so those rows look at the root without pushing. For
        // the others push returns false exactly when the error page is expected, though that page
        // is then on top all the same.
        if (location != QLatin1String("/"))
            QCOMPARE(router.push(location, extra), page != QLatin1String("RouteErrorPage"));
        QCOMPARE(router.top().page, page);
        QCOMPARE(nameOf(router.top()), name);
        QCOMPARE(router.top().properties, properties);
    }

    // Each page the table names is a file of the module, and the stack shows that file with the
    // page's values; a name the table does not hold is an error in the log, not a silent page.
    void everyPageTheTableNamesIsInTheModule()
    {
        // Printed as a list on failure, so the output names each page that is missing.
        QCOMPARE(RoutePages::missing(), QStringList());
        EventBus bus;
        for (const bool tv : {false, true}) {
            AppRouter router(tv, bus);
            for (const RouteDefinition& route : routeTable()) {
                // A child route's location has to be built, with values for the parameters its
                // path may hold; the others are pushed by their path alone. For "/" nothing is
                // pushed, so the checks below then see whatever is on top, which is the root only
                // while no other route precedes it in the table.
                if (route.isChild())
                    router.push(route.locationFor({{QStringLiteral("id"), QStringLiteral("S1")},
                                                   {QStringLiteral("keyword"), QStringLiteral("k")}}));
                else if (route.path != QLatin1String("/"))
                    router.push(route.path);
                // The index is worked out anew after each push instead of being counted along, so
                // it stays right when the history bound removes older entries.
                const int top = router.depth() - 1;
                QCOMPARE(router.pageSource(top).toString(),
                         QStringLiteral("qrc:/qt/qml/Velorin/") + route.pageFor(tv).file);
                QCOMPARE(router.pageProperties(top), router.top().properties);
            }
        }
        // The capture has to exist before the lookup that logs. The expected message says that the
        // route table has no page called NoSuchPage.
        test::LogCapture log;
        QCOMPARE(RoutePages::sourceFor(QStringLiteral("NoSuchPage")), RoutePages::errorPageSource());
        QVERIFY(log.contains(QStringLiteral("路由表中没有页面：NoSuchPage")));
        AppRouter router(false, bus);
        // The first push on a fresh router lands at index 1, above "/".
        router.push(QStringLiteral("/settings/nowhere"));
        QCOMPARE(router.pageSource(1), RoutePages::errorPageSource());
        QVERIFY(RoutePages::inModule(RoutePages::errorPageSource()));
    }

    // The three locations share one set of checks because each of their pages receives the same
    // artist row, built from the query.
    void artistPagesReadTheRowFromTheQuery_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::newRow("artist info") << QStringLiteral("/artist_info") << QStringLiteral("ArtistInfoPage");
        QTest::newRow("duplicate detection") << QStringLiteral("/duplicate_detection") << QStringLiteral("DuplicateDetectionPage");
        QTest::newRow("unorganized") << QStringLiteral("/unorganized_detail") << QStringLiteral("UnorganizedSongsPage");
    }

    // The first push covers absent, empty and malformed values, the second the fields it left at
    // their defaults. Both go to one router, and top() is read again after each push, since the
    // row belongs to the page just built.
    void artistPagesReadTheRowFromTheQuery()
    {
        QFETCH(QString, location);
        QFETCH(QString, page);
        EventBus bus;
        AppRouter router(false, bus);

        // The name is decoded after the query is split, so %26 gives an ampersand inside the value
        // and does not end it. The empty song_count and the unreadable play_date must both become
        // "no value", not zero or an invalid date.
        router.push(location + QStringLiteral("?_id=k&item_id=7&name=A%26B&song_count=&rating=3&size=1.5&play_date=bad"));
        QCOMPARE(router.top().page, page);
        const auto bare = router.top().properties.value(QStringLiteral("artist")).value<ArtistRow>();
        QCOMPARE(bare.rowKey, QStringLiteral("k"));
        QCOMPARE(bare.name, QStringLiteral("A&B"));
        // Fields the query leaves out: the index letter falls back to "#", the album count to 0,
        // the optional fields to no value and the plain string to an empty one.
        QCOMPARE(bare.indexType, QStringLiteral("#"));
        QCOMPARE(bare.albumCount, 0);
        QCOMPARE(bare.songCount, std::nullopt);
        QCOMPARE(bare.rating, std::optional<qint64>(3));
        QCOMPARE(bare.size, std::optional<double>(1.5));
        QCOMPARE(bare.biography, std::nullopt);
        QCOMPARE(bare.playDate, std::nullopt);
        QCOMPARE(bare.serverType, QString());

        // An empty biography is kept as an empty string, unlike an empty number, and so differs
        // from the absent one above. The trailing Z marks the time as UTC, hence the comparison
        // after toUTC.
        router.push(location + QStringLiteral("?index_type=Z&album_count=12&biography=&starred=2024-01-02T03:04:05Z"));
        const auto full = router.top().properties.value(QStringLiteral("artist")).value<ArtistRow>();
        QCOMPARE(full.indexType, QStringLiteral("Z"));
        QCOMPARE(full.albumCount, 12);
        QCOMPARE(full.biography, std::optional<QString>(QString()));
        // Checked on its own because the next line dereferences the optional.
        QVERIFY(full.starred);
        QCOMPARE(full.starred->toUTC(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    }

    // Colours travel as 32-bit ARGB integers written in decimal, and both the unsigned and the
    // signed form must be accepted. 4278190335 is 0xFF0000FF, opaque blue, and -16776961 has the
    // same 32 bits. An empty or missing colour gives no value.
    void artistInfoReadsThePalette()
    {
        EventBus bus;
        AppRouter router(false, bus);
        router.push(QStringLiteral("/artist_info?isDark=true&backgroundColor=4278190335&titleColor=&primaryColor=-16776961"));
        auto palette = router.top().properties.value(QStringLiteral("palette")).value<CoverPalette>();
        QVERIFY(palette.isDark);
        QCOMPARE(palette.backgroundColor, std::optional<QColor>(QColor::fromRgba(0xFF0000FFu)));
        QCOMPARE(palette.titleColor, std::nullopt);
        QCOMPARE(palette.primaryColor, std::optional<QColor>(QColor::fromRgba(0xFF0000FFu)));

        // Only the exact lower-case "true" counts, so the capitalised form leaves the palette
        // light.
        router.push(QStringLiteral("/artist_info?isDark=True"));
        palette = router.top().properties.value(QStringLiteral("palette")).value<CoverPalette>();
        QVERIFY(!palette.isDark);
        QCOMPARE(palette.backgroundColor, std::nullopt);
    }

    // The rows differ only in how the flag is written; TRUE and 1 must both read as false.
    void songsLocationGivesItsPageInfo_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("smart");
        QTest::newRow("false") << QStringLiteral("type=all_music&pageTitle=Songs&pageSubTitle=&id=&isSmartPlaylist=false") << false;
        QTest::newRow("true") << QStringLiteral("type=all_music&pageTitle=Songs&pageSubTitle=&id=&isSmartPlaylist=true") << true;
        QTest::newRow("TRUE") << QStringLiteral("type=all_music&pageTitle=Songs&pageSubTitle=&id=&isSmartPlaylist=TRUE") << false;
        QTest::newRow("1") << QStringLiteral("type=all_music&pageTitle=Songs&pageSubTitle=&id=&isSmartPlaylist=1") << false;
    }

    // Reads the properties back through PageInfo::fromMap, so the comparison covers all the fields
    // at once. pageKey must equal the query character for character, empty parameters included.
    void songsLocationGivesItsPageInfo()
    {
        QFETCH(QString, query);
        QFETCH(bool, smart);
        EventBus bus;
        AppRouter router(false, bus);
        QVERIFY(router.push(QStringLiteral("/songs?") + query));
        const RoutePage& page = router.top();
        QCOMPARE(page.page, QStringLiteral("SongsRoutePage"));
        QCOMPARE(nameOf(page), QStringLiteral("songs"));
        const PageInfo info = PageInfo::fromMap(page.properties.value(QStringLiteral("pageInfo")).toMap());
        QCOMPARE(info, (PageInfo{QStringLiteral("all_music"), QStringLiteral("Songs"), QString(), QString(), smart}));
        QCOMPARE(page.properties.value(QStringLiteral("pageKey")).toString(), query);
    }

    // The values hold the characters that split a location: &, = and % in the title and ? in the
    // id, besides spaces and Chinese text. If locationOf left one unencoded, or the router decoded
    // twice, the info read back would differ. The arguments are checked as well, since they are
    // filled separately from the page's properties.
    void songListLocationsRoundTrip()
    {
        const PageInfo info{QStringLiteral("song_list"), QStringLiteral("Rock & Roll = 100%"), QStringLiteral("创建于 5天前"),
                            QStringLiteral("p?1"), true};
        EventBus bus;
        AppRouter router(false, bus);
        router.push(AppRouter::locationOf(QStringLiteral("/songs"), info.toJson()));
        QCOMPARE(PageInfo::fromMap(router.top().properties.value(QStringLiteral("pageInfo")).toMap()), info);
        QCOMPARE(router.top().settings.arguments.value(QStringLiteral("pageTitle")).toString(), info.pageTitle);
    }

    // The arguments are one merged map: with /42?id=7 the query's 7 replaces the path's 42 there,
    // while the page's own id property stays 42. Code that reads the arguments can therefore see
    // another id than the page does.
    void argumentsJoinPathAndQueryWithTheQueryWinning()
    {
        EventBus bus;
        AppRouter router(false, bus);
        router.push(QStringLiteral("/settings/libraries/42?from=sidebar"));
        QCOMPARE(router.top().settings.arguments,
                 (QVariantMap{{QStringLiteral("id"), QStringLiteral("42")}, {QStringLiteral("from"), QStringLiteral("sidebar")}}));
        router.push(QStringLiteral("/settings/libraries/42?id=7"));
        QCOMPARE(router.top().settings.arguments, (QVariantMap{{QStringLiteral("id"), QStringLiteral("7")}}));
        // the page itself takes the path parameter
        QCOMPARE(router.top().properties.value(QStringLiteral("id")).toString(), QStringLiteral("42"));
    }

    // A slash inside the value must be written as %2F, or "a b/c" would become two path segments
    // and match another route or none. The page gets the decoded text back. An unknown name is
    // reported by a false return.
    void namedPushesFillThePath()
    {
        EventBus bus;
        AppRouter router(false, bus);
        QVERIFY(router.pushNamed(QStringLiteral("librarySettings"), {{QStringLiteral("id"), QStringLiteral("a b/c")}}));
        QCOMPARE(router.top().settings.location, QStringLiteral("/settings/libraries/a%20b%2Fc"));
        QCOMPARE(router.top().properties.value(QStringLiteral("id")).toString(), QStringLiteral("a b/c"));
        QVERIFY(router.pushNamed(QStringLiteral("genres")));
        QCOMPARE(router.top().page, QStringLiteral("GenresPage"));
        QVERIFY(router.pushNamed(QStringLiteral("nowPlaying")));
        QCOMPARE(router.top().page, QStringLiteral("NowPlayingPage"));
        QVERIFY(!router.pushNamed(QStringLiteral("noSuchRoute")));
    }

    // In each event, route is the page that came or went, and previousRoute the one beneath it.
    // The collector is made before the router so that it also gets the root's own push, which has
    // nothing beneath it.
    void navigationPostsRouteChanges()
    {
        EventBus bus;
        RouteEvents events(bus);
        AppRouter router(false, bus);
        QList<RouteChangedEvent> got = events.take();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].type, RouteChangedType::didPush);
        QCOMPARE(got[0].route->name, std::optional<QString>(QStringLiteral("/")));
        QVERIFY(!got[0].previousRoute);

        router.push(QStringLiteral("/settings/storage"));
        router.push(QStringLiteral("/now_playing"));
        got = events.take();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].type, RouteChangedType::didPush);
        // This route has no name in the table, so a listener can tell it only by its location.
        QCOMPARE(got[0].route->name, std::nullopt);
        QCOMPARE(got[0].route->location, QStringLiteral("/settings/storage"));
        QCOMPARE(got[0].previousRoute->name, std::optional<QString>(QStringLiteral("/")));
        QCOMPARE(got[1].previousRoute->location, QStringLiteral("/settings/storage"));

        QVERIFY(router.pop());
        got = events.take();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].type, RouteChangedType::didPop);
        QCOMPARE(got[0].route->name, std::optional<QString>(QStringLiteral("nowPlaying")));
        QCOMPARE(got[0].previousRoute->location, QStringLiteral("/settings/storage"));

        // going home leaves the pages above "/" as pops, the top one first
        router.push(QStringLiteral("/albums"));
        // Discards the event of the push, so that the next take holds only what go posts.
        events.take();
        router.go(QStringLiteral("/"));
        got = events.take();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].route->name, std::optional<QString>(QStringLiteral("albums")));
        QCOMPARE(got[1].previousRoute->name, std::optional<QString>(QStringLiteral("/")));
        QVERIFY(!router.canPop());
        // The root never leaves by a pop: the call returns false and posts nothing.
        QVERIFY(!router.pop());
        QVERIFY(events.take().isEmpty());
    }

    // The outer optional tells whether the wait is over, the inner QVariant what the page
    // returned. That keeps a page that left without a result (a set optional holding an invalid
    // variant) apart from one that is still open.
    void pushFuturesCompleteWhenTheirPageLeaves()
    {
        EventBus bus;
        AppRouter router(false, bus);
        std::optional<QVariant> first;
        std::optional<QVariant> second;
        // The location is taken by value because a coroutine can outlive the caller's temporary.
        // The router and the result are references, so both must outlive the wait. QCoro starts a
        // task at once, so the page is already pushed when wait returns.
        auto wait = [](AppRouter& r, QString location, std::optional<QVariant>& out) -> QCoro::Task<> {
            out = co_await r.pushAndWait(std::move(location));
        };
        auto a = wait(router, QStringLiteral("/settings"), first);
        auto b = wait(router, QStringLiteral("/settings/theme"), second);
        QVERIFY(!first && !second);
        // The result goes to the top page's waiter only; the one for /settings below it must stay
        // pending.
        router.pop(QStringLiteral("picked"));
        QTRY_COMPARE(second, std::optional<QVariant>(QStringLiteral("picked")));
        QVERIFY(!first);
        router.go(QStringLiteral("/"));
        // Going home completes the remaining wait. The macro runs the event loop while it waits,
        // so the coroutine may resume a little later than the call.
        QTRY_VERIFY(first);
        QVERIFY(!first->isValid());
    }

    // A page that closes itself once an answer comes (a send, a password saved) closes only
    // itself: not the page the user went on to meanwhile, nor the one under it once it went.
    void aPageClosesItselfOnlyWhileItIsOnTop_data()
    {
        // what the user does meanwhile: "pop", or a location pushed
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("topAfter");
        QTest::addColumn<int>("depthAfter");
        // Before the steps the stack is "/", /albums, /settings/theme, a depth of 3. Here closing
        // pops one, giving 2; in the next row the extra page makes 4 and closing changes nothing;
        // in the third the pop already gave 2, and /albums must not go as well.
        QTest::newRow("still on top") << QStringList{} << "/albums" << 2;
        QTest::newRow("another page over it") << QStringList{"/settings"} << "/settings" << 4;
        QTest::newRow("it went already") << QStringList{"pop"} << "/albums" << 2;
        // The new page has the same location as the one that went, yet must stay, leaving a depth
        // of 3. A closer that compared locations would wrongly pop it, so it has to know its own
        // stack entry.
        QTest::newRow("it went, and its location came again") << QStringList{"pop", "/settings/theme"} << "/settings/theme" << 3;
    }
    void aPageClosesItselfOnlyWhileItIsOnTop()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, topAfter);
        QFETCH(int, depthAfter);
        EventBus bus;
        AppRouter router(false, bus);
        router.push(QStringLiteral("/albums"));
        router.push(QStringLiteral("/settings/theme"));
        // Taken while /settings/theme is on top and before the steps run, since the closer belongs
        // to the page that is on top at the time of this call.
        const std::function<void()> close = router.closerOfTop();
        for (const QString& step : meanwhile) {
            if (step == QLatin1String("pop"))
                router.pop();
            else
                router.push(step);
        }
        close();
        QCOMPARE(router.currentLocation(), topAfter);
        QCOMPARE(router.depth(), depthAfter);
    }

    // "/" is kept by going home, unless the layout changed since it was built.
    void goingHomeBuildsTheRootAgainOnlyForAnotherLayout_data()
    {
        QTest::addColumn<bool>("tvAtStart");
        QTest::addColumn<bool>("tvAfter");
        QTest::addColumn<QString>("rootAfter");
        QTest::addColumn<bool>("rebuilt");
        // rebuilt is true exactly when the two layouts differ, which is when the root must become
        // another page.
        QTest::newRow("tv to desktop") << true << false << "HomePage" << true;
        QTest::newRow("desktop to tv") << false << true << "TvShell" << true;
        QTest::newRow("tv stays") << true << true << "TvShell" << false;
        QTest::newRow("desktop stays") << false << false << "HomePage" << false;
    }
    void goingHomeBuildsTheRootAgainOnlyForAnotherLayout()
    {
        QFETCH(bool, tvAtStart);
        QFETCH(bool, tvAfter);
        QFETCH(QString, rootAfter);
        QFETCH(bool, rebuilt);
        EventBus bus;
        AppRouter router(tvAtStart, bus);
        router.push(QStringLiteral("/settings"));
        // The root's page name and its state object are noted before the switch: the name shows
        // which layout it was built for, the pointer whether the entry itself was replaced.
        const QString before = router.pages().first().page;
        const QObject* stateBefore = router.pageState(0);
        // Created after the push, so it counts only what the layout switch and go do together: one
        // reset in each row, also when the root is kept.
        QSignalSpy reset(&router, &AppRouter::stackReset);
        router.setTvMode(tvAfter);
        router.go(QStringLiteral("/"));
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.top().page, rootAfter);
        QCOMPARE(router.currentLocation(), QStringLiteral("/"));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(before != rootAfter, rebuilt);
        // what the old root kept is not the new root's
        QCOMPARE(router.pageState(0) != stateBefore, rebuilt);
    }

    // However long the user walks without going home, the history keeps to its bound: each push
    // past it removes the oldest entry above "/", posted as a removal with the route below it,
    // its push's future done without a result and what its page kept gone with it. "/" and the
    // newer entries keep their page's objects, their one-time marks and their views' values.
    void theHistoryKeepsToItsBound()
    {
        EventBus bus;
        AppRouter router(false, bus);
        RouteEvents events(bus);
        // a page's component of a controller, as a page declares it
        QQmlEngine engine;
        QQmlComponent page(&engine);
        // Written inline so that the test needs no file. The inner Component is only a factory;
        // each keep below makes its own object from it.
        page.setData("import QtQml\nQtObject { property Component controller: Component { QtObject {} } }", QUrl());
        const std::unique_ptr<QObject> pageObject(page.create());
        QVERIFY(pageObject);
        auto* controller = qvariant_cast<QQmlComponent*>(pageObject->property("controller"));
        QVERIFY(controller);
        auto* root = qobject_cast<RouteState*>(router.pageState(0));
        QVERIFY(root);
        // The first call for a mark returns true and later ones false; the end of the test asks
        // again to show that the root's mark survived.
        QVERIFY(root->once(QStringLiteral("start")));
        root->setValue(QStringLiteral("list.contentY"), 320.0);
        // Held in a QPointer, which turns null if the object is deleted, so that the final check
        // cannot pass on a dangling address.
        const QPointer<QObject> rootObject = root->keep(QStringLiteral("page:controller"), controller);
        QVERIFY(rootObject);

        std::optional<QVariant> oldestLeft;
        auto wait = [](AppRouter& r, std::optional<QVariant>& out) -> QCoro::Task<> {
            out = co_await r.pushAndWait(QStringLiteral("/albums"));
        };
        // Pushes /albums at index 1 and leaves its future pending. As the entry just above the
        // root, it is the first that the bound must remove.
        auto waiting = wait(router, oldestLeft);
        auto* oldest = qobject_cast<RouteState*>(router.pageState(1));
        const QPointer<QObject> oldestObject = oldest->keep(QStringLiteral("page:controller"), controller);
        QVERIFY(oldestObject);
        // Starts at 2 because "/" and /albums are there already, so each n equals the index of its
        // entry and the last push brings the depth exactly to the bound, with nothing removed yet.
        for (int i = 2; i < AppRouter::kHistoryBound; ++i)
            router.push(QStringLiteral("/settings?n=%1").arg(i));
        QCOMPARE(router.depth(), AppRouter::kHistoryBound);
        events.take();
        QVERIFY(!oldestLeft);

        // Five pushes past the bound push out five entries: /albums and then n=2 to n=5, which
        // leaves n=6 at index 1. The expected values need a bound of at least 7, or there would be
        // no n=6 to find.
        for (int i = 0; i < 5; ++i)
            router.push(QStringLiteral("/artists?n=%1").arg(i));
        QCOMPARE(router.depth(), AppRouter::kHistoryBound);
        const QList<RouteChangedEvent> got = events.take();
        QStringList removed;
        for (const RouteChangedEvent& event : got) {
            // The pushes post events of their own in between; only the removals are of interest
            // here, and their order is the order in which the entries left.
            if (event.type != RouteChangedType::didRemove)
                continue;
            removed << event.route->location;
            // Each removed entry was at index 1 when it went, so the route beneath it is always
            // the root.
            QCOMPARE(event.previousRoute->location, QStringLiteral("/"));
        }
        QCOMPARE(removed, (QStringList{"/albums", "/settings?n=2", "/settings?n=3", "/settings?n=4", "/settings?n=5"}));
        QCOMPARE(router.pages().at(1).settings.location, QStringLiteral("/settings?n=6"));
        QCOMPARE(router.currentLocation(), QStringLiteral("/artists?n=4"));
        QVERIFY(test::waitUntil([&] { return oldestLeft.has_value(); }));
        QVERIFY(!oldestLeft->isValid());
        // Deletions asked for with deleteLater wait for the event loop, so they are carried out
        // here before the pointer is expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldestObject);

        // The same state object, not an equal one: the root's entry went through all the removals
        // untouched.
        QCOMPARE(router.pageState(0), root);
        QVERIFY(!root->once(QStringLiteral("start")));
        QCOMPARE(root->value(QStringLiteral("list.contentY")), std::optional<QVariant>(320.0));
        QCOMPARE(root->kept(QStringLiteral("page:controller")), rootObject.data());
        // The depth is one past the last index, and a state asked for there must be null.
        QVERIFY(!router.pageState(router.depth()));
    }
};

// Runs with a QCoreApplication, so no display is needed while the event loop that the waits depend
// on is still there. The moc file is included below because the class with Q_OBJECT is declared in
// a source file, not in a header.
QTEST_GUILESS_MAIN(TestAppRouter)
#include "tst_app_router.moc"
