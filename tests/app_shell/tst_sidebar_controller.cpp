/*
 * Drives the sidebar controller over a router, models, network state and event bus, and checks
 * which rows it lists, which row it marks, which pages a click pushes and what its network texts
 * say. A test builds one Sidebar, sets its server, player settings or playlists, calls the
 * controller, and then reads the router's top route or the controller's answers. Pushed pages can
 * be read right after the call, while the tests drain the bus before they read the marked row.
 * Rows are addressed by position: 0 to 8 are fixed entries, 9 is the playlist expander and
 * playlists start at 10, while headings have no position.
 */
#include "app/models/playlists_model.h"
#include "app/models/server_setup_model.h"
#include "app/router/app_router.h"
#include "app/shell/sidebar_controller.h"
#include "base/app_events.h"
#include "base/network_state.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "model/background_task_event.h"
#include "player/page_info.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "server/sync/sync_events.h"
#include "settings/player_settings.h"
#include "support/database_fixture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;

namespace {

// The user name does more than fill the credentials: the owner tests count a playlist as the
// user's own when its owner equals this name, so the two strings have to be kept in step.
std::shared_ptr<ServerConfig> makeServer(MusicServerType type, const QString& user)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = user;
    return ServerConfig::create(type, {HostInfo{QStringLiteral("http://127.0.0.1:4040"), true}}, {credentials});
}

// Rules and creation time stay at their defaults, so the row gives a playlist whose page info ends
// in false. The subtitle test fills both in itself where it needs them.
SongListRow playlist(const QString& itemId, const QString& name, const QString& owner)
{
    SongListRow row;
    row.itemId = itemId;
    row.name = name;
    row.owner = owner;
    return row;
}

// A sidebar over its own router, models and network state; `server` decides the current server.
struct Sidebar {
    Sidebar()
        : router(false, bus), setup(true), playlists(bus, {}), network(bus),
          controller(router, setup, playlists, network, bus, hooks())
    {
        // Every test starts with a usable network, so "Main network" is the resting state of the
        // status text and a badge can only come from what the test does next. The drain below
        // delivers whatever the construction and this report have queued, before the test attaches
        // any spy.
        network.onConnectivityChanged({ConnectivityType::ethernet});
        bus.drain();
    }

    // Called while the controller is being initialised, which works because the members the
    // lambdas use are declared before it. They capture this and read the members at call time, so
    // a test may replace the server or change the player settings after construction and the
    // controller sees the new value on its next call.
    SidebarController::Hooks hooks()
    {
        SidebarController::Hooks h;
        h.currentServer = [this] { return server; };
        h.playerSettings = [this]() -> PlayerSettings& { return player; };
        // The clock stands still, so ages in subtitles come out the same on every run: a playlist
        // made on 5 March at 11:00 is 5 days and 1 hour old, told as 5 days.
        h.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); };
        // The last three hooks only record the call. Tests assert on the ids and counters, so an
        // action that runs twice shows as well as one that does not run.
        h.syncPlaylists = [this](const QString& id) { syncIds << id; };
        h.importPlaylist = [this] { ++imports; };
        h.reconnect = [this] { ++reconnects; };
        return h;
    }

    // Needed between an action and a check that depends on delivered events, such as the marked
    // row. Checks on the router's depth or top page can do without it.
    void settle() { bus.drain(); }
    QString top() const { return router.top().settings.location; }
    // Pages carry their page info as a map among the route's properties, and this turns it back
    // into a value that compares field by field. Routes told apart by name, such as the genres
    // page, are checked through the router's settings instead.
    PageInfo topPageInfo() const
    {
        return PageInfo::fromMap(router.top().properties.value(QStringLiteral("pageInfo")).toMap());
    }

    // The declaration order matters, since members are built in this order whatever the
    // initialiser list says. The bus comes first because the router, playlists, network and
    // controller take it in their constructors.
    EventBus bus;
    AppRouter router;
    // Starts with the chooser shown, so a test that watches showSetup() clears it first. Otherwise
    // a true afterwards would not prove that the call under test had raised it.
    ServerSetupModel setup;
    PlaylistsModel playlists;
    NetworkState network;
    PlayerSettings player;
    // Null until a test assigns it, which is the state without a server that several tests rely
    // on.
    std::shared_ptr<ServerConfig> server;
    QStringList syncIds;
    int imports = 0;
    int reconnects = 0;
    // Has to stay last: it takes the router, models, network and bus, and its hooks reach into the
    // server, settings and counters. Being last it is built after all of them and destroyed before
    // them.
    SidebarController controller;
};

