#include "app/startup/server_session_watcher.h"

#include "app/startup/init_players.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/steady_clock.h"
#include "base/task.h"
#include "model/background_task_event.h"
#include "player/player_service.h"
#include "server/sync/sync_events.h"
#include "settings/global_settings.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace velorin {

ServerSessionWatcher::ServerSessionWatcher(SessionHooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
    m_backgroundTasks = appEventBus().on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& event) {
        if (event.type == BackgroundTaskType::connectServer && !event.running)
            onConnectionChecked();
    });
    // The network came back (or offline mode ended): what the library missed meanwhile is
    // fetched once the server has answered again.
    connect(&NetworkState::instance(), &NetworkState::networkUsableChanged, this, [this](bool usable) {
        if (!usable) {
            // Offline mode is the user's word: nothing is looked for until it ends (which brings
            // a check of its own). The platform's "no network" is not: the looks ask the server.
            if (NetworkState::instance().offlineMode())
                dropRetry();
            return;
        }
        if (!m_firstConnectionHandled)
            return;
        m_syncWhenConnected = true;
        checkConnection(true);
    });

    connect(&NetworkState::instance(), &NetworkState::serverRequestUnanswered, this,
            &ServerSessionWatcher::onRequestUnanswered);
    m_syncEnded = appEventBus().on<LibrarySyncEndedEvent>(
        this, [this](const LibrarySyncEndedEvent& event) { onSyncEnded(event.failed || event.serverDidNotAnswer); });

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
        m_copyUnfinished = false;
        if (event.hasCurrentServer) {
            // Another server: its own check starts the waits afresh.
            dropRetry();
            if (m_hooks.reloadPlaylists)
                spawn(m_hooks.reloadPlaylists(), QStringLiteral("刷新歌单"));
            checkConnection(true);
            return;
        }
        m_firstConnectionHandled = false;
        m_syncWhenConnected = false;
        dropRetry();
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

void ServerSessionWatcher::onConnectionChecked()
{
    NetworkState& network = NetworkState::instance();
    const bool noAnswer = network.serverUnreachable();
    if (noAnswer) {
        // What the server gained meanwhile comes with the check that reaches it again.
        m_syncWhenConnected = true;
        scheduleRetry();
    } else {
        if (m_copyUnfinished) {
            // The look is done; the waits keep their length until the copy is finished.
            m_retryPending = false;
            ++m_retryGeneration;
        } else {
            dropRetry();
        }
        if (m_hooks.finishInterruptedWork)
            spawn(m_hooks.finishInterruptedWork(), QStringLiteral("完成中断的工作"));
    }
    if (!m_firstConnectionHandled) {
        onFirstConnection(!noAnswer);
        return;
    }
    if (!noAnswer && std::exchange(m_syncWhenConnected, false) && network.isNetworkUsable() && m_hooks.startLibrarySync)
        m_hooks.startLibrarySync();
}

void ServerSessionWatcher::onRequestUnanswered()
{
    NetworkState& network = NetworkState::instance();
    // Before the first check has ended, or while a look runs or waits, that look answers it.
    if (!m_firstConnectionHandled || m_retryPending || network.connecting || network.offlineMode())
        return;
    const std::chrono::milliseconds now = m_hooks.now ? m_hooks.now() : SteadyClock::system().now();
    // A server that answers its check but not every request is not asked again at each one.
    if (m_lastRequestLook && now - *m_lastRequestLook < kFirstRetry)
        return;
    m_lastRequestLook = now;
    checkConnection(true);
}

void ServerSessionWatcher::onSyncEnded(bool failed)
{
    m_copyUnfinished = failed;
    if (!failed) {
        if (!m_retryPending)
            m_lastRetryDelay = std::chrono::milliseconds{0};
        return;
    }
    // The next look that reaches the server goes on with the copy.
    m_syncWhenConnected = true;
    scheduleRetry();
}

void ServerSessionWatcher::scheduleRetry()
{
    if (NetworkState::instance().offlineMode())
        return;
    if (m_retryPending)
        return;  // a check outside the waits (Reconnect) failed too: the next look stays as planned
    using std::chrono::milliseconds;
    m_lastRetryDelay = m_lastRetryDelay.count() == 0 ? kFirstRetry : std::min(m_lastRetryDelay * 2, kLongestRetry);
    m_retryPending = true;
    const int generation = ++m_retryGeneration;
    QPointer<ServerSessionWatcher> self(this);
    auto look = [self, generation] {
        if (!self || self->m_retryGeneration != generation || !self->m_retryPending)
            return;
        self->m_retryPending = false;
        if (!NetworkState::instance().offlineMode())
            self->checkConnection(true);
    };
    if (m_hooks.runLater)
        m_hooks.runLater(m_lastRetryDelay, look);
    else
        QTimer::singleShot(m_lastRetryDelay, this, look);
}

void ServerSessionWatcher::dropRetry()
{
    m_retryPending = false;
    m_lastRetryDelay = std::chrono::milliseconds{0};
    ++m_retryGeneration;
}

void ServerSessionWatcher::onFirstConnection(bool syncNow)
{
    m_firstConnectionHandled = true;
    spawn(loadHomeData(syncNow), QStringLiteral("加载首页数据"));
    spawn(startPlayers(), QStringLiteral("初始化播放器"));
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

QCoro::Task<> ServerSessionWatcher::loadHomeData(bool sync)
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
    if (sync && m_hooks.startLibrarySync)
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
