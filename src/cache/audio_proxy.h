#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QTcpServer;
class QTimer;

namespace velorin {

class ProxyGate;

// What the proxy reads from the rest of the program, each time it needs it.
struct AudioProxyOptions {
    // Base URL of the current server's current host ("" without a current server).
    std::function<QString()> baseUrl;
    // `saveWhenStreaming` of the transform settings; absent means on.
    std::function<bool()> saveWhenStreaming;
    // The audio cache's "songs" folder; save paths must lie inside it. Empty: audioCacheFolder().
    QString cacheFolder;
    // A connection whose request head has not fully arrived by then is dropped.
    int headTimeoutMs = 3000;
    // Connections still sending their head, each a descriptor and no thread; past this many
    // the one that has waited longest is dropped. Room for a flood of slow connections to be
    // held until their head time runs out, so that none pushes a player's request out.
    int maxWaiting = 4096;
    // A server that sends nothing for this long has its stream given up; a stream has no
    // overall limit, however slowly it comes.
    int streamIdleMs = 30000;
    // Connections served at once: the player's stream, a seek and the pre-caching with room to
    // spare. Only a connection whose whole head is in and carries the token takes one; any
    // beyond are answered 503 and closed on the spot, without a thread of their own.
    int maxConnections = 12;
    // How often the count of requests refused for a missing token is logged (one line each time).
    int refusalReportMs = 60000;
};

// The local caching audio proxy. It listens on 127.0.0.1 at a port the system picks and
// forwards each request to the current server, streaming the answer to the player as it
// arrives. A request naming a save path in "X-Velorin-SavePath" also has the body written
// into that audio cache file, kept only when it is the whole file and arrived complete.
//
// Every process on the machine can reach the port, so every proxy URL carries a random
// 128-bit token as its first path segment; other requests get 403. Save paths outside the
// cache folder are ignored, and no "X-Velorin-" header travels on to the server.
//
// The listener is a plain QTcpServer with its own small HTTP/1.1 handling: one request per
// connection, answered with "Connection: close", so a streamed body never shares a socket.
// Each accepted connection is served by a thread of its own (see PlayerConnection).
class AudioProxy : public QObject {
    Q_OBJECT
public:
    explicit AudioProxy(AudioProxyOptions options, QObject* parent = nullptr);
    ~AudioProxy() override;

    // Closes a running server (cutting its connections), then binds a new one with a new
    // token. Logs "代理服务已启动，端口号: " + port. False when no port could be bound.
    bool start();
    // Closes the server with force; open connections are cut and unfinished cache files removed.
    void stop();

    bool isRunning() const;
    quint16 port() const;
    QByteArray token() const { return m_token; }

    // The URL libmpv opens for a stream URL: "http://127.0.0.1:" + port + "/" + token +
    // the stream URL's path + "?" + its query. Empty while not running.
    QString proxyUrlFor(const QUrl& streamUrl) const;

    // Requests being served now.
    int activeRequests() const;
    // Connections whose request head is still awaited (they hold no serving slot).
    int waitingConnections() const;

    // The value of "X-Velorin-SavePath": the path percent-encoded as a full URI (RFC 3986
    // characters stay, except "[" and "]"; everything else becomes %XX per UTF-8 byte).
    static QByteArray encodeSavePath(const QString& path);
    static QString decodeSavePath(const QByteArray& value);

    // Requests refused for want of the token since the last report.
    int unreportedRefusals() const { return m_refusals; }

private:
    void serve(qintptr descriptor, QByteArray received);
    void closeServer();
    void reportRefusals();

    AudioProxyOptions m_options;
    QPointer<QObject> m_session; // owns the listener, the upstream client and the requests
    QPointer<QTcpServer> m_server;
    QPointer<ProxyGate> m_gate;
    QPointer<QNetworkAccessManager> m_client;
    QByteArray m_token;
    int m_refusals = 0;
    QTimer* m_refusalReport = nullptr;
};

} // namespace velorin
