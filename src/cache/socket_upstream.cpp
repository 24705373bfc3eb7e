#include "cache/socket_upstream.h"

#include "cache/cache_writer.h"
#include "cache/http_body_decoder.h"
#include "cache/player_connection.h"

#if VELORIN_PROXY_OWN_UPSTREAM

#include <QHostInfo>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velorin {
namespace {

// One receive fills at most this much; buffers this size are reused once the player's
// socket and the cache writer have let go of them.
constexpr qint64 kReceiveSize = 512 * 1024;
constexpr size_t kMaxBuffers = 24;
// The socket's receive buffer; the system may cap it (net.core.rmem_max).
constexpr int kReceiveBuffer = 4 * 1024 * 1024;
// Received and not yet taken by the proxy's loop; above this the thread waits.
constexpr qint64 kMaxWaiting = 2 * 1024 * 1024;
constexpr qint64 kHeadSlice = 16 * 1024;
// A wait for the player or the disk looks at `stop` this often.
constexpr int kPlayerWaitSliceMs = 20;
// A body that trickles in (a server that sends at the playback rate) is read in gathered
// pieces: once it has flowed for a while and a receive brought less than kSmallReceive, the
// next one waits until kGatherWindow after it. Each receive wakes this thread, the player's
// connection and the player, at a cost that at such rates outweighs the bytes; the player
// plays from a buffer far longer than the window. The head and the first part of every body
// (the start of a song, a seek) go on at once.
constexpr auto kGatherAfter = std::chrono::milliseconds(500);
constexpr auto kGatherWindow = std::chrono::milliseconds(100);
constexpr qint64 kSmallReceive = 64 * 1024;

bool sameText(const QByteArray& a, const char* b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

QByteArray requestBytes(const ProxyUpstream::Request& request)
{
    const QUrl& url = request.target;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray out = request.method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    bool hasAuthorization = false;
    for (const auto& [name, value] : request.headers) {
        hasAuthorization = hasAuthorization || sameText(name, "authorization");
        out += name + ": " + value + "\r\n";
    }
    if (!hasAuthorization && !url.userName().isEmpty())
        out += "Authorization: Basic " + (url.userName() + u':' + url.password()).toUtf8().toBase64() + "\r\n";
    out += "Accept-Encoding: gzip, deflate\r\nConnection: close\r\n";
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH")
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    return out + "\r\n" + request.body;
}

QString systemError(int code)
{
    switch (code) {
    case ECONNREFUSED: return QStringLiteral("Connection refused");
    case ECONNRESET:
    case EPIPE: return QStringLiteral("Connection reset by the server");
    case ETIMEDOUT: return QStringLiteral("Connection timed out");
    default: return QString::fromLocal8Bit(std::strerror(code));
    }
}

} // namespace

// What the thread and the proxy's loop share. The thread owns the socket; the loop takes
// the pieces, and wakes the thread through `wakeFd` to stop it.
struct SocketUpstream::Shared {
    mutable std::mutex lock;
    std::condition_variable room;
    std::deque<QByteArray> pieces;
    qint64 waiting = 0;
    HttpResponseHead head;
    bool hasHead = false;
    bool done = false;
    bool failed = false;
    bool stop = false;
    bool signalArmed = true; // the loop found nothing and waits for readyRead
    QString error;
    int wakeFd = -1;
    std::shared_ptr<PlayerSink> player; // set: the body goes there straight from the thread
    std::shared_ptr<CacheSink> cache;   // and, when set, here
    bool chunkedOut = false;

    // Thread side.
    QByteArray request;
    QList<QHostAddress> addresses;
    quint16 port = 80;
    bool isHead = false;
    int fd = -1;
    std::vector<QByteArray> buffers;
    QByteArray spare;

