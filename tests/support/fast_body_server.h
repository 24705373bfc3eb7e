#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velorin::test {

// An HTTP/1.1 server on 127.0.0.1 that answers every GET or HEAD of a path ending in
// `pathSuffix` with `bodyBytes` bytes of a fixed pattern (audio/mpeg, with Content-Length) as
// fast as the connection takes them, and anything else with 404. Each connection runs on a
// thread of its own and writes from one shared buffer: the server allocates nothing per byte
// sent, so neither its speed nor its memory stands in the measure of a client beside it.
// Keep-alive connections serve one request after the other.
class FastBodyServer {
public:
    FastBodyServer(QByteArray pathSuffix, qint64 bodyBytes);
    ~FastBodyServer();
    FastBodyServer(const FastBodyServer&) = delete;
    FastBodyServer& operator=(const FastBodyServer&) = delete;

    // How long each answer waits before its head, as a server takes its time to find the song
    // and open its file (0 unless set; set it before the first request).
    void setFirstByteDelayMs(int ms) { m_firstByteDelayMs = ms; }

    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;
    // The first `size` bytes of any body it sends.
    static QByteArray pattern(qint64 size);

    int requests() const { return m_requests.load(); }
    qint64 bytesSent() const { return m_bytesSent.load(); }

private:
    void acceptLoop();
    void serve(int fd);

    QByteArray m_suffix;
    qint64 m_bodyBytes;
    std::atomic<int> m_firstByteDelayMs{0};
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::atomic<qint64> m_bytesSent{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<int> m_connections;
    std::vector<std::thread> m_workers;
};

} // namespace velorin::test
