/*
 * Accepts HTTP connections on the loopback address and either answers them badly on purpose or
 * passes them on to a real server. accept() creates a Connection per socket, onReadable() collects
 * the request head and compares its path with the rules, and then startHostile() or relay() takes
 * over. Large hostile bodies are fed by pump(), which runs again whenever the socket has written
 * something. m_connections owns the Connection objects while signal handlers hold raw pointers to
 * them, so drop() has to cut those handlers off before an object goes away.
 */
#include "fakes/hostile/hostile_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace velorin::test {

namespace {

// Largest filler block written at once, and so the largest chunk of a chunked body.
constexpr qint64 kPiece = 64 * 1024;
// What the server keeps queued for a socket before it waits for the client to read.
constexpr qint64 kHighWater = 256 * 1024;

QByteArray filler(qint64 size)
{
    return QByteArray(qsizetype(size), 'x');
}

} // namespace

// Both sockets are QPointers because they are deleted separately, through deleteLater() or their
// parent, and must then read as null. The answered flag is set for hostile answers only, while a
// relayed connection is recognised by its upstream. The field left counts body bytes still to be
// queued.
struct HostileServer::Connection {
    QPointer<QTcpSocket> socket;
    QPointer<QTcpSocket> upstream;
    QByteArray head;
    bool answered = false;
    Hostility how = Hostility::silent;
    qint64 left = 0;
    bool chunked = false;
    std::unique_ptr<QTimer> slowTimer;
};

HostileServer::HostileServer(QUrl relayTo, QObject* parent) : QObject(parent), m_relayTo(std::move(relayTo))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HostileServer::accept);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("HostileServer: cannot listen on 127.0.0.1");
    // Port 0 lets the system choose; the result is kept so that comeBack() can listen on the same
    // port and base URLs handed out earlier stay valid.
    m_port = m_server.serverPort();
}

void HostileServer::goDown()
{
    m_server.close();
    // abort() emits disconnected at once, which runs drop() and changes m_connections, so the loop
    // works on a copy that also keeps each Connection alive.
    QList<std::shared_ptr<Connection>> open;
    for (const auto& c : std::as_const(m_connections))
        open << c;
    for (const auto& c : open) {
        for (QTcpSocket* socket : {c->socket.data(), c->upstream.data()})
            if (socket)
                socket->abort();
        drop(c.get());
    }
}

bool HostileServer::comeBack()
{
    // Already listening counts as success. The result is false if the old port can't be bound
    // again.
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_port);
}

HostileServer::~HostileServer()
{
    m_server.close();
    // With the map emptied and the handlers disconnected before abort(), no drop() or pump() runs
    // on an object that is being destroyed.
    const auto connections = std::exchange(m_connections, {});
    for (const auto& c : connections) {
        for (QTcpSocket* socket : {c->socket.data(), c->upstream.data()}) {
            if (socket) {
                socket->disconnect(this);
                socket->abort();
            }
        }
    }
}

void HostileServer::misbehave(const QByteArray& pathSuffix, Hostility how)
{
    // Rules are tried in the order they were added and the first match wins, so a later rule for
    // the same suffix has no effect behind an earlier one.
    m_rules.append({pathSuffix, how});
}