    void signalOwner(SocketUpstream* upstream)
    {
        // The owner joins the thread before it goes, so it is alive while the thread runs.
        QMetaObject::invokeMethod(upstream, [upstream] { emit upstream->readyRead(); }, Qt::QueuedConnection);
    }
    bool idleExpired = false;
    int idleMs = 30000; // <= 0: no limit
    bool stopping()
    {
        std::lock_guard guard(lock);
        return stop;
    }
    // Sleeps until `until` unless stopped first; false when stopped.
    bool sleepUntil(std::chrono::steady_clock::time_point until)
    {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return !stopping();
            pollfd wake{wakeFd, POLLIN, 0};
            const int n = ::poll(&wake, 1, int(left.count()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 0 || stopping())
                return false;
        }
    }
    // Waits for `events` on the socket; false when stopped, on a poll error, or when the
    // server stays silent for the idle limit (then `idleExpired` is set).
    bool waitFor(short events)
    {
        for (;;) {
            pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
            const int n = ::poll(fds, 2, idleMs > 0 ? idleMs : -1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0) {
                idleExpired = true;
                return false;
            }
            if (n < 0 || (fds[1].revents & POLLIN) || stopping())
                return false;
            if (fds[0].revents)
                return true;
        }
    }
};

namespace {

struct Run {
    SocketUpstream::Shared& s;
    SocketUpstream* upstream;

    // A server that went silent ends the stream as broken; it is not waited for without end.
    bool failIfIdle()
    {
        if (!s.idleExpired)
            return false;
        fail(QStringLiteral("No data from the server for %1 ms").arg(s.idleMs));
        return true;
    }

    void fail(const QString& error)
    {
        {
            std::lock_guard guard(s.lock);
            if (s.stop)
                return;
            s.failed = true;
            s.error = error;
        }
        s.signalOwner(upstream);
    }

    void push(QByteArray piece, bool last)
    {
        bool signal = false;
        {
            std::unique_lock guard(s.lock);
            bool cacheGaveUp = false;
            if (s.player && !piece.isEmpty())
                cacheGaveUp = !offer(s, piece);
            else if (!piece.isEmpty()) {
                s.waiting += piece.size();
                s.pieces.push_back(std::move(piece));
            }
            if (last)
                s.done = true;
            // Once forwarding, the loop only needs to hear of the end and of a cache that gave up.
            signal = last || cacheGaveUp || (s.signalArmed && !s.player);
            if (signal)
                s.signalArmed = false;
        }
        if (signal)
            s.signalOwner(upstream);
    }

    // With `s.lock` held: the piece goes to the player as the answer frames it, and to the
    // cache; false when the cache gave up just now (it is dropped).
    static bool offer(SocketUpstream::Shared& s, const QByteArray& piece)
    {
        if (s.chunkedOut) {
            s.player->offer(QByteArray::number(piece.size(), 16) + "\r\n");
            s.player->offer(piece);
            s.player->offer(QByteArrayLiteral("\r\n"));
        } else {
            s.player->offer(piece);
        }
        if (s.cache && !s.cache->offer(piece)) {
            s.cache.reset();
            return false;
        }
        return true;
    }

    // Waits until the loop and the player have taken enough; false when stopped.
    bool waitForRoom()
    {
        std::shared_ptr<PlayerSink> player;
        std::shared_ptr<CacheSink> cache;
        {
            std::unique_lock guard(s.lock);
            s.room.wait(guard, [this] { return s.stop || s.waiting <= kMaxWaiting; });
            if (s.stop)
                return false;
            player = s.player;
            cache = s.cache;
        }
        // A player that stops reading stops the reads here; one that has gone takes nothing
        // more, and the proxy decides whether to read on for the cache. A disk that falls
        // behind stops them too.
        while (player && !player->waitForRoom(PlayerConnection::kMaxQueued, kPlayerWaitSliceMs)) {
            if (s.stopping())
                return false;
        }
        while (cache && !cache->waitForRoom(CacheWriter::kMaxQueued, kPlayerWaitSliceMs)) {
            if (s.stopping())
                return false;
        }
        return !s.stopping();
    }

