/*
 * Runs a sign-in and, after a connection time-out, selects a host and runs it once more, keeping
 * the first failure to raise if that selection fails.
 */
#include "server/hosts/login_with_fallback.h"

#include "server/hosts/ping_host.h"
#include "server/hosts/select_host.h"
#include "server/music_service.h"

#include <QPointer>

namespace velorin {

QCoro::Task<bool> loginWithHostFallback(MusicService& client, std::function<QCoro::Task<bool>()> signInRequest)
{
    // The client may be destroyed while this coroutine is suspended, so the guard is tested before
    // the client is used again.
    const QPointer<MusicService> guard(&client);
    if (client.kind() == MusicServerType::navidrome)
        client.requireCredentials();
    std::exception_ptr failure;
    try {
        co_return co_await signInRequest();
    } catch (...) {
        // A catch block may not contain co_await, so the failure is stored and handled after it.
        failure = std::current_exception();
    }
    if (!guard || !isConnectionTimeout(failure) || client.server().hosts.size() <= 1)
        std::rethrow_exception(failure);
    client.setConnected(false);
    const auto chosen = co_await selectHost(client, hostCheckPath(client.kind()));
    if (!guard || !chosen)
        std::rethrow_exception(failure);
    client.setConnected(true);
    co_return co_await signInRequest();
}

} // namespace velorin
