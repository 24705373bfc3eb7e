/*
 * Picks a reachable host by asking the current one first and then racing all of them. Each probe
 * runs as its own task and shares the race, while the selection waits for the race's decision.
 * Since the client can go away and its host list can change during a wait, the code works on
 * copies and checks a guarded pointer after each one.
 */
#include "server/hosts/select_host.h"
#include "server/urls/url_join.h"

#include "base/task.h"
#include "server/auth/request_auth.h"
#include "server/config/server_config.h"
#include "server/errors/console_trace.h"
#include "server/hosts/host_changed_event.h"
#include "server/hosts/probe_race.h"
#include "server/hosts/server_hosts.h"
#include "server/http/http_client.h"
#include "server/music_service.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <memory>

namespace velorin {

namespace {

struct ProbeRequest {
    QString path;
    QueryItems query;
    HeaderList headers;
    QVariantMap extras;
    int timeoutMs = 0;

    HttpRequestOptions forHost(const QString& hostUrl) const
    {
        HttpRequestOptions options;
        options.url = joinUrl(hostUrl, path);
        options.query = query;
        options.headers = headers;
        options.extras = extras;
        // Bounds a host that accepts and never answers, so no probe lingers for ever.
        options.timeoutMs = timeoutMs;
        return options;
    }
};

QCoro::Task<bool> answers200(QPointer<HttpClient> http, HttpRequestOptions request)
{
    // The HTTP client may have been destroyed before this task got to run.
    if (!http)
        co_return false;
    try {
        const HttpResponse response = co_await http->send(std::move(request));
        co_return response.status == 200;
    } catch (...) {
        co_return false;  // transport error, interceptor rejection, another status
    }
}

// Runs on after the selection has ended; the race drops what it reports then.
QCoro::Task<> probeHost(std::shared_ptr<ProbeRace> race, QPointer<HttpClient> http, int index,
                        HttpRequestOptions request)
{
    // A failed probe reports nothing, so when all hosts fail quickly the selection still waits for
    // the race's deadline.
    if (co_await answers200(http, std::move(request)))
        race->decide(HostProbeResult{index, true});
}

} // namespace

QCoro::Task<std::optional<QString>> selectHost(MusicService& client, QString path, std::optional<QueryItems> query,
                                               HostSelectionOptions options)
{
    const QPointer<MusicService> guard(&client);
    const auto credentials = currentCredentials(client.server());
    if (client.server().hosts.isEmpty() || !credentials)
        co_return std::nullopt;
    if (client.server().hosts.size() == 1)
        co_return client.server().hosts.constFirst().url;

    // Taken before the first wait, so all probes carry the same credentials and extras even if the
    // client changes meanwhile.
    const ProbeRequest probe{path, query.value_or(QueryItems{}), authHeaders(*credentials, client.kind()),
                             client.requestExtra(), options.probeTimeoutMs};
    const QPointer<HttpClient> http(client.httpClient());

    if (client.isConnected()) {
        // This wait comes before the race: with the default time-out a silent current host can
        // cost 5000 ms, and the race then has another 5000 ms.
        const bool reachable = co_await answers200(http, probe.forHost(client.currentBaseUrl()));
        if (!guard)
            co_return std::nullopt;
        if (reachable) {
            announceHostChanged(client);
            co_return client.currentBaseUrl();
        }
    }

    // The probes report positions in this copy, so it has to stay unchanged until the result is
    // translated back.
    const QList<HostInfo> hosts = client.server().hosts;
    auto race = std::make_shared<ProbeRace>(options.probeTimeoutMs);
    for (int i = 0; i < hosts.size(); ++i)
        spawn(probeHost(race, http, i, probe.forHost(hosts.at(i).url)), QStringLiteral("probeHost"));
    // The signal comes only once. If a probe has already decided the race, waiting for it now
    // would never end.
    if (!race->result())
        co_await qCoro(race.get(), &ProbeRace::decided);
    const HostProbeResult result = *race->result();

    if (!guard)
        co_return std::nullopt;
    if (!result.reachable) {
        consoleTrace(QStringLiteral("No available host: ") + hostListText(hosts));
        co_return std::nullopt;
    }
    // The list may have been edited while the probes ran: follow the URL, not the position.
    const qsizetype index = client.server().hosts.indexOf(hosts.at(result.index));
    // If A, B and C were probed and B won at position 1, removing A meanwhile gives 0 here;
    // removing B gives -1 and no host is selected.
    if (index < 0)
        co_return std::nullopt;
    client.setHostIndex(int(index));
    announceHostChanged(client);
    co_return client.currentBaseUrl();
}

} // namespace velorin