    QByteArray* freeBuffer()
    {
        for (QByteArray& b : s.buffers) {
            // Only this thread adds references to a pooled buffer, so a sole one stays sole.
            if (b.isDetached()) {
                // The other threads' last reads of it come before their release of it.
                std::atomic_thread_fence(std::memory_order_acquire);
                return &b;
            }
        }
        if (s.buffers.size() < kMaxBuffers) {
            s.buffers.reserve(kMaxBuffers); // never moves a buffer that others share
            s.buffers.emplace_back(qsizetype(kReceiveSize), Qt::Uninitialized);
            return &s.buffers.back();
        }
        s.spare = QByteArray(qsizetype(kReceiveSize), Qt::Uninitialized);
        return &s.spare;
    }

    bool connectSocket()
    {
        QString error = QStringLiteral("Connection refused");
        for (const QHostAddress& address : s.addresses) {
            sockaddr_storage storage{};
            socklen_t length = 0;
            if (address.protocol() == QAbstractSocket::IPv6Protocol) {
                auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
                a->sin6_family = AF_INET6;
                a->sin6_port = htons(s.port);
                const Q_IPV6ADDR ip = address.toIPv6Address();
                std::memcpy(&a->sin6_addr, ip.c, sizeof(ip.c));
                a->sin6_scope_id = address.scopeId().toUInt();
                length = sizeof(sockaddr_in6);
            } else {
                auto* a = reinterpret_cast<sockaddr_in*>(&storage);
                a->sin_family = AF_INET;
                a->sin_port = htons(s.port);
                a->sin_addr.s_addr = htonl(address.toIPv4Address());
                length = sizeof(sockaddr_in);
            }
            s.fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (s.fd < 0)
                continue;
            // A full receive window from the first round trip lets the server keep sending
            // while the player briefly holds the reads back. Set before connecting, so that
            // the window scaling agreed on can express it.
            const int window = kReceiveBuffer;
            ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
            int code = 0;
            if (::connect(s.fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
                code = errno;
                if (code == EINPROGRESS) {
                    if (!s.waitFor(POLLOUT)) {
                        failIfIdle();
                        return false; // stopped
                    }
                    socklen_t size = sizeof(code);
                    if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0)
                        code = errno;
                }
            }
            if (code == 0)
                return true;
            error = systemError(code);
            ::close(s.fd);
            s.fd = -1;
        }
        fail(error);
        return false;
    }

    bool sendRequest()
    {
        qsizetype sent = 0;
        while (sent < s.request.size()) {
            const ssize_t n = ::send(s.fd, s.request.constData() + sent, size_t(s.request.size() - sent), MSG_NOSIGNAL);
            if (n >= 0) {
                sent += n;
                continue;
            }
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && s.waitFor(POLLOUT))
                continue;
            if (!failIfIdle())
                fail(systemError(errno));
            return false;
        }
        s.request.clear();
        return true;
    }

    // Receives up to `size` bytes into `into`; 0 at the end of the stream, -1 on failure or stop.
    qint64 receive(char* into, qint64 size)
    {
        for (;;) {
            const ssize_t n = ::recv(s.fd, into, size_t(size), 0);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && s.waitFor(POLLIN))
                continue;
            if (!failIfIdle() && errno != EAGAIN && errno != EWOULDBLOCK)
                fail(systemError(errno));
            return -1;
        }
    }

