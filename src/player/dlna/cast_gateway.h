#pragma once

#include "player/mpv/media_item.h"

#include <QHostAddress>
#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;

namespace velorin {

// What a renderer is given instead of a server's stream URL, which may carry credentials: a
// listener on the LAN address facing that renderer, for one cast at a time, answering only the
// renderer's address on a path with a random token, and fetching the song itself with the
// server's URL and headers.
class CastGateway : public QObject {
    Q_OBJECT
public:
    explicit CastGateway(QObject* parent = nullptr);
    ~CastGateway() override;

    // Opens (or re-aims) the listener for a new cast; the URL to hand the renderer, or empty
    // when no local address reaches it.
    QUrl open(const QHostAddress& renderer, const QUrl& upstream, const HttpHeaders& headers);
    void close();

    quint16 port() const;
    QHostAddress listenAddress() const { return m_listen; }

    // The local address the system would use to reach `peer`.
    static QHostAddress localAddressFacing(const QHostAddress& peer);

private:
    void onConnection();
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_http;
    QHostAddress m_listen;
    QHostAddress m_renderer;
    QUrl m_upstream;
    HttpHeaders m_headers;
    QByteArray m_path;
};

} // namespace velorin
