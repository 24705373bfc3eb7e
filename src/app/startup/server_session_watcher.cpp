#include "app/startup/server_session_watcher.h"

#include "app/startup/init_players.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "model/background_task_event.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace velorin {

ServerSessionWatcher::ServerSessionWatcher(SessionHooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
    m_backgroundTasks = appEventBus().on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& event) {
        if (event.type != BackgroundTaskType::connectServer || event.running)
            return;
        if (!m_firstConnectionHandled) {
            onFirstConnection();
            return;
        }
        if (std::exchange(m_syncWhenConnected, false) && NetworkState::instance().isNetworkUsable()
            && m_hooks.startLibrarySync)
            m_hooks.startLibrarySync();
    });
    // The network came back (or offline mode ended): what the library missed meanwhile is
    // fetched once the server has answered again.
    connect(&NetworkState::instance(), &NetworkState::networkUsableChanged, this, [this](bool usable) {
        if (!usable || !m_firstConnectionHandled)
            return;
        m_syncWhenConnected = true;
        checkConnection(true);
    });

    QPointer<ServerSessionWatcher> self(this);
    auto afterFrame = [self] {
        if (!self)
            return;
        if (self->m_hooks.refreshLatestVersion)
            self->m_hooks.refreshLatestVersion();
        self->checkConnection(true);
    };
    if (m_hooks.afterNextFrame)
        m_hooks.afterNextFrame(afterFrame);
    else
        QTimer::singleShot(0, this, afterFrame);

    m_serverChanged = appEventBus().on<ServerChangedEvent>(this, [this](const ServerChangedEvent& event) {
        if (event.hasCurrentServer) {
            if (m_hooks.reloadPlaylists)
                spawn(m_hooks.reloadPlaylists(), QStringLiteral("刷新歌单"));
            checkConnection(true);
            return;
        }
        m_firstConnectionHandled = false;
        if (m_hooks.clearHomeModels)
            m_hooks.clearHomeModels();
        if (m_hooks.navigateHome)
            m_hooks.navigateHome();
    });
}

void ServerSessionWatcher::checkConnection(bool force)
{
    if (m_hooks.checkServerConnection)
        m_hooks.checkServerConnection(force);
    else if (NetworkState::instance().checkServerConnection)
        NetworkState::instance().checkServerConnection(force);
}

void ServerSessionWatcher::onFirstConnection()
{
    m_firstConnectionHandled = true;
    spawn(loadHomeData(), QStringLiteral("加载首页数据"));
    spawn(startPlayers(), QStringLiteral("初始化播放器"));
    if (m_hooks.finishInterruptedWork)
        spawn(m_hooks.finishInterruptedWork(), QStringLiteral("完成中断的工作"));
}

QCoro::Task<> ServerSessionWatcher::startPlayers()
{
    QPointer<ServerSessionWatcher> self(this);
    if (m_hooks.initPlayers)
        co_await m_hooks.initPlayers();
    else
        co_await initPlayers();
    if (!self)
        co_return;
    emit playersStarted();
    co_await autoPlayOnStart();
}

QCoro::Task<> ServerSessionWatcher::loadHomeData()
{
    QPointer<ServerSessionWatcher> self(this);
    appEventBus().fire(BackgroundTaskEvent{BackgroundTaskType::loadHomeData, true, true, 0, {}, {}});
    if (m_hooks.reloadPlaylists) {
        co_await m_hooks.reloadPlaylists();
        if (!self)
            co_return;
    }
    if (m_hooks.startAutoDownload)
        m_hooks.startAutoDownload();
    if (m_hooks.startLibrarySync)
        m_hooks.startLibrarySync();
    if (m_hooks.refreshDownloadQueue) {
        co_await m_hooks.refreshDownloadQueue();
        if (!self)
            co_return;
    }
    appEventBus().fire(BackgroundTaskEvent{BackgroundTaskType::loadHomeData, false, true, 0, {}, {}});
}

QCoro::Task<> ServerSessionWatcher::autoPlayOnStart()
{
    QPointer<ServerSessionWatcher> self(this);
    PlayerService& service = PlayerService::instance();
    if (!GlobalSettings::instance().player.autoPlayOnStart || !service.queueController()
        || !service.queueController()->currentItem())
        co_return;
    // Without the countdown dialog there is nobody to cancel it: playback waits for the user.
    if (!m_hooks.autoPlayCountdown)
        co_return;
    const bool play = co_await m_hooks.autoPlayCountdown();
    if (!self || !play)
        co_return;
    if (PlayerBackend* player = service.activePlayer())
        co_await player->play();
}

} // namespace velorin
