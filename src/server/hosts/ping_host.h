#pragma once

#include "base/clock.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace velorin {

class MusicService;

// The path each kind answers on without side effects: "rest/ping", "api/keepalive/keepalive",
// "System/Ping", "webman/pingpong.cgi?quickconnect=true", "" (Plex: the base URL itself).
QString hostCheckPath(MusicServerType kind);

// True when the failure is the HTTP client's connection time-out.
bool isConnectionTimeout(const std::exception_ptr& failure);

// Probe mode: does `baseUrl` answer the kind's check request with the kind's authentication?
// Any failure answers false; the client's state is not touched.
QCoro::Task<bool> probeBaseUrl(MusicService& client, QString baseUrl);

// Check mode, one per kind: is the client's connection usable now? Repairs it where it can.

// Subsonic: ping the current host. After a connection time-out another host is looked for (more
// than one host); a refused token authentication (code 41, or code 10 from servers that do not
// know the token parameters) switches the credentials to the legacy login once and pings again.
// Other failures are raised.
QCoro::Task<bool> checkSubsonicConnection(MusicService& client);
// Emby, Jellyfin, Navidrome: without a live token the client's login(); else ping the current
// host, looking for another one after a connection time-out. `clock` judges the token expiry.
QCoro::Task<bool> checkSessionConnection(MusicService& client, const Clock& clock = Clock::system());
// Audio Station: without a live session the client's login(); a successful ping leaves the
// connected flag as it was; a connection time-out hands over to `resolveQuickConnect`.
QCoro::Task<bool> checkAudioStationConnection(MusicService& client,
                                              std::function<QCoro::Task<bool>()> resolveQuickConnect,
                                              const Clock& clock = Clock::system());
// Plex: without a selected resource the client's login() first (its failure is printed as
// "loginError: " and swallowed); with one, its connection candidates become fixed hosts and a
// host is selected. `selectedResourceCandidates` answers none while no resource is selected.
QCoro::Task<bool> checkPlexConnection(MusicService& client,
                                      std::function<std::optional<QStringList>()> selectedResourceCandidates);

// What check mode needs of the Audio Station and Plex clients.
struct PingHostHooks {
    std::function<QCoro::Task<bool>()> resolveQuickConnect;  // without it a time-out answers false
    std::function<std::optional<QStringList>()> selectedPlexResourceCandidates;  // without it: none selected
    const Clock* clock = nullptr;  // judges token expiry; the system clock when unset
};

// pingHost of every kind: probe mode with a base URL, the kind's check mode without one.
QCoro::Task<bool> pingHostFor(MusicService& client, std::optional<QString> baseUrl, PingHostHooks hooks = {});

} // namespace velorin
