// The hooks the program itself fills. A hook a test injects proves nothing about the running
// window: every hook of the program's own composition must be set, and every hook set the
// sources declare as the program's (a programDefaults() or an app-wide accessor) is checked here.

#include "app/artist_navigation/artist_openers.h"
#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/shell/shell_context.h"
#include "app/startup/init_globals.h"
#include "app/startup/init_players.h"
#include "app/startup/program_start.h"
#include "app/startup/server_session_watcher.h"
#include "lyrics/desktop_lyric/desktop_lyric_sync.h"
#include "lyrics/lyric_search.h"
#include "pages/add_to_playlist/add_to_playlist_controller.h"
#include "pages/albums/albums_page_controller.h"
#include "pages/artists/artist_detail_controller.h"
#include "pages/artists/artists_page_controller.h"
#include "pages/delete_local_files/delete_local_files_controller.h"
#include "pages/downloads/download_manage_controller.h"
#include "pages/downloads/download_settings_controller.h"
#include "pages/genres/genre_detail_controller.h"
#include "pages/genres/genres_page_controller.h"
#include "pages/home/home_page_controller.h"
#include "app/playlist_files/playlist_file_actions.h"
#include "pages/lists/list_action_environment.h"
#include "pages/library_tools/duplicate_detail_controller.h"
#include "pages/library_tools/duplicate_detection_controller.h"
#include "pages/library_tools/unorganized_songs_controller.h"
#include "pages/lists/play_list.h"
#include "pages/lyrics_page/lyrics_page_controller.h"
#include "pages/playlists_reorder/playlists_reorder_controller.h"
#include "pages/now_playing/song_panel_openers.h"
#include "pages/program/program_composition.h"
#include "pages/song_info/song_info_controller.h"
#include "pages/song_menu/song_menu_controller.h"
#include "pages/songs/song_list_page_controller.h"
#include "pages/storage/storage_page_controller.h"
#include "pages/switch_lyrics/switch_lyrics_controller.h"
#include "pages/transfer/data_transfer_controller.h"
#include "pages/transfer/qr_receive_controller.h"
#include "pages/transfer/qr_scan_controller.h"
#include "pages/tv_now_playing/tv_now_playing_controller.h"
#include "pages/tv_song_card/tv_song_card_model.h"
#include "pages/tv_song_list/tv_song_list_controller.h"
#include "pages/tv_home/tv_home_controller.h"
#include "pages/tv_shell/tv_shell_controller.h"

#include <QDirIterator>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

using namespace velorin;

