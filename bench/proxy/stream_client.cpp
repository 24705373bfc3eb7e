/*
 * Acts as the reading side of an HTTP stream on loopback and measures it, by bytes over a time
 * span or by the delay to the first body byte. Both measurements connect, send one GET and then
 * call receive() in a loop against a fixed deadline, finding the end of the response head
 * themselves because it can arrive in any number of pieces.
 */
#include "stream_client.h"

#include <chrono>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stream_client {

int connectLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

using Clock = std::chrono::steady_clock;

// `extraHeaders` must be empty or end each line with CRLF, since the CRLF added after it closes
// the head. A send that takes only part of the request counts as failed.
bool sendRequest(int fd, const std::string& target, const std::string& extraHeaders, int64_t offset)
{
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=" + std::to_string(offset) +
                                "-\r\nIcy-MetaData: 1\r\n" + extraHeaders + "\r\n";
    return ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
}

// Receives once after waiting at most until `deadline`; answers the bytes, 0 at the end, -1 on
// failure, -2 when the time ran out.
ssize_t receive(int fd, std::vector<char>& buffer, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return -2;
    pollfd p{fd, POLLIN, 0};
    // The cast to whole milliseconds rounds down, so one is added: with 3.7 ms left, `left` is 3
    // and poll() waits up to 4, not waking just short of the deadline.
    const int n = ::poll(&p, 1, int(left) + 1);
    if (n == 0)
        return -2;
    if (n < 0)
        return -1;
    return ::recv(fd, buffer.data(), buffer.size(), 0);
}

} // namespace

int64_t streamFor(uint16_t port, const std::string& target, const std::string& extraHeaders, int seconds)
{
    const int fd = connectLoopback(port);
    if (fd < 0 || !sendRequest(fd, target, extraHeaders, 0))
        return -1;
    std::vector<char> buffer(64 * 1024);
    std::string head;
    int64_t body = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const ssize_t n = receive(fd, buffer, deadline);
        if (n == -2)
            break;
        // Only running out of time is a good end. A server that closes earlier also gives -1, so
        // the body has to last longer than `seconds`.
        if (n <= 0) {
            body = -1;
            break;
        }
        // `head` doubles as the state: once it ends in the blank line, later pieces are all body.
        // If the first piece has 1000 bytes and the head takes 200 of them, 800 go to `body` and
        // `head` is cut to 200, which makes this test fail from then on.
        if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
            const size_t before = head.size();
            head.append(buffer.data(), size_t(n));
            const size_t end = head.find("\r\n\r\n");
            if (end != std::string::npos) {
                body += int64_t(head.size() - (end + 4));
                head.resize(end + 4);
            }
            (void)before;
            continue;
        }
        body += n;
    }
    ::close(fd);
    return body;
}

double firstByteMs(uint16_t port, const std::string& target, const std::string& extraHeaders, int64_t offset)
{
    const Clock::time_point start = Clock::now();
    const int fd = connectLoopback(port);
    if (fd < 0 || !sendRequest(fd, target, extraHeaders, offset))
        return -1;
    std::vector<char> buffer(64 * 1024);
    std::string received;
    double ms = -1;
    const Clock::time_point deadline = start + std::chrono::seconds(10);
    while (ms < 0) {
        const ssize_t n = receive(fd, buffer, deadline);
        if (n <= 0)
            break;
        received.append(buffer.data(), size_t(n));
        const size_t end = received.find("\r\n\r\n");
        if (end != std::string::npos && received.size() > end + 4) {
            // For offset 1000 the first byte must be 1000 & 0xff = 232, compared as char on both
            // sides so that the sign does not matter. A 200 is turned down, and PacedServer sends
            // one for offset 0, so a seek there needs an offset above 0.
            const bool right = received.compare(0, 12, "HTTP/1.1 206") == 0 && received[end + 4] == char(offset & 0xff);
            if (!right)
                break;
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    ::close(fd);
    return ms;
}

} // namespace stream_client
