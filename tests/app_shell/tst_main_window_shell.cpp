#include "app/shell/shell_context.h"
#include "app/router/route_state.h"
#include "database/song_store.h"
#include "pages/albums/albums_page_controller.h"
#include "pages/artists/artists_page_controller.h"
#include "pages/lists/song_list_source.h"
#include "pages/songs/song_list_page_controller.h"
#include "model/app_localizations.h"
#include "player/page_info.h"
#include "player/player_service.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "settings/global_settings.h"
#include "settings/player_settings.h"
#include "app/artist_navigation/artist_openers.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "support/current_subsonic_fake.h"
#include "support/database_fixture.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/tv_remote.h"

#include <QDir>
#include <QJSValue>
#include <QMap>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace velorin;
using namespace velorin::test;

namespace {

// The shell as the window shows it, over its own router and models; `server` decides whether
// a server is current.
struct ShellFixture {
    ShellFixture(bool withServer, const char* locale = "en", bool tvMode = false, QSize size = {1000, 600})
        : router(tvMode, bus), view(size)
    {
        setAppLocale(QLocale(QString::fromLatin1(locale)));
        if (withServer) {
            auto credentials = std::make_shared<ServerCredentials>();
            credentials->username = QStringLiteral("ann");
            server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:4040"), true}},
                                          {credentials});
        }
        AppModels::Sources sources;
        sources.player = &player;
        sources.bus = &bus;
        sources.hasServers = [this] { return bool(server); };
        SidebarController::Hooks hooks;
        hooks.currentServer = [this] { return server; };
        hooks.playerSettings = [this]() -> PlayerSettings& { return settings; };
        shell = std::make_unique<ShellContext>(router, std::make_unique<AppModels>(sources), hooks, ShellShortcuts::Hooks{}, bus);
        ShellContext::setInstance(shell.get());
    }
    ~ShellFixture()
    {
        ShellContext::setInstance(nullptr);
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    bool load() { return view.load(QStringLiteral("MainWindowShell { anchors.fill: parent }")); }
    void settle()
    {
        bus.drain();
        QCoreApplication::processEvents();
    }
    bool enabled(const char* name) { return view.get(QString::fromLatin1(name))->isEnabled(); }
    void click(const QString& name)
    {
        view.click(view.get(name));
        settle();
    }
    int stackDepth() { return view.get(QStringLiteral("routeStack"))->property("depth").toInt(); }

    EventBus bus;
    PlayerService player;
    AppRouter router;
    PlayerSettings settings;
    std::shared_ptr<ServerConfig> server;
    std::unique_ptr<ShellContext> shell;
    QmlTestView view;
};

// Red on the left half, blue on the right: blurred, the red falls across the middle column
// as the normal distribution's tail.
QString writeEdgePicture(const QString& folder)
{
    QImage picture(960, 640, QImage::Format_RGB32);
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            picture.setPixel(x, y, x < picture.width() / 2 ? 0xFFFF0000 : 0xFF0000FF);
    const QString path = QDir(folder).filePath(QStringLiteral("edge.png"));
    picture.save(path, "PNG");
    return path;
}

// The sigma of a blurred edge across row `y` of `shot` between columns `from` and `to`: half
// the distance between where the red crosses 84.1 % and 15.9 % of its fall. -1 when the red
// does not fall across the row (no picture there).
double edgeSigma(const QImage& shot, int y, int from, int to)
{
    const double left = qRed(shot.pixel(from, y));
    const double right = qRed(shot.pixel(to, y));
    if (left - right < 100)
        return -1;
    auto crossing = [&](double share) {
        const double level = right + share * (left - right);
        for (int x = from; x < to; ++x) {
            const double a = qRed(shot.pixel(x, y)), b = qRed(shot.pixel(x + 1, y));
            if (a >= level && b < level)
                return x + (a - level) / (a - b);
        }
        return -1.0;
    };
    return (crossing(0.159) - crossing(0.841)) / 2;
}

// Artist `i` of the current server "S1", its number written with `digits` digits.
ArtistRow storedArtist(int i, int digits)
{
    Artist artist;
    artist.serverType = QStringLiteral("subsonic");
    artist.serverId = QStringLiteral("S1");
    artist.sectionId = QStringLiteral("default");
    artist.itemId = QStringLiteral("ar%1").arg(i, digits, 10, QLatin1Char('0'));
    artist.name = QStringLiteral("Artist %1").arg(i, digits, 10, QLatin1Char('0'));
    artist.indexType = QStringLiteral("A");
    return ArtistRow(artist);
}

// The artists whose rows stand inside the list's view, top to bottom (rows made beyond it, for
// a scroll to come, are not in sight).
QStringList namesInSight(QQuickItem* list)
{
    const QRectF view = QmlTestView::sceneRect(list);
    QMap<qreal, QString> names;
    for (QQuickItem* name : WindowDriver(list->window()).findAll(QStringLiteral("artistName"), true)) {
        const QRectF at = QmlTestView::sceneRect(name);
        if (view.contains(at.center()))
            names.insert(at.y(), name->property("text").toString());
    }
    return names.values();
}

// Album `i` ("Album 0001") of the current server "S1" by `artist` (of id `artistId`), each added a minute before
// the one before it.
AlbumRow storedAlbum(int i, const QString& artist, const QString& artistId = {})
{
    Album album;
    album.serverType = QStringLiteral("subsonic");
    album.serverId = QStringLiteral("S1");
    album.sectionId = QStringLiteral("default");
    album.id = QStringLiteral("al%1").arg(i, 4, 10, QLatin1Char('0'));
    album.title = QStringLiteral("Album %1").arg(i, 4, 10, QLatin1Char('0'));
    album.artists = {artist};
    if (!artistId.isEmpty())
        album.artistIds = {artistId};
    album.createdTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(-i * 60);
    return AlbumRow::fromServer(album);
}

} // namespace