namespace {

using AnyHook = std::function<void()>;

// A new hook makes these fail to compile until it is listed below.
static_assert(sizeof(SessionHooks) == 14 * sizeof(AnyHook));
// The sums work because std::function has one size whatever its signature. With a 32-byte
// std::function, six hooks make 192 bytes and a seventh makes 224, which breaks the equality. When
// one of these lines fails, add the new hook's row in initTestCase() first and raise the number
// last, since the number alone checks nothing.
static_assert(sizeof(ShellShortcuts::Hooks) == 6 * sizeof(AnyHook));
// Eight hooks but five rows below: the other three are the ones that may stay empty because the
// sidebar has a fallback for them.
static_assert(sizeof(SidebarController::Hooks) == 8 * sizeof(AnyHook));
// Nine hooks but eight rows below, as needsMobilePrompt may be empty and so gets no row.
static_assert(sizeof(PlayListHooks) == 9 * sizeof(AnyHook));
static_assert(sizeof(HomePageEnvironment) == 6 * sizeof(AnyHook));
static_assert(sizeof(DataTransferEnvironment) == 8 * sizeof(AnyHook));
static_assert(sizeof(QrReceiveEnvironment) == 2 * sizeof(AnyHook));
static_assert(sizeof(QrScanEnvironment) == 3 * sizeof(AnyHook));
static_assert(sizeof(TvShellEnvironment) == 6 * sizeof(AnyHook));
static_assert(sizeof(TvHomeEnvironment) == 10 * sizeof(AnyHook));
// A pointer member is counted apart from the hooks. The sum holds as long as the compiler adds no
// padding: with 32-byte hooks and 8-byte pointers this is 3 * 32 + 8 = 104 bytes.
static_assert(sizeof(DuplicateDetectionEnvironment) == 3 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(DuplicateDetailEnvironment) == 9 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(UnorganizedSongsEnvironment) == 5 * sizeof(AnyHook));
static_assert(sizeof(SongInfoEnvironment) == 14 * sizeof(AnyHook) + sizeof(EventBus*));
// Only one member here is a hook, so every other member is added by its own type. The two
// durations and the plain pointer have no row below; the hook, the byte array and the shared
// pointer do.
static_assert(sizeof(TransferReceiverOptions) == sizeof(AnyHook) + 2 * sizeof(std::chrono::milliseconds)
              + sizeof(const void*) + sizeof(QByteArray) + sizeof(std::shared_ptr<TurnedAwayPeers>));
// 14 hooks and the first-load delay
static_assert(sizeof(SongListPageEnvironment) == 14 * sizeof(AnyHook) + alignof(AnyHook));
static_assert(sizeof(ListActionEnvironment) == 9 * sizeof(AnyHook));
static_assert(sizeof(PlaylistFileEnvironment) == 7 * sizeof(AnyHook));

// two hooks and three pointers
static_assert(sizeof(TvNowPlayingEnvironment) == 2 * sizeof(AnyHook) + 3 * sizeof(void*));
static_assert(sizeof(TvSongCardEnvironment) == 3 * sizeof(AnyHook));
// The song-list set is embedded by value. A hook added to it changes both sides of this line
// equally, so it is that type's own assertion that fails, not this one.
static_assert(sizeof(TvSongListEnvironment) == 2 * sizeof(AnyHook) + sizeof(SongListPageEnvironment));
static_assert(sizeof(ArtistOpenerHooks) == 3 * sizeof(AnyHook));
static_assert(sizeof(StartupHooks) == 3 * sizeof(AnyHook));
static_assert(sizeof(DesktopLyricEnvironment) == 3 * sizeof(AnyHook));
// four hooks and the HTTP client
static_assert(sizeof(LyricSearchEnvironment) == 4 * sizeof(AnyHook) + sizeof(void*));
static_assert(sizeof(LyricsPageEnvironment) == 4 * sizeof(AnyHook));
static_assert(sizeof(SwitchLyricsEnvironment) == 8 * sizeof(AnyHook));
static_assert(sizeof(SongMenuEnvironment) == 10 * sizeof(AnyHook));
static_assert(sizeof(AddToPlaylistEnvironment) == 9 * sizeof(AnyHook));
// Eleven hooks and the bus give twelve rows below. The bus is tested against nullptr there, as a
// pointer has no empty state of its own.
static_assert(sizeof(ArtistDetailEnvironment) == 11 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(ArtistsPageEnvironment) == 9 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(GenreDetailEnvironment) == 6 * sizeof(AnyHook));
static_assert(sizeof(GenresPageEnvironment) == 4 * sizeof(AnyHook));
static_assert(sizeof(DownloadSettingsEnvironment) == 8 * sizeof(AnyHook));
static_assert(sizeof(DownloadManageEnvironment) == 3 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(StoragePageEnvironment) == 7 * sizeof(AnyHook));
static_assert(sizeof(PlaylistsReorderEnvironment) == 3 * sizeof(AnyHook));

// The hook sets the sources declare as the program's: a programDefaults() of their own, or an
// app-wide accessor returning one.
QSet<QString> declaredHookSets()
{
    // Captures the return type of a static programDefaults() that takes no arguments. For example,
    // "static HomePageEnvironment programDefaults();" gives "HomePageEnvironment". The spacing
    // must be just that, and a qualified or reference return type does not match.
    static const QRegularExpression defaults(QStringLiteral(R"(static (\w+) programDefaults\(\);)"));
    // Matches a free function that returns a reference to a set, such as "ArtistOpenerHooks&
    // artistOpenerHooks();". With the multiline option, ^ means the start of each line, so
    // indented member functions are passed over. A leading const, an argument, or a type name with
    // another ending also keeps a declaration out.
    static const QRegularExpression accessor(QStringLiteral(R"(^(\w+(?:Hooks|Environment|Options))& \w+\(\);)"),
                                             QRegularExpression::MultilineOption);
    // A set, because one type may be declared both ways or turn up in several headers, and it
    // needs checking only once.
    QSet<QString> sets;
    // The folder is compiled in, so the test needs the source tree at the place it was built from.
    // A folder that does not exist gives an iterator with no entries and no error, which is why
    // everyHookSetIsChecked() first looks for a name it knows.
    QDirIterator headers(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src"), {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (headers.hasNext()) {
        QFile file(headers.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Both patterns have exactly one capturing group, the type name, because the endings in
        // the accessor pattern sit in a non-capturing group. That lets one loop read captured(1)
        // for either.
        for (const QRegularExpression* pattern : {&defaults, &accessor}) {
            for (auto it = pattern->globalMatch(text); it.hasNext();)
                sets.insert(it.next().captured(1));
        }
    }
    return sets;
}

// Sets the program fills where it builds them, not in one place a test can read: the search
// page fills what its app-wide set leaves empty when it is made.
const QStringList kFilledWhereUsed{QStringLiteral("SearchPageHooks")};

// Hooks whose feature is not built yet; each one set later makes its row pass unexpectedly,
// which fails until it leaves this list.
// The delete-songs confirmation panel is built with the song-list menus.
const QStringList kAwaitingTheirFeature{};

} // namespace

// Composes the program once, then judges it from two sides. initTestCase() reads each hook and
// notes its name and whether it is filled; everyHookIsFilled() turns those notes into one test row
// each. Beside that, checking() notes the type names that were looked at, and
// everyHookSetIsChecked() compares them with the names found in the headers. The size assertions
// above cover a new hook in a known set, the header scan covers a whole new set.
class TestProgramComposition : public QObject {
    Q_OBJECT

private:
    // The name is the row's tag, the text of its failure message and the key looked up in
    // kAwaitingTheirFeature, so it has to be unique and spelled alike there. Only the yes or no is
    // kept, which lets the environments themselves be locals of initTestCase().
    QList<QPair<QString, bool>> m_hooks;
    // Holds C++ type names exactly as the header patterns capture them. A misspelt name leaves the
    // real set reported as not checked.
    QSet<QString> m_checkedSets;
    // The session hooks are made from references to this engine and the window below, so both are
    // members and stay alive through all tests. Members are destroyed in reverse order, so the
    // window goes before the engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Takes the plain literals used for most rows; names put together at run time, such as the
    // route rows, use the QString overload. A std::function converts to bool only explicitly,
    // which is why the callers write bool(hook).
    void add(const char* name, bool filled) { add(QString::fromLatin1(name), filled); }
    void add(const QString& name, bool filled) { m_hooks.append({name, filled}); }
    // The rows below come from this hook set.
    void checking(const char* set) { m_checkedSets.insert(QString::fromLatin1(set)); }

private slots:
    // Qt Test runs this once before any test function or data function, so m_hooks and
    // m_checkedSets are complete when they are read. An empty hook is not a failure here; it is
    // recorded as false, so that one gap does not hide the ones after it.
    void initTestCase()
    {
        // Composition has to come before every read below. Several sets are app-wide objects
        // reached by reference, and reading them earlier would show them as they were before the
        // program filled them.
        composeProgram();
        installProgramPlayers();
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();

        // All fourteen hooks counted by the size assertion get a row. There is no checking() call,
        // because a function that takes the engine and window matches neither header pattern.
        const SessionHooks session = programSessionHooks(*m_engine, *m_window);
        add("session.reloadPlaylists", bool(session.reloadPlaylists));
        add("session.startAutoDownload", bool(session.startAutoDownload));
        add("session.startLibrarySync", bool(session.startLibrarySync));
        add("session.refreshDownloadQueue", bool(session.refreshDownloadQueue));
        add("session.refreshLatestVersion", bool(session.refreshLatestVersion));
        add("session.checkServerConnection", bool(session.checkServerConnection));
        add("session.clearHomeModels", bool(session.clearHomeModels));
        add("session.navigateHome", bool(session.navigateHome));
        add("session.autoPlayCountdown", bool(session.autoPlayCountdown));
        add("session.afterNextFrame", bool(session.afterNextFrame));
        add("session.initPlayers", bool(session.initPlayers));
        add("session.finishInterruptedWork", bool(session.finishInterruptedWork));
        add("session.runLater", bool(session.runLater));
        add("session.now", bool(session.now));

        ShellContext& shell = ShellContext::instance();
        // These are the hooks of the live shell, not of a copy made for the test.
        // altSpaceOpensTheNowPlayingView() later sends a key through the same shortcuts object.
        const ShellShortcuts::Hooks& keys = shell.shortcuts().hooks();
        add("shortcuts.playerSettings", bool(keys.playerSettings));
        add("shortcuts.savePlayerSettings", bool(keys.savePlayerSettings));
        add("shortcuts.toggleFavorite", bool(keys.toggleFavorite));
        add("shortcuts.openFullScreenPlayer", bool(keys.openFullScreenPlayer));
        add("shortcuts.tvMode", bool(keys.tvMode));
        add("shortcuts.pagesHoldKeys", bool(keys.pagesHoldKeys));

        // currentServer, playerSettings and now fall back to the program's own when empty.
        const SidebarController::Hooks& sidebar = shell.sidebar().hooks();
        add("sidebar.reconnect", bool(sidebar.reconnect));
        add("sidebar.createPlaylist", bool(sidebar.createPlaylist));
        add("sidebar.importPlaylist", bool(sidebar.importPlaylist));
        add("sidebar.syncPlaylists", bool(sidebar.syncPlaylists));
        add("sidebar.showUpdateDialog", bool(sidebar.showUpdateDialog));
        // Asks for the model itself rather than for a hook: by now the shell must already own a
        // home model.
        add("models.home", shell.models().home() != nullptr);

        // No size assertion covers this struct and its function name is outside the header
        // patterns. A new source therefore needs its row added by hand, with nothing to remind of
        // it.
        const AppModels::Sources models = AppModels::programSources();
        add("models.player", models.player != nullptr);
        add("models.bus", models.bus != nullptr);
        add("models.hasServers", bool(models.hasServers));
        add("models.quoteCategories", bool(models.quoteCategories));
        add("models.fetchQuote", bool(models.fetchQuote));
        add("models.loadSuggestions", bool(models.loadSuggestions));
        add("models.reloadPlaylists", bool(models.reloadPlaylists));
        add("models.makeHome", bool(models.makeHome));

        // The name is found by the accessor pattern through its Options ending. No assertion
        // counts its members, so the header scan shows that the set is looked at but not that each
        // of its hooks is.
        checking("InitPlayersOptions");
        // Read by reference from the app-wide set, so this must stay after
        // installProgramPlayers().
        const InitPlayersOptions& players = initPlayersOptions();
        add("players.createPlaybackTracker", bool(players.createPlaybackTracker));
        add("players.setUpMediaSession", bool(players.setUpMediaSession));
        add("players.makeDlnaPlayer", bool(players.makeDlnaPlayer));

        // The empty braces pass a default-made argument, as only the two hooks read next matter
        // here. Since the function takes an argument, the header scan does not ask for this type
        // either.
        const LocalPlayer::Options player = programLocalPlayerOptions({});
        add("player.showErrorToast", bool(player.showErrorToast));
        add("player.serverReachable", bool(player.serverReachable));

        // Fourteen rows for the fourteen hooks. The first-load delay, which the size assertion
        // counts separately, is a value with no empty state to test and so has no row.
        checking("SongListPageEnvironment");
        const SongListPageEnvironment songs = SongListPageEnvironment::programDefaults();
        add("songs.playModes", bool(songs.playModes));
        add("songs.savePlayModes", bool(songs.savePlayModes));
        add("songs.server", bool(songs.server));
        add("songs.queueId", bool(songs.queueId));
        add("songs.currentSongKey", bool(songs.currentSongKey));
        add("songs.play", bool(songs.play));
        add("songs.fetcher", bool(songs.fetcher));
        add("songs.sortTypes", bool(songs.sortTypes));
        add("songs.saveSortTypes", bool(songs.saveSortTypes));
        add("songs.currentYear", bool(songs.currentYear));
        add("songs.tileContext", bool(songs.tileContext));
        add("songs.albumDetail", bool(songs.albumDetail));
        add("songs.rateAlbum", bool(songs.rateAlbum));
        add("songs.starAlbum", bool(songs.starAlbum));

        // This set comes from an app-wide accessor instead of programDefaults(), but its name must
        // be noted in the same way, since the header scan collects both kinds into one set.
        checking("ListActionEnvironment");
        const ListActionEnvironment& listActions = listActionEnvironment();
        add("listActions.server", bool(listActions.server));
        add("listActions.networkUsable", bool(listActions.networkUsable));
        add("listActions.confirm", bool(listActions.confirm));
        add("listActions.openDownloadPanel", bool(listActions.openDownloadPanel));
        add("listActions.openDeletePanel", bool(listActions.openDeletePanel));
        add("listActions.openAddToPlaylist", bool(listActions.openAddToPlaylist));
        add("listActions.unstarSongs", bool(listActions.unstarSongs));
        add("listActions.reloadPlaylists", bool(listActions.reloadPlaylists));
        add("listActions.leavePage", bool(listActions.leavePage));

        // The two sync hooks are separate members with separate rows: one being filled says
        // nothing about the other.
        checking("PlaylistFileEnvironment");
        const PlaylistFileEnvironment& playlistFiles = playlistFileEnvironment();
        add("playlistFiles.server", bool(playlistFiles.server));
        add("playlistFiles.networkUsable", bool(playlistFiles.networkUsable));
        add("playlistFiles.pickOpenFile", bool(playlistFiles.pickOpenFile));
        add("playlistFiles.pickSaveFile", bool(playlistFiles.pickSaveFile));
        add("playlistFiles.syncPlaylists", bool(playlistFiles.syncPlaylists));
        add("playlistFiles.syncPlaylistsAfterRunningSyncs", bool(playlistFiles.syncPlaylistsAfterRunningSyncs));
        add("playlistFiles.tellInterruptedImport", bool(playlistFiles.tellInterruptedImport));

        // Five rows for two hooks and three pointers. Each pointer is compared with nullptr, so
        // this shows that an object is there, not that it works.
        checking("TvNowPlayingEnvironment");
        const TvNowPlayingEnvironment tvNowPlaying = TvNowPlayingEnvironment::programDefaults();
        add("tvNowPlaying.popupOpen", bool(tvNowPlaying.popupOpen));
        add("tvNowPlaying.closeFullScreenPlayer", bool(tvNowPlaying.closeFullScreenPlayer));
        add("tvNowPlaying.inhibitor", tvNowPlaying.inhibitor != nullptr);
        add("tvNowPlaying.clock", tvNowPlaying.clock != nullptr);
        add("tvNowPlaying.player", tvNowPlaying.player != nullptr);
        checking("TvSongCardEnvironment");
        const TvSongCardEnvironment tvCard = TvSongCardEnvironment::programDefaults();
        add("tvSongCard.push", bool(tvCard.push));
        add("tvSongCard.pop", bool(tvCard.pop));
        add("tvSongCard.openArtist", bool(tvCard.openArtist));
        // The embedded list set is an object of its own, apart from the one read for the "songs."
        // rows. Only its play hook is looked at again here; the type's other hooks are covered by
        // those earlier rows alone.
        checking("TvSongListEnvironment");
        const TvSongListEnvironment tvList = TvSongListEnvironment::programDefaults();
        add("tvSongList.autoOpenPlayingPage", bool(tvList.autoOpenPlayingPage));
        add("tvSongList.openNowPlaying", bool(tvList.openNowPlaying));
        add("tvSongList.list.play", bool(tvList.list.play));

        // A set whose rows are deliberately one short of its hook count. When a hook here gains a
        // meaning for being empty, drop its row and say so beside it, as is done for
        // needsMobilePrompt.
        checking("PlayListHooks");
        const PlayListHooks play = PlayListHooks::programDefaults();
        add("play.excludeLongAudio", bool(play.excludeLongAudio));
        add("play.longAudioMinutes", bool(play.longAudioMinutes));
        add("play.trimAudioCache", bool(play.trimAudioCache));
        // needsMobilePrompt: empty is the program's rule, which reads the list's kind
        add("play.askMobilePlayback", bool(play.askMobilePlayback));
        add("play.loadingOverlay", bool(play.loadingOverlay));
        add("play.storeLocalSongs", bool(play.storeLocalSongs));
        add("play.startQueue", bool(play.startQueue));
        add("play.shuffle", bool(play.shuffle));

        // The hooks are only tested for being filled, never called, so reading this set loads no
        // home data and opens no page.
        checking("HomePageEnvironment");
        const HomePageEnvironment home = HomePageEnvironment::programDefaults();
        add("home.model", bool(home.model));
        add("home.albumMode", bool(home.albumMode));
        add("home.push", bool(home.push));
        add("home.pushNamed", bool(home.pushNamed));
        add("home.play", bool(home.play));
        add("home.tasks", bool(home.tasks));

        // The loader is a nested struct, and its members appear under "albums.loader." so that a
        // failing row names the exact place. No size assertion exists for this type: a new member
        // has to be added here by hand.
        checking("AlbumsPageEnvironment");
        const AlbumsPageEnvironment albums = AlbumsPageEnvironment::programDefaults();
        add("albums.loader.currentServer", bool(albums.loader.currentServer));
        add("albums.loader.albums", bool(albums.loader.albums));
        add("albums.loader.serverAlbums", bool(albums.loader.serverAlbums));
        add("albums.loader.albumSort", bool(albums.loader.albumSort));
        add("albums.loader.saveAlbumSort", bool(albums.loader.saveAlbumSort));
        add("albums.loader.bus", albums.loader.bus != nullptr);
        add("albums.menuContext", bool(albums.menuContext));
        add("albums.push", bool(albums.push));
        add("albums.currentYear", bool(albums.currentYear));
        add("albums.popupLayer", bool(albums.popupLayer));

        // As with the albums set, no assertion counts these hooks, so the eleven rows must be kept
        // in step with the struct by hand.
        checking("DeleteLocalFilesEnvironment");
        const DeleteLocalFilesEnvironment deletion = DeleteLocalFilesEnvironment::programDefaults();
        add("deleteLocalFiles.server", bool(deletion.server));
        add("deleteLocalFiles.networkUsable", bool(deletion.networkUsable));
        add("deleteLocalFiles.playingSongKey", bool(deletion.playingSongKey));
        add("deleteLocalFiles.reloadPlayingSong", bool(deletion.reloadPlayingSong));
        add("deleteLocalFiles.ownFolders", bool(deletion.ownFolders));
        add("deleteLocalFiles.close", bool(deletion.close));
        add("deleteLocalFiles.showLoading", bool(deletion.showLoading));
        add("deleteLocalFiles.hideLoading", bool(deletion.hideLoading));
        add("deleteLocalFiles.showSuccess", bool(deletion.showSuccess));
        add("deleteLocalFiles.showError", bool(deletion.showError));
        add("deleteLocalFiles.showPlain", bool(deletion.showPlain));

        // the panels the player views open: the song menu and the switch-lyrics dialog
        add("panels.songMenu", !songPanelTypes().songMenu.isEmpty());
        // The panels are values with isEmpty() instead of callable hooks, so being filled means
        // not empty. Neither a checking() call nor a size assertion goes with them.
        add("panels.switchLyrics", !songPanelTypes().switchLyrics.isEmpty());

        // Reading and restoring are separate hooks for both the servers and the custom API. A
        // program with only one half filled would still fail two of these eight rows or fewer,
        // each under its own name.
        checking("DataTransferEnvironment");
        const DataTransferEnvironment transfer = DataTransferEnvironment::programDefaults();
        add("transfer.servers", bool(transfer.servers));
        add("transfer.customApi", bool(transfer.customApi));
        add("transfer.restoreServers", bool(transfer.restoreServers));
        add("transfer.restoreCustomApi", bool(transfer.restoreCustomApi));
        add("transfer.hasCurrentServer", bool(transfer.hasCurrentServer));
        add("transfer.announceServers", bool(transfer.announceServers));
        add("transfer.hideServerSetup", bool(transfer.hideServerSetup));
        add("transfer.closePage", bool(transfer.closePage));
        checking("QrReceiveEnvironment");
        const QrReceiveEnvironment receive = QrReceiveEnvironment::programDefaults();
        add("qrReceive.receiverOptions", bool(receive.receiverOptions));
        add("qrReceive.openReceived", bool(receive.openReceived));
        checking("TransferReceiverOptions");
        // Here the hook is called, not only tested, because the options exist only as its result.
        // An empty std::function throws std::bad_function_call when called, so receiverOptions has
        // to be set for the rest of the rows to be collected at all.
        const TransferReceiverOptions receiver = receive.receiverOptions();
        add("qrReceive.lanAddress", bool(receiver.lanAddress));
        add("qrReceive.icon", !receiver.icon.isEmpty());
        // Being set is not enough: the pointer must be the very object that ofThisRun() returns. A
        // fresh TurnedAwayPeers would be non-null and still give false here. The null test comes
        // first so that two null pointers do not count as equal and filled.
        add("qrReceive.turnedAway", receiver.turnedAway && receiver.turnedAway == TurnedAwayPeers::ofThisRun());
        checking("QrScanEnvironment");
        const QrScanEnvironment scan = QrScanEnvironment::programDefaults();
        add("qrScan.frameSource", bool(scan.frameSource));
        add("qrScan.pickPicture", bool(scan.pickPicture));
        add("qrScan.openSender", bool(scan.openSender));

        // every page the route table names, in both layouts, has its file in the module
        for (const RouteDefinition& route : routeTable())
            for (const RoutePageFile* page : {&route.desktop, route.tv ? &*route.tv : nullptr})
                if (page)
                    add(QStringLiteral("routes.%1.%2").arg(route.path, page->page), RoutePages::inModule(qmlModuleUrl(page->file)));
        // the TV layout: "/" shows the shell, which reaches its exit and its tabs' pages
        checking("TvShellEnvironment");
        // The size assertion counts six hooks, and each has a row. pageSource is also put to use
        // just after, since a filled hook could still name a page that does not exist.
        const TvShellEnvironment tvShell = TvShellEnvironment::programDefaults();
        add("tvShell.popupShowing", bool(tvShell.popupShowing));
        add("tvShell.closePopup", bool(tvShell.closePopup));
        add("tvShell.askExit", bool(tvShell.askExit));
        add("tvShell.exitApp", bool(tvShell.exitApp));
        add("tvShell.moveToBack", bool(tvShell.moveToBack));
        add("tvShell.pageSource", bool(tvShell.pageSource));
        // Gives one row per tab, such as "tvShell.tab.TvSearchPane". The && keeps an empty
        // pageSource from being called: the tab rows then come out false beside the hook's own
        // row, and collecting goes on. A page name that leads to no file in the module gives false
        // too.
        for (const char* tab : {"TvNowPlayingPage", "TvSearchPane", "TvSettingsPage"})
            add(QStringLiteral("tvShell.tab.") + QString::fromLatin1(tab),
                tvShell.pageSource && RoutePages::inModule(tvShell.pageSource(QString::fromLatin1(tab))));
        // The size assertion's ten hooks all have rows, including now, which has no fallback noted
        // here as it has for the sidebar.
        checking("TvHomeEnvironment");
        const TvHomeEnvironment tvHome = TvHomeEnvironment::programDefaults();
        add("tvHome.model", bool(tvHome.model));
        add("tvHome.playlists", bool(tvHome.playlists));
        add("tvHome.albumMode", bool(tvHome.albumMode));
        add("tvHome.isPlaying", bool(tvHome.isPlaying));
        add("tvHome.currentItemId", bool(tvHome.currentItemId));
        add("tvHome.audioStation", bool(tvHome.audioStation));
        add("tvHome.now", bool(tvHome.now));
        add("tvHome.watched", bool(tvHome.watched));
        add("tvHome.push", bool(tvHome.push));
        add("tvHome.play", bool(tvHome.play));
        // The bus row stands apart from the three hook rows because the assertion counts it as a
        // pointer. Leaving it out would still compile, so the row has to be kept on purpose.
        checking("DuplicateDetectionEnvironment");
        const DuplicateDetectionEnvironment detection = DuplicateDetectionEnvironment::programDefaults();
        add("duplicateDetection.currentServer", bool(detection.currentServer));
        add("duplicateDetection.artistSongs", bool(detection.artistSongs));
        add("duplicateDetection.push", bool(detection.push));
        add("duplicateDetection.bus", detection.bus != nullptr);
        // Nine hooks and the bus. Some names also occur in other sets, such as push and play, so
        // the prefix is what keeps the row tags distinct.
        checking("DuplicateDetailEnvironment");
        const DuplicateDetailEnvironment detail = DuplicateDetailEnvironment::programDefaults();
        add("duplicateDetail.serverId", bool(detail.serverId));
        add("duplicateDetail.serverKind", bool(detail.serverKind));
        add("duplicateDetail.songsByItemIds", bool(detail.songsByItemIds));
        add("duplicateDetail.playlistCount", bool(detail.playlistCount));
        add("duplicateDetail.copy", bool(detail.copy));
        add("duplicateDetail.play", bool(detail.play));
        add("duplicateDetail.addToPlaylist", bool(detail.addToPlaylist));
        add("duplicateDetail.openDeletePanel", bool(detail.openDeletePanel));
        add("duplicateDetail.push", bool(detail.push));
        add("duplicateDetail.bus", detail.bus != nullptr);
        // copy, play and push share their names with the duplicate-detail hooks but belong to
        // another object, and each set is filled on its own, so both need rows.
        checking("UnorganizedSongsEnvironment");
        const UnorganizedSongsEnvironment unorganized = UnorganizedSongsEnvironment::programDefaults();
        add("unorganized.currentServer", bool(unorganized.currentServer));
        add("unorganized.artistSongs", bool(unorganized.artistSongs));
        add("unorganized.copy", bool(unorganized.copy));
        add("unorganized.play", bool(unorganized.play));
        add("unorganized.push", bool(unorganized.push));
        // Fourteen hooks and one bus, fifteen rows, in step with the size assertion. Hooks that
        // only show something, such as showError and loadingOverlay, are held to the same rule as
        // those that fetch data.
        checking("SongInfoEnvironment");
        const SongInfoEnvironment info = SongInfoEnvironment::programDefaults();
        add("songInfo.currentServer", bool(info.currentServer));
        add("songInfo.songDetail", bool(info.songDetail));
        add("songInfo.searchLyrics", bool(info.searchLyrics));
        add("songInfo.saveLocalSong", bool(info.saveLocalSong));
        add("songInfo.networkUsable", bool(info.networkUsable));
        add("songInfo.loadingOverlay", bool(info.loadingOverlay));
        add("songInfo.showError", bool(info.showError));
        add("songInfo.refreshCover", bool(info.refreshCover));
        add("songInfo.customApi", bool(info.customApi));
        add("songInfo.copy", bool(info.copy));
        add("songInfo.openArtist", bool(info.openArtist));
        add("songInfo.push", bool(info.push));
        add("songInfo.openLink", bool(info.openLink));
        add("songInfo.tvLayout", bool(info.tvLayout));
        add("songInfo.bus", info.bus != nullptr);

        // Besides being checked, this type is the known name by which everyHookSetIsChecked()
        // tells that the headers were read. Renaming it means changing that test as well.
        checking("ArtistOpenerHooks");
        const ArtistOpenerHooks& artistOpeners = artistOpenerHooks();
        add("artistOpeners.isDark", bool(artistOpeners.isDark));
        add("artistOpeners.push", bool(artistOpeners.push));
        add("artistOpeners.closeFullScreenPlayer", bool(artistOpeners.closeFullScreenPlayer));
        // Reached through an app-wide accessor, so it shows what composeProgram() and
        // installProgramPlayers() have left in place, not a set made for this read.
        checking("StartupHooks");
        const StartupHooks& startup = startupHooks();
        add("startup.startDesktopLyricSync", bool(startup.startDesktopLyricSync));
        add("startup.showWarningToast", bool(startup.showWarningToast));
        add("startup.chineseTexts", bool(startup.chineseTexts));
        // chinese here and chineseTexts in the start-up set are different hooks in different
        // objects, so neither row stands in for the other.
        checking("DesktopLyricEnvironment");
        const DesktopLyricEnvironment desktopLyric = DesktopLyricEnvironment::programDefaults();
        add("desktopLyric.playerSettings", bool(desktopLyric.playerSettings));
        add("desktopLyric.chinese", bool(desktopLyric.chinese));
        add("desktopLyric.timers", bool(desktopLyric.timers));
        // http: none is the general client
        checking("LyricSearchEnvironment");
        // Four rows for four hooks. The assertion also counts the HTTP client pointer, which gets
        // no row because null is a valid choice for it.
        const LyricSearchEnvironment lyricSearch = LyricSearchEnvironment::programDefaults();
        add("lyricSearch.serverOf", bool(lyricSearch.serverOf));
        add("lyricSearch.networkUsable", bool(lyricSearch.networkUsable));
        add("lyricSearch.settings", bool(lyricSearch.settings));
        add("lyricSearch.refreshSong", bool(lyricSearch.refreshSong));
        // engineFor is tested only for being filled. Calling it would need a song, and this
        // function has none loaded.
        checking("LyricsPageEnvironment");
        const LyricsPageEnvironment lyricsPage = LyricsPageEnvironment::programDefaults();
        add("lyricsPage.loadSong", bool(lyricsPage.loadSong));
        add("lyricsPage.settings", bool(lyricsPage.settings));
        add("lyricsPage.engineFor", bool(lyricsPage.engineFor));
        add("lyricsPage.copy", bool(lyricsPage.copy));
        // Eight hooks, eight rows. playing and updatePlaying are separate members: one may be
        // filled while the other is forgotten, and only its own row would show that.
        checking("SwitchLyricsEnvironment");
        const SwitchLyricsEnvironment switchLyrics = SwitchLyricsEnvironment::programDefaults();
        add("switchLyrics.server", bool(switchLyrics.server));
        add("switchLyrics.settings", bool(switchLyrics.settings));
        add("switchLyrics.loadSong", bool(switchLyrics.loadSong));
        add("switchLyrics.search", bool(switchLyrics.search));
        add("switchLyrics.saveLocal", bool(switchLyrics.saveLocal));
        add("switchLyrics.confirm", bool(switchLyrics.confirm));
        add("switchLyrics.updatePlaying", bool(switchLyrics.updatePlaying));
        add("switchLyrics.playing", bool(switchLyrics.playing));
        // Ten hooks, ten rows. now must be filled here, as this set has no note of a fallback like
        // the sidebar's.
        checking("SongMenuEnvironment");
        const SongMenuEnvironment songMenu = SongMenuEnvironment::programDefaults();
        add("songMenu.server", bool(songMenu.server));
        add("songMenu.serverKind", bool(songMenu.serverKind));
        add("songMenu.networkUsable", bool(songMenu.networkUsable));
        add("songMenu.queue", bool(songMenu.queue));
        add("songMenu.loadSong", bool(songMenu.loadSong));
        add("songMenu.rate", bool(songMenu.rate));
        add("songMenu.star", bool(songMenu.star));
        add("songMenu.sleepTimerEnd", bool(songMenu.sleepTimerEnd));
        add("songMenu.now", bool(songMenu.now));
        add("songMenu.push", bool(songMenu.push));
        // favouritesCount and playlistCount are two hooks, so both are listed; the same goes for
        // syncPlaylist and starSongs. That makes nine, the number in the assertion.
        checking("AddToPlaylistEnvironment");
        const AddToPlaylistEnvironment addTo = AddToPlaylistEnvironment::programDefaults();
        add("addToPlaylist.server", bool(addTo.server));
        add("addToPlaylist.networkUsable", bool(addTo.networkUsable));
        add("addToPlaylist.playlists", bool(addTo.playlists));
        add("addToPlaylist.favouritesCount", bool(addTo.favouritesCount));
        add("addToPlaylist.playlistCount", bool(addTo.playlistCount));
        add("addToPlaylist.holds", bool(addTo.holds));
        add("addToPlaylist.syncPlaylist", bool(addTo.syncPlaylist));
        add("addToPlaylist.starSongs", bool(addTo.starSongs));
        add("addToPlaylist.closePopup", bool(addTo.closePopup));
        // One of the rows is "artistDetail.artistDetail": the prefix names the set and the second
        // part is a hook that happens to have the same name.
        checking("ArtistDetailEnvironment");
        const ArtistDetailEnvironment artistDetail = ArtistDetailEnvironment::programDefaults();
        add("artistDetail.currentServer", bool(artistDetail.currentServer));
        add("artistDetail.songs", bool(artistDetail.songs));
        add("artistDetail.albums", bool(artistDetail.albums));
        add("artistDetail.artistDetail", bool(artistDetail.artistDetail));
        add("artistDetail.refreshArtistDetail", bool(artistDetail.refreshArtistDetail));
        add("artistDetail.rate", bool(artistDetail.rate));
        add("artistDetail.networkUsable", bool(artistDetail.networkUsable));
        add("artistDetail.push", bool(artistDetail.push));
        add("artistDetail.openArtist", bool(artistDetail.openArtist));
        add("artistDetail.showSuccess", bool(artistDetail.showSuccess));
        add("artistDetail.showError", bool(artistDetail.showError));
        add("artistDetail.bus", artistDetail.bus != nullptr);
        // The prefix is "artists.", not the variable's name, so the rows here include
        // "artists.artists" and "artists.artistSongs". Use that spelling when looking up a failing
        // row or listing one in kAwaitingTheirFeature.
        checking("ArtistsPageEnvironment");
        const ArtistsPageEnvironment artistsPage = ArtistsPageEnvironment::programDefaults();
        add("artists.currentServer", bool(artistsPage.currentServer));
        add("artists.artists", bool(artistsPage.artists));
        add("artists.songs", bool(artistsPage.songs));
        add("artists.artistSongs", bool(artistsPage.artistSongs));
        add("artists.copyName", bool(artistsPage.copyName));
        add("artists.after", bool(artistsPage.after));
        add("artists.openArtist", bool(artistsPage.openArtist));
        add("artists.gridLayout", bool(artistsPage.gridLayout));
        add("artists.saveGridLayout", bool(artistsPage.saveGridLayout));
        add("artists.bus", artistsPage.bus != nullptr);
        // push and pushNamed are two members with a row each, six rows in all to match the
        // assertion.
        checking("GenreDetailEnvironment");
        const GenreDetailEnvironment genreDetail = GenreDetailEnvironment::programDefaults();
        add("genreDetail.currentServer", bool(genreDetail.currentServer));
        add("genreDetail.artists", bool(genreDetail.artists));
        add("genreDetail.albums", bool(genreDetail.albums));
        add("genreDetail.push", bool(genreDetail.push));
        add("genreDetail.pushNamed", bool(genreDetail.pushNamed));
        add("genreDetail.openArtist", bool(genreDetail.openArtist));
        // This set has pushNamed but no push, unlike the genre-detail set, so its four rows are
        // complete as they stand.
        checking("GenresPageEnvironment");
        const GenresPageEnvironment genres = GenresPageEnvironment::programDefaults();
        add("genres.currentServer", bool(genres.currentServer));
        add("genres.genres", bool(genres.genres));
        add("genres.pushNamed", bool(genres.pushNamed));
        add("genres.dark", bool(genres.dark));
        // showLoading and hideLoading are filled separately. Each has its row, so a set that could
        // show the overlay but not take it away would fail.
        checking("DownloadSettingsEnvironment");
        const DownloadSettingsEnvironment downloadSettings = DownloadSettingsEnvironment::programDefaults();
        add("downloadSettings.manager", bool(downloadSettings.manager));
        add("downloadSettings.pickFolder", bool(downloadSettings.pickFolder));
        add("downloadSettings.saveSettings", bool(downloadSettings.saveSettings));
        add("downloadSettings.close", bool(downloadSettings.close));
        add("downloadSettings.showLoading", bool(downloadSettings.showLoading));
        add("downloadSettings.hideLoading", bool(downloadSettings.hideLoading));
        add("downloadSettings.showSuccess", bool(downloadSettings.showSuccess));
        add("downloadSettings.showError", bool(downloadSettings.showError));
        // Three hooks and the bus pointer. manager is a hook that is only tested here, so the
        // download manager itself is not asked for.
        checking("DownloadManageEnvironment");
        const DownloadManageEnvironment downloads = DownloadManageEnvironment::programDefaults();
        add("downloads.manager", bool(downloads.manager));
        add("downloads.loadTasks", bool(downloads.loadTasks));
        add("downloads.showPlainToast", bool(downloads.showPlainToast));
        add("downloads.bus", downloads.bus != nullptr);
        // cleanFolders is among the hooks that are tested but not called, so running this test
        // deletes nothing through it.
        checking("StoragePageEnvironment");
        const StoragePageEnvironment storage = StoragePageEnvironment::programDefaults();
        add("storage.currentUsage", bool(storage.currentUsage));
        add("storage.computeUsage", bool(storage.computeUsage));
        add("storage.followUsage", bool(storage.followUsage));
        add("storage.cleanFolders", bool(storage.cleanFolders));
        add("storage.playingSongId", bool(storage.playingSongId));
        add("storage.showLoading", bool(storage.showLoading));
        add("storage.hideLoading", bool(storage.hideLoading));
        // The last set. Add a new one in the same way: a checking() call with the exact type name,
        // then one row per member, and a size assertion near the top.
        checking("PlaylistsReorderEnvironment");
        const PlaylistsReorderEnvironment reorder = PlaylistsReorderEnvironment::programDefaults();
        add("playlistsReorder.playlists", bool(reorder.playlists));
        add("playlistsReorder.saveOrder", bool(reorder.saveOrder));
        add("playlistsReorder.showTip", bool(reorder.showTip));
    }