// A row without a title is kept as an empty string instead of being dropped, so the result has one
// item per row and a comparison also catches a missing or extra row.
QStringList titles(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows)
        out << r.toMap().value(QStringLiteral("title")).toString();
    return out;
}

// Sets the process-wide language for one scope. The destructor goes back to English even when a
// failed check returns early, and tests that build no Locale but expect English texts depend on
// that. It needs a named variable, since a temporary would reset the language at once.
class Locale {
public:
    explicit Locale(const char* name) { setAppLocale(QLocale(QString::fromLatin1(name))); }
    ~Locale() { setAppLocale(QLocale(QStringLiteral("en"))); }
};

} // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row of the slot with the
// same name plus "_data". Each run builds its own Sidebar, so the language is the state that has
// to be put back between runs.
class TestSidebarController : public QObject {
    Q_OBJECT

private slots:
    // The lists hold headings as well as clickable entries, in display order. The playlist's own
    // name stays "Mine" in both languages, as it is data and not a translated text.
    void entriesInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringList{"Suggestion", "Music Library", "Songs", "Albums", "Artists", "Folders",
                                           "Genres", "Personal", "Favorites", "Local", "Download Manage", "Playlists", "Mine"};
        QTest::newRow("zh") << QStringLiteral("zh")
                            << QStringList{"推荐", "音乐库", "歌曲", "专辑", "歌手", "文件夹", "流派", "个人", "我喜欢的",
                                           "本地音乐", "下载管理", "我的歌单", "Mine"};
    }

    void entriesInBothLanguages()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        Locale use(qPrintable(locale));
        Sidebar s;
        s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        s.playlists.setPlaylists({playlist("p1", "Mine", "ann")});
        QCOMPARE(titles(s.controller.entries()), expected);
        const QVariantMap last = s.controller.entries().last().toMap();
        QCOMPARE(last.value(QStringLiteral("key")).toString(), QStringLiteral("/songs/playlist/p1"));
        // The list has 13 rows, but the headings "Music Library" and "Personal" take no position.
        // The remaining 11 are numbered 0 to 10, which puts the first playlist at 10.
        QCOMPARE(last.value(QStringLiteral("position")).toInt(), 10);
    }

    void withoutAServerEveryEntryOpensTheChooser()
    {
        Sidebar s;
        s.playlists.setPlaylists({playlist("p1", "Shared", "bob")});
        // With no server there is no user to own a playlist, so only the setting that shows all of
        // them keeps this row listed and position 10 filled.
        s.player.showAllSongList = true;
        s.setup.setShowSetup(false);
        // The flag is cleared after every position, so each of the nine entries has to raise the
        // chooser by itself. The depth check further down shows that none of them pushed a page as
        // well.
        for (int position = 0; position <= 8; ++position) {
            s.controller.activate(position);
            QVERIFY2(s.setup.showSetup(), qPrintable(QString::number(position)));
            s.setup.setShowSetup(false);
        }
        s.controller.openLibrarySettings();
        QVERIFY(s.setup.showSetup());
        s.setup.setShowSetup(false);
        // The return value tells the caller whether to show a menu. Without a server it is false
        // and the chooser comes up instead.
        QVERIFY(!s.controller.openPlaylistMenu());
        QVERIFY(s.setup.showSetup());
        QCOMPARE(s.router.depth(), 1);

        // playlist entries still navigate
        s.setup.setShowSetup(false);
        s.controller.activate(10);
        QVERIFY(!s.setup.showSetup());
        QCOMPARE(s.topPageInfo(), (PageInfo{QStringLiteral("song_list"), QStringLiteral("Shared"), QString(), QStringLiteral("p1"), false}));
    }

    // Follows one router through a series of clicks, so each depth below builds on the steps
    // before it: a click on the page already on top adds nothing, and any other entry but the
    // first pushes one page.
    void entriesPushTheirPagesOnce()
    {
        Locale use("zh");
        Sidebar s;
        s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        s.controller.activate(1);
        s.settle();
        QCOMPARE(s.topPageInfo(), (PageInfo{QStringLiteral("all_music"), QStringLiteral("全部音乐"), QString(), QString(), false}));
        QCOMPARE(s.controller.selectedSidebarIndex(), 1);
        // The list of all songs is already on top, so the depth stays at 2, the root plus one
        // page.
        s.controller.activate(1);
        s.settle();
        QCOMPARE(s.router.depth(), 2);

        s.controller.activate(6);
        s.settle();
        QCOMPARE(s.topPageInfo().pageTitle, QStringLiteral("我喜欢的音乐"));
        s.controller.activate(1);
        s.settle();
        // Root, all songs, favorites, all songs: the second visit is pushed anew and does not
        // return to the earlier page further down the stack.
        QCOMPARE(s.router.depth(), 4);
        QCOMPARE(s.topPageInfo().type, QStringLiteral("all_music"));

        // An album's songs mark "Songs", yet the click still opens the whole list.
        s.router.push(AppRouter::locationOf(QStringLiteral("/songs"),
                                            PageInfo{QStringLiteral("album"), QStringLiteral("One"), QString(),
                                                     QStringLiteral("al1"), false}.toJson()));
        s.settle();
        QCOMPARE(s.controller.selectedSidebarIndex(), 1);
        s.controller.activate(1);
        s.settle();
        // The album page made the depth 5 and the click makes it 6. The repeat check must
        // therefore compare the page and not just the marked row, which was 1 before the click
        // too.
        QCOMPARE(s.router.depth(), 6);
        QCOMPARE(s.topPageInfo().type, QStringLiteral("all_music"));

        s.controller.activate(4);
        s.settle();
        QCOMPARE(s.topPageInfo(), (PageInfo{QStringLiteral("folder"), QStringLiteral("根目录"), QString(), QString(), false}));
        s.controller.activate(5);
        s.settle();
        QCOMPARE(s.router.top().settings.name, std::optional<QString>(QStringLiteral("genres")));
        QCOMPARE(s.controller.selectedSidebarIndex(), 5);

        // The first entry behaves differently from the others: it unwinds the whole stack, here 8
        // deep, down to the root instead of pushing another page.
        s.controller.activate(0);
        s.settle();
        QCOMPARE(s.router.depth(), 1);
        QCOMPARE(s.controller.selectedSidebarIndex(), 0);
    }

    // Owner and setting combine as follows: showing all ignores the owner, with or without a
    // server, while showing only one's own needs a user to match against and so lists nothing
    // without a server.
    void playlistsFollowTheirOwner_data()
    {
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("own only") << false << true << QStringList{"a1", "a2"};
        QTest::newRow("all") << true << true << QStringList{"a1", "b1", "a2"};
        QTest::newRow("own only, no server") << false << false << QStringList{};
        QTest::newRow("all, no server") << true << false << QStringList{"a1", "b1", "a2"};
    }

    void playlistsFollowTheirOwner()
    {
        QFETCH(bool, showAll);
        QFETCH(bool, withServer);
        QFETCH(QStringList, visible);
        Sidebar s;
        if (withServer)
            s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        s.player.showAllSongList = showAll;
        // The foreign playlist sits between the two own ones, so the comparison also proves that
        // filtering keeps the model's order.
        s.playlists.setPlaylists({playlist("a1", "A1", "ann"), playlist("b1", "B1", "bob"), playlist("a2", "A2", "ann")});
        QStringList ids;
        for (const SongListRow& row : s.controller.visiblePlaylists())
            ids << row.itemId;
        QCOMPARE(ids, visible);
    }

    // Only the audio station rows expect a subtitle made from the creation time. The same playlist
    // on a subsonic server has an empty one.
    void playlistSelectionAndSubtitle_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("subsonic") << QStringLiteral("en") << int(MusicServerType::subsonic) << QString();
        QTest::newRow("audio station en") << QStringLiteral("en") << int(MusicServerType::audioStation) << QStringLiteral("Created at: 5 days ago");
        QTest::newRow("audio station zh") << QStringLiteral("zh") << int(MusicServerType::audioStation) << QStringLiteral("创建于 5天前");
    }

    void playlistSelectionAndSubtitle()
    {
        QFETCH(QString, locale);
        QFETCH(int, kind);
        QFETCH(QString, subtitle);
        Locale use(qPrintable(locale));
        Sidebar s;
        s.server = makeServer(MusicServerType(kind), QStringLiteral("ann"));
        SongListRow smart = playlist("a2", "A2", "ann");
        // Having rules is what turns the last field of the page info to true in the comparison
        // below.
        smart.rules = QStringLiteral("{\"all\":[]}");
        smart.createTime = QDateTime(QDate(2026, 3, 5), QTime(11, 0));
        s.playlists.setPlaylists({playlist("a1", "A1", "ann"), smart});

        // Playlists start at 10, so 11 is the second listed one, "a2".
        s.controller.activate(11);
        s.settle();
        QCOMPARE(s.topPageInfo(), (PageInfo{QStringLiteral("song_list"), QStringLiteral("A2"), subtitle, QStringLiteral("a2"), true}));
        QCOMPARE(s.controller.selectedSidebarIndex(), 11);
        // The repeat rule of the fixed entries holds for playlists too: the page is already on top
        // and the depth stays at 2.
        s.controller.activate(11);
        QCOMPARE(s.router.depth(), 2);

        // a playlist that is not listed selects the expander
        s.router.push(AppRouter::locationOf(QStringLiteral("/songs"),
                                            PageInfo{QStringLiteral("song_list"), QStringLiteral("X"), {}, QStringLiteral("gone"), false}.toJson()));
        s.settle();
        QCOMPARE(s.controller.selectedSidebarIndex(), 9);
    }

    // A selected value of -1 means that no entry is marked. The song rows show that the query
    // decides between entries on one path: local_music marks 7, while another type falls back to
    // "Songs" at 1.
    void routesSelectEntriesAndButtons_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("themeEnabled");
        QTest::addColumn<bool>("settingsEnabled");
        QTest::newRow("home") << QStringLiteral("/") << 0 << true << true;
        QTest::newRow("albums") << QStringLiteral("/albums") << 2 << true << true;
        QTest::newRow("artists") << QStringLiteral("/artists") << 3 << true << true;
        QTest::newRow("downloads") << QStringLiteral("/downloads") << 8 << true << true;
        QTest::newRow("local") << QStringLiteral("/songs?type=local_music") << 7 << true << true;
        QTest::newRow("other song list") << QStringLiteral("/songs?type=album") << 1 << true << true;
        // The storage page leaves both buttons enabled although its path starts with "/settings".
        // A button is disabled only on its own page, so matching by prefix would break this row.
        QTest::newRow("storage") << QStringLiteral("/settings/storage") << -1 << true << true;
        QTest::newRow("settings") << QStringLiteral("/settings") << -1 << true << false;
        QTest::newRow("theme") << QStringLiteral("/settings/theme") << -1 << false << true;
    }

    void routesSelectEntriesAndButtons()
    {
        QFETCH(QString, location);
        QFETCH(int, selected);
        QFETCH(bool, themeEnabled);
        QFETCH(bool, settingsEnabled);
        Sidebar s;
        s.controller.setShellReady(true);
        QVERIFY(!s.controller.backEnabled());
        // The router already stands at "/". Pushing it would add a second page and enable the back
        // button, which the home row expects to be disabled.
        if (location != QLatin1String("/"))
            s.router.push(location);
        s.settle();
        QCOMPARE(s.controller.selectedSidebarIndex(), selected);
        QCOMPARE(s.controller.selectionVisible(), selected >= 0);
        // selectedIndex() never turns negative here. On a settings page the controller answers 0
        // and tells through selectionVisible() that the mark is hidden, so a view has to read the
        // two together.
        QCOMPARE(s.controller.selectedIndex(), std::max(0, selected));
        QCOMPARE(s.controller.themeEnabled(), themeEnabled);
        QCOMPARE(s.controller.settingsEnabled(), settingsEnabled);
        QCOMPARE(s.controller.backEnabled(), location != QLatin1String("/"));

        // a pop back to "/" selects the suggestions again
        s.controller.back();
        s.settle();
        QCOMPARE(s.controller.selectedSidebarIndex(), 0);
        QVERIFY(!s.controller.backEnabled());
    }

    // The rows fix what wins when several states hold at once: offline mode is told ahead of the
    // backup line, and a running scan takes the place of the song count. The first row sets all
    // three flags and expects only "Offline Mode, Scanning".
    void statusTooltip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("offline scanning") << QStringLiteral("en") << true << true << true << QStringLiteral("Offline Mode, Scanning");
        QTest::newRow("backup count") << QStringLiteral("en") << false << true << false << QStringLiteral("Backup network, 12 songs");
        QTest::newRow("main zh") << QStringLiteral("zh") << false << false << false << QStringLiteral("主线路, 12 首歌曲");
    }

    void statusTooltip()
    {
        QFETCH(QString, locale);
        QFETCH(bool, offline);
        QFETCH(bool, backup);
        QFETCH(bool, scanning);
        QFETCH(QString, tooltip);
        Locale use(qPrintable(locale));
        Sidebar s;
        // Asked before a server is set, so it also covers the null server: the text still has its
        // two parts, with a count of 0.
        QCOMPARE(s.controller.statusTooltip(), appLocalizations().pick(QStringLiteral("Main network, 0 songs"), QStringLiteral("主线路, 0 首歌曲")));
        s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        MusicServerInfo info;
        info.scanStatus = ScanStatus{scanning, 12, 0, std::nullopt};
        s.server->info = info;
        // No settling is needed before the comparison, because the tooltip is worked out from the
        // network state at the moment it is asked for.
        s.network.setOfflineMode(offline);
        s.network.setUseBackupLine(backup);
        QCOMPARE(s.controller.statusTooltip(), tooltip);
    }

    // Without a usable network the title bar's badge shows and the status says why; a server
    // that answers makes the network usable whatever the platform reports; the badge reconnects,
    // or opens the settings where offline mode was chosen.
    void offlineBadgeFollowsTheNetwork()
    {
        Locale use("en");
        Sidebar s;
        s.setup.setShowSetup(false);
        s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        QSignalSpy changes(&s.controller, &SidebarController::changed);
        // An empty report means that the platform sees no connection. The badge and the changed
        // signal are both checked without draining the bus, so this change has to reach the
        // controller directly.
        s.network.onConnectivityChanged({});
        QVERIFY(s.controller.networkOffline());
        QVERIFY(!changes.isEmpty());
        QCOMPARE(s.controller.statusTooltip(), QStringLiteral("No network, 0 songs"));
        QCOMPARE(s.controller.texts().value(QStringLiteral("offline")).toString(), QStringLiteral("Offline"));
        // Here the network is missing but offline mode is not chosen, so the click asks for a
        // reconnect and the counter goes to 1.
        s.controller.openOffline();
        QCOMPARE(s.reconnects, 1);

        s.network.onServerReached();
        QVERIFY(!s.controller.networkOffline());
        QCOMPARE(s.controller.statusTooltip(), QStringLiteral("Main network, 0 songs"));
        // the platform reporting the network gone again forgets what answered before
        s.network.onConnectivityChanged({ConnectivityType::wifi});
        s.network.onConnectivityChanged({});
        QVERIFY(s.controller.networkOffline());

        s.network.setOfflineMode(true);
        QCOMPARE(s.controller.texts().value(QStringLiteral("offline")).toString(), QStringLiteral("Offline Mode"));
        // The same call now opens the settings, because offline mode was the user's choice. The
        // counter staying at 1 shows that no reconnect was tried alongside.
        s.controller.openOffline();
        s.settle();
        QCOMPARE(s.reconnects, 1);
        QCOMPARE(s.top(), QStringLiteral("/settings"));
    }

    // The badge while a synchronisation of the current server was cut off by its silence: it
    // says the copy is incomplete and will be finished, gives way to what says more (offline
    // mode, no network, a server that does not answer), and goes once a synchronisation ends
    // whole or another server is current. A cut of another server's copy says nothing here. A
    // synchronisation that failed otherwise says so, with its reason; one that left items it
    // could not read says part of the library could not be read, with how many.
    void badgeTellsOfAnUnfinishedCopy_data()
    {
        QTest::addColumn<QString>("locale");
        // Each row is a small script whose steps run in order on one sidebar, and only the state
        // after the last step is compared. A step's name has to match a branch of the test's loop,
        // as an unknown one would change nothing.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("badge");  // "": hidden
        QTest::addColumn<QString>("tipHolds");
        const QString en = QStringLiteral("Library copy incomplete, it will be finished");
        const QString zh = QStringLiteral("资料库副本不完整，稍后将自动补全");
        const QString failedEn = QStringLiteral("Library copy failed, it will be tried again");
        const QString failedZh = QStringLiteral("资料库同步失败，稍后将自动重试");
        const QString unreadEn = QStringLiteral("Part of the library could not be read");
        const QString unreadZh = QStringLiteral("部分资料库内容无法读取");
        const QString reason = QStringLiteral("Malformed XML: Premature end of document");
        QTest::newRow("failed") << "en" << QStringList{"failed"} << failedEn << reason;
        QTest::newRow("failed, Chinese") << "zh" << QStringList{"failed"} << failedZh << reason;
        QTest::newRow("failed, then finished") << "en" << QStringList{"failed", "whole"} << QString() << QString();
        QTest::newRow("unreadable items") << "en" << QStringList{"unreadable"} << unreadEn << QStringLiteral("12 items");
        QTest::newRow("unreadable items, Chinese") << "zh" << QStringList{"unreadable"} << unreadZh << QStringLiteral("12 项");
        QTest::newRow("unreadable, then read whole") << "zh" << QStringList{"unreadable", "whole"} << QString() << QString();
        // The latest end of a synchronisation replaces what the one before it left: after
        // unreadable items a cut shows the text of the cut alone.
        QTest::newRow("cut off after unreadable items") << "en" << QStringList{"unreadable", "cut"} << en << QString();
        QTest::newRow("cut off") << "en" << QStringList{"cut"} << en << QString();
        QTest::newRow("cut off, Chinese") << "zh" << QStringList{"cut"} << zh << QString();
        QTest::newRow("finished after") << "en" << QStringList{"cut", "whole"} << QString() << QString();
        QTest::newRow("another server's copy") << "en" << QStringList{"cutOther"} << QString() << QString();
        QTest::newRow("another server is current") << "en" << QStringList{"cut", "switched"} << QString() << QString();
        QTest::newRow("the server does not answer") << "en" << QStringList{"cut", "silent"} << QStringLiteral("Cannot reach the server") << QString();
        // The copy's state is kept while the silent server takes over the badge, so the text about
        // the incomplete copy comes back once the server answers.
        QTest::newRow("it answers again") << "zh" << QStringList{"cut", "silent", "answers"} << zh << QString();
        QTest::newRow("offline mode") << "en" << QStringList{"cut", "offline"} << QStringLiteral("Offline Mode") << QString();
    }
    void badgeTellsOfAnUnfinishedCopy()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, steps);
        QFETCH(QString, badge);
        QFETCH(QString, tipHolds);
        Locale use(qPrintable(locale));
        Sidebar s;
        s.setup.setShowSetup(false);
        s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        QSignalSpy changes(&s.controller, &SidebarController::changed);
        for (const QString& step : steps) {
            // The event's second value says whether the synchronisation was cut off, so "cut" and
            // "whole" differ in that flag alone. The branches below add the failure flag with its
            // reason, or the number of unreadable items.
            if (step == QLatin1String("cut") || step == QLatin1String("whole"))
                s.bus.fire(LibrarySyncEndedEvent{s.server->id(), step == QLatin1String("cut")});
            else if (step == QLatin1String("failed"))
                s.bus.fire(LibrarySyncEndedEvent{s.server->id(), false, true,
                                                 QStringLiteral("Malformed XML: Premature end of document")});
            else if (step == QLatin1String("unreadable"))
                s.bus.fire(LibrarySyncEndedEvent{s.server->id(), false, false, {}, 12});
            else if (step == QLatin1String("cutOther"))
                s.bus.fire(LibrarySyncEndedEvent{QStringLiteral("another"), true});
            else if (step == QLatin1String("switched")) {
                // The new server goes in before the event is fired, because the controller looks
                // up the current server through its hook and would otherwise still find the old
                // one.
                s.server = makeServer(MusicServerType::navidrome, QStringLiteral("bo"));
                s.bus.fire(ServerChangedEvent{true});
            } else if (step == QLatin1String("silent") || step == QLatin1String("answers"))
                s.network.setServerUnreachable(step == QLatin1String("silent"));
            else if (step == QLatin1String("offline"))
                s.network.setOfflineMode(true);
            // Each step is delivered before the next one runs, so a later step meets the state
            // that the earlier one left in the controller.
            s.settle();
        }
        // The badge shows when any of these three holds. Its text is compared only then, so a row
        // that expects it hidden passes on the flags, whatever text the controller would offer.
        const bool shown = s.controller.networkOffline() || s.controller.serverUnreachable()
            || s.controller.libraryCopyUnfinished();
        QCOMPARE(shown ? s.controller.texts().value(QStringLiteral("offline")).toString() : QString(), badge);
        const QString tip = s.controller.texts().value(QStringLiteral("offlineTip")).toString();
        // Rows without an expected part hold an empty string, which any tip contains, so the check
        // bites only for the failure reason and the item count.
        QVERIFY2(tip.contains(tipHolds), qPrintable(tip));
        // Applies to every row, so even the end of another server's synchronisation has to come
        // with at least one changed signal while the badge stays hidden.
        QVERIFY(!changes.isEmpty());
    }

    // Where the server tells no song count (or a failed status's 0), the mirror's songs are told.
    void statusTooltipCountsTheMirrorWithoutAScanCount_data()
    {
        // A reported 0 is treated like no report at all, so the three stored songs are counted in
        // both cases. A count above 0 wins over the mirror: 12 is told although only 3 songs are
        // stored.
        QTest::addColumn<int>("reported");  // -1: no scan status
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("no scan status") << -1 << QStringLiteral("Main network, 3 songs");
        QTest::newRow("count 0") << 0 << QStringLiteral("Main network, 3 songs");
        QTest::newRow("the server's count") << 12 << QStringLiteral("Main network, 12 songs");
    }
    void statusTooltipCountsTheMirrorWithoutAScanCount()
    {
        QFETCH(int, reported);
        QFETCH(QString, tooltip);
        Locale use("en");
        // Declared before the sidebar, so the database is there when the controller is built and
        // is taken down only after the controller is gone.
        test::DatabaseFixture database;
        Sidebar s;
        s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        MusicServerInfo info;
        if (reported >= 0)
            info.scanStatus = ScanStatus{false, reported, 0, std::nullopt};
        s.server->info = info;
        QList<SongRow> songs;
        // The songs carry the current server's id. The count told is that of this server's mirror,
        // which is why the server has to exist before the rows are made.
        for (const char* id : {"s1", "s2", "s3"})
            songs << SongRow::fromServer(test::fixtureSong(QString::fromLatin1(id), QStringLiteral("subsonic"), s.server->id()));
        test::runTask(saveSongs(songs));
        // A sync's end is when the mirror's count changes.
        BackgroundTaskEvent ended;
        ended.type = BackgroundTaskType::loadingData;
        s.bus.fire(ended);
        s.settle();
        // The text is polled because the count need not have arrived when the bus is drained. On
        // failure the message shows the text the controller was still giving.
        QVERIFY2(test::waitUntil([&] { return s.controller.statusTooltip() == tooltip; }),
                 qPrintable(s.controller.statusTooltip()));
    }

    // The toggle names what a click would bring, not the present state: with all playlists shown
    // it reads "Show Personal Playlists". The jellyfin row has no such toggle, and the other items
    // keep their order.
    void playlistMenuOffersWhatTheServerAllows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("subsonic personal") << int(MusicServerType::subsonic) << false << false
                                           << QStringList{"Create Playlist", "Import Playlist", "", "Show All Playlists",
                                                          "Synchronize playlists data", "Custom Sorting"};
        QTest::newRow("navidrome all") << int(MusicServerType::navidrome) << false << true
                                       << QStringList{"Create Playlist", "Import Playlist", "", "Show Personal Playlists",
                                                      "Synchronize playlists data", "Custom Sorting"};
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << false << false
                                  << QStringList{"Create Playlist", "Import Playlist", "", "Synchronize playlists data", "Custom Sorting"};
    }

    void playlistMenuOffersWhatTheServerAllows()
    {
        QFETCH(int, kind);
        QFETCH(bool, direct);
        QFETCH(bool, showAll);
        QFETCH(QStringList, menu);
        Sidebar s;
        s.server = makeServer(MusicServerType(kind), QStringLiteral("ann"));
        s.server->directMode = direct;
        s.player.showAllSongList = showAll;
        QCOMPARE(titles(s.controller.playlistMenu()), menu);
        // Item 1 is the import entry. It must not carry an "enabled" key at all, so a value of
        // true would fail this check as well.
        QVERIFY(!s.controller.playlistMenu().at(1).toMap().contains(QStringLiteral("enabled")));
    }

    // Menu choices arrive as string keys and not as positions, so they stay valid where a server's
    // menu leaves an item out.
    void playlistMenuActions()
    {
        Sidebar s;
        s.server = makeServer(MusicServerType::subsonic, QStringLiteral("ann"));
        s.controller.choosePlaylistMenu(QStringLiteral("toggle"));
        QVERIFY(s.player.showAllSongList);
        s.controller.choosePlaylistMenu(QStringLiteral("sync"));
        QCOMPARE(s.syncIds.size(), 1);
        // Each request carries an id of six letters or digits, matched by shape as its value is
        // not fixed. A failed size check above returns from the test, so the first item is read
        // only when there is one.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{6}$")).match(s.syncIds[0]).hasMatch());
        s.controller.choosePlaylistMenu(QStringLiteral("import"));
        QCOMPARE(s.imports, 1);
        s.controller.choosePlaylistMenu(QStringLiteral("reorder"));
        QCOMPARE(s.router.top().settings.name, std::optional<QString>(QStringLiteral("playlistsReorder")));
        s.controller.openLibrarySettings();
        QCOMPARE(s.router.top().settings.name, std::optional<QString>(QStringLiteral("librarySettings")));
        // The page is told which server to show through its "id" property, so the name alone would
        // not prove that the right settings open.
        QCOMPARE(s.router.top().properties.value(QStringLiteral("id")).toString(), s.server->id());
    }
};

// Runs the tests on a core application without a GUI, so nothing here may need a window or a font.
// The moc include after it is required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestSidebarController)
#include "tst_sidebar_controller.moc"
