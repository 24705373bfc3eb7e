#pragma once

#include "server/config/host_info.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace velorin {

class MusicService;

// Moves the client to a host the user picked from `hosts` (the lines page's list, possibly
// edited). The host is usable when it is the current base URL or the client's pingHost with its
// URL answers true. Then the server's hosts become `hosts` in that order, the host index the
// host's position, a HostChangedEvent is announced and the configuration's change callback runs.
// False, with nothing changed, for an empty list, a host not in it, or an unusable host.
QCoro::Task<bool> switchToHost(MusicService& client, HostInfo host, QList<HostInfo> hosts);

} // namespace velorin
