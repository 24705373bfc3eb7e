#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace velorin {

class MusicService;

// The login of Emby, Jellyfin and Navidrome around the kind's sign-in request: after a
// connection time-out on a server with more than one host the client is marked not connected,
// a host is selected with the kind's check path, and on success the client is connected and
// the sign-in runs once more (its result or failure goes to the caller). Every other failure,
// and a time-out without another reachable host, is raised. Navidrome needs current credentials
// (MissingCredentialsError before anything is sent).
QCoro::Task<bool> loginWithHostFallback(MusicService& client, std::function<QCoro::Task<bool>()> signInRequest);

} // namespace velorin
