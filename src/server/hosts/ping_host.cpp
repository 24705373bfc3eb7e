/*
 * Checks whether a client's server can be reached with the client's credentials, using a different
 * sequence for different server kinds. pingHostFor is the entry point: a given base URL is only
 * probed, otherwise the kind picks the check. Subsonic and the session kinds send a small request
 * to the current host and may select another after a connection time-out; a session without a live
 * token signs in instead. Plex first needs candidate addresses, which it merges into the server
 * before selecting. The checks share the client's connected flag and watch the client through a
 * QPointer across suspensions.
 */
#include "server/hosts/ping_host.h"
#include "server/urls/url_join.h"

#include "base/clock.h"
#include "server/auth/request_auth.h"
#include "server/auth/request_extra.h"
#include "server/config/server_config.h"
#include "server/errors/console_trace.h"
#include "server/errors/server_request_error.h"
#include "server/hosts/select_host.h"
#include "server/hosts/server_hosts.h"
#include "server/http/http_client.h"
#include "server/http/http_error.h"
#include "server/music_service.h"

#include <QPointer>

namespace velorin {

namespace {

// The result is never null: missing credentials throw, which probeBaseUrl turns into false and
// checkSubsonicConnection lets through to its caller. The shared pointer also keeps the object
// alive across a co_await.
std::shared_ptr<ServerCredentials> credentialsOf(MusicService& client)
{
    auto credentials = currentCredentials(client.server());
    if (!credentials)
        throw MissingCredentialsError();
    return credentials;
}

// Called inside the try blocks of checkCurrentHost and probeBaseUrl, so there a missing HTTP
// client is reported like a failed request.
HttpClient& httpOf(MusicService& client)
{
    if (!client.httpClient())
        throw std::logic_error("The client has no HTTP client");
    return *client.httpClient();
}

// The kind's check request at `baseUrl`; Subsonic signs the query and names only its kind.
HttpRequestOptions checkRequest(MusicService& client, const ServerCredentials& credentials, const QString& baseUrl)
{
    const MusicServerType kind = client.kind();
    HttpRequestOptions request;
    request.url = joinUrl(baseUrl, hostCheckPath(kind));
    if (kind == MusicServerType::subsonic) {
        request.query = authQuery(credentials, kind);
        request.extras = makeRequestExtra(kind);
    } else {
        request.headers = authHeaders(credentials, kind);
        request.extras = client.requestExtra();
    }
    if (kind == MusicServerType::jellyfin || kind == MusicServerType::emby)
        request.responseType = ResponseType::text;
    return request;
}

// A task cannot carry a bare exception_ptr as its value.
struct CheckOutcome {
    std::exception_ptr failure;  // none on success
};

// Sends the kind's check request to the current host.
QCoro::Task<CheckOutcome> checkCurrentHost(MusicService& client, const ServerCredentials& credentials)
{
    // The failure comes back as a value, so callers can co_await a host selection while they
    // handle it, which a catch block does not allow.
    CheckOutcome outcome;
    try {
        co_await httpOf(client).send(checkRequest(client, credentials, client.currentBaseUrl()));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Servers that take only the password form answer the token form with code 41, or, when they
// do not know the token parameters at all, with code 10 for the missing "p". Once the password
// form is in use, either code is the server's real answer.
bool tokenFormRefused(const std::exception_ptr& failure, const ServerCredentials& credentials)
{
    if (credentials.legacyAuth)
        return false;
    const auto info = msErrorInfoOf(failure);
    return info
        && (info->type == MSExceptionType::unsupportedAuthenticationMethod
            || info->type == MSExceptionType::missingParameter);
}

// An unknown expiry counts as expired, and so does one equal to the present moment; the callers
// then sign in.
bool tokenIsLive(MusicService& client, bool hasToken, const Clock& clock)
{
    const auto expiry = client.tokenExpiry();
    return hasToken && expiry && *expiry > clock.now();
}

} // namespace

QString hostCheckPath(MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::subsonic: return QStringLiteral("rest/ping");
    case MusicServerType::navidrome: return QStringLiteral("api/keepalive/keepalive");
    case MusicServerType::jellyfin:
    case MusicServerType::emby: return QStringLiteral("System/Ping");
    case MusicServerType::audioStation: return QStringLiteral("webman/pingpong.cgi?quickconnect=true");
    case MusicServerType::plex: return QString();
    }
    return QString();
}

bool isConnectionTimeout(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        // Only the connectTimeout kind counts. An error status came from a server that was
        // reached, so it does not lead to a search among the other hosts.
        return error.kind() == HttpErrorKind::connectTimeout;
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> probeBaseUrl(MusicService& client, QString baseUrl)
{
    // The credentials and the HTTP client are fetched inside the try, so a lack of either gives
    // false and not an exception. The connected flag is left alone, whatever the result.
    try {
        const auto credentials = credentialsOf(client);
        co_await httpOf(client).send(checkRequest(client, *credentials, baseUrl));
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> checkSubsonicConnection(MusicService& client)
{
    // Becomes null when the client is destroyed during a co_await. The reference may not be used
    // after that, so a successful check still returns true but sets no flag, and a failed one is
    // raised at once.
    const QPointer<MusicService> guard(&client);
    const auto credentials = credentialsOf(client);
    const std::exception_ptr failure = (co_await checkCurrentHost(client, *credentials)).failure;
    if (!failure) {
        if (guard)
            client.setConnected(true);
        co_return true;
    }
    if (!guard)
        std::rethrow_exception(failure);

    // With a single host there is nothing to choose from, so its time-out goes on to the steps
    // below.
    if (isConnectionTimeout(failure) && client.server().hosts.size() > 1) {
        // Cleared before the selection starts, so the client does not show as connected while it
        // runs, nor afterwards when no host was found.
        client.setConnected(false);
        const auto chosen = co_await selectHost(client, hostCheckPath(MusicServerType::subsonic),
                                                authQuery(*credentials, MusicServerType::subsonic));
        if (!guard || !chosen)
            std::rethrow_exception(failure);
        client.setConnected(true);
        co_return true;
    }

    if (!tokenFormRefused(failure, *credentials))
        std::rethrow_exception(failure);
    consoleTrace(QStringLiteral("SubsonicService: try legacy login"));
    // Must be set before checkRequest, which builds the signed query from this same object.
    credentials->legacyAuth = true;
    HttpRequestOptions legacy = checkRequest(client, *credentials, client.currentBaseUrl());
    // Replaces the extras that checkRequest made from the kind alone with the client's own.
    legacy.extras = client.requestExtra();
    co_await httpOf(client).send(std::move(legacy));
    if (guard) {
        client.setConnected(true);
        // Reached only when the password form was accepted, since a refused second try throws from
        // the send above.
        client.server().notifyChanged();
    }
    co_return true;
}

QCoro::Task<bool> checkSessionConnection(MusicService& client, const Clock& clock)
{
    const QPointer<MusicService> guard(&client);
    const MusicServerType kind = client.kind();
    const auto credentials = currentCredentials(client.server());
    // Navidrome's token has a field of its own, so the kind decides which one is looked at.
    const bool hasToken = credentials
        && (kind == MusicServerType::navidrome ? credentials->navidromeToken.has_value()
                                               : credentials->token.has_value());
    // A live token implies that credentials exist, so this return also protects the dereference of
    // the pointer below.
    if (!tokenIsLive(client, hasToken, clock))
        co_return co_await client.login();

    const std::exception_ptr failure = (co_await checkCurrentHost(client, *credentials)).failure;
    if (!failure) {
        if (guard)
            client.setConnected(true);
        co_return true;
    }
    if (!guard || !isConnectionTimeout(failure) || client.server().hosts.size() <= 1)
        std::rethrow_exception(failure);
    client.setConnected(false);
    // Unlike loginWithHostFallback, nothing is sent again after the selection: a chosen host is
    // enough for success, and the token stays in use.
    const auto chosen = co_await selectHost(client, hostCheckPath(kind));
    if (!guard || !chosen)
        std::rethrow_exception(failure);
    client.setConnected(true);
    co_return true;
}

QCoro::Task<bool> checkAudioStationConnection(MusicService& client,
                                              std::function<QCoro::Task<bool>()> resolveQuickConnect,
                                              const Clock& clock)
{
    const QPointer<MusicService> guard(&client);
    const auto credentials = currentCredentials(client.server());
    const bool hasSession = credentials && credentials->audioStationToken.has_value();
    // Without hosts there is no address to check, so the login runs even with a live session. Past
    // this line the credentials are known to exist.
    if (client.server().hosts.isEmpty() || !tokenIsLive(client, hasSession, clock))
        co_return co_await client.login();

    const std::exception_ptr failure = (co_await checkCurrentHost(client, *credentials)).failure;
    if (!failure)
        co_return true;  // the connected flag stays as it was
    // The number of hosts is not tested here, so a time-out on a single host also reaches
    // resolveQuickConnect. When that function is empty, the time-out ends as false and not as an
    // exception.
    if (!guard || !isConnectionTimeout(failure))
        std::rethrow_exception(failure);
    client.setConnected(false);
    if (!resolveQuickConnect)
        co_return false;
    co_return co_await resolveQuickConnect();
}

QCoro::Task<bool> checkPlexConnection(MusicService& client,
                                      std::function<std::optional<QStringList>()> selectedResourceCandidates)
{
    const QPointer<MusicService> guard(&client);
    // Asked once before and once after the login, because signing in may make candidates
    // available. An empty callback counts as having none.
    const auto candidates = [&]() -> std::optional<QStringList> {
        return selectedResourceCandidates ? selectedResourceCandidates() : std::nullopt;
    };
    if (!candidates()) {
        // A failed login is printed and not raised; the second look at the candidates decides
        // whether the check can go on.
        try {
            co_await client.login();
        } catch (const std::exception& error) {
            consoleTrace(QStringLiteral("loginError: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            consoleTrace(QStringLiteral("loginError: unknown"));
        }
        // The login may have outlived the client, and then neither the callback nor the server may
        // be touched.
        if (!guard)
            co_return false;
    }
    const auto urls = candidates();
    // Only nullopt stops here. An empty list goes on, so the hosts the server already has can
    // still be selected from.
    if (!urls)
        co_return false;
    QList<HostInfo> hosts;
    for (const QString& url : *urls)
        hosts.append(hostFromUrl(url));
    // Has to come before selectHost, which is given the client and not this list.
    mergeServerHosts(client.server(), hosts);
    const auto chosen = co_await selectHost(client, QString());
    // Finding no host gives false here, while the Subsonic and session checks raise their first
    // failure.
    if (!guard || !chosen)
        co_return false;
    client.setConnected(true);
    co_return true;
}

QCoro::Task<bool> pingHostFor(MusicService& client, std::optional<QString> baseUrl, PingHostHooks hooks)
{
    // A given URL skips the per-kind checks, so this path starts no login and no host selection of
    // its own.
    if (baseUrl)
        co_return co_await probeBaseUrl(client, *baseUrl);
    // Token expiry is judged by the system clock unless a clock is supplied. It is passed on by
    // reference, so a supplied one must live until the task ends.
    const Clock& clock = hooks.clock ? *hooks.clock : Clock::system();
    switch (client.kind()) {
    case MusicServerType::subsonic:
        co_return co_await checkSubsonicConnection(client);
    case MusicServerType::navidrome:
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        co_return co_await checkSessionConnection(client, clock);
    case MusicServerType::audioStation:
        co_return co_await checkAudioStationConnection(client, std::move(hooks.resolveQuickConnect), clock);
    case MusicServerType::plex:
        co_return co_await checkPlexConnection(client, std::move(hooks.selectedPlexResourceCandidates));
    }
    co_return false;
}

} // namespace velorin
