#pragma once

#include "cache/proxy_upstream.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <thread>

namespace velorin {

// The player's side of one proxied request: the accepted socket, served by a thread of its
// own that reads the request and sends what the proxy queues. A piece handed over (shared,
// not copied) while nothing waits goes out at once from the caller's thread, as far as the
// socket takes it without waiting; the rest waits for the thread. So sending a body never
// waits on the loop nor the loop on the player. The proxy bounds the queue itself (`queuedBytes`, `notifyWhenBelow`): a
// player that stops reading stops the sending thread, and with it the proxy's upstream reads.
//
// Signals arrive on the thread that created the object; the thread never touches a QObject.
class PlayerConnection : public QObject {
    Q_OBJECT
public:
    // Above this much waiting to go out to the player, whoever feeds the queue stops
    // reading the server, so the server slows down with the player.
    static constexpr qint64 kMaxQueued = 1024 * 1024;

    // Takes over `descriptor` (a connected TCP socket); it is closed by this object.
    explicit PlayerConnection(qintptr descriptor, QObject* parent = nullptr);
    // Cuts a connection still open and waits for the thread.
    ~PlayerConnection() override;

    // What the player has sent so far and nobody has taken yet.
    QByteArray takeInput();
    // No more input is wanted: whatever the player sends from now on is read and dropped.
    void dropInput();

    // Queues `piece` for the player; ignored once the player is gone or `finish` was called.
    void send(QByteArray piece);
    qint64 queuedBytes() const;
    // `roomAvailable` follows once the queue has fallen to `lowWater` bytes or less.
    void notifyWhenBelow(qint64 lowWater);
    // The same queue for another thread; it stays safe to use after this object has gone.
    std::shared_ptr<PlayerSink> sink() const;

    // Sends what is queued, then closes the connection (the player sees the end).
    void finish();
    // Cuts the connection now, dropping the queue (the player sees a reset, not an end).
    void abort();

    // The player closed the connection or it broke, before `finish` had sent everything.
    bool isGone() const;
    // The descriptor is closed (after `finish`, `abort` or the player leaving).
    bool isClosed() const;

    struct Shared;

signals:
    void inputArrived();
    void roomAvailable();
    void gone();
    void closed();

private:
    Q_INVOKABLE void deliverEvents();
    void wake();

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace velorin
