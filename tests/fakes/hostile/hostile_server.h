#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

namespace velorin::test {

// How the hostile server answers a request.
enum class Hostility {
    silent,     // reads the request, never answers, keeps the connection open
    slow,       // a 200 head, then the body one byte at a time with a pause before each
    oversized,  // declares a huge Content-Length and sends that many filler bytes as fast as read
    endless,    // a chunked body of filler that never ends (until the client goes)
    errorAs200, // 200 with an audio content type and an XML error envelope as the body
    stall,      // a 200 audio head announcing the body size, the first `stallAfterBytes`, then silence
    cut,        // a 200 audio head with neither length nor chunks, the first `stallAfterBytes`, then the close
    cutMidChunk, // a 200 chunked audio answer: chunks of the first `stallAfterBytes`, half a chunk, then the close
};

// A server on 127.0.0.1 that misbehaves on the paths it is told about and relays every other
// request, unchanged but with "Connection: close", to a well-behaved server behind it (a fake
// of the server kind under test), so a client can sign in and then meet the fault.
// The filler never lives in memory as a whole: it goes out in pieces as the socket drains.
class HostileServer : public QObject {
    Q_OBJECT
public:
    explicit HostileServer(QUrl relayTo = {}, QObject* parent = nullptr);
    ~HostileServer() override;

    // Requests whose path ends with `pathSuffix` (e.g. "/rest/search3") meet `how`.
    void misbehave(const QByteArray& pathSuffix, Hostility how);
    // `slow`: the pause between bytes. `oversized` / `endless`: the body size (endless: where the
    // server gives up at last, so it stops by itself).
    void setSlowIntervalMs(int ms) { m_slowIntervalMs = ms; }
    void setBodyBytes(qint64 bytes) { m_bodyBytes = bytes; }
    // `stall` / `cut`: how much of the body goes out first.
    void setStallAfterBytes(qint64 bytes) { m_stallAfterBytes = bytes; }
    // From now on every request is relayed (the fault is over).
    void behave() { m_rules.clear(); }

    // Stops listening, so connections are refused, and cuts every connection open now; until
    // comeBack, which listens on the same port again.
    void goDown();
    bool comeBack();
    bool isDown() const { return !m_server.isListening(); }
    // Called with the path of each request about to be relayed; it may call goDown, which
    // cuts that request too.
    void setBeforeRelay(std::function<void(const QByteArray& path)> hook) { m_beforeRelay = std::move(hook); }

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;

    // Hostile answers begun, and the filler bytes written so far.
    int hostileRequests() const { return m_hostileRequests; }
    qint64 bytesSent() const { return m_bytesSent; }
    // Connections open now (relayed ones included).
    int openConnections() const { return m_open; }

private:
    struct Connection;
    void accept();
    void onReadable(Connection* c);
    void startHostile(Connection* c, Hostility how, bool head);
    void pump(Connection* c);
    void relay(Connection* c);
    void drop(Connection* c);

    QTcpServer m_server;
    quint16 m_port = 0;
    QUrl m_relayTo;
    std::function<void(const QByteArray& path)> m_beforeRelay;
    QList<QPair<QByteArray, Hostility>> m_rules;
    int m_slowIntervalMs = 1000;
    qint64 m_bodyBytes = qint64(1) << 30;
    qint64 m_stallAfterBytes = 0;
    int m_hostileRequests = 0;
    qint64 m_bytesSent = 0;
    int m_open = 0;
    QHash<Connection*, std::shared_ptr<Connection>> m_connections;
};

} // namespace velorin::test
