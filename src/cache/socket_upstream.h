#pragma once

#include "cache/proxy_upstream.h"

#include <QHostAddress>
#include <QList>

#include <memory>
#include <thread>

namespace velorin {

// A proxied plain-http request over a socket of its own, run on a thread of its own: the
// thread receives the server's answer while the proxy's loop sends the previous pieces to
// the player, so neither copy waits for the other. The body is received straight into a
// few reused buffers that travel on, shared, to the player and to the cache writer. At most
// about 2 MiB waits between the two; beyond that the thread stops reading and the server
// slows down. One request per connection ("Connection: close"); a gzip or deflate body is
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

    struct Shared;

private:
    void startThread(const QList<QHostAddress>& addresses);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    QByteArray m_rest; // the part of a piece beyond a read's maxSize
};

} // namespace velorin
