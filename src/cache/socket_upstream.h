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

// A proxied plain-http request over a socket of its own, run on a thread of its own: the
// thread receives the server's answer while the proxy's loop sends the previous pieces to
// the player, so neither copy waits for the other. The body is received straight into a
// few reused buffers that travel on, shared, to the player and to the cache writer. At most
// about 2 MiB waits between the two; beyond that the thread stops reading and the server
// slows down. Once `forwardTo` names the player's connection, the thread hands the body to
// it directly and keeps the player's pace (about 1 MiB queued at most). One request per connection ("Connection: close"); a gzip or deflate body is
// decoded, and its "Content-Encoding" stays in `headers()`.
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
    bool forwardTo(std::shared_ptr<PlayerSink> player, bool chunked, bool keepPieces) override;

    struct Shared;

private:
    void startThread(const QList<QHostAddress>& addresses);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    QByteArray m_rest; // the part of a piece beyond a read's maxSize
};

} // namespace velorin