QString HostileServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void HostileServer::accept()
{
    // One newConnection signal may stand for several waiting sockets, hence the loop.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        socket->setParent(this);
        Connection* raw = c.get();
        m_connections.insert(raw, c);
        ++m_open;
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { onReadable(raw); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, raw] { pump(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
    }
}

void HostileServer::onReadable(Connection* c)
{
    if (!c->socket)
        return;
    if (c->upstream) {
        c->upstream->write(c->socket->readAll());
        return;
    }
    const QByteArray more = c->socket->readAll();
    if (c->answered)
        return;  // a hostile answer reads nothing more
    c->head += more;
    const qsizetype end = c->head.indexOf("\r\n\r\n");
    if (end < 0) {
        // A head without its blank line is given up beyond 65536 bytes. abort() leads to drop(),
        // which frees c, so nothing may use c afterwards.
        if (c->head.size() > 64 * 1024)
            c->socket->abort();
        return;
    }
    const QByteArray requestLine = c->head.left(c->head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    const QByteArray target = parts.value(1);
    // The query is cut off before matching: "/rest/stream.view?id=5" is compared as
    // "/rest/stream.view".
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    for (const auto& [suffix, how] : std::as_const(m_rules)) {
        if (path.endsWith(suffix)) {
            c->answered = true;
            startHostile(c, how, parts.value(0) == "HEAD");
            return;
        }
    }
    if (m_beforeRelay) {
        // The hook may take the server down, and goDown() drops this connection too; keep holds
        // the Connection until the function returns.
        const std::shared_ptr<Connection> keep = m_connections.value(c);
        m_beforeRelay(path);
        if (isDown())
            return;
    }
    relay(c);
}

// Expects answered to be set already, since pump() ignores the connection otherwise. Calls to
// disconnectFromHost() come last in their branches because they can end in drop(), which frees c.
void HostileServer::startHostile(Connection* c, Hostility how, bool head)
{
    ++m_hostileRequests;
    c->how = how;
    switch (how) {
    case Hostility::stall:
    case Hostility::cut: {
        // A stall promises m_bodyBytes and then goes quiet with the connection open. A cut gives
        // no length, so closing is the only end mark and the client cannot tell from the framing
        // that bytes are missing.
        QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n";
        if (how == Hostility::stall)
            answer += "Content-Length: " + QByteArray::number(m_bodyBytes) + "\r\n";
        else
            answer += "Connection: close\r\n";
        c->socket->write(answer + "\r\n");
        if (head) {
            if (how == Hostility::cut)
                c->socket->disconnectFromHost();
            return;
        }
        const qint64 first = qMin(m_stallAfterBytes, m_bodyBytes);
        c->socket->write(filler(first));
        m_bytesSent += first;
        if (how == Hostility::cut)
            c->socket->disconnectFromHost();
        return;
    }
    case Hostility::cutMidChunk: {
        c->socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nTransfer-Encoding: chunked\r\n\r\n");
        if (head)
            return;
        // With m_stallAfterBytes at 100000 this sends whole chunks of 65536 and 34464 bytes. The
        // broken chunk then announces 65536 and brings 32768, which makes 132768 bytes in
        // m_bytesSent; chunk framing is not counted.
        for (qint64 sent = 0; sent < m_stallAfterBytes;) {
            const qint64 size = qMin(kPiece, m_stallAfterBytes - sent);
            c->socket->write(QByteArray::number(size, 16) + "\r\n" + filler(size) + "\r\n");
            sent += size;
        }
        // a chunk that announces more than comes
        c->socket->write(QByteArray::number(kPiece, 16) + "\r\n" + filler(kPiece / 2));
        m_bytesSent += m_stallAfterBytes + kPiece / 2;
        c->socket->disconnectFromHost();
        return;
    }
    // The request has been read, but no byte goes back and the connection stays open.
    case Hostility::silent:
        return;
    case Hostility::slow:
        c->left = m_bodyBytes;
        c->socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(c->left)
                         + "\r\n\r\n");
        c->slowTimer = std::make_unique<QTimer>();
        // The handler can hold the raw pointer because the timer belongs to the Connection and is
        // destroyed with it. One byte goes out per tick, so 10 bytes at 50 ms take about half a
        // second.
        connect(c->slowTimer.get(), &QTimer::timeout, this, [this, c] {
            if (!c->socket || c->left <= 0) {
                c->slowTimer->stop();
                return;
            }
            c->socket->write("x");
            --c->left;
            ++m_bytesSent;
        });
        c->slowTimer->start(m_slowIntervalMs);
        return;
    case Hostility::oversized:
        c->left = m_bodyBytes;
        c->socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(c->left)
                         + "\r\n\r\n");
        pump(c);
        return;
    case Hostility::endless:
        // The client is never told the size, yet the body does finish: pump() closes it with a
        // zero chunk after m_bodyBytes.
        c->left = m_bodyBytes;
        c->chunked = true;
        c->socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n");
        pump(c);
        return;
    // Status, type and length are all in order for an audio reply; only the XML body reveals the
    // failure.
    case Hostility::errorAs200: {
        const QByteArray body = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                R"(<subsonic-response xmlns="http://subsonic.org/restapi" status="failed" version="1.15.0">)"
                                R"(<error code="70" message="The requested data was not found."/></subsonic-response>)";
        c->socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        c->socket->disconnectFromHost();
        return;
    }
    }
}

