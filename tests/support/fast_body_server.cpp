/*
 * A small threaded HTTP server that sends one large patterned body as fast as the socket takes it,
 * for GET requests whose path ends in a given suffix. One thread accepts connections and starts a
 * worker for each, which answers requests in turn until the client or the server ends the
 * connection. The mutex guards the list of open sockets, which the destructor uses to wake blocked
 * workers. Tests can compare what they received with pattern().
 */
#include "support/fast_body_server.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velorin::test {

namespace {

// The pattern repeats with this period; one buffer of it serves every body.
constexpr qint64 kPeriod = 251;
// A whole number of periods (1,028,096 bytes), so sending the buffer again from its start
// continues the pattern without a seam.
constexpr qint64 kBufferBytes = kPeriod * 4096;

const QByteArray& sharedBuffer()
{
    static const QByteArray buffer = [] {
        QByteArray bytes(kBufferBytes, Qt::Uninitialized);
        for (qint64 i = 0; i < kBufferBytes; ++i)
            bytes[i] = char('a' + i % kPeriod % 26 + i % kPeriod / 26);
        return bytes;
    }();
    return buffer;
}

// Loops because send() may take only part of the data. MSG_NOSIGNAL turns a vanished client into
// an error return instead of a SIGPIPE that would end the process. The counter grows by what the
// kernel accepted, which may be more than the client has read.
bool sendAll(int fd, const char* data, qint64 size, std::atomic<qint64>* counted)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += sent;
        size -= sent;
        if (counted)
            counted->fetch_add(sent);
    }
    return true;
}

} // namespace

FastBodyServer::FastBodyServer(QByteArray pathSuffix, qint64 bodyBytes)
    : m_suffix(std::move(pathSuffix)), m_bodyBytes(bodyBytes)
{
    // Builds the buffer now, so the first request does not spend time on it.
    sharedBuffer();
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system pick a free one; getsockname() below reads it
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen, 64) != 0)
        qFatal("FastBodyServer: cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FastBodyServer::~FastBodyServer()
{
    // The order matters: once the acceptor is joined, no new worker or socket can appear. Shutting
    // the sockets down then wakes workers blocked in recv() or send(). The lock is released before
    // the joins, because each worker takes it on its way out.
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listen);
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& worker : m_workers)
        worker.join();
}

QString FastBodyServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

QByteArray FastBodyServer::pattern(qint64 size)
{
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += sharedBuffer().left(size - out.size());
    return out;
}

void FastBodyServer::acceptLoop()
{
    while (!m_stopping) {
        // The timeout makes the loop look at the stop flag at least every 200 ms, even when nobody
        // connects.
        pollfd wait{m_listen, POLLIN, 0};
        if (::poll(&wait, 1, 200) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Held while both lists grow. The socket is listed before its worker starts, so the worker
        // always finds it there to erase.
        std::lock_guard lock(m_mutex);
        m_connections.push_back(fd);
        m_workers.emplace_back([this, fd] { serve(fd); });
    }
}

void FastBodyServer::serve(int fd)
{
    // Bytes read beyond one request head stay here, so a pipelined request is served without
    // another recv().
    QByteArray pending;
    char chunk[8192];
    while (!m_stopping) {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0 || pending.size() > 64 * 1024)
                break;
            pending.append(chunk, got);
            continue;
        }
        const QByteArray head = pending.left(end);
        pending.remove(0, end + 4);
        m_requests.fetch_add(1);
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray method = line.value(0);
        QByteArray path = line.value(1);
        path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        const bool close = head.toLower().contains("\r\nconnection: close");
        if (!path.endsWith(m_suffix) || (method != "GET" && method != "HEAD")) {
            const QByteArray answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            if (!sendAll(fd, answer.constData(), answer.size(), nullptr))
                break;
            continue;
        }
        if (const int delay = m_firstByteDelayMs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: "
            + QByteArray::number(m_bodyBytes) + (close ? "\r\nConnection: close" : "") + "\r\n\r\n";
        if (!sendAll(fd, answer.constData(), answer.size(), nullptr))
            break;
        bool sent = true;
        // HEAD gets the same headers, full Content-Length included, but no body. A GET for
        // 2,500,000 bytes takes two whole buffers and then 443,808 bytes.
        for (qint64 left = method == "HEAD" ? 0 : m_bodyBytes; left > 0 && sent && !m_stopping;) {
            const qint64 size = std::min(left, kBufferBytes);
            sent = sendAll(fd, sharedBuffer().constData(), size, &m_bytesSent);
            left -= size;
        }
        if (!sent || close)
            break;
    }
    ::shutdown(fd, SHUT_RDWR);
    // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that has already been closed and perhaps reused.
    std::lock_guard lock(m_mutex);
    std::erase(m_connections, fd);
    ::close(fd);
}

} // namespace velorin::test
