#pragma once

#include "base/clock.h"
#include "base/network_state.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace velorin {

// Pings the current server's client, records whether a backup line is in use and refreshes
// the server's status. Skipped while a check runs and, unless forced, within 720 s of the last.
QCoro::Task<> checkServerConnection(NetworkState& state, bool force = false, const Clock& clock = Clock::system());

// The title bar's Reconnect: a forced check whose outcome is shown as one toast
// ("Connected to the server" or the unreachable text); nothing while another check runs.
QCoro::Task<> reconnectServer(NetworkState& state, std::function<void(bool reachable, const QString& text)> showToast);

// Whether the server with this id answers a ping; true for an id the configuration does not
// hold (nothing to blame on a server then).
QCoro::Task<bool> isServerReachable(QString serverId);

// "Cannot reach the server" / "无法连接到服务器".
QString serverUnreachableText();

// Reads the server's status and scan state into its info, while the network is usable.
// `client`: the current client when null.
QCoro::Task<> refreshServerStatus(std::shared_ptr<MusicService> client = nullptr);

// Joins the network state's check hook to checkServerConnection, as start-up does.
void joinConnectionCheck(NetworkState& state);

} // namespace velorin
