#include "server/sync/connection_check.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "server/data/data_support.h"
#include "server/music_service_manager.h"
#include "server/sync/task_progress.h"

#include <QPointer>

namespace velorin {

namespace {

constexpr qint64 kCheckIntervalSeconds = 720;

} // namespace

QCoro::Task<> checkServerConnection(NetworkState& stateRef, bool force, const Clock& clock)
{
    QPointer<NetworkState> state(&stateRef);
    if (state->connecting) {
        logDebug(QStringLiteral("正在连接服务器，跳过检测"));
        co_return;
    }
    const QDateTime now = clock.now();
    if (!force && state->lastConnectionTime && state->lastConnectionTime->secsTo(now) < kCheckIntervalSeconds) {
        logDebug(QStringLiteral("距离上次连接时间不足 720 秒，跳过检测"));
        co_return;
    }
    const std::shared_ptr<MusicService> client = musicServiceManager().currentMusicServer();
    if (!client) {
        logWarning(QStringLiteral("未检测到已配置的媒体服务器"));
        co_return;
    }

    postTaskEvent(BackgroundTaskType::connectServer, true);
    state->connecting = true;
    state->lastConnectionTime = now;
    try {
        const bool reachable = co_await client->pingHost();
        logDebug(QStringLiteral("ping server result: ") + (reachable ? QStringLiteral("true") : QStringLiteral("false")));
        if (reachable) {
            if (state)
                state->setUseBackupLine(client->hostIndex() > 0);
            co_await refreshServerStatus(client);
        }
    } catch (...) {
        logError(QStringLiteral("ping server error: ") + maskSecrets(describeError(std::current_exception())));
    }
    if (state)
        state->connecting = false;
    postTaskEvent(BackgroundTaskType::connectServer, false);
}

QCoro::Task<> refreshServerStatus(std::shared_ptr<MusicService> client)
{
    if (!client)
        client = musicServiceManager().currentMusicServer();
    if (!isNetworkUsable() || !client)
        co_return;
    postTaskEvent(BackgroundTaskType::getServerStatus, true);
    try {
        co_await client->getServerInfo();
    } catch (...) {
        logError(QStringLiteral("获取扫描状态失败：") + maskSecrets(describeError(std::current_exception())));
    }
    postTaskEvent(BackgroundTaskType::getServerStatus, false);
}

void joinConnectionCheck(NetworkState& state)
{
    state.checkServerConnection = [&state](bool force) {
        spawn(checkServerConnection(state, force), QStringLiteral("checkServerConnection"));
    };
}

} // namespace velorin