    // Every hook set the sources declare as the program's is checked above: one left out is
    // never looked at, however many of its hooks stay empty.
    void everyHookSetIsChecked()
    {
        // The comparison goes one way: each declared set must be checked or be listed in
        // kFilledWhereUsed. A checked name that no header declares is not reported.
        const QSet<QString> declared = declaredHookSets();
        // An empty result would leave nothing to compare and let the test pass. Looking for one
        // set known to exist turns a wrong folder or a broken accessor pattern into a failure.
        QVERIFY2(declared.contains(QStringLiteral("ArtistOpenerHooks")), "the sources were not read");
        QStringList unchecked;
        for (const QString& set : declared)
            if (!m_checkedSets.contains(set) && !kFilledWhereUsed.contains(set))
                unchecked << set;
        // A QSet has no fixed iteration order, so sorting keeps the message the same from run to
        // run.
        unchecked.sort();
        QVERIFY2(unchecked.isEmpty(), qPrintable(QStringLiteral("not checked: ") + unchecked.join(QStringLiteral(", "))));
    }

    // Alt+Space as the program's shell handles it opens the now-playing view.
    void altSpaceOpensTheNowPlayingView()
    {
        // The flag is one object for the whole process. Closing it first makes sure that the open
        // state seen below was brought about by the key.
        FullScreenPlayerFlag::instance().setOpen(false);
        // Two things are asked of the key: handleKey() must return true, and the flag must then be
        // open. The return value alone would not show that the program's own hook did its work.
        QVERIFY(ShellContext::instance().shortcuts().handleKey(Qt::Key_Space, Qt::AltModifier));
        QVERIFY(FullScreenPlayerFlag::instance().isOpen());
        // Puts the flag back so that later tests do not start with the player marked as open.
        FullScreenPlayerFlag::instance().setOpen(false);
    }

