#include "cache/proxy_gate.h"

#include "base/logging.h"
#include "base/secret_mask.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <openssl/crypto.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace velorin {

struct ProxyGate::Waiting {
    int fd = -1;
    int flags = 0; // the descriptor's own flags, given back with it
    QSocketNotifier* notifier = nullptr;
    QByteArray bytes;
    QDeadlineTimer deadline;
    quint64 order = 0;
    bool answered = false;  // the answer is out: what still comes is read and dropped
    qsizetype drained = 0;
};

namespace {

// What an answered caller may still send, and for how long, before it is cut off: the rest of
// an oversize head, which on this machine arrives at once.
constexpr qsizetype kMaxDrained = 1024 * 1024;
constexpr int kLingerMs = 1000;

enum class ReadEnd { drained, pastBound, hungUp };

// Reads what `fd` has now, adding it to `kept` (or only counting it in `count`, without one),
// until nothing more is there, more than `bound` bytes came, or the caller is gone.
ReadEnd readWhatCame(int fd, QByteArray* kept, qsizetype& count, qsizetype bound)
{
    char chunk[4096];
    while (true) {
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            if (kept)
                kept->append(chunk, n);
            count += n;
            if (count > bound)
                return ReadEnd::pastBound;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadEnd::drained;
        return ReadEnd::hungUp;
    }
}

} // namespace

ProxyGate::ProxyGate(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    m_sweep = new QTimer(this);
    m_sweep->setInterval(std::clamp(m_options.headTimeoutMs / 4, 20, 250));
    connect(m_sweep, &QTimer::timeout, this, &ProxyGate::onTimeout);
}

ProxyGate::~ProxyGate()
{
    while (!m_waiting.empty())
        drop(m_waiting.begin()->first);
}

void ProxyGate::admit(qintptr descriptor)
{
    const int fd = int(descriptor);
    if (int(m_waiting.size()) >= m_options.maxWaiting)
        dropOldest();
    auto* w = new Waiting;
    w->fd = fd;
    w->flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, w->flags | O_NONBLOCK);
    w->deadline = QDeadlineTimer(m_options.headTimeoutMs);
    w->order = ++m_admitted;
    w->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(w->notifier, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
    m_waiting.emplace(fd, w);
    if (!m_sweep->isActive())
        m_sweep->start();
    // A player sends its head right after connecting: it is often here already.
    onReadable(fd);
}

