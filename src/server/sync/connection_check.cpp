/*
 * Pings the current server and turns the outcome into NetworkState flags, background task events
 * and, for a manual reconnect, a toast. The forced and unforced entry points share one coroutine,
 * which uses the state's connecting flag and last connection time to decide whether to run. A ping
 * that succeeds leads on to a status read, whose result is noted on the client so that a library
 * sync can skip reading it again. Failures end as log lines and flags, not as exceptions to the
 * caller.
 */
#include "server/sync/connection_check.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "server/data/data_support.h"
#include "server/config/music_service_config.h"
#include "server/http/http_error.h"
#include "server/music_service_manager.h"
#include "server/sync/task_progress.h"

#include <QPointer>

namespace velorin {

namespace {

constexpr qint64 kCheckIntervalSeconds = 720;

// Whether the status was read.
QCoro::Task<bool> readServerStatus(std::shared_ptr<MusicService> client)
{
    // Returns before the first task event, so each start event below has its matching end event.
    if (!isNetworkUsable() || !client)
        co_return false;
    postTaskEvent(BackgroundTaskType::getServerStatus, true);
    bool read = false;
    try {
        co_await client->getServerInfo();
        read = true;
    } catch (...) {
        logError(QStringLiteral("获取扫描状态失败：") + maskSecrets(describeError(std::current_exception())));
    }
    postTaskEvent(BackgroundTaskType::getServerStatus, false);
    co_return read;
}

// The check; its outcome, or none when it did not run.
QCoro::Task<std::optional<bool>> runConnectionCheck(NetworkState& stateRef, bool force, const Clock& clock)
{
    // The state may be destroyed while the ping or status read is suspended. The pointer then
    // turns null and the outcome is dropped, but the task event is still closed.
    QPointer<NetworkState> state(&stateRef);
    if (state->connecting) {
        logDebug(QStringLiteral("正在连接服务器，跳过检测"));
        co_return std::nullopt;
    }
    const QDateTime now = clock.now();
    // Counted from the start of the last check, failed or not: at 719 s an unforced check is
    // skipped, at 720 s it runs. With no recorded time it runs at once.
    if (!force && state->lastConnectionTime && state->lastConnectionTime->secsTo(now) < kCheckIntervalSeconds) {
        logDebug(QStringLiteral("距离上次连接时间不足 720 秒，跳过检测"));
        co_return std::nullopt;
    }
    const std::shared_ptr<MusicService> client = musicServiceManager().currentMusicServer();
    if (!client) {
        logWarning(QStringLiteral("未检测到已配置的媒体服务器"));
        co_return std::nullopt;
    }

    postTaskEvent(BackgroundTaskType::connectServer, true);
    // Cleared first, so a failed ping leaves no mark from an earlier check.
    client->setStatusReadByCheck(false);
    // Set before the first suspension, so a second call, even a forced one, finds it and returns.
    state->connecting = true;
    state->lastConnectionTime = now;
    bool reachable = false;
    // No server answered: the check looks again later. A refusal by the server stays as it is.
    bool noAnswer = false;
    try {
        reachable = co_await client->pingHost();
        noAnswer = !reachable;
        logDebug(QStringLiteral("ping server result: ") + (reachable ? QStringLiteral("true") : QStringLiteral("false")));
        if (reachable) {
            if (state)
                state->setUseBackupLine(client->hostIndex() > 0);
            // A failed status read is caught inside the call: the mark becomes false, while the
            // server still counts as reachable.
            client->setStatusReadByCheck(co_await readServerStatus(client));
        }
    } catch (...) {
        logError(QStringLiteral("ping server error: ") + maskSecrets(describeError(std::current_exception())));
        noAnswer = serverDidNotAnswer(std::current_exception());
    }
    if (state) {
        state->connecting = false;
        // The check's outcome stands over a platform report that came while it ran.
        if (reachable)
            state->onServerReached();
        else
            state->onServerUnreachable();
        state->setServerUnreachable(noAnswer);
    }
    postTaskEvent(BackgroundTaskType::connectServer, false);
    co_return reachable;
}

} // namespace

QCoro::Task<> checkServerConnection(NetworkState& state, bool force, const Clock& clock)
{
    co_await runConnectionCheck(state, force, clock);
}

QCoro::Task<> reconnectServer(NetworkState& state, std::function<void(bool reachable, const QString& text)> showToast)
{
    // No value means that a check was already running or no client exists; neither shows a toast.
    const std::optional<bool> reachable = co_await runConnectionCheck(state, true, Clock::system());
    if (!reachable)
        co_return;
    if (showToast)
        showToast(*reachable, *reachable ? appLocalizations().pick(QStringLiteral("Connected to the server"), QStringLiteral("已连接到服务器"))
                             : serverUnreachableText());
}

QCoro::Task<bool> isServerReachable(QString serverId)
{
    MusicServiceConfig* configuration = musicServiceManager().configuration();
    const std::shared_ptr<ServerConfig> server = configuration ? configuration->server(serverId) : nullptr;
    if (!server)
        co_return true;
    // Pings through this server's own client and leaves NetworkState untouched.
    const std::shared_ptr<MusicService> client = serviceFor(*server, musicServiceManager().httpClient());
    try {
        co_return co_await client->pingHost();
    } catch (...) {
        logDebug(QStringLiteral("ping server error: ") + maskSecrets(describeError(std::current_exception())));
    }
    co_return false;
}

QString serverUnreachableText()
{
    return appLocalizations().pick(QStringLiteral("Cannot reach the server"), QStringLiteral("无法连接到服务器"));
}

QCoro::Task<> refreshServerStatus(std::shared_ptr<MusicService> client)
{
    if (!client)
        client = musicServiceManager().currentMusicServer();
    co_await readServerStatus(client);
}

void joinConnectionCheck(NetworkState& state)
{
    // The hook keeps a reference to the state, so it must not be called after the state is gone.
    state.checkServerConnection = [&state](bool force) {
        spawn(checkServerConnection(state, force), QStringLiteral("checkServerConnection"));
    };
}

} // namespace velorin
