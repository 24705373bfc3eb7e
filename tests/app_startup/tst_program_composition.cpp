// The hooks the program itself fills. A hook a test injects proves nothing about the running
// window: every hook of the program's own composition must be set.

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/shell/shell_context.h"
#include "app/startup/init_players.h"
#include "app/startup/program_start.h"
#include "app/startup/server_session_watcher.h"
#include "pages/albums/albums_page_controller.h"
#include "pages/delete_local_files/delete_local_files_controller.h"
#include "pages/home/home_page_controller.h"
#include "app/playlist_files/playlist_file_actions.h"
#include "pages/lists/list_action_environment.h"
#include "pages/library_tools/duplicate_detail_controller.h"
#include "pages/library_tools/duplicate_detection_controller.h"
#include "pages/library_tools/unorganized_songs_controller.h"
#include "pages/lists/play_list.h"
#include "pages/now_playing/song_panel_openers.h"
#include "pages/program/program_composition.h"
#include "pages/song_info/song_info_controller.h"
#include "pages/songs/song_list_page_controller.h"
#include "pages/transfer/data_transfer_controller.h"
#include "pages/transfer/qr_receive_controller.h"
#include "pages/transfer/qr_scan_controller.h"
#include "pages/tv_now_playing/tv_now_playing_controller.h"
#include "pages/tv_song_card/tv_song_card_model.h"
#include "pages/tv_song_list/tv_song_list_controller.h"
#include "pages/tv_home/tv_home_controller.h"
#include "pages/tv_shell/tv_shell_controller.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

using namespace velorin;

namespace {

using AnyHook = std::function<void()>;

// A new hook makes these fail to compile until it is listed below.
static_assert(sizeof(SessionHooks) == 14 * sizeof(AnyHook));
static_assert(sizeof(ShellShortcuts::Hooks) == 6 * sizeof(AnyHook));
static_assert(sizeof(SidebarController::Hooks) == 8 * sizeof(AnyHook));
static_assert(sizeof(PlayListHooks) == 9 * sizeof(AnyHook));
static_assert(sizeof(HomePageEnvironment) == 6 * sizeof(AnyHook));
static_assert(sizeof(DataTransferEnvironment) == 8 * sizeof(AnyHook));
static_assert(sizeof(QrReceiveEnvironment) == 2 * sizeof(AnyHook));
static_assert(sizeof(QrScanEnvironment) == 3 * sizeof(AnyHook));
static_assert(sizeof(TvShellEnvironment) == 6 * sizeof(AnyHook));
static_assert(sizeof(TvHomeEnvironment) == 10 * sizeof(AnyHook));
static_assert(sizeof(DuplicateDetectionEnvironment) == 3 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(DuplicateDetailEnvironment) == 9 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(UnorganizedSongsEnvironment) == 5 * sizeof(AnyHook));
static_assert(sizeof(SongInfoEnvironment) == 14 * sizeof(AnyHook) + sizeof(EventBus*));
static_assert(sizeof(TransferReceiverOptions) == sizeof(AnyHook) + 2 * sizeof(std::chrono::milliseconds)
              + sizeof(const void*) + sizeof(QByteArray));
// 14 hooks and the first-load delay
static_assert(sizeof(SongListPageEnvironment) == 14 * sizeof(AnyHook) + alignof(AnyHook));
static_assert(sizeof(ListActionEnvironment) == 9 * sizeof(AnyHook));
static_assert(sizeof(PlaylistFileEnvironment) == 6 * sizeof(AnyHook));

// two hooks and three pointers
static_assert(sizeof(TvNowPlayingEnvironment) == 2 * sizeof(AnyHook) + 3 * sizeof(void*));
static_assert(sizeof(TvSongCardEnvironment) == 3 * sizeof(AnyHook));
static_assert(sizeof(TvSongListEnvironment) == 2 * sizeof(AnyHook) + sizeof(SongListPageEnvironment));

// Hooks whose feature is not built yet; each one set later makes its row pass unexpectedly,
// which fails until it leaves this list.
// The delete-songs confirmation panel is built with the song-list menus.
const QStringList kAwaitingTheirFeature{};

} // namespace

