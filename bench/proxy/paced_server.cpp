/*
 * Listens on a loopback port that the kernel picks and answers a request with computed bytes, from
 * the asked offset to the end of the file. The constructor binds and then starts the acceptor
 * thread, which hands each accepted socket to a detached thread running serve(), and that closes
 * the socket on every way out. The destructor raises m_stop, which ends the accept loop and is
 * also read between the steps of a paced answer.
 */
#include "paced_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The first match of `key` counts, and strtoll stops at the first non-digit: "Range: bytes=1000-"
// gives 1000. A key with no digits after it gives 0, not the fallback.
int64_t numberAfter(const std::string& text, const char* key, int64_t fallback)
{
    const size_t at = text.find(key);
    return at == std::string::npos ? fallback : std::strtoll(text.c_str() + at + std::strlen(key), nullptr, 10);
}

} // namespace

PacedServer::PacedServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Port 0 lets bind() choose a free one, which getsockname() reads back. On failure port()
    // stays 0 and no thread starts, hence the joinable() test in the destructor.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listen, 64) != 0)
        return;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

PacedServer::~PacedServer()
{
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    ::close(m_listen);
}

void PacedServer::acceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            std::thread([this, fd] { serve(fd); }).detach();
    }
}

void PacedServer::serve(int fd)
{
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return (void)::close(fd);
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return (void)::close(fd);
        head.append(buffer, size_t(n));
    }
    const int64_t rate = numberAfter(head, "rate=", 0);
    // A start past the end is pulled back to the last byte: 50000000 becomes 49999999, and one
    // byte is sent.
    const int64_t first = std::clamp<int64_t>(numberAfter(head, "Range: bytes=", 0), 0, kFileSize - 1);
    const int64_t length = kFileSize - first;
    std::string answer = first > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                                         std::to_string(kFileSize - 1) + "/" + std::to_string(kFileSize) + "\r\n"
                                   : std::string("HTTP/1.1 200 OK\r\n");
    answer += "Content-Type: audio/mpeg\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(length) +
              "\r\nConnection: close\r\n\r\n";
    if (!sendAll(fd, answer.data(), answer.size()))
        return (void)::close(fd);
    // The bytes of the file are their offset's low byte, so any range can be checked.
    std::vector<char> piece(256 * 1024);
    int64_t sent = 0;
    const auto start = std::chrono::steady_clock::now();
    while (sent < length && !m_stop) {
        int64_t due = length - sent;
        if (rate > 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            // The total due one step ahead of the clock, less what went out. At rate 1000000 that
            // is 20000 bytes at once and 40000 in total after 20 ms; counting from `start` lets a
            // late pass catch up.
            due = std::min(length, rate * elapsed.count() / 1000000 + rate * kPaceStepMs / 1000) - sent;
        }
        while (due > 0) {
            const int64_t n = std::min<int64_t>(due, int64_t(piece.size()));
            for (int64_t i = 0; i < n; ++i)
                piece[size_t(i)] = char((first + sent + i) & 0xff);
            if (!sendAll(fd, piece.data(), size_t(n)))
                return (void)::close(fd);
            sent += n;
            due -= n;
        }
        // Wakes on a fixed grid from `start`: at 47 ms, 47 / 20 + 1 = 3, so the next pass comes at
        // 60 ms and delays do not add up.
        if (rate > 0)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kPaceStepMs) *
                                                      ((std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(kPaceStepMs) + 1));
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}
