#include "player/dlna/cast_gateway.h"

#include "base/logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace velorin {

namespace {

constexpr int kMaxRequestHead = 16 * 1024;

QByteArray randomToken()
{
    QByteArray bytes(24, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes.toHex();
}

void answer(QTcpSocket* socket, const QByteArray& status)
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace

CastGateway::CastGateway(QObject* parent) : QObject(parent), m_http(std::make_unique<QNetworkAccessManager>())
{
    m_http->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

CastGateway::~CastGateway() = default;

QHostAddress CastGateway::localAddressFacing(const QHostAddress& peer)
{
    QUdpSocket probe;
    probe.connectToHost(peer, 9);
    if (!probe.waitForConnected(1000))
        return {};
    return probe.localAddress();
}

quint16 CastGateway::port() const { return m_server ? m_server->serverPort() : 0; }

QUrl CastGateway::open(const QHostAddress& renderer, const QUrl& upstream, const HttpHeaders& headers)
{
    const QHostAddress local = localAddressFacing(renderer);
    if (local.isNull()) {
        logWarning("[dlna]找不到通往设备的本机地址");
        return {};
    }
    if (!m_server || m_listen != local) {
        m_server = std::make_unique<QTcpServer>();
        if (!m_server->listen(local, 0)) {
            logWarning(QStringLiteral("[dlna]投放端口监听失败：") + m_server->errorString());
            m_server.reset();
            return {};
        }
        connect(m_server.get(), &QTcpServer::newConnection, this, &CastGateway::onConnection);
        m_listen = local;
    }
    m_renderer = renderer;
    m_upstream = upstream;
    m_headers = headers;
    m_path = "/cast/" + randomToken();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(local.toString());
    url.setPort(m_server->serverPort());
    url.setPath(QString::fromLatin1(m_path));
    return url;
}

void CastGateway::close()
{
    m_server.reset();
    m_path.clear();
    m_upstream.clear();
    m_headers.clear();
}

void CastGateway::onConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!socket->peerAddress().isEqual(m_renderer, QHostAddress::TolerantConversion)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("served").toBool())
                return;
            if (socket->bytesAvailable() > kMaxRequestHead) {
                answer(socket, "431 Request Header Fields Too Large");
                return;
            }
            if (!socket->canReadLine() || !socket->peek(kMaxRequestHead).contains("\r\n\r\n"))
                return;
            socket->setProperty("served", true);
            serve(socket);
        });
    }
}

void CastGateway::serve(QTcpSocket* socket)
{
    const QByteArray head = socket->read(kMaxRequestHead);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() != 3 || (start[0] != "GET" && start[0] != "HEAD")) {
        answer(socket, "405 Method Not Allowed");
        return;
    }
    if (m_path.isEmpty() || start[1] != m_path) {
        answer(socket, "404 Not Found");
        return;
    }
    QNetworkRequest request(m_upstream);
    for (const auto& [name, value] : m_headers)
        request.setRawHeader(name, value);
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("range:"))
            request.setRawHeader("Range", line.mid(6).trimmed());
    }
    const bool headOnly = start[0] == "HEAD";
    QNetworkReply* reply = headOnly ? m_http->head(request) : m_http->get(request);
    QPointer<QTcpSocket> client(socket);
    connect(socket, &QTcpSocket::disconnected, reply, &QNetworkReply::abort);
    auto sentHead = std::make_shared<bool>(false);
    auto sendHead = [reply, client, sentHead] {
        if (*sentHead || !client)
            return;
        *sentHead = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status ? status : 502) + " "
                       + reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray() + "\r\n";
        for (const char* name : {"Content-Type", "Content-Length", "Content-Range", "Accept-Ranges"}) {
            if (reply->hasRawHeader(name))
                out += QByteArray(name) + ": " + reply->rawHeader(name) + "\r\n";
        }
        out += "Connection: close\r\n\r\n";
        client->write(out);
    };
    connect(reply, &QNetworkReply::metaDataChanged, socket, sendHead);
    connect(reply, &QNetworkReply::readyRead, socket, [reply, client, sendHead] {
        sendHead();
        if (client && reply->isOpen())
            client->write(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [reply, client, sendHead] {
        reply->deleteLater();
        if (!client)
            return;
        if (reply->error() != QNetworkReply::NoError && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) {
            answer(client, "502 Bad Gateway");
            return;
        }
        sendHead();
        if (reply->isOpen())
            client->write(reply->readAll());
        client->disconnectFromHost();
    });
}

} // namespace velorin