void ProxyGate::onReadable(int fd)
{
    const auto it = m_waiting.find(fd);
    if (it == m_waiting.end())
        return;
    Waiting* w = it->second;
    if (w->answered) {
        drain(fd);
        return;
    }
    qsizetype count = w->bytes.size();
    if (readWhatCame(fd, &w->bytes, count, m_options.maxHeadBytes) == ReadEnd::hungUp) {
        drop(fd); // closed or broken before its head was in
        return;
    }
    switch (judge(w->bytes)) {
    case Verdict::incomplete:
        return;
    case Verdict::wrongToken:
        if (refused)
            refused();
        answerAndClose(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    case Verdict::invalid:
        answerAndClose(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    case Verdict::tooLarge:
        answerAndClose(fd, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    case Verdict::pass:
        break;
    }
    if (hasRoom && !hasRoom()) {
        answerAndClose(fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    QByteArray received = std::move(w->bytes);
    ::fcntl(fd, F_SETFL, w->flags);
    delete w->notifier;
    delete w;
    m_waiting.erase(it);
    if (m_waiting.empty())
        m_sweep->stop(); // nothing left to time out: the loop sleeps while the stream plays
    if (passed)
        passed(fd, std::move(received));
    else
        ::close(fd);
}

ProxyGate::Verdict ProxyGate::judge(const QByteArray& bytes) const
{
    // Nothing is said before the whole head is in: an answer to part of a request line would
    // tell a caller how much of its guess was right.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return bytes.size() > m_options.maxHeadBytes ? Verdict::tooLarge : Verdict::incomplete;
    if (headEnd > m_options.maxHeadBytes)
        return Verdict::tooLarge;
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QList<QByteArray> parts = bytes.left(lineEnd).trimmed().split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/"))
        return Verdict::invalid;
    return hasProxyToken(parts[1], m_options.token) ? Verdict::pass : Verdict::wrongToken;
}

bool hasProxyToken(const QByteArray& target, const QByteArray& token)
{
    // The first path segment, whole, against the whole token, in time that does not depend on
    // where they differ.
    if (token.isEmpty() || !target.startsWith('/'))
        return false;
    qsizetype end = 1;
    while (end < target.size() && target[end] != '/' && target[end] != '?')
        ++end;
    const QByteArray segment = target.mid(1, end - 1);
    // A segment of another length is still compared with something of the token's length.
    const QByteArray same = segment.size() == token.size() ? segment : QByteArray(token.size(), '\0');
    const bool equal = CRYPTO_memcmp(same.constData(), token.constData(), size_t(token.size())) == 0;
    return equal && segment.size() == token.size();
}

QByteArray withoutProxyToken(const QByteArray& target)
{
    if (!target.startsWith('/'))
        return kMaskedValue;
    qsizetype end = 1;
    while (end < target.size() && target[end] != '/' && target[end] != '?')
        ++end;
    return '/' + QByteArray(kMaskedValue) + target.mid(end);
}

void ProxyGate::answerAndClose(int fd, const char* answer)
{
    const auto it = m_waiting.find(fd);
    if (it == m_waiting.end())
        return;
    // One non-blocking write of a fixed answer; a peer that does not take it gets nothing.
    [[maybe_unused]] const ssize_t sent = ::send(fd, answer, qstrlen(answer), MSG_DONTWAIT | MSG_NOSIGNAL);
    // Closed with bytes of the caller's still unread, the socket would send a reset, which
    // can reach the caller before the answer does: the end is sent instead, and what the
    // caller still sends is read until it hangs up (for a second at most, and up to a bound).
    ::shutdown(fd, SHUT_WR);
    Waiting* w = it->second;
    w->answered = true;
    w->bytes.clear();
    if (w->deadline.remainingTime() > kLingerMs || w->deadline.isForever())
        w->deadline = QDeadlineTimer(kLingerMs);
    drain(fd);
}

void ProxyGate::drain(int fd)
{
    const auto it = m_waiting.find(fd);
    if (it == m_waiting.end())
        return;
    if (readWhatCame(fd, nullptr, it->second->drained, kMaxDrained) == ReadEnd::drained)
        return;
    drop(fd); // the caller hung up, or sends more than a head
}

void ProxyGate::drop(int fd)
{
    const auto it = m_waiting.find(fd);
    if (it == m_waiting.end())
        return;
    delete it->second->notifier;
    delete it->second;
    m_waiting.erase(it);
    ::close(fd);
    if (m_waiting.empty())
        m_sweep->stop();
}

void ProxyGate::dropOldest()
{
    int oldest = -1;
    quint64 order = std::numeric_limits<quint64>::max();
    for (const auto& [fd, w] : m_waiting) {
        if (w->order < order) {
            order = w->order;
            oldest = fd;
        }
    }
    if (oldest >= 0)
        drop(oldest);
}

void ProxyGate::onTimeout()
{
    std::vector<int> late;
    int headless = 0; // late ones that were not answered yet
    for (const auto& [fd, w] : m_waiting) {
        if (w->deadline.hasExpired()) {
            late.push_back(fd);
            headless += w->answered ? 0 : 1;
        }
    }
    for (int fd : late)
        drop(fd);
    if (headless > 0)
        logTrace(QStringLiteral("[proxy] %1 connection(s) sent no complete request head in time, dropped").arg(headless));
}

} // namespace velorin
