#pragma once

#include "support/fake_http_server.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin::test {

// One QuickConnect relay site on 127.0.0.1 over HTTPS (the test certificate): POST
// "/Serv.php" with the JSON of "get_server_info" or "request_tunnel". The body's fields, their
// order and the QuickConnect id are checked; anything else is answered 400 and noted in problems().
class FakeQuickConnectRelay {
public:
    FakeQuickConnectRelay();

    FakeHttpServer& http() { return *m_http; }
    // "127.0.0.1:<port>", what the client puts behind "https://".
    QString site() const;

    QString serverId = QStringLiteral("myds");
    QJsonObject serverInfoReply;  // the answer to "get_server_info"
    QJsonObject tunnelReply;      // the answer to "request_tunnel"

    int serverInfoRequests() const { return m_serverInfo; }
    int tunnelRequests() const { return m_tunnel; }
    QStringList problems() const { return m_problems; }

    // A "CONNECTED" answer: LAN, WAN and (when given) IPv6 addresses on `port` (none: no
    // "port"), a relay address when `relayIp` is given, and `controlHost`.
    static QJsonObject connected(const QString& lanIp, const QString& wanIp, std::optional<int> port,
                                 const std::optional<QString>& ipv6, const std::optional<QString>& relayIp,
                                 int relayPort, const QString& controlHost);
    // The directory does not hold the id: it names the site that does.
    static QJsonObject elsewhere(const QString& site);

private:
    FakeReply handle(const RecordedRequest& request);
    FakeReply problem(const QString& text);

    std::unique_ptr<FakeHttpServer> m_http;
    int m_serverInfo = 0;
    int m_tunnel = 0;
    QStringList m_problems;
};

} // namespace velorin::test
