#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// A music server stand-in on 127.0.0.1 that serves one 50 MB file at any byte range, either as
// fast as the connection takes it or paced like a server that sends at the playback rate
// (query parameter "rate", bytes per second: every 20 ms it sends what is due by then). One
// thread per connection, plain sockets, one request each.
class PacedServer {
public:
    static constexpr int64_t kFileSize = 50 * 1000 * 1000;
    static constexpr int kPaceStepMs = 20;

    PacedServer();
    ~PacedServer();
    uint16_t port() const { return m_port; }

private:
    void acceptLoop();
    void serve(int fd);

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
};