    // Qt Test pairs this with everyHookIsFilled() by the _data ending and calls it first. The
    // column names and types must match the QFETCH lines there.
    void everyHookIsFilled_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<bool>("filled");
        // newRow() copies the tag, so the temporary text behind qPrintable() may go at the end of
        // the statement. The tag lets a single hook be run from the command line, as in
        // everyHookIsFilled:home.play.
        for (const auto& [name, filled] : m_hooks)
            QTest::newRow(qPrintable(name)) << name << filled;
    }

    // Runs once per row, so each empty hook is reported by name and the remaining rows still run.
    void everyHookIsFilled()
    {
        QFETCH(QString, hook);
        QFETCH(bool, filled);
        // The empty tag in QEXPECT_FAIL stands for whichever row is running, so this condition is
        // what limits the expected failure to listed hooks. With the list empty, as now, every row
        // has to pass outright.
        if (kAwaitingTheirFeature.contains(hook))
            QEXPECT_FAIL("", "its feature is not built yet", Continue);
        // The message names the hook, because the checked expression is just "filled" for all
        // rows.
        QVERIFY2(filled, qPrintable(hook + QStringLiteral(" is empty in the program")));
    }
};

// QQuickWindow needs a GUI application object, which this macro creates before the tests run. The
// guiless variant would not do here.
QTEST_MAIN(TestProgramComposition)
#include "tst_program_composition.moc"
