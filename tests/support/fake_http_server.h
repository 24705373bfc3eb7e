#pragma once

#include "support/run_task.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QSslCertificate;
class QTcpServer;
class QTcpSocket;

namespace velorin::test {

class AnswerGate;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request exactly as the client sent it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;     // request target as sent, e.g. "/rest/ping.view?u=a&p=b"
    QString path;          // percent-decoded path, without the query
    QByteArray rawQuery;   // the query as sent, without "?"
    QList<QPair<QString, QString>> queryItems; // decoded, in order, repeated keys kept
    HeaderList headers;    // in order, names as sent
    QByteArray body;       // de-chunked
    int connection = 0;    // serial number of the TCP connection it came on (1-based)

    // First value of a header, case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // First decoded value of a query key; empty when absent.
    QString query(const QString& key) const;
    QStringList queryValues(const QString& key) const;
    bool hasQuery(const QString& key) const;
    QStringList queryKeys() const;
    // The body read as application/x-www-form-urlencoded ("+" is a blank).
    QList<QPair<QString, QString>> formItems() const;
    QJsonDocument json() const;
};

// A scripted answer. Build with the helpers and refine with the chained setters:
//   FakeReply::json(R"({"ok":true})").withHeader("X-Total-Count", "3").delayed(200)
struct FakeReply {
    int status = 200;
    QByteArray reason;          // default: the usual phrase for `status`
    HeaderList headers;         // Content-Length is added unless chunked or given
    QByteArray body;
    int delayMs = 0;            // wait before the status line
    int chunkSize = 0;          // > 0: send the body in pieces of this size ...
    int chunkIntervalMs = 0;    // ... with this pause before each piece
    bool chunkedEncoding = false; // Transfer-Encoding: chunked instead of Content-Length
    qint64 closeAfterBodyBytes = -1; // >= 0: drop the connection after this much body
    bool neverAnswer = false;   // read the request, answer nothing, keep the connection open
    std::shared_ptr<AnswerGate> gate; // while it holds, the answer waits (before the status line)
    bool closeConnection = false; // "Connection: close" and close after the answer
    QByteArray raw;             // non-empty: written verbatim instead of a built answer

    static FakeReply ok(const QByteArray& body = {}, const QByteArray& contentType = "text/plain; charset=utf-8");
    static FakeReply text(const QString& body, int status = 200);
    static FakeReply json(const QByteArray& body, int status = 200);
    static FakeReply json(const QJsonDocument& body, int status = 200);
    static FakeReply xml(const QByteArray& body, int status = 200);
    static FakeReply html(const QByteArray& body, int status = 200);
    static FakeReply withStatus(int status, const QByteArray& body = {});
    static FakeReply redirect(const QString& location, int status = 302);
    static FakeReply hang();
    static FakeReply rawBytes(const QByteArray& bytes);

    FakeReply& withHeader(const QByteArray& name, const QByteArray& value);
    FakeReply& delayed(int ms);
    FakeReply& heldBy(std::shared_ptr<AnswerGate> gate);
    FakeReply& slowBody(int chunkBytes, int intervalMs);
    FakeReply& chunked();
    FakeReply& closeMidBody(qint64 afterBytes);
    FakeReply& closing();
};

// An HTTP/1.1 server on 127.0.0.1 with a port the system picks. It records every request
// and answers from, in this order: the queue, the route's queue, the route's handler (the
// most recently added match wins), the default handler, else 404.
// Paths match exactly; a route path ending in "*" matches by prefix. Method "*" matches any.
// Keep-alive, pipelined requests and Content-Length or chunked request bodies are handled.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // The same server speaking HTTPS with the test-only certificate (CN 127.0.0.1) in
    // fixtures/http_tls; a client trusts it only when given `testCertificate()`.
    static std::unique_ptr<FakeHttpServer> https(QObject* parent = nullptr);
    static QSslCertificate testCertificate();
    bool isHttps() const { return m_https; }

    // The address the servers made from now on listen on and name in their URLs: 127.0.0.1
    // unless a test that runs its program on another host of its own sets another address of
    // this machine.
    static void setListenAddress(const QString& address);

    quint16 port() const;
    // "http://127.0.0.1:<port>" (or https; the address set instead of 127.0.0.1)
    QString baseUrl() const;
    // baseUrl() + path (path should begin with "/")
    QUrl url(const QString& path = QStringLiteral("/")) const;

    void route(const QByteArray& method, const QString& path, Handler handler);
    void route(const QByteArray& method, const QString& path, const FakeReply& reply);
    // Answers the next matching request once, before the route's handler.
    void enqueue(const QByteArray& method, const QString& path, const FakeReply& reply);
    // Answers the next request, whatever it is, once.
    void enqueue(const FakeReply& reply);
    void setDefaultHandler(Handler handler);
    void clearRoutes();

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString& path) const;
    RecordedRequest lastRequest() const;
    int requestCount() const { return int(m_requests.size()); }
    int requestCount(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until `count` requests have come in.
    bool waitForRequests(int count, int timeoutMs = kConditionBoundMs) const;

    // TCP connections accepted so far, and those open now.
    int connectionCount() const { return m_connectionSerial; }
    int openConnectionCount() const;
    // Requests whose client closed the connection before the whole answer was sent
    // (a held request that the client gave up on counts here).
    int abandonedCount() const { return m_abandoned; }
    bool waitForAbandoned(int count, int timeoutMs = kConditionBoundMs) const;
    // Closes every open connection at once.
    void dropConnections();

signals:
    void requestReceived(const velorin::test::RecordedRequest& request);

private:
    struct Connection;
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
        std::deque<FakeReply> queue;
        bool matches(const RecordedRequest& request) const;
    };

    void onNewConnection();
    void onReadable(Connection* connection);
    void onDisconnected(Connection* connection);
    void dispatchNext(Connection* connection);
    FakeReply replyFor(const RecordedRequest& request);
    void startReply(Connection* connection, const FakeReply& reply, bool isHead, bool clientWantsClose);
    void sendBodyPiece(Connection* connection);
    void finishReply(Connection* connection);

    FakeHttpServer(bool https, QObject* parent);

    QTcpServer* m_server;
    bool m_https = false;
    QString m_address;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<Route> m_routes; // searched from the back
    std::deque<FakeReply> m_queue;
    Handler m_defaultHandler;
    QList<RecordedRequest> m_requests;
    int m_connectionSerial = 0;
    int m_abandoned = 0;
};

// A listener on 127.0.0.1 that never accepts and whose accept backlog is already full,
// so a new connection attempt to it never completes (the kernel drops the SYNs).
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    // False when the backlog could not be filled on this system.
    bool isValid() const { return m_valid; }
    quint16 port() const { return m_port; }
    QUrl url(const QString& path = QStringLiteral("/")) const;

private:
    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
    bool m_valid = false;
};

} // namespace velorin::test

Q_DECLARE_METATYPE(velorin::test::RecordedRequest)
