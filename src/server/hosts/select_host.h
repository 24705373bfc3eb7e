#pragma once

#include "server/http/http_headers.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velorin {

class MusicService;

inline constexpr int kHostProbeTimeoutMs = 5000;

struct HostSelectionOptions {
    // A host that has not answered 200 within this time counts as unreachable.
    int probeTimeoutMs = kHostProbeTimeoutMs;
};

// Finds a reachable host of the client's server and makes it the current one; answers its base
// URL, or none. `path` (and `query`, Subsonic's authentication) is sent to each host with the
// kind's headers and the client's request extra; only a 200 counts.
// - no host, or no current credentials: none;
// - one host: its URL at once, nothing sent, nothing changed;
// - connected: the current host is tried first; when it answers it stays (the event is posted again);
// - otherwise every host is probed at the same time and the first 200 wins, whatever its position;
//   with none within the time-out: "No available host: " and the host list on the console, none,
//   host index unchanged. Results that come later change nothing.
// A successful selection that probed hands a HostChangedEvent to the configuration.
QCoro::Task<std::optional<QString>> selectHost(MusicService& client, QString path,
                                               std::optional<QueryItems> query = std::nullopt,
                                               HostSelectionOptions options = {});

} // namespace velorin