class TestMainWindowShell : public QObject {
    Q_OBJECT

private slots:
    // The renderer that draws no shader effects, as the program chooses without a GPU.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void cleanup() { GlobalSettings::instance().reset(); }

    void sidebarInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringList{"Suggestion", "Music Library", "Songs", "Albums", "Artists", "Folders", "Genres",
                                           "Personal", "Favorites", "Local", "Download Manage", "Playlists"};
        QTest::newRow("zh") << QStringLiteral("zh")
                            << QStringList{"推荐", "音乐库", "歌曲", "专辑", "歌手", "文件夹", "流派", "个人", "我喜欢的",
                                           "本地音乐", "下载管理", "我的歌单"};
    }

    void sidebarInBothLanguages()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        ShellFixture f(true, qPrintable(locale));
        QVERIFY(f.load());
        const QStringList shown = QmlTestView::visibleTexts(f.view.get(QStringLiteral("sidebarList")));
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" in ") + shown.join(u'|')));
        QCOMPARE(f.view.get(QStringLiteral("windowTitle"))->property("text").toString(), QStringLiteral("Velorin"));
    }

    void clickingEntriesNavigatesAndTheButtonsFollow()
    {
        ShellFixture f(true);
        QVERIFY(f.load());
        QVERIFY(!f.enabled("backButton"));
        QCOMPARE(f.stackDepth(), 1);

        f.click(QStringLiteral("sidebarEntry_1"));
        QCOMPARE(f.router.depth(), 2);
        QCOMPARE(f.stackDepth(), 2);
        QCOMPARE(PageInfo::fromMap(f.router.top().properties.value(QStringLiteral("pageInfo")).toMap()).type,
                 QStringLiteral("all_music"));
        QVERIFY(f.enabled("backButton"));
        // the selected entry again does nothing
        f.click(QStringLiteral("sidebarEntry_1"));
        QCOMPARE(f.router.depth(), 2);

        f.click(QStringLiteral("settingsButton"));
        QCOMPARE(f.router.top().settings.name, std::optional<QString>(QStringLiteral("settings")));
        QVERIFY(!f.enabled("settingsButton"));
        QVERIFY(f.enabled("themeButton"));

        f.click(QStringLiteral("themeButton"));
        QVERIFY(!f.enabled("themeButton"));
        QVERIFY(f.enabled("settingsButton"));

        f.router.push(QStringLiteral("/settings/storage"));
        f.settle();
        QVERIFY(f.enabled("themeButton"));
        QVERIFY(f.enabled("settingsButton"));
        QCOMPARE(f.stackDepth(), 5);

        f.click(QStringLiteral("backButton"));
        QCOMPARE(f.router.depth(), 4);
        QCOMPARE(f.stackDepth(), 4);
        QVERIFY(!f.enabled("themeButton"));

        f.click(QStringLiteral("sidebarEntry_0"));
        QCOMPARE(f.router.depth(), 1);
        QCOMPARE(f.stackDepth(), 1);
        QVERIFY(!f.enabled("backButton"));
    }

    // A long walk keeps only the pages on top built: the ones under them go, with what they held,
    // and Back builds each again as the router has it, arguments and all.
    void onlyThePagesOnTopStayBuilt()
    {
        ShellFixture f(true);
        QVERIFY(f.load());
        QQuickItem* stack = f.view.get(QStringLiteral("routeStack"));
        // the stack's items that are pages of the router
        const auto built = [&] {
            QSet<QUrl> sources;
            for (int i = 0; i < f.router.depth(); ++i)
                sources.insert(f.router.pageSource(i));
            int pages = 0;
            for (QQuickItem* child : stack->childItems())
                pages += qmlContext(child) && sources.contains(qmlContext(child)->baseUrl());
            return pages;
        };
        for (int entry = 1; entry <= 7; ++entry)
            f.click(QStringLiteral("sidebarEntry_%1").arg(entry));
        f.router.push(QStringLiteral("/settings"));
        f.router.push(QStringLiteral("/settings/storage"));
        f.settle();
        QCOMPARE(f.router.depth(), 10);
        QCOMPARE(f.stackDepth(), 10);
        QVERIFY2(built() <= 4, qPrintable(QString::number(built())));

        while (f.router.depth() > 1) {
            f.click(QStringLiteral("backButton"));
            const int top = f.router.depth() - 1;
            QCOMPARE(f.stackDepth(), f.router.depth());
            auto* page = stack->property("currentItem").value<QQuickItem*>();
            QVERIFY(page);
            QCOMPARE(qmlContext(page)->baseUrl(), f.router.pageSource(top));
            const QVariantMap arguments = f.router.pageProperties(top);
            for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
                QVariant shown = page->property(it.key().toUtf8().constData());
                if (shown.metaType() == QMetaType::fromType<QJSValue>())
                    shown = shown.value<QJSValue>().toVariant();
                QCOMPARE(shown, it.value());
            }
            QVERIFY2(built() <= 4, qPrintable(QString::number(built())));
        }
    }

    // Six pages on, the pages under the top ones are gone, and each comes back as the user left
    // it, over what its route kept: the artist page on its Songs tab with the counts and the
    // biography it loaded, the artists list with its search text and scroll place, and not one
    // request the server had before.
    void pagesComeBackAsTheUserLeftThem()
    {
        DatabaseFixture database;
        CurrentSubsonicFake server;
        server.fake.answer(QStringLiteral("getArtist"), "<artist id=\"ar07\" name=\"Artist 07\" albumCount=\"2\"/>");
        server.fake.answer(QStringLiteral("getArtistInfo2"), "<artistInfo2><biography>Sings.</biography></artistInfo2>");
        QList<ArtistRow> artists;
        for (int i = 0; i < 60; ++i)
            artists << storedArtist(i, 2);
        runTask(saveArtists(artists));
        ShellFixture f(true);
        // the artist rows open their page on the shell's router
        artistOpenerHooks().push = [&f](const QString& location) { f.router.push(location); };
        auto restore = qScopeGuard([] { artistOpenerHooks().push = nullptr; });
        QVERIFY(f.load());
        const auto shown = [&](const char* name) { return f.view.find(QString::fromLatin1(name), true); };
        const auto requests = [&] {
            QStringList asked;
            // what each asked for, without the login every request carries
            static const QStringList login{"u", "t", "s", "p", "v", "c", "f"};
            for (const RecordedRequest& request : server.fake.requests()) {
                QString line = request.path;
                for (const auto& [key, value] : request.queryItems)
                    if (!login.contains(key))
                        line += u' ' + key + u'=' + value;
                asked << line;
            }
            return asked;
        };

        f.router.push(QStringLiteral("/artists"));
        f.settle();
        QVERIFY(waitUntil([&] { return shown("artistRow_0"); }, 10000));
        QQuickItem* field = shown("artistSearchField");
        QVERIFY(field);
        f.view.click(field);
        f.view.typeText(QStringLiteral("Artist"));
        QQuickItem* list = shown("artistList");
        QVERIFY(list);
        QVERIFY(waitUntil([&] { return list->property("contentHeight").toReal() > 2000; }, 10000));
        list->setProperty("contentY", 900);
        QVERIFY(waitUntil([&] { return shown("artistRow_16"); }, 10000));
        f.view.click(shown("artistRow_16"));
        QVERIFY2(waitUntil([&] { return shown("artistInfoPage") && server.asked(QStringLiteral("getArtistInfo2")) == 1; }, 10000),
                 qPrintable(f.router.currentLocation() + u' ' + requests().join(u',')));
        QVERIFY(waitUntil([&] { return f.view.shownText(QStringLiteral("artistBiography")) == QLatin1String("Sings."); }, 10000));
        f.click(QStringLiteral("artistTab_1"));
        QCOMPARE(shown("artistTabs")->property("currentIndex").toInt(), 1);
        processEvents(300);

        for (const char* location : {"/song_info?id=so1", "/lyrics_info?id=so1", "/settings", "/settings/storage"}) {
            f.router.push(QString::fromLatin1(location));
            f.settle();
        }
        QCOMPARE(f.router.depth(), 7);
        QVERIFY2(!f.view.find(QStringLiteral("artistInfoPage")) && !f.view.find(QStringLiteral("artistsPage")),
                 "the pages under the top ones stay built");
        processEvents(300);
        const QStringList pushed = requests();

        while (f.router.depth() > 3)
            f.click(QStringLiteral("backButton"));
        QVERIFY(waitUntil([&] { return shown("artistTabs"); }, 10000));
        processEvents(300);
        QCOMPARE(shown("artistTabs")->property("currentIndex").toInt(), 1);
        QVERIFY(shown("artistSongsTab"));
        QCOMPARE(f.view.shownText(QStringLiteral("artistBiography")), QStringLiteral("Sings."));

        f.click(QStringLiteral("backButton"));
        QVERIFY(waitUntil([&] { return shown("artistList"); }, 10000));
        processEvents(300);
        QCOMPARE(shown("artistSearchField")->property("text").toString(), QStringLiteral("Artist"));
        QCOMPARE(shown("artistList")->property("contentY").toReal(), 900.0);
        QVERIFY(shown("artistRow_16"));
        QCOMPARE(requests(), pushed);
    }

    // A long list under other pages holds only the rows at its place, and shows them there at
    // once when the user comes back.
    void aListUnderOtherPagesHoldsOnlyItsPlace()
    {
        DatabaseFixture database;
        CurrentSubsonicFake server;
        QList<SongRow> songs;
        for (int i = 0; i < 3000; ++i)
            songs << SongRow::fromServer(fixtureSong(QStringLiteral("so%1").arg(i, 4, 10, QLatin1Char('0'))));
        runTask(saveSongs(songs));
        ShellFixture f(true);
        QVERIFY(f.load());
        f.click(QStringLiteral("sidebarEntry_1"));
        QQuickItem* list = nullptr;
        QVERIFY(waitUntil([&] { return (list = f.view.find(QStringLiteral("songList"), true))
                                       && list->property("contentHeight").toReal() > 50000; }, 10000));
        auto* controller = qobject_cast<SongListPageController*>(
            static_cast<RouteState*>(f.router.pageState(1))->kept(QStringLiteral("songsRoutePage:controller")));
        QVERIFY(controller && controller->source());
        SongListSource* rows = controller->source();
        // the user scrolls down the list in steps, reading rows all the way
        for (int step = 1; step <= 12; ++step) {
            list->setProperty("contentY", step * 4000.0);
            QVERIFY(waitUntil([&] { return rows->pendingBlockLoads() == 0; }, 5000));
            processEvents(20);
        }
        const qreal place = list->property("contentY").toReal();
        QVERIFY2(rows->heldSongs().size() > 600, qPrintable(QString::number(rows->heldSongs().size())));

        for (const char* location : {"/albums", "/artists", "/settings", "/settings/storage"}) {
            f.router.push(QString::fromLatin1(location));
            f.settle();
        }
        QVERIFY(!f.view.find(QStringLiteral("songList")));
        QVERIFY2(rows->heldSongs().size() <= 300, qPrintable(QString::number(rows->heldSongs().size())));
        QCOMPARE(rows->count(), 3000);

        while (f.router.depth() > 2)
            f.click(QStringLiteral("backButton"));
        QVERIFY(waitUntil([&] { return (list = f.view.find(QStringLiteral("songList"), true)); }, 10000));
        processEvents(300);
        QCOMPARE(list->property("contentY").toReal(), place);
        const int firstShown = int(place / (list->property("contentHeight").toReal() / 3000));
        QCOMPARE(rows->data(rows->index(firstShown + 2), SongListSource::KindRole).toString(), QStringLiteral("song"));
    }

    // A long walk that never goes home: Albums and Artists from the sidebar in turn, past the
    // history's bound. A page deep under the others holds only what brings it back (its search
    // text and place; its rows are let go), the page area follows the history when its oldest
    // entries go, and the first pages, when the user comes back to them, stand as they were
    // left: the albums grid with its search text, its place and the covers there, the artists
    // list likewise, their rows read again from the local mirror, not one request repeated.
    void aLongWalkWithoutGoingHomeHoldsOnlyWhatBringsPagesBack()
    {
        DatabaseFixture database;
        CurrentSubsonicFake server;
        QList<ArtistRow> artists;
        QList<AlbumRow> albums;
        for (int i = 0; i < 1200; ++i) {
            const ArtistRow artist = storedArtist(i % 400, 3);
            if (i < 400)
                artists << artist;
            // "Album 1" is 200 of them: two pages of the grid
            albums << storedAlbum(i, artist.name);
        }
        runTask(saveArtists(artists));
        runTask(saveAlbums(albums));
        ShellFixture f(true);
        QVERIFY(f.load());
        const auto shown = [&](const QString& name) { return f.view.find(name, true); };
        const auto stopped = [&](QQuickItem* view) {
            return waitUntil([&] { return !view->property("moving").toBool(); }, 10000);
        };
        // the albums from the sidebar, searched and scrolled past their first page
        f.click(QStringLiteral("sidebarEntry_2"));
        QVERIFY(waitUntil([&] { return shown(QStringLiteral("albumCard_0")); }, 10000));
        f.view.click(shown(QStringLiteral("albumSearchField")));
        f.view.typeText(QStringLiteral("Album 1"));
        QVERIFY(waitUntil([&] { return shown(QStringLiteral("albumCard_0"))
                                       && shown(QStringLiteral("albumCard_0"))->property("title").toString().startsWith(QLatin1String("Album 1")); }, 10000));
        QQuickItem* grid = shown(QStringLiteral("albumsGrid"));
        for (int notch = 0; notch < 60 && !shown(QStringLiteral("albumCard_104")); ++notch)
            f.view.wheel(grid, 3);
        QVERIFY(shown(QStringLiteral("albumCard_104")));
        QVERIFY(stopped(grid));
        const qreal albumsPlace = grid->property("contentY").toReal();
        const QString albumThere = shown(QStringLiteral("albumCard_104"))->property("title").toString();
        // the artists, searched and scrolled
        f.click(QStringLiteral("sidebarEntry_3"));
        QVERIFY(waitUntil([&] { return shown(QStringLiteral("artistRow_0")); }, 10000));
        f.view.click(shown(QStringLiteral("artistSearchField")));
        f.view.typeText(QStringLiteral("Artist 2"));
        QQuickItem* list = shown(QStringLiteral("artistList"));
        QVERIFY(waitUntil([&] { return shown(QStringLiteral("artistName"))
                                       && f.view.shownText(QStringLiteral("artistName")) == QLatin1String("Artist 200"); }, 10000));
        f.view.wheel(list, 6);
        QVERIFY(stopped(list));
        const qreal artistsPlace = list->property("contentY").toReal();
        QVERIFY(artistsPlace > 200);
        const QStringList artistsShown = namesInSight(list);

        // on, Albums and Artists in turn, never home
        for (int click = 0; click < 8; ++click) {
            f.click(QStringLiteral("sidebarEntry_%1").arg(click % 2 ? 3 : 2));
            processEvents(50);
        }
        QCOMPARE(f.router.depth(), 11);
        QCOMPARE(f.stackDepth(), 11);
        // the pages under the built ones hold only what brings them back
        for (int entry = 1; entry < f.router.depth() - 4; ++entry) {
            auto* state = static_cast<RouteState*>(f.router.pageState(entry));
            QVERIFY(state->isTakenDown());
            const bool albumsEntry = entry % 2;
            QObject* kept = state->kept(albumsEntry ? QStringLiteral("albumsPage:controller") : QStringLiteral("artistsPage:controller"));
            if (albumsEntry) {
                auto* albumsController = qobject_cast<AlbumsPageController*>(kept);
                QVERIFY(albumsController && albumsController->loader());
                QVERIFY2(albumsController->loader()->count() == 0 && albumsController->loader()->rowsLetGo(),
                         qPrintable(QStringLiteral("entry %1 holds %2 albums").arg(entry).arg(albumsController->loader()->count())));
            } else {
                auto* artistsController = qobject_cast<ArtistsPageController*>(kept);
                QVERIFY(artistsController);
                QVERIFY2(artistsController->count() == 0 && artistsController->rowsLetGo(),
                         qPrintable(QStringLiteral("entry %1 holds %2 artists").arg(entry).arg(artistsController->count())));
            }
        }
        QCOMPARE(static_cast<RouteState*>(f.router.pageState(1))->value(QStringLiteral("albumSearchField.text")),
                 std::optional<QVariant>(QStringLiteral("Album 1")));
        processEvents(300);
        const int asked = int(server.fake.requests().size());

        // back to the first two, as they were left
        while (f.router.depth() > 3)
            f.click(QStringLiteral("backButton"));
        QVERIFY2(waitUntil([&] { return (list = shown(QStringLiteral("artistList")))
                                        && list->property("contentY").toReal() == artistsPlace
                                        && namesInSight(list) == artistsShown; }, 10000),
                 qPrintable(QStringLiteral("at %1 (left at %2): %3 (left %4)").arg(list ? list->property("contentY").toReal() : -1)
                                .arg(artistsPlace).arg(list ? namesInSight(list).join(u',') : QString(), artistsShown.join(u','))));
        QCOMPARE(shown(QStringLiteral("artistSearchField"))->property("text").toString(), QStringLiteral("Artist 2"));
        f.click(QStringLiteral("backButton"));
        QVERIFY2(waitUntil([&] { return (grid = shown(QStringLiteral("albumsGrid")))
                                        && grid->property("contentY").toReal() == albumsPlace
                                        && shown(QStringLiteral("albumCard_104")); }, 10000),
                 qPrintable(grid ? QStringLiteral("at %1 of %2 (left at %3), %4 albums, card 104 %5")
                                       .arg(grid->property("contentY").toReal()).arg(grid->property("contentHeight").toReal())
                                       .arg(albumsPlace).arg(grid->property("count").toInt())
                                       .arg(shown(QStringLiteral("albumCard_104")) ? QStringLiteral("shown") : QStringLiteral("not shown"))
                                 : QStringLiteral("no albums grid")));
        QCOMPARE(shown(QStringLiteral("albumSearchField"))->property("text").toString(), QStringLiteral("Album 1"));
        QCOMPARE(shown(QStringLiteral("albumCard_104"))->property("title").toString(), albumThere);
        QVERIFY(albumThere.startsWith(QLatin1String("Album 1")));
        QCOMPARE(int(server.fake.requests().size()), asked);

        // past the history's bound the oldest entries go, and the page area follows
        for (int click = 0; click < AppRouter::kHistoryBound + 10; ++click)
            f.click(QStringLiteral("sidebarEntry_%1").arg(click % 2 ? 2 : 3));
        QCOMPARE(f.router.depth(), AppRouter::kHistoryBound);
        QCOMPARE(f.stackDepth(), AppRouter::kHistoryBound);
        f.click(QStringLiteral("backButton"));
        QCOMPARE(f.stackDepth(), AppRouter::kHistoryBound - 1);
        QVERIFY(waitUntil([&] { return shown(QStringLiteral("artistRow_0")); }, 10000));
    }

    // The TV albums grid lets go of its rows under other pages like the desktop one: built
    // again, it reads them and gives the focus back to the card the remote left, at its place.
    void aTvGridLetGoComesBackOnItsCard()
    {
        DatabaseFixture database;
        CurrentSubsonicFake server;
        QList<AlbumRow> albums;
        for (int i = 0; i < 300; ++i)
            albums << storedAlbum(i, QStringLiteral("Artist"));
        runTask(saveAlbums(albums));
        ShellFixture f(true, "en", true);
        QVERIFY(f.load());
        f.router.push(QStringLiteral("/albums"));
        f.settle();
        QVERIFY(waitUntil([&] { return f.view.find(QStringLiteral("tvAlbumCard_0"), true); }, 10000));
        QVERIFY(waitUntil([&] { return f.view.window()->activeFocusItem()
                                       && f.view.window()->activeFocusItem()->objectName() == QLatin1String("tvAlbumCard_0"); }, 10000));
        for (int i = 0; i < 5; ++i)
            f.view.pressKey(Qt::Key_Down);
        for (int i = 0; i < 2; ++i)
            f.view.pressKey(Qt::Key_Right);
        f.settle();
        QQuickItem* grid = f.view.find(QStringLiteral("tvAlbumsGrid"), true);
        const int card = grid->property("currentIndex").toInt();
        // the grid glides to the card: its place once three frames in a row leave it where it is
        qreal place = -1;
        for (int still = 0, frame = 0; still < 3 && frame < 200; ++frame) {
            f.view.waitForFrame();
            const qreal now = grid->property("contentY").toReal();
            still = now == place ? still + 1 : 0;
            place = now;
        }
        QVERIFY2(card > 20 && place > 0, qPrintable(QStringLiteral("card %1 at %2").arg(card).arg(place)));

        for (const char* location : {"/settings", "/settings/storage", "/settings/about", "/settings/helps"}) {
            f.router.push(QString::fromLatin1(location));
            f.settle();
        }
        auto* controller = qobject_cast<AlbumsPageController*>(
            static_cast<RouteState*>(f.router.pageState(1))->kept(QStringLiteral("tvAlbumsPage:controller")));
        QVERIFY(controller && controller->loader()->rowsLetGo());
        // the remote's Back, page by page
        for (int press = 0; press < 8 && f.router.depth() > 2; ++press) {
            f.view.pressKey(Qt::Key_Back);
            f.settle();
        }
        QCOMPARE(f.router.depth(), 2);
        const QString focused = QStringLiteral("tvAlbumCard_%1").arg(card);
        QVERIFY2(waitUntil([&] {
                     grid = f.view.find(QStringLiteral("tvAlbumsGrid"), true);
                     const QQuickItem* item = f.view.window()->activeFocusItem();
                     return grid && grid->property("currentIndex").toInt() == card && grid->property("contentY").toReal() == place
                         && item && item->objectName() == focused;
                 }, 10000),
                 qPrintable(QStringLiteral("focus on %1").arg(f.view.window()->activeFocusItem()
                                                                  ? f.view.window()->activeFocusItem()->objectName() : QString())));
    }

    // TV pages built again give the keys back where the remote left them, also when the Back
    // comes while a call left for later still waits (the page the user came back from leaves
    // them, and a busy machine runs them late): that call runs before what the page kept is
    // set back, and the keys must not follow the defaults it sees. The artist page at its
    // album, the shell at its tab, the Libraries tab at its pane's card.
    void aTvPageBuiltAgainGivesTheKeysBackWhereTheRemoteLeftThem()
    {
        DatabaseFixture database;
        CurrentSubsonicFake server;
        QList<ArtistRow> artists;
        for (int i = 0; i < 3; ++i)
            artists << storedArtist(i, 1);
        runTask(saveArtists(artists));
        QList<AlbumRow> albums;
        for (int i = 0; i < 3; ++i)
            albums << storedAlbum(i, artists[0].name, artists[0].itemId);
        runTask(saveAlbums(albums));
        ShellFixture f(true, "en", true, {1280, 720});
        artistOpenerHooks().push = [&f](const QString& location) { f.router.push(location); };
        auto restore = qScopeGuard([] { artistOpenerHooks().push = nullptr; });
        QVERIFY(f.load());
        TvRemote remote(f.view);
        const auto failure = [&](const char* what) { return remote.failure(QString::fromLatin1(what)).toUtf8(); };

        // the Libraries tab, its artists pane, the first artist's second album
        QVERIFY2(remote.toTab(2), failure("the tab bar did not reach Libraries").constData());
        remote.press(Qt::Key_Down);
        QVERIFY2(remote.pressUntilFocus(Qt::Key_Down, QStringLiteral("tvMenuItem_3"), 6), failure("no artists entry").constData());
        remote.press(Qt::Key_Return);
        remote.press(Qt::Key_Right);
        QVERIFY2(remote.waitFocus(QStringLiteral("tvArtistCard_0"), 10000), failure("the artists pane took no focus").constData());
        remote.press(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return f.router.depth() == 2; }, 10000), failure("the artist did not open").constData());
        QVERIFY2(remote.waitFocus(QStringLiteral("tvArtistTab_0"), 10000), failure("the artist page took no focus").constData());
        QVERIFY(waitUntil([&] { return f.view.find(QStringLiteral("tvArtistAlbum_1"), true); }, 10000));
        remote.press(Qt::Key_Down);
        QVERIFY2(remote.waitFocus(QStringLiteral("tvArtistAlbum_0"), 10000), failure("Down did not enter the albums").constData());
        remote.press(Qt::Key_Right);
        QVERIFY2(remote.waitFocus(QStringLiteral("tvArtistAlbum_1"), 10000), failure("Right did not reach the second album").constData());

        // more pages over it than the page area keeps built
        for (const char* location : {"/settings", "/settings/storage", "/settings/about", "/settings/helps"}) {
            f.router.push(QString::fromLatin1(location));
            f.settle();
        }
        QVERIFY(!f.view.find(QStringLiteral("tvArtistInfoPage")));
        const auto backWithACallWaiting = [&] {
            QQmlExpression(f.view.view().rootContext(), nullptr, QStringLiteral("Qt.callLater(function() {})")).evaluate();
            f.router.pop();
            f.settle();
        };
        while (f.router.depth() > 2)
            backWithACallWaiting();
        QVERIFY2(remote.waitFocus(QStringLiteral("tvArtistAlbum_1"), 10000), failure("the artist page is not back at its album").constData());
        QVERIFY(f.view.window()->activeFocusItem()->property("focused").toBool());

        backWithACallWaiting();
        QCOMPARE(f.router.depth(), 1);
        QVERIFY2(remote.waitFocus(QStringLiteral("tvArtistCard_0"), 10000), failure("the shell is not back at its pane's card").constData());
        QCOMPARE(f.view.get(QStringLiteral("tvTabBar"))->property("currentIndex").toInt(), 2);
    }

    // The TV shell fills the window: no title bar, sidebar or player bar around it; the desktop
    // frame stays as it is, and the title bar comes back over the server chooser.
    void theFrameFollowsTheLayoutOfTheFirstPage_data()
    {
        QTest::addColumn<bool>("tvMode");
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<bool>("titleBar");
        QTest::addColumn<bool>("frame");
        QTest::newRow("desktop") << false << true << true << true;
        QTest::newRow("desktop, no server") << false << false << true << true;
        QTest::newRow("tv") << true << true << false << false;
        QTest::newRow("tv, no server") << true << false << true << false;
    }

    void theFrameFollowsTheLayoutOfTheFirstPage()
    {
        QFETCH(bool, tvMode);
        QFETCH(bool, withServer);
        QFETCH(bool, titleBar);
        QFETCH(bool, frame);
        ShellFixture f(withServer, "en", tvMode);
        QCOMPARE(f.shell->tvFrame(), tvMode);
        QVERIFY(f.load());
        f.settle();
        QCOMPARE(f.view.get(QStringLiteral("shellTitleBar"))->isVisible(), titleBar);
        QCOMPARE(f.view.get(QStringLiteral("shellSidebar"))->isVisible(), frame);
        QCOMPARE(f.view.get(QStringLiteral("playerBar"))->isVisible(), frame);
        QCOMPARE(f.view.find(QStringLiteral("tvShell"), true) != nullptr, tvMode);

        const QQuickItem* area = f.view.get(QStringLiteral("pageArea"));
        const QQuickItem* root = f.view.get(QStringLiteral("mainWindowShell"));
        if (frame) {
            QVERIFY(area->x() > 0);
            QVERIFY(area->y() > 0);
        } else {
            QCOMPARE(area->position(), QPointF(0, 0));
            QCOMPARE(area->size(), root->size());
            // the TV pages' white texts need a dark ground, in the light theme too
            QCOMPARE(area->property("color").value<QColor>(), QColor(Qt::black));
        }
        // what a child page brings does not change the frame
        f.router.push(QStringLiteral("/settings"));
        f.settle();
        QCOMPARE(f.shell->tvFrame(), tvMode);
        QCOMPARE(f.view.get(QStringLiteral("shellSidebar"))->isVisible(), frame);
        f.router.go(QStringLiteral("/"));
        f.settle();
        QCOMPARE(f.shell->tvFrame(), tvMode);
    }

    // In the TV layout the remote's keys go to the page on top: a page pushed takes the focus,
    // and the page under it takes it back when the top one is popped.
    void tvPagesTakeTheFocusAsTheyComeOnTop()
    {
        ShellFixture f(true, "en", true);
        QVERIFY(f.load());
        auto focusIn = [&](const char* name) {
            QQuickItem* page = f.view.find(QString::fromLatin1(name), true);
            QQuickItem* focused = f.view.view().activeFocusItem();
            return page && focused && (focused == page || page->isAncestorOf(focused));
        };
        QVERIFY(test::waitUntil([&] { return focusIn("tvShell"); }));
        f.router.push(QStringLiteral("/songs?type=all_music&pageTitle=Songs&pageSubTitle=&id=&isSmartPlaylist=false"));
        f.settle();
        QVERIFY(test::waitUntil([&] { return focusIn("tvSongListPage"); }));
        f.router.pop();
        f.settle();
        QVERIFY(test::waitUntil([&] { return focusIn("tvShell"); }));
    }

    // The custom background's preview and the window behind it: the same picture with the same
    // blur, a Gaussian of sigma equal to the level, sharp at level 0.
    void theBackgroundAndItsPreviewBlurAlike_data()
    {
        QTest::addColumn<double>("level");
        QTest::newRow("0") << 0.0;
        QTest::newRow("10") << 10.0;
        QTest::newRow("40") << 40.0;
    }

    void theBackgroundAndItsPreviewBlurAlike()
    {
        QFETCH(double, level);
        QTemporaryDir folder;
        ThemeSettings& theme = GlobalSettings::instance().theme;
        theme.themeType = ThemeType::defaultTheme;
        theme.customBackground = writeEdgePicture(folder.path());
        theme.customBackgroundBlur = level;
        // a multiple of the window picture's size step: drawn at the window's own size
        ShellFixture f(true, "en", false, QSize(960, 640));
        QVERIFY(f.load());
        QCOMPARE(f.view.view().rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        f.router.push(QStringLiteral("/settings/theme/custom_background"));
        f.settle();
        QQuickItem* preview = f.view.getShown(QStringLiteral("backgroundPreview"));
        QQuickItem* background = f.view.get(QStringLiteral("backgroundPicture"));
        auto drawn = [](QQuickItem* picture) {
            return picture->property("ready").toBool() && !picture->property("changed").toBool();
        };
        QVERIFY(test::waitUntil([&] { return drawn(preview) && drawn(background); }, 20000));
        f.view.waitForFrame();
        const QImage shot = f.view.grab();

        const QRect box = QmlTestView::sceneRect(preview).toRect();
        const double previewSigma = edgeSigma(shot, box.center().y(), box.left() + 10, box.right() - 10);
        // the strip between the page's controls and the player bar shows the window's background
        const int strip = int((QmlTestView::sceneRect(f.view.getShown(QStringLiteral("blurSlider"))).bottom()
                               + QmlTestView::sceneRect(f.view.get(QStringLiteral("playerBar"))).top()) / 2);
        const double windowSigma = edgeSigma(shot, strip, 480 - 150, 480 + 150);
        const QString figures = QStringLiteral("preview sigma %1, window sigma %2").arg(previewSigma).arg(windowSigma);
        if (level == 0) {
            QVERIFY2(previewSigma >= 0 && previewSigma < 1.5 && windowSigma >= 0 && windowSigma < 1.5, qPrintable(figures));
        } else {
            QVERIFY2(std::abs(previewSigma - level) <= 0.07 * level, qPrintable(figures));
            QVERIFY2(std::abs(windowSigma - level) <= 0.07 * level, qPrintable(figures));
        }
    }

    void withoutAServerEntriesOpenTheChooser()
    {
        ShellFixture f(false);
        QVERIFY(f.load());
        QQuickItem* chooser = f.view.get(QStringLiteral("serverChooser"));
        QTRY_VERIFY(chooser->property("status").toInt() == 1);   // Loader.Ready
        // It hides the page under it, and leaves the title bar (the only way to close the window) free.
        QQuickItem* layer = f.view.get(QStringLiteral("serverChooserLayer"));
        QVERIFY(layer->isVisible());
        QCOMPARE(layer->property("color").value<QColor>().alpha(), 255);
        QVERIFY(layer->y() > 0);
        f.shell->models().serverSetup().setShowSetup(false);
        f.settle();
        QVERIFY(!chooser->property("active").toBool());

        f.click(QStringLiteral("sidebarEntry_2"));
        QCOMPARE(f.router.depth(), 1);
        QVERIFY(chooser->property("active").toBool());
    }
};

QTEST_MAIN(TestMainWindowShell)
#include "tst_main_window_shell.moc"
