/*
 * Brings up the program's global state before the window is built: settings first, because the
 * server set-up, TV mode and cache limit read them, then servers, database, window frame, network
 * and folders. The results go into AppGlobals, the service manager and the application's database.
 * StartupHooks is the way in for other features, and its members have to be filled before
 * initGlobals runs. The database file's check is left running, and databaseReady collects its
 * verdict later.
 */
#include "app/startup/init_globals.h"

#include "app/startup/startup_problem.h"

#include "app/startup/app_globals.h"
#include "app/startup/cache_folders.h"
#include "app/startup/lifecycle.h"
#include "app/startup/version_info.h"
#include "app/startup/window_restore.h"
#include "base/app_events.h"
#include "base/connectivity_watcher.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "database/schema.h"
#include "database/sql_filters.h"
#include "model/enum_meta.h"
#include "server/audio_station/register_audio_station_service.h"
#include "server/config/music_server_settings.h"
#include "server/data/list_indexes.h"
#include "server/http/general_http_client.h"
#include "server/jellyfin/register_media_browser_services.h"
#include "server/music_service_manager.h"
#include "server/plex/plex_service.h"
#include "server/subsonic/subsonic_factories.h"
#include "server/sync/connection_check.h"
#include "settings/global_settings.h"
#include "settings/load_settings.h"

#include <QCoreApplication>

#include <stdexcept>

namespace velorin {

namespace {

void registerClientFactories()
{
    // Each family is registered only when its factory is not there yet, so a repeated start adds
    // nothing twice. The subsonic type is the one asked about for its whole family.
    if (!hasMusicServiceFactory(MusicServerType::subsonic))
        registerSubsonicFamilyFactories();
    if (!hasMusicServiceFactory(MusicServerType::jellyfin))
        registerMediaBrowserServices();
    if (!hasMusicServiceFactory(MusicServerType::audioStation))
        registerAudioStationService();
    if (!hasMusicServiceFactory(MusicServerType::plex))
        registerPlexService();
}

void joinNetworkState()
{
    NetworkState& network = NetworkState::instance();
    joinConnectionCheck(network);
    // Goes back to the line at index 0 of the current server; without a current server it does
    // nothing.
    network.selectMainLine = [] {
        if (auto client = musicServiceManager().currentMusicServer())
            client->setHostIndex(0);
    };
}

void startConnectivityWatcher()
{
    static ConnectivityWatcher* watcher = nullptr;
    if (watcher)
        return;
    // The application object is the parent and deletes the watcher. The static pointer only
    // remembers that one was made, so a second call returns early.
    watcher = new ConnectivityWatcher(NetworkState::instance(), QCoreApplication::instance());
    watcher->start();
}

} // namespace

// The desktop has no TV-device check of its own: it answers false.
bool platformIsTvDevice()
{
    return false;
}

QCoro::Task<bool> databaseReady()
{
    // This copy of the shared pointer keeps the database alive across the await, even if the
    // application's own pointer is replaced meanwhile.
    const std::shared_ptr<Database> db = appDatabase();
    if (!db)
        co_return false;
    try {
        co_await db->checked();
        co_return true;
    } catch (const std::exception& e) {
        logError(QStringLiteral("数据库打开失败：") + QString::fromUtf8(e.what()));
        // current_exception has to be taken inside the handler; outside it would be null.
        appGlobals().startupErrorText = databaseOpenProblem(std::current_exception(), databaseFilePath());
        setAppDatabase(nullptr);
        co_return false;
    }
}

StartupHooks& startupHooks()
{
    static StartupHooks hooks;
    return hooks;
}

void setUpMusicServer()
{
    registerClientFactories();
    std::shared_ptr<MusicServiceConfig> config = musicServerConfig();
    if (!config)
        throw std::runtime_error("music_server configuration is missing");
    config->onChanged = saveServerConfigs;
    MusicServiceManager& manager = musicServiceManager();
    manager.loadConfig(*config);
    const StartupHooks& hooks = startupHooks();
    // The hooks are copied into the notice here. One assigned to startupHooks() afterwards is not
    // seen until this function runs again; without a language hook the texts are Chinese.
    manager.onTokenExpired = tokenExpiredNotice(
        [show = hooks.showWarningToast](const QString& text) {
            if (show)
                show(text);
        },
        [chinese = hooks.chineseTexts] { return chinese ? chinese() : true; });
    if (manager.configuration())
        manager.configuration()->onHostChanged = [](const ServerLineChangedEvent& event) { appEventBus().fire(event); };
    // The lambda looks the server up again at each call, so a switch of servers needs no new
    // provider. Without a configuration or a current server it answers the subsonic name.
    setCurrentServerTypeProvider([]() -> QString {
        MusicServiceConfig* configuration = musicServiceManager().configuration();
        auto server = configuration ? currentServerInConfig(*configuration) : nullptr;
        return enumName(server ? server->serverType : MusicServerType::subsonic);
    });
}

QCoro::Task<> initGlobals()
{
    AppGlobals& g = appGlobals();
    const VersionInfo version = readVersionInfo();
    g.version = version.version;
    g.buildNumber = version.buildNumber;
    logInfo(QStringLiteral("当前版本：") + g.version + QStringLiteral("，构建次数：") + g.buildNumber);

    co_await loadSettings(musicServerLoadSteps());

    // A failure here is only logged, so the database, the window frame and the folders are still
    // set up without a music server.
    try {
        setUpMusicServer();
    } catch (const std::exception& e) {
        logError(QStringLiteral("初始化音乐服务接口失败：") + QString::fromUtf8(e.what()));
    }

    try {
        // The file's check reads all of it (a tenth of a second on a large library): the worker
        // runs it while the window is built, and every query waits behind it.
        DatabaseOpenOptions options = databaseOpenOptions();
        options.checkAfterOpen = true;
        setAppDatabase(co_await openDatabase(std::move(options)));
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        logError(QStringLiteral("数据库打开失败：") + reason);
        g.startupErrorText = databaseOpenProblem(std::current_exception(), databaseFilePath());
        // Unlike the server step, this ends start-up. The problem text is stored before the
        // rethrow, so that the window can still show it.
        throw;
    }
    // Queued on the database worker: the first start on a large library builds them once.
    spawn(ensureSongListIndexes(), QStringLiteral("song list indexes"));

    co_await restoreWindow();
    installLifecycleHandler();
    joinNetworkState();
    startConnectivityWatcher();

    g.isTvMode = GlobalSettings::instance().personalization.tvMode || platformIsTvDevice();
    logInfo(QStringLiteral("TV 模式：") + (g.isTvMode ? QStringLiteral("true") : QStringLiteral("false")));

    // A function is passed rather than the address itself, so each call reads the setting as it
    // then stands; an unset address becomes an empty string.
    initGeneralHttpClient([] { return GlobalSettings::instance().customApi.lyricUrl.value_or(QString()); });

    if (startupHooks().startDesktopLyricSync)
        startupHooks().startDesktopLyricSync();

    // Awaited before tidyStoredFiles is spawned: the folders and their globals are in place when
    // the trimming begins.
    co_await createCacheFolders();
    // Database work, queued behind the index build of a first start: the window need not wait.
    spawn(tidyStoredFiles(), QStringLiteral("整理缓存文件"));
    logInfo("应用初始化完毕");
}

} // namespace velorin
