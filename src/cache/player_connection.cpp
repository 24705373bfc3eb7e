#include "cache/player_connection.h"

#include <QPointer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// POSIX only. Where these Linux flags are missing the connection still works; a player
// that half-closes is then noticed on the next send.
#ifndef POLLRDHUP
#define POLLRDHUP 0
#endif
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace velorin {
namespace {

// Request bytes kept for the proxy to take; beyond this the thread stops reading.
constexpr qsizetype kMaxInput = 9 * 1024 * 1024;
constexpr size_t kReceiveSlice = 64 * 1024;

// While pieces come faster than a sleeping thread wakes up (a server on this machine or
// next to it), the thread waits for the next one awake, for at most this long; a slower
// stream has it sleep. Each wake-up of a sleeping thread costs about 0.1-0.2 ms on a busy
// or virtual machine, which at such speeds is the time of a whole piece.
constexpr auto kSpinLimit = std::chrono::microseconds(300);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

enum Event : unsigned { inputEvent = 1, roomEvent = 2, goneEvent = 4, closedEvent = 8 };

} // namespace

// What the thread and the owner's loop share; everything but the descriptors under `lock`.
struct PlayerConnection::Shared {
    ~Shared()
    {
        for (int fd : {wakeRead, wakeWrite})
            if (fd >= 0)
                ::close(fd);
    }
    void wake() const
    {
        const char one = 1;
        if (wakeWrite >= 0)
            [[maybe_unused]] const auto n = ::write(wakeWrite, &one, 1);
    }
    // With `lock` held; true when the thread must be woken for the piece. With nothing queued,
    // the caller sends what the socket takes at once, on its own thread: the sending thread is
    // woken only for a rest, which saves a wake-up (and its delay) for every piece of a stream
    // that the player keeps up with. The descriptor closes under `lock`, so it is valid here.
    // A thread that already has something queued waits for the socket and takes the piece with
    // the rest.
    bool enqueue(QByteArray&& piece)
    {
        if (gone || closed || finishing || aborting)
            return false;
        const bool wasEmpty = queue.empty();
        if (wasEmpty && fd >= 0) {
            qsizetype sent = 0;
            while (sent < piece.size()) {
                const ssize_t n = ::send(fd, piece.constData() + sent, size_t(piece.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break; // full, or broken: the sending thread finds out which
                sent += n;
            }
            if (sent == piece.size())
                return false;
            if (sent > 0)
                piece = piece.mid(sent);
        }
        queued += piece.size();
        queue.push_back(std::move(piece));
        noteChange();
        return wasEmpty;
    }
    // With `lock` held, after the queue or the flags changed.
    void noteChange() { attention.store(!queue.empty() || finishing || aborting, std::memory_order_release); }

    mutable std::mutex lock;
    std::condition_variable room; // the queue shrank or the connection closed
    std::deque<QByteArray> queue;
    qint64 queued = 0;
    // Something to send or to do: read without the lock by a thread waiting awake.
    std::atomic<bool> attention{false};
    QByteArray input;
    bool wantInput = true;
    bool finishing = false;
    bool aborting = false;
    bool gone = false;
    bool closed = false;
    qint64 lowWater = -1; // >= 0: roomAvailable is wanted at this level
    unsigned pending = 0; // events not yet delivered to the owner
    bool posted = false;

    int fd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
};

namespace {

struct Sender {
    PlayerConnection::Shared& s;
    PlayerConnection* owner;
    std::vector<char> scratch = std::vector<char>(kReceiveSlice);
    bool spinNext = false; // the last wait for something to send was short
    qsizetype offset = 0; // bytes of the queue's first piece already sent

    // With `s.lock` held; true when the owner must be told.
    bool raise(unsigned events)
    {
        s.pending |= events;
        const bool post = !s.posted;
        s.posted = true;
        return post;
    }
    void tell(unsigned events)
    {
        bool post = false;
        {
            std::lock_guard guard(s.lock);
            post = raise(events);
        }
        if (events & closedEvent)
            s.room.notify_all();
        // The owner joins this thread before it goes, so it is alive here.
        if (post)
            QMetaObject::invokeMethod(owner, "deliverEvents", Qt::QueuedConnection);
    }

    void closeSocket(bool reset)
    {
        if (reset) {
            const linger hard{1, 0};
            ::setsockopt(s.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        }
        ::close(s.fd);
        s.fd = -1;
    }

    void leave()
    {
        {
            std::lock_guard guard(s.lock);
            closeSocket(false);
            s.gone = true;
            s.closed = true;
            s.queue.clear();
            s.queued = 0;
            s.noteChange();
        }
        tell(goneEvent | closedEvent);
    }

    // Reads what the player sent; false when the player has gone.
    bool receive()
    {
        for (;;) {
            const ssize_t n = ::recv(s.fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
            if (n > 0) {
                bool told = false;
                {
                    std::lock_guard guard(s.lock);
                    if (s.wantInput) {
                        s.input.append(scratch.data(), qsizetype(n));
                        told = true;
                    }
                }
                if (told)
                    tell(inputEvent);
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

    // Sends queued pieces until the socket is full; false when the connection broke.
    bool sendQueued()
    {
        for (;;) {
            QByteArray piece;
            {
                std::lock_guard guard(s.lock);
                if (s.queue.empty())
                    return true;
                piece = s.queue.front();
            }
            const ssize_t n = ::send(s.fd, piece.constData() + offset, size_t(piece.size() - offset),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            offset += n;
            if (offset < piece.size())
                continue;
            offset = 0;
            bool post = false;
            {
                std::lock_guard guard(s.lock);
                if (!s.queue.empty()) { // an abort may have cleared it meanwhile
                    s.queue.pop_front();
                    s.queued -= piece.size();
                    s.noteChange();
                }
                if (s.lowWater >= 0 && s.queued <= s.lowWater) {
                    s.lowWater = -1;
                    post = raise(roomEvent);
                }
            }
            s.room.notify_all();
            if (post)
                QMetaObject::invokeMethod(owner, "deliverEvents", Qt::QueuedConnection);
        }
    }

    void run()
    {
        for (;;) {
            bool aborting = false, finishing = false, haveOutput = false, inputRoom = false;
            {
                std::lock_guard guard(s.lock);
                aborting = s.aborting;
                finishing = s.finishing;
                haveOutput = !s.queue.empty();
                inputRoom = !s.wantInput || s.input.size() < kMaxInput;
            }
            if (aborting) {
                {
                    std::lock_guard guard(s.lock);
                    closeSocket(true);
                    s.closed = true;
                    s.queue.clear();
                    s.queued = 0;
                    s.noteChange();
                }
                tell(closedEvent);
                return;
            }
            if (finishing && !haveOutput) {
                // Everything went out: end the stream, take what the player still sent (so
                // the close does not turn into a reset), and close.
                ::shutdown(s.fd, SHUT_WR);
                while (::recv(s.fd, scratch.data(), scratch.size(), MSG_DONTWAIT) > 0) {
                }
                {
                    std::lock_guard guard(s.lock);
                    closeSocket(false);
                    s.closed = true;
                }
                tell(closedEvent);
                return;
            }
            const auto waitStart = std::chrono::steady_clock::now();
            if (!haveOutput && spinNext) {
                while (!s.attention.load(std::memory_order_acquire) &&
                       std::chrono::steady_clock::now() - waitStart < kSpinLimit)
                    relax();
                if (s.attention.load(std::memory_order_acquire))
                    continue;
            }
            pollfd fds[2] = {{s.fd, short(POLLRDHUP | (inputRoom ? POLLIN : 0) | (haveOutput ? POLLOUT : 0)), 0},
                             {s.wakeRead, POLLIN, 0}};
            const int n = ::poll(fds, 2, -1);
            if (!haveOutput)
                spinNext = std::chrono::steady_clock::now() - waitStart < kSpinLimit;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return leave();
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (::read(s.wakeRead, drain, sizeof(drain)) > 0) {
                }
            }
            const short ev = fds[0].revents;
            if (ev & (POLLIN | POLLRDHUP)) {
                if (!inputRoom || !receive())
                    return leave();
            } else if (ev & (POLLERR | POLLHUP | POLLNVAL)) {
                return leave();
            }
            if ((ev & POLLOUT) && !sendQueued())
                return leave();
        }
    }
};

class ConnectionSink : public PlayerSink {
public:
    explicit ConnectionSink(std::shared_ptr<PlayerConnection::Shared> shared) : m_shared(std::move(shared)) {}

    bool offer(QByteArray piece) override
    {
        if (piece.isEmpty())
            return !gone();
        bool wake = false;
        {
            std::lock_guard guard(m_shared->lock);
            if (m_shared->gone || m_shared->closed)
                return false;
            wake = m_shared->enqueue(std::move(piece));
        }
        if (wake)
            m_shared->wake();
        return true;
    }
    bool waitForRoom(qint64 limit, int timeoutMs) override
    {
        std::unique_lock guard(m_shared->lock);
        const auto& s = *m_shared;
        return m_shared->room.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                       [&] { return s.gone || s.closed || s.queued <= limit; });
    }

private:
    bool gone() const
    {
        std::lock_guard guard(m_shared->lock);
        return m_shared->gone || m_shared->closed;
    }
    std::shared_ptr<PlayerConnection::Shared> m_shared;
};

} // namespace

PlayerConnection::PlayerConnection(qintptr descriptor, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    Shared& s = *m_shared;
    s.fd = int(descriptor);
    ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK);
    // A fixed send buffer: one the kernel tunes may grow by megabytes well after the player
    // stopped reading (at its window probes), and with it what the proxy reads from the server
    // for a player that takes nothing.
    const int sendBuffer = int(kMaxQueued);
    ::setsockopt(s.fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
#ifdef SO_NOSIGPIPE
    const int one = 1; // where sends cannot say so themselves
    ::setsockopt(s.fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof(one));
#endif
    int wake[2] = {-1, -1};
    if (::pipe(wake) == 0) {
        for (int fd : wake) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        s.wakeRead = wake[0];
        s.wakeWrite = wake[1];
    }
    // A player sends its request with the connection, so it is usually here already: taken
    // now, it reaches the owner without a round trip through the thread (a seek waits for it).
    std::vector<char> first(kReceiveSlice);
    const ssize_t n = ::recv(s.fd, first.data(), first.size(), MSG_DONTWAIT);
    if (n > 0) {
        s.input.append(first.data(), qsizetype(n));
        s.pending |= inputEvent;
        s.posted = true;
        QMetaObject::invokeMethod(this, "deliverEvents", Qt::QueuedConnection);
    }
    m_thread = std::thread([shared = m_shared, this] {
        ::pthread_setname_np(::pthread_self(), "proxy-player");
        Sender{*shared, this}.run();
    });
}

PlayerConnection::~PlayerConnection()
{
    abort();
    m_thread.join();
}

void PlayerConnection::wake()
{
    m_shared->wake();
}

std::shared_ptr<PlayerSink> PlayerConnection::sink() const
{
    return std::make_shared<ConnectionSink>(m_shared);
}

QByteArray PlayerConnection::takeInput()
{
    QByteArray out;
    {
        std::lock_guard guard(m_shared->lock);
        out = std::exchange(m_shared->input, QByteArray());
    }
    wake(); // there is room again
    return out;
}

void PlayerConnection::dropInput()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->wantInput = false;
    m_shared->input.clear();
}

void PlayerConnection::send(QByteArray piece)
{
    if (piece.isEmpty())
        return;
    bool wakeThread = false;
    {
        std::lock_guard guard(m_shared->lock);
        wakeThread = m_shared->enqueue(std::move(piece));
    }
    if (wakeThread)
        wake();
}

qint64 PlayerConnection::queuedBytes() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->queued;
}

void PlayerConnection::notifyWhenBelow(qint64 lowWater)
{
    bool post = false;
    {
        std::lock_guard guard(m_shared->lock);
        Shared& s = *m_shared;
        if (s.queued <= lowWater || s.closed) {
            s.pending |= roomEvent;
            post = !s.posted;
            s.posted = true;
        } else {
            s.lowWater = lowWater;
        }
    }
    // Never at once: the caller is in the middle of its own loop.
    if (post)
        QMetaObject::invokeMethod(this, "deliverEvents", Qt::QueuedConnection);
}

void PlayerConnection::finish()
{
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->finishing = true;
        m_shared->wantInput = false;
        m_shared->noteChange();
    }
    wake();
}

void PlayerConnection::abort()
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->closed)
            return;
        m_shared->aborting = true;
        m_shared->noteChange();
    }
    wake();
}

bool PlayerConnection::isGone() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->gone;
}

bool PlayerConnection::isClosed() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->closed;
}

void PlayerConnection::deliverEvents()
{
    unsigned events = 0;
    {
        std::lock_guard guard(m_shared->lock);
        events = std::exchange(m_shared->pending, 0u);
        m_shared->posted = false;
    }
    QPointer<PlayerConnection> self(this);
    if ((events & inputEvent) && self)
        emit inputArrived();
    if ((events & roomEvent) && self)
        emit roomAvailable();
    if ((events & goneEvent) && self)
        emit gone();
    if ((events & closedEvent) && self)
        emit closed();
}

} // namespace velorin
