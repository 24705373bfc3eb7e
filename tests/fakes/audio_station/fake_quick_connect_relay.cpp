/*
 * Answers the two JSON commands of a relay site with ready-made replies, after checking how the
 * client worded the request. Each request passes handle(), which tests method and path, content
 * type, cookies and server id in that order before it looks at the command. A request that fails
 * goes through problem(), which notes a text and answers 400; the two request counters rise only
 * for requests that passed every check. Tests fill the reply members beforehand, for which
 * connected() and elsewhere() build suitable objects.
 */
#include "fakes/audio_station/fake_quick_connect_relay.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velorin::test {

namespace {

// The keys of a flat JSON object text in the order they are written.
QStringList keysInOrder(const QByteArray& body, const QJsonObject& object)
{
    // QJsonObject::keys() comes back sorted by name, so the written order has to be recovered from
    // the raw text. In {"version":1,"id":"dsm"} the key version is found at 1 and id at 13, which
    // puts version first. The search wants the colon right after the closing quote; a key written
    // otherwise gets position -1 and sorts to the front.
    QList<QPair<qsizetype, QString>> found;
    for (const QString& key : object.keys())
        found.append({body.indexOf('"' + key.toUtf8() + "\":"), key});
    std::sort(found.begin(), found.end());
    QStringList keys;
    for (const auto& [at, key] : found)
        keys.append(key);
    return keys;
}

} // namespace

FakeQuickConnectRelay::FakeQuickConnectRelay() : m_http(FakeHttpServer::https())
{
    m_http->setDefaultHandler([this](const RecordedRequest& request) { return handle(request); });
}

QString FakeQuickConnectRelay::site() const { return QStringLiteral("127.0.0.1:%1").arg(m_http->port()); }

FakeReply FakeQuickConnectRelay::problem(const QString& text)
{
    m_problems.append(text);
    return FakeReply::withStatus(400);
}

FakeReply FakeQuickConnectRelay::handle(const RecordedRequest& request)
{
    if (request.method != "POST" || request.path != QLatin1String("/Serv.php"))
        return problem(QStringLiteral("not a POST of /Serv.php: ") + QString::fromLatin1(request.method) + request.path);
    if (!request.header("content-type").startsWith("application/json"))
        return problem(QStringLiteral("the relay takes JSON"));
    if (request.hasHeader("cookie"))
        return problem(QStringLiteral("cookies sent to the relay"));
    const QJsonObject body = request.json().object();
    if (body.value("serverID").toString() != serverId)
        return problem(QStringLiteral("asked for ") + body.value("serverID").toString());
    const QString command = body.value("command").toString();
    const QStringList order = keysInOrder(request.body, body);
    if (command == QLatin1String("get_server_info")) {
        // The list comparison also refuses a missing or an additional top-level key, not just a
        // different order.
        if (order != QStringList{"version", "id", "serverID", "get_ca_fingerprints", "command"}
            || body.value("version").toInt() != 1 || body.value("id").toString() != QLatin1String("dsm")
            || body.value("get_ca_fingerprints") != QJsonValue(true))
            return problem(QStringLiteral("server information request: ") + QString::fromUtf8(request.body));
        ++m_serverInfo;
        return FakeReply::json(QJsonDocument(serverInfoReply));
    }
    if (command == QLatin1String("request_tunnel")) {
        // Here the command comes first, unlike in the server information request. Any non-empty
        // platform text will do.
        if (order != QStringList{"command", "id", "version", "serverID", "platform"}
            || body.value("id").toString() != QLatin1String("dsm") || body.value("version").toInt() != 1
            || body.value("platform").toString().isEmpty())
            return problem(QStringLiteral("tunnel request: ") + QString::fromUtf8(request.body));
        ++m_tunnel;
        return FakeReply::json(QJsonDocument(tunnelReply));
    }
    return problem(QStringLiteral("unknown command ") + command);
}

QJsonObject FakeQuickConnectRelay::connected(const QString& lanIp, const QString& wanIp, std::optional<int> port,
                                             const std::optional<QString>& ipv6, const std::optional<QString>& relayIp,
                                             int relayPort, const QString& controlHost)
{
    QJsonObject lan{{"ip", lanIp}, {"mask", "255.255.255.0"}, {"name", "eth0"}};
    // The link-local address stands before the given one, so a client that simply takes the first
    // entry ends up with fe80::1.
    if (ipv6)
        lan.insert("ipv6", QJsonArray{QJsonObject{{"address", "fe80::1"}, {"addr_type", 32}},
                                      QJsonObject{{"address", *ipv6}, {"addr_type", 0}}});
    QJsonObject service{{"pingpong", "CONNECTED"}};
    if (port)
        service.insert("port", *port);
    // relayPort has no effect without relayIp: both fields are written or neither.
    if (relayIp) {
        service.insert("relay_ip", *relayIp);
        service.insert("relay_port", relayPort);
    }
    return {{"command", "get_server_info"},
            {"errno", 0},
            {"version", 1},
            {"server", QJsonObject{{"ds_state", "CONNECTED"}, {"external", QJsonObject{{"ip", wanIp}}},
                                   {"interface", QJsonArray{lan}}, {"serverID", "123"}}},
            {"service", service},
            {"env", QJsonObject{{"control_host", controlHost}, {"relay_region", "test"}}}};
}

QJsonObject FakeQuickConnectRelay::elsewhere(const QString& site)
{
    // The given site is listed first; the second name lies under the reserved .invalid domain and
    // cannot resolve.
    return {{"command", "get_server_info"}, {"errno", 4}, {"errinfo", "get_server_info.go:69[Alias not found]"},
            {"sites", QJsonArray{site, "other.example.invalid"}}, {"version", 1}};
}

} // namespace velorin::test
