#include "cache/proxy_gate.h"

#include "base/logging.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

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
};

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
    char chunk[4096];
    while (true) {
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            w->bytes.append(chunk, n);
            if (w->bytes.size() > m_options.maxHeadBytes)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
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
    // The token is checked as soon as the request line is in: a stranger waits for nothing.
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0) {
        const QByteArray prefix = "/" + m_options.token;
        const qsizetype space = bytes.indexOf(' ');
        if (space >= 0) {
            const QByteArray seen = bytes.mid(space + 1, prefix.size());
            if (!prefix.startsWith(seen))
                return Verdict::wrongToken;
        }
        return bytes.size() > m_options.maxHeadBytes ? Verdict::tooLarge : Verdict::incomplete;
    }
    const QList<QByteArray> parts = bytes.left(lineEnd).trimmed().split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/"))
        return Verdict::invalid;
    const QByteArray& target = parts[1];
    const QByteArray prefix = "/" + m_options.token;
    const bool tokenOk = target.startsWith(prefix) &&
                         (target.size() == prefix.size() || target[prefix.size()] == '/' || target[prefix.size()] == '?');
    if (!tokenOk)
        return Verdict::wrongToken;
    if (bytes.indexOf("\r\n\r\n") < 0 && bytes.indexOf("\n\n") < 0)
        return bytes.size() > m_options.maxHeadBytes ? Verdict::tooLarge : Verdict::incomplete;
    return Verdict::pass;
}

void ProxyGate::answerAndClose(int fd, const char* answer)
{
    // One non-blocking write of a fixed answer; a peer that does not take it gets nothing.
    [[maybe_unused]] const ssize_t sent = ::send(fd, answer, qstrlen(answer), MSG_DONTWAIT | MSG_NOSIGNAL);
    drop(fd);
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
    for (const auto& [fd, w] : m_waiting)
        if (w->deadline.hasExpired())
            late.push_back(fd);
    for (int fd : late)
        drop(fd);
    if (!late.empty())
        logTrace(QStringLiteral("[proxy] %1 connection(s) sent no complete request head in time, dropped").arg(late.size()));
}

} // namespace velorin