void HostileServer::pump(Connection* c)
{
    // bytesWritten calls this for every connection, relayed ones included, so all but the two bulk
    // answers are turned away here.
    if (!c->socket || !c->answered || (c->how != Hostility::oversized && c->how != Hostility::endless))
        return;
    // Bounded by the body size; refilled as the client reads.
    while (c->left > 0 && c->socket->bytesToWrite() < kHighWater) {
        // The queue is checked before each piece, so it can pass kHighWater by up to one piece. A
        // body of 150000 bytes goes out as 65536, 65536 and 18928.
        const qint64 size = qMin(kPiece, c->left);
        if (c->chunked)
            c->socket->write(QByteArray::number(size, 16) + "\r\n" + filler(size) + "\r\n");
        else
            c->socket->write(filler(size));
        c->left -= size;
        m_bytesSent += size;
    }
    if (c->left <= 0 && c->chunked) {
        // Clearing the flag makes sure the end chunk is written once, although its own
        // bytesWritten brings control back here.
        c->chunked = false;
        c->socket->write("0\r\n\r\n");
    }
}

void HostileServer::relay(Connection* c)
{
    if (!m_relayTo.isValid()) {
        c->socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        c->socket->disconnectFromHost();
        return;
    }
    // One request per relayed connection: the next one is judged again.
    QByteArray request = c->head;
    const qsizetype firstEnd = request.indexOf("\r\n");
    // The header goes right behind the request line: for "GET /a HTTP/1.1" the line break is at 15
    // and the insertion at 17. It asks the upstream to close after its reply, which in turn ends
    // the client connection below.
    request.insert(firstEnd + 2, "Connection: close\r\n");
    c->head.clear();
    auto* upstream = new QTcpSocket(this);
    c->upstream = upstream;
    connect(upstream, &QTcpSocket::connected, this, [upstream, request] { upstream->write(request); });
    connect(upstream, &QTcpSocket::readyRead, this, [c, upstream] {
        if (c->socket)
            c->socket->write(upstream->readAll());
    });
    connect(upstream, &QTcpSocket::disconnected, this, [c, upstream] {
        if (c->socket) {
            // Takes over whatever is still buffered before closing; disconnectFromHost() lets
            // pending writes finish first.
            c->socket->write(upstream->readAll());
            c->socket->disconnectFromHost();
        }
        upstream->deleteLater();
    });
    // Only the port of m_relayTo counts, the host is always loopback. The URL must name the port,
    // as QUrl::port() gives -1 without one.
    upstream->connectToHost(QHostAddress::LocalHost, quint16(m_relayTo.port()));
}

void HostileServer::drop(Connection* c)
{
    // May be called again for the same connection, for instance by goDown() after abort() already
    // led here. The lookup makes the repeat harmless and lets m_open fall just once.
    const auto it = m_connections.find(c);
    if (it == m_connections.end())
        return;
    const std::shared_ptr<Connection> keep = it.value();
    m_connections.erase(it);
    --m_open;
    if (keep->slowTimer)
        keep->slowTimer->stop();
    if (keep->upstream) {
        // The upstream handlers hold the raw pointer, so they are disconnected before abort() can
        // emit disconnected.
        keep->upstream->disconnect(this);
        keep->upstream->abort();
        keep->upstream->deleteLater();
    }
    if (keep->socket)
        keep->socket->deleteLater();
}

} // namespace velorin::test
