#pragma once

#include "cache/proxy_http.h"

#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace velorin {

// The player's connection as a receiving thread may feed it directly. Thread-safe.
class PlayerSink {
public:
    virtual ~PlayerSink() = default;
    // Queues `piece` for the player; false once the player has gone.
    virtual bool offer(QByteArray piece) = 0;
    // Waits until at most `limit` bytes are queued or the player has gone, for at most
    // `timeoutMs`; false when the time ran out first.
    virtual bool waitForRoom(qint64 limit, int timeoutMs) = 0;
};

// The cache file as a receiving thread may feed it directly. Thread-safe.
class CacheSink {
public:
    virtual ~CacheSink() = default;
    // Queues `piece` for the disk (a large one shared, a small one copied so that `piece` is
    // free again at once); false once a write failed or the file was given up, after which
    // nothing more is taken.
    virtual bool offer(const QByteArray& piece) = 0;
    // Waits until at most `limit` bytes wait for the disk or the file was given up, for at
    // most `timeoutMs`; false when the time ran out first.
    virtual bool waitForRoom(qint64 limit, int timeoutMs) = 0;
};

// The proxy's request to the server and its answer, read by the proxy at its own pace:
// nothing more is taken off the network while the proxy does not read.
class ProxyUpstream : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QUrl target;
        ProxyHeaders headers; // already filtered for the server; Host is set by the upstream
        QByteArray body;
        // The stream is given up when the server sends nothing for this long (0: never).
        int idleTimeoutMs = 30000;
    };

    // Sends `request`: plain http goes over the proxy's own socket client, which hands the
    // received buffers on without copying them; https goes through `client`.
    static ProxyUpstream* start(const Request& request, QNetworkAccessManager* client, QObject* parent);

    using QObject::QObject;

    virtual bool hasHead() const = 0;
    virtual int status() const = 0;
    virtual QByteArray reason() const = 0;
    // The answer's headers as the server sent them; a body the client decodes keeps its
    // "Content-Encoding" here (the header rewrite takes it off).
    virtual ProxyHeaders headers() const = 0;
    // The next piece of the body, empty when nothing is there now (readyRead follows).
    virtual QByteArray read(qint64 maxSize) = 0;
    // The server's answer has ended (completely or not) and every piece has been read.
    virtual bool atEnd() const = 0;
    // The transfer broke (no answer, or the body was cut); HTTP error statuses are no failure.
    virtual bool failed() const = 0;
    virtual QString errorString() const = 0;
    // Drops the transfer; no signal follows.
    virtual void abort() = 0;
    // Once the head has been answered and before any body piece was read: the body from
    // here on goes straight to `player` (as chunks when `chunked`) and, when given, to
    // `cache`, from the receiving side, which then also keeps the pace of both. `read`
    // gives nothing more; readyRead follows at the end, or when the cache gave up.
    // False: not supported, nothing changes.
    virtual bool forwardTo(std::shared_ptr<PlayerSink> player, bool chunked, std::shared_ptr<CacheSink> cache)
    {
        Q_UNUSED(player);
        Q_UNUSED(chunked);
        Q_UNUSED(cache);
        return false;
    }

signals:
    // The head, body bytes, the end or a failure: something for the proxy to look at.
    void readyRead();
};

} // namespace velorin