    void run()
    {
        if (!connectSocket() || !sendRequest())
            return;
        const int one = 1;
        ::setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

        // The head; interim 1xx answers are skipped.
        QByteArray buffer;
        HttpResponseHead head;
        for (;;) {
            qsizetype consumed = 0;
            const HeadParse parsed = parseResponseHead(buffer, head, consumed);
            if (parsed == HeadParse::invalid)
                return fail(QStringLiteral("The server's answer is not HTTP"));
            if (parsed == HeadParse::complete) {
                buffer.remove(0, consumed);
                if (head.status < 200 && head.status != 101)
                    continue;
                break;
            }
            const qsizetype before = buffer.size();
            buffer.resize(before + kHeadSlice);
            const qint64 n = receive(buffer.data() + before, kHeadSlice);
            if (n < 0)
                return;
            if (n == 0)
                return fail(QStringLiteral("The server closed the connection before answering"));
            buffer.resize(before + n);
        }
        const int status = head.status;
        const bool noBody = s.isHead || status < 200 || status == 204 || status == 304 ||
                            (!head.chunked && head.contentLength == 0);
        std::unique_ptr<InflatingBodyDecoder> inflate;
        for (const auto& [name, value] : head.headers) {
            const QByteArray coding = value.trimmed().toLower();
            if (sameText(name, "content-encoding") && (coding == "gzip" || coding == "x-gzip" || coding == "deflate"))
                inflate = std::make_unique<InflatingBodyDecoder>();
        }
        const bool chunked = head.chunked;
        qint64 left = chunked ? -1 : head.contentLength; // -1: until the server closes
        {
            std::lock_guard guard(s.lock);
            s.head = std::move(head);
            s.hasHead = true;
        }
        if (noBody)
            return push({}, true);

        ChunkedBodyDecoder chunks;
        // Returns false once the body is broken (and reported).
        auto deliver = [&](const QByteArray& raw, bool& last) {
            QByteArray body;
            if (chunked) {
                if (!chunks.feed(raw.constData(), raw.size(), body)) {
                    fail(QStringLiteral("Malformed chunked body from the server"));
                    return false;
                }
                last = chunks.isDone();
            } else if (left >= 0) {
                body = raw.size() > left ? raw.left(left) : raw;
                left -= body.size();
                last = left == 0;
            } else {
                body = raw;
            }
            if (inflate) {
                QByteArray decoded;
                if (!inflate->feed(body.constData(), body.size(), decoded)) {
                    fail(QStringLiteral("Corrupt compressed body from the server"));
                    return false;
                }
                if (last && !inflate->isDone()) {
                    fail(QStringLiteral("The compressed body ended early"));
                    return false;
                }
                body = decoded;
            }
            push(body, last);
            return true;
        };

        bool last = false;
        if (!buffer.isEmpty() && !deliver(buffer, last))
            return;
        buffer.clear();
        using Clock = std::chrono::steady_clock;
        const Clock::time_point bodyStart = Clock::now();
        Clock::time_point lastReceive = bodyStart;
        qint64 lastSize = kSmallReceive;
        while (!last) {
            if (!waitForRoom())
                return;
            if (lastSize < kSmallReceive && lastReceive - bodyStart >= kGatherAfter &&
                !s.sleepUntil(lastReceive + kGatherWindow))
                return;
            QByteArray* into = freeBuffer();
            into->resize(kReceiveSize);
            qint64 want = kReceiveSize;
            if (!chunked && left >= 0 && !inflate)
                want = std::min(want, left); // never past the body, so the buffer goes on whole
            const qint64 n = receive(into->data(), want);
            if (n < 0)
                return;
            lastReceive = Clock::now();
            lastSize = n;
            if (n == 0) {
                if (chunked || left >= 0 || (inflate && !inflate->isDone()))
                    return fail(QStringLiteral("The server closed the connection before the body ended"));
                return push({}, true);
            }
            into->resize(n);
            if (!deliver(*into, last))
                return;
        }
    }
};

} // namespace

