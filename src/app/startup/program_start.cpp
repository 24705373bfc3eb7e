/*
 * Connects the features to the program's services and runs the start from global set-up to a live
 * window. installProgramPlayers fills the hooks that initGlobals and initPlayers later use, so it
 * has to come before startProgramWindow. That coroutine runs the global start-up, loads the QML,
 * attaches work to the window's first frame, waits for the database verdict and then shows a
 * problem if there is one. Last it creates the ServerSessionWatcher, which gets its actions,
 * player start included, from programSessionHooks.
 */
#include "app/startup/program_start.h"

#include "app/flags/app_flags.h"
#include "app/update/update_check.h"
#include "server/http/general_http_client.h"

#include "app/covers/download_cover_prefetch.h"
#include "app/pictures/app_pictures.h"
#include "app/playlist_files/interrupted_import.h"
#include "app/covers/queue_cover_hooks.h"
#include "app/router/app_router.h"
#include "app/screenshot.h"
#include "app/shell/shell_context.h"
#include "app/tray/tray_controller.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/startup/app_globals.h"
#include "app/startup/init_globals.h"
#include "app/startup/init_players.h"
#include "app/startup/lifecycle.h"
#include "app/startup/server_session_watcher.h"
#include "app/startup/shell_services.h"
#include "app/startup/startup_error.h"
#include "app/startup/version_info.h"
#include "app/startup/window_restore.h"
#include "app/window/main_window.h"
#include "app/qml/qml_engine_setup.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/steady_clock.h"
#include "components/dialogs/auto_play_countdown.h"
#include "components/toast/toasts.h"
#include "base/task.h"
#include "lyrics/desktop_lyric/desktop_lyric_sync.h"
#include "lyrics/lyric_search.h"
#include "model/app_localizations.h"
#include "player/downloads/download_manager.h"
#include "player/global_playback_settings.h"
#include "player/lyric_line_updater.h"
#include "player/mpv/libmpv.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/sync/library_sync_service.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace velorin {

void nameApplication()
{
    // Qt builds its per-application data and cache folders from these two names, as in
    // ~/.local/share/Velorin/Velorin, so they have to be set before such a path is asked for.
    QApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication::setOrganizationName(QStringLiteral("Velorin"));
    QApplication::setApplicationVersion(buildVersion());
    // Lets the desktop match the window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velorin.Velorin"));
    QApplication::setWindowIcon(appIcon());
}

void installProgramPlayers()
{
    PlayerService& players = PlayerService::instance();
    // initPlayers keeps settings and a controller that it finds on the service. Were they not
    // installed here first, it would make a controller of its own without the hooks below.
    players.setSettings(std::make_shared<GlobalPlaybackSettings>());
    PlayQueueController::Hooks hooks;
    // The row is taken by value so that the coroutine owns it across the await. Of the search
    // result only the second part, the list of lyrics, is passed on.
    hooks.searchLyrics = [](SongRow row) -> QCoro::Task<QList<LyricsInfo>> {
        LyricSearchResult found = co_await searchLyrics(std::move(row));
        co_return std::move(found.second);
    };
    // A started list opens the full-screen player. In the TV layout the flag only tells its
    // song-list page to open the TV now-playing page, so it is lowered again: the TV layout has
    // no full-screen layer to keep open, and the next start must raise it anew.
    hooks.openPlayingPage = [] {
        FullScreenPlayerFlag& flag = FullScreenPlayerFlag::instance();
        flag.openFullScreenPlayer();
        if (AppFlags::instance().tvMode())
            flag.closeFullScreenPlayer();
    };
    installPlayQueueController(players, withCoverHooks(std::move(hooks)));
    installLyricLineUpdater(players);
    DownloadManager::instance().environment().prefetchCover = prefetchDownloadCover;
    StartupHooks& startup = startupHooks();
    startup.startDesktopLyricSync = [] { startDesktopLyricSync(mainWindowTitleBar); };
    // the re-login notice of an expired session, in the window's language
    startup.showWarningToast = [](const QString& text) { showWarningToast(text); };
    startup.chineseTexts = [] { return appLocalizations().isChinese(); };
}

namespace {

// libmpv, and the many codec libraries behind it, load once the window is on screen; a program
// that cannot play says so on the console and stops.
void loadPlayerLibraryAfterFirstFrame(QQuickWindow& window)
{
    // exit(1) ends a running event loop, and the callback comes from within that loop. The banner
    // goes to stderr as well as the log, for a program started from a terminal.
    afterFirstFrame(window, [] {
        QString error;
        if (loadLibmpv(&error))
            return;
        logError(QStringLiteral("libmpv: ") + error);
        std::fputs(qUtf8Printable(libmpvMissingBanner(error) + QLatin1Char('\n')), stderr);
        QCoreApplication::exit(1);
    });
}

} // namespace