class TestProgramComposition : public QObject {
    Q_OBJECT

private:
    QList<QPair<QString, bool>> m_hooks;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    void add(const char* name, bool filled) { add(QString::fromLatin1(name), filled); }
    void add(const QString& name, bool filled) { m_hooks.append({name, filled}); }

private slots:
    void initTestCase()
    {
        composeProgram();
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();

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
        add("models.home", shell.models().home() != nullptr);

        const AppModels::Sources models = AppModels::programSources();
        add("models.player", models.player != nullptr);
        add("models.bus", models.bus != nullptr);
        add("models.hasServers", bool(models.hasServers));
        add("models.quoteCategories", bool(models.quoteCategories));
        add("models.fetchQuote", bool(models.fetchQuote));
        add("models.loadSuggestions", bool(models.loadSuggestions));
        add("models.reloadPlaylists", bool(models.reloadPlaylists));
        add("models.makeHome", bool(models.makeHome));

        const InitPlayersOptions& players = initPlayersOptions();
        add("players.createPlaybackTracker", bool(players.createPlaybackTracker));
        add("players.setUpMediaSession", bool(players.setUpMediaSession));
        add("players.makeDlnaPlayer", bool(players.makeDlnaPlayer));

        const LocalPlayer::Options player = programLocalPlayerOptions({});
        add("player.showErrorToast", bool(player.showErrorToast));
        add("player.serverReachable", bool(player.serverReachable));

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

        const PlaylistFileEnvironment& playlistFiles = playlistFileEnvironment();
        add("playlistFiles.server", bool(playlistFiles.server));
        add("playlistFiles.networkUsable", bool(playlistFiles.networkUsable));
        add("playlistFiles.pickOpenFile", bool(playlistFiles.pickOpenFile));
        add("playlistFiles.pickSaveFile", bool(playlistFiles.pickSaveFile));
        add("playlistFiles.syncPlaylists", bool(playlistFiles.syncPlaylists));
        add("playlistFiles.tellInterruptedImport", bool(playlistFiles.tellInterruptedImport));

        const TvNowPlayingEnvironment tvNowPlaying = TvNowPlayingEnvironment::programDefaults();
        add("tvNowPlaying.popupOpen", bool(tvNowPlaying.popupOpen));
        add("tvNowPlaying.closeFullScreenPlayer", bool(tvNowPlaying.closeFullScreenPlayer));
        add("tvNowPlaying.inhibitor", tvNowPlaying.inhibitor != nullptr);
        add("tvNowPlaying.clock", tvNowPlaying.clock != nullptr);
        add("tvNowPlaying.player", tvNowPlaying.player != nullptr);
        const TvSongCardEnvironment tvCard = TvSongCardEnvironment::programDefaults();
        add("tvSongCard.push", bool(tvCard.push));
        add("tvSongCard.pop", bool(tvCard.pop));
        add("tvSongCard.openArtist", bool(tvCard.openArtist));
        const TvSongListEnvironment tvList = TvSongListEnvironment::programDefaults();
        add("tvSongList.autoOpenPlayingPage", bool(tvList.autoOpenPlayingPage));
        add("tvSongList.openNowPlaying", bool(tvList.openNowPlaying));
        add("tvSongList.list.play", bool(tvList.list.play));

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

        const HomePageEnvironment home = HomePageEnvironment::programDefaults();
        add("home.model", bool(home.model));
        add("home.albumMode", bool(home.albumMode));
        add("home.push", bool(home.push));
        add("home.pushNamed", bool(home.pushNamed));
        add("home.play", bool(home.play));
        add("home.tasks", bool(home.tasks));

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
        add("panels.switchLyrics", !songPanelTypes().switchLyrics.isEmpty());

        const DataTransferEnvironment transfer = DataTransferEnvironment::programDefaults();
        add("transfer.servers", bool(transfer.servers));
        add("transfer.customApi", bool(transfer.customApi));
        add("transfer.restoreServers", bool(transfer.restoreServers));
        add("transfer.restoreCustomApi", bool(transfer.restoreCustomApi));
        add("transfer.hasCurrentServer", bool(transfer.hasCurrentServer));
        add("transfer.announceServers", bool(transfer.announceServers));
        add("transfer.hideServerSetup", bool(transfer.hideServerSetup));
        add("transfer.closePage", bool(transfer.closePage));
        const QrReceiveEnvironment receive = QrReceiveEnvironment::programDefaults();
        add("qrReceive.receiverOptions", bool(receive.receiverOptions));
        add("qrReceive.openReceived", bool(receive.openReceived));
        const TransferReceiverOptions receiver = receive.receiverOptions();
        add("qrReceive.lanAddress", bool(receiver.lanAddress));
        add("qrReceive.icon", !receiver.icon.isEmpty());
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
        const TvShellEnvironment tvShell = TvShellEnvironment::programDefaults();
        add("tvShell.popupShowing", bool(tvShell.popupShowing));
        add("tvShell.closePopup", bool(tvShell.closePopup));
        add("tvShell.askExit", bool(tvShell.askExit));
        add("tvShell.exitApp", bool(tvShell.exitApp));
        add("tvShell.moveToBack", bool(tvShell.moveToBack));
        add("tvShell.pageSource", bool(tvShell.pageSource));
        for (const char* tab : {"TvNowPlayingPage", "TvSearchPane", "TvSettingsPage"})
            add(QStringLiteral("tvShell.tab.") + QString::fromLatin1(tab),
                tvShell.pageSource && RoutePages::inModule(tvShell.pageSource(QString::fromLatin1(tab))));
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
        const DuplicateDetectionEnvironment detection = DuplicateDetectionEnvironment::programDefaults();
        add("duplicateDetection.currentServer", bool(detection.currentServer));
        add("duplicateDetection.artistSongs", bool(detection.artistSongs));
        add("duplicateDetection.push", bool(detection.push));
        add("duplicateDetection.bus", detection.bus != nullptr);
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
        const UnorganizedSongsEnvironment unorganized = UnorganizedSongsEnvironment::programDefaults();
        add("unorganized.currentServer", bool(unorganized.currentServer));
        add("unorganized.artistSongs", bool(unorganized.artistSongs));
        add("unorganized.copy", bool(unorganized.copy));
        add("unorganized.play", bool(unorganized.play));
        add("unorganized.push", bool(unorganized.push));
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
    }

    // Alt+Space as the program's shell handles it opens the now-playing view.
    void altSpaceOpensTheNowPlayingView()
    {
        FullScreenPlayerFlag::instance().setOpen(false);
        QVERIFY(ShellContext::instance().shortcuts().handleKey(Qt::Key_Space, Qt::AltModifier));
        QVERIFY(FullScreenPlayerFlag::instance().isOpen());
        FullScreenPlayerFlag::instance().setOpen(false);
    }

    void everyHookIsFilled_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<bool>("filled");
        for (const auto& [name, filled] : m_hooks)
            QTest::newRow(qPrintable(name)) << name << filled;
    }

    void everyHookIsFilled()
    {
        QFETCH(QString, hook);
        QFETCH(bool, filled);
        if (kAwaitingTheirFeature.contains(hook))
            QEXPECT_FAIL("", "its feature is not built yet", Continue);
        QVERIFY2(filled, qPrintable(hook + QStringLiteral(" is empty in the program")));
    }
};

QTEST_MAIN(TestProgramComposition)
#include "tst_program_composition.moc"
