#pragma once

#include "base/clock.h"
#include "base/network_state.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velorin {

// Pings the current server's client, records whether a backup line is in use and refreshes
// the server's status. Skipped while a check runs and, unless forced, within 720 s of the last.
QCoro::Task<> checkServerConnection(NetworkState& state, bool force = false, const Clock& clock = Clock::system());

// Reads the server's status and scan state into its info, while the network is usable.
// `client`: the current client when null.
QCoro::Task<> refreshServerStatus(std::shared_ptr<MusicService> client = nullptr);

// Joins the network state's check hook to checkServerConnection, as start-up does.
void joinConnectionCheck(NetworkState& state);

} // namespace velorin