SessionHooks programSessionHooks(QQmlEngine& engine, QQuickWindow& window)
{
    SessionHooks hooks;
    // Hooks may be called after the window has gone, so they hold it through a QPointer. The
    // engine is captured by plain reference and has to outlive any call of startLibrarySync.
    QPointer<QQuickWindow> target(&window);
    hooks.reloadPlaylists = []() -> QCoro::Task<> {
        co_await ShellContext::instance().models().playlists().reloadPlaylists();
    };
    hooks.startLibrarySync = [&engine, target] {
        spawn(syncLibraryShowingDatabaseErrors(librarySyncService(), engine, target), QStringLiteral("同步音乐库"));
    };
    // Hooks without a result hand their work to spawn and return at once; those that return a Task
    // let the caller wait for the end.
    hooks.startAutoDownload = [] { spawn(DownloadManager::instance().autoDownloadSongs(), QStringLiteral("自动下载")); };
    hooks.refreshDownloadQueue = []() -> QCoro::Task<> { co_await DownloadManager::instance().refreshDownloadQueue(); };
    hooks.checkServerConnection = [](bool force) {
        // The check is itself a replaceable function, and calling an empty std::function would
        // throw.
        if (NetworkState::instance().checkServerConnection)
            NetworkState::instance().checkServerConnection(force);
    };
    hooks.clearHomeModels = [] {
        AppModels& models = ShellContext::instance().models();
        models.clearHome();
        // The playlists are emptied separately from clearHome, so none of the former server's
        // entries stay in that model.
        models.playlists().setPlaylists({});
    };
    hooks.navigateHome = [] { AppRouter::instance().go(QStringLiteral("/")); };
    hooks.autoPlayCountdown = []() -> QCoro::Task<bool> {
        const std::optional<bool> ended = co_await showAutoPlayCountdown();
        // A countdown that closes without an answer counts as false, the same as one that did not
        // run out.
        co_return ended.value_or(false);
    };
    hooks.afterNextFrame = [target](std::function<void()> callback) {
        // Without a window no frame will come, so the callback runs at once instead of being lost.
        if (!target) {
            callback();
            return;
        }
        afterFirstFrame(*target, std::move(callback));
    };
    hooks.initPlayers = []() -> QCoro::Task<> { co_await initPlayers(); };
    hooks.runLater = [target](std::chrono::milliseconds delay, std::function<void()> callback) {
        // The context object cancels the timer's callback if it is destroyed first. The window is
        // chosen when it still exists at the time of the call, otherwise the application object.
        QTimer::singleShot(delay, target ? static_cast<QObject*>(target.data()) : QCoreApplication::instance(),
                           std::move(callback));
    };
    hooks.finishInterruptedWork = []() -> QCoro::Task<> { co_await finishInterruptedM3uImport(); };
    hooks.now = [] { return SteadyClock::system().now(); };
    hooks.refreshLatestVersion = [] {
        spawn(refreshLatestVersion(ShellContext::instance().models().update(), generalHttpClient()), QStringLiteral("检查更新"));
    };
    return hooks;
}

QCoro::Task<> startProgramWindow(QQmlApplicationEngine& engine)
{
    try {
        co_await initGlobals();
    } catch (const std::exception& e) {
        // Start-up goes on after a failure: the window is still needed to show the stored error
        // text.
        logError(QStringLiteral("初始化全局信息失败: ") + QString::fromUtf8(e.what()));
    }

    const auto screenshot = screenshotRequestFromEnvironment();
    if (screenshot)
        prepareScreenshot(*screenshot);
    engine.load(mainWindowUrl());
    // load() reports a broken QML file by leaving no root object rather than by throwing, so the
    // list is tested.
    if (engine.rootObjects().isEmpty()) {
        logError("主窗口加载失败");
        QCoreApplication::exit(1);
        co_return;
    }
    // Null when the root object is not a window; the whole block is then skipped, the session
    // watcher with it.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window) {
        reportFramesIfAsked(*window);
        // Full opacity waits for the first frame, so a window that starts out transparent does not
        // appear before it has something to show. The QPointer covers a window closed before that.
        afterFirstFrame(*window, [target = QPointer<QQuickWindow>(window)] {
            if (target)
                target->setOpacity(1);
        });
        loadPlayerLibraryAfterFirstFrame(*window);
        // the desktop lyric left on comes back, off the title bar now on screen (a picture of
        // the window needs none)
        if (!screenshot)
            afterFirstFrame(*window, [target = QPointer<QQuickWindow>(window)] {
                restoreDesktopLyric(target && target->visibility() != QWindow::Minimized
                                    && target->visibility() != QWindow::Hidden);
            });
        applyWindowFrame(*window, appGlobals().windowFrame);
        startShellServices(*qGuiApp, *window);
        // Connected before the await below, so a window minimised during the database check is
        // already noticed.
        installWindowLifecycle(*window);
        // The window is built and drawn meanwhile; what follows needs the open's verdict.
        const QPointer<QQuickWindow> shown(window);
        // The result can be ignored: a failed open and a failed check both leave their text in
        // startupErrorText, read below. The user may close the window during the wait, hence the
        // test of the QPointer after it.
        co_await databaseReady();
        if (!shown)
            co_return;
        // One problem is shown at most, and the database comes first. The remaining libraries are
        // offered only for a settings problem with no start-up error beside it.
        if (!appGlobals().startupErrorText.isEmpty())
            showStartupError(engine, *window, appGlobals().startupErrorText);
        else if (!appGlobals().settingsProblemText.isEmpty()) {
            showStartupError(engine, *window, appGlobals().settingsProblemText);
            spawn(offerRemainingLibraries(window), QStringLiteral("列出本机保留的音乐库"));
        }
        // The "/" page's watcher, owned by the window.
        new ServerSessionWatcher(programSessionHooks(engine, *window), window);
    }
    if (screenshot) {
        // An empty route keeps the page that the window opened with; a named one is pushed before
        // the picture is scheduled.
        if (!screenshot->route.isEmpty())
            AppRouter::instance().push(screenshot->route);
        scheduleScreenshot(engine, *screenshot);
    }
}

} // namespace velorin
