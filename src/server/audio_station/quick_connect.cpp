/*
 * Turns a QuickConnect id into a reachable host by asking the relay over HTTPS.
 * resolveQuickConnect drives the work: queryQuickConnectServer posts the server-information query
 * and follows the sites named in replies, then hands over to requestQuickConnectTunnel when the
 * last reply has no relay address. The usable addresses are merged into the server's hosts, and
 * selectHost picks among them. Relay request failures end as a console line and an empty optional,
 * so callers test the result instead of catching. The relay settings are one object shared by the
 * whole process.
 */
#include "server/audio_station/quick_connect.h"

#include "model/ordered_json.h"
#include "server/auth/request_operations.h"
#include "server/config/server_config.h"
#include "server/data/data_support.h"
#include "server/errors/console_trace.h"
#include "server/hosts/ping_host.h"
#include "server/hosts/select_host.h"
#include "server/hosts/server_hosts.h"
#include "server/music_service.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>

#include <stdexcept>

namespace velorin {

namespace {

// Throws when the answer is not a JSON object; both callers catch that together with transport
// errors. The host and body are taken by value because the coroutine may still need them after its
// caller's temporaries are gone.
QCoro::Task<QuickConnectInfo> postToRelay(MusicService& client, QString host, QByteArray body)
{
    HttpRequestOptions options;
    options.url = QUrl(QStringLiteral("https://") + host + QStringLiteral("/Serv.php"));
    options.setHeader("content-type", "application/json");
    options.extras = client.requestExtra();
    const HttpResponse response = co_await httpPost(*client.httpClient(), QString(), {}, std::move(body), options);
    const QJsonValue reply = response.json();
    if (!reply.isObject())
        throw std::runtime_error("the relay's answer is not a JSON object");
    co_return parseQuickConnectInfo(reply.toObject());
}

QByteArray serverInfoBody(const QString& id)
{
    return orderedJsonText({{QStringLiteral("version"), 1},
                            {QStringLiteral("id"), QStringLiteral("dsm")},
                            {QStringLiteral("serverID"), id},
                            {QStringLiteral("get_ca_fingerprints"), true},
                            {QStringLiteral("command"), QStringLiteral("get_server_info")}});
}

QByteArray tunnelBody(const QString& id)
{
    return orderedJsonText({{QStringLiteral("command"), QStringLiteral("request_tunnel")},
                            {QStringLiteral("id"), QStringLiteral("dsm")},
                            {QStringLiteral("version"), 1},
                            {QStringLiteral("serverID"), id},
                            {QStringLiteral("platform"), QStringLiteral("Windows")}});
}

} // namespace

// The settings are built on the first call and handed out by reference, so a change made through
// it holds for later queries. Nothing here locks them.
QuickConnectRelaySettings& quickConnectRelaySettings()
{
    static QuickConnectRelaySettings settings;
    return settings;
}

QCoro::Task<std::optional<QuickConnectInfo>> queryQuickConnectServer(MusicService& client, QString quickConnectId,
                                                                     std::optional<QString> site)
{
    // A copy, so a change to the shared settings while a request is pending does not alter the
    // limit of this query.
    const QuickConnectRelaySettings settings = quickConnectRelaySettings();
    QString current = site.value_or(settings.directorySite);
    QSet<QString> asked;
    std::optional<QuickConnectInfo> info;
    std::exception_ptr failure;
    try {
        // With maxRedirects at 3, at most four sites are asked: the replies at redirects 0, 1 and
        // 2 may name a next site, while a fourth reply naming yet another one throws.
        for (int redirects = 0;; ++redirects) {
            // Recorded before the request, so a reply that names the very site it came from
            // already counts as a loop.
            asked.insert(current);
            info = co_await postToRelay(client, current, serverInfoBody(quickConnectId));
            if (!info->site || info->site->isEmpty())
                break;
            // Replies that keep naming other sites must not send the query round for ever.
            if (asked.contains(*info->site) || redirects >= settings.maxRedirects)
                throw std::runtime_error("the relay sites redirect in a loop");
            current = *info->site;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        consoleTrace(QStringLiteral("failed to get audio station info: ") + describeError(failure));
        co_return std::nullopt;
    }
    // The tunnel's answer is returned in place of this one, not merged with it, so a failed tunnel
    // request makes the whole query give none. The control host is checked first because the
    // request URL is built from it.
    if (!info->relayUrl) {
        if (info->controlHost.isEmpty()) {
            consoleTrace(QStringLiteral("failed to get audio station info: the relay names no control host"));
            co_return std::nullopt;
        }
        co_return co_await requestQuickConnectTunnel(client, quickConnectId, info->controlHost);
    }
    co_return info;
}

// Sends one request only: a site named in this answer is not followed, and the answer is passed on
// without checking that it holds a relay address.
QCoro::Task<std::optional<QuickConnectInfo>> requestQuickConnectTunnel(MusicService& client, QString quickConnectId,
                                                                       QString controlHost)
{
    consoleTrace(QStringLiteral("request audio station proxy: ") + quickConnectId);
    std::optional<QuickConnectInfo> info;
    std::exception_ptr failure;
    try {
        info = co_await postToRelay(client, controlHost, tunnelBody(quickConnectId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        consoleTrace(QStringLiteral("failed to request audio station proxy: ") + describeError(failure));
        co_return std::nullopt;
    }
    co_return info;
}

QStringList usableCandidateUrls(const QuickConnectInfo& info)
{
    QStringList usable;
    for (const QString& url : candidateUrls(info))
        if (!QUrl(url).host().isEmpty())
            usable.append(url);
    return usable;
}

QCoro::Task<bool> resolveQuickConnect(MusicService& client)
{
    // The client may be destroyed while a request is suspended. The guard then turns null, and it
    // has to be tested after each co_await before the client is touched again.
    const QPointer<MusicService> guard(&client);
    const auto credentials = currentCredentials(client.server());
    bool resolved = false;
    if (credentials && credentials->qcId) {
        const std::optional<QuickConnectInfo> info = co_await queryQuickConnectServer(client, *credentials->qcId);
        // Returning here leaves the server's host list as it was, since the merge comes later.
        if (!guard || !info)
            co_return false;
        QList<HostInfo> hosts;
        for (const QString& url : usableCandidateUrls(*info))
            hosts.append(hostFromUrl(url));
        mergeServerHosts(client.server(), hosts);
        resolved = !hosts.isEmpty();
    }
    // A relay that knows one usable address gives that one host; it needs no probe race.
    const qsizetype needed = resolved ? 1 : 2;
    // The size is taken after the merge, so hosts the user entered count too. One relay address
    // gives needed = 1 and goes on; a server without an id and with a single host has 1 < 2 and
    // answers false without a probe.
    if (client.server().hosts.size() < needed)
        co_return false;
    const auto chosen = co_await selectHost(client, hostCheckPath(MusicServerType::audioStation));
    if (!guard || !chosen)
        co_return false;
    client.setConnected(true);
    co_return true;
}

} // namespace velorin
