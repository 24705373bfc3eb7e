#pragma once

#include "cache/proxy_upstream.h"

#include <QHostAddress>
#include <QList>

#include <memory>
#include <thread>

// The own client needs Linux (eventfd); elsewhere plain http goes through the network client too.
#if defined(__linux__)
#define VELORIN_PROXY_OWN_UPSTREAM 1
#else
#define VELORIN_PROXY_OWN_UPSTREAM 0
#endif

namespace velorin {

// A proxied plain-http request over a socket of its own, run on a thread of its own. The
// body is received straight into a few reused buffers that travel on, shared, to the
// player's connection and to the cache writer. Once `forwardTo` names them, the thread
// hands each piece to both directly and waits while about 1 MiB is queued for the player
// (or 8 MiB for the disk), so the server slows down with the player; the proxy's loop,
// which also runs the interface, is then out of the body's way. Before that, at most about
// 2 MiB waits for the loop to read; beyond it the thread stops reading too. A body that
// trickles in (a server sending at the playback rate) is read every 100 ms in gathered pieces
// once it has flowed for half a second, which saves wake-ups here, at the player's
// connection and at the player. A server silent for 30 s fails the stream. One request per
// connection ("Connection: close"); a gzip or deflate body is decoded, and its
// "Content-Encoding" stays in `headers()`.
class SocketUpstream : public ProxyUpstream {
    Q_OBJECT
public:
    SocketUpstream(const Request& request, QObject* parent);
    ~SocketUpstream() override;

    bool hasHead() const override;
    int status() const override;
    QByteArray reason() const override;
    ProxyHeaders headers() const override;
    QByteArray read(qint64 maxSize) override;
    bool atEnd() const override;
    bool failed() const override;
    QString errorString() const override;
    void abort() override;
    bool forwardTo(std::shared_ptr<PlayerSink> player, bool chunked, std::shared_ptr<CacheSink> cache) override;

    struct Shared;

private:
    void startThread(const QList<QHostAddress>& addresses);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    QByteArray m_rest; // the part of a piece beyond a read's maxSize
};

} // namespace velorin