SocketUpstream::SocketUpstream(const Request& request, QObject* parent)
    : ProxyUpstream(parent), m_shared(std::make_shared<Shared>())
{
    Shared& s = *m_shared;
    s.request = requestBytes(request);
    s.port = quint16(request.target.port(80));
    s.isHead = request.method == "HEAD";
    s.idleMs = request.idleTimeoutMs;
    s.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Names are looked up here, so that the thread never sits in a call that cannot be woken.
    const QString host = request.target.host();
    QHostAddress literal;
    if (literal.setAddress(host)) {
        startThread({literal});
    } else if (host.isEmpty()) {
        startThread({});
    } else {
        QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            if (info.addresses().isEmpty()) {
                {
                    std::lock_guard guard(m_shared->lock);
                    m_shared->failed = true;
                    m_shared->error = QStringLiteral("Host %1 not found").arg(info.hostName());
                }
                emit readyRead();
                return;
            }
            startThread(info.addresses());
        });
    }
}

void SocketUpstream::startThread(const QList<QHostAddress>& addresses)
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->stop)
            return;
    }
    m_shared->addresses = addresses;
    m_thread = std::thread([shared = m_shared, this] {
        ::pthread_setname_np(::pthread_self(), "proxy-upstream");
        Run{*shared, this}.run();
        if (shared->fd >= 0)
            ::close(shared->fd);
        shared->fd = -1;
    });
}

SocketUpstream::~SocketUpstream()
{
    abort();
    if (m_shared->wakeFd >= 0)
        ::close(m_shared->wakeFd);
}

bool SocketUpstream::hasHead() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->hasHead;
}

int SocketUpstream::status() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->head.status;
}

QByteArray SocketUpstream::reason() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->head.reason;
}

ProxyHeaders SocketUpstream::headers() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->head.headers;
}

QByteArray SocketUpstream::read(qint64 maxSize)
{
    QByteArray piece;
    if (!m_rest.isEmpty()) {
        piece = std::exchange(m_rest, QByteArray());
    } else {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->pieces.empty()) {
            m_shared->signalArmed = true;
            return {};
        }
        piece = std::move(m_shared->pieces.front());
        m_shared->pieces.pop_front();
        m_shared->waiting -= piece.size();
    }
    m_shared->room.notify_one();
    if (piece.size() > maxSize) {
        m_rest = piece.mid(maxSize);
        piece.truncate(maxSize);
    }
    return piece;
}

bool SocketUpstream::atEnd() const
{
    std::lock_guard guard(m_shared->lock);
    return m_rest.isEmpty() && m_shared->pieces.empty() && (m_shared->done || m_shared->failed || m_shared->stop);
}

bool SocketUpstream::failed() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->failed || (m_shared->stop && !m_shared->done);
}

QString SocketUpstream::errorString() const
{
    std::lock_guard guard(m_shared->lock);
    if (m_shared->stop && !m_shared->failed && !m_shared->done)
        return QStringLiteral("Operation canceled");
    return m_shared->error;
}

bool SocketUpstream::forwardTo(std::shared_ptr<PlayerSink> player, bool chunked, std::shared_ptr<CacheSink> cache)
{
    std::lock_guard guard(m_shared->lock);
    Shared& s = *m_shared;
    s.player = std::move(player);
    s.cache = std::move(cache);
    s.chunkedOut = chunked;
    // What arrived before goes first, in order: the thread adds pieces under this lock only.
    bool cacheGaveUp = false;
    for (const QByteArray& piece : s.pieces)
        cacheGaveUp = !Run::offer(s, piece) || cacheGaveUp;
    s.pieces.clear();
    s.waiting = 0;
    s.room.notify_one();
    if (cacheGaveUp)
        QMetaObject::invokeMethod(this, [this] { emit readyRead(); }, Qt::QueuedConnection);
    return true;
}

void SocketUpstream::abort()
{
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->stop = true;
        m_shared->pieces.clear();
        m_shared->waiting = 0;
    }
    m_rest.clear();
    if (!m_thread.joinable())
        return;
    m_shared->room.notify_one();
    const quint64 one = 1;
    if (m_shared->wakeFd >= 0)
        [[maybe_unused]] const auto n = ::write(m_shared->wakeFd, &one, sizeof(one));
    m_thread.join();
}

} // namespace velorin

#endif // VELORIN_PROXY_OWN_UPSTREAM
