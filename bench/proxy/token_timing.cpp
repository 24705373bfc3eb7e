/*
 * Measures how long an AudioProxy takes to answer requests with wrong tokens, and whether the
 * answers differ. A second thread makes the blocking tries while the calling thread runs the Qt
 * event loop; the results in `kinds` are read only after that thread is joined. The medians are
 * printed for the reader, while the return value rests on the answers alone.
 */
#include "token_timing.h"

#include "stream_client.h"

#include "cache/audio_proxy.h"
#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace velorin;

namespace {

struct Kind {
    const char* name;
    QByteArray guess;
    std::vector<double> micros;
    QSet<QByteArray> answers;
};

// One try: all of the head but its last line end, a pause, then the end; the time to the answer.
bool tryOnce(quint16 port, Kind& kind)
{
    const int fd = stream_client::connectLoopback(port);
    if (fd >= 0) {
        // Without TCP_NODELAY the two closing bytes could be held back until the first part is
        // acknowledged, and that wait would end up in the measured time.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    if (fd < 0)
        return false;
    const QByteArray start = "GET /" + kind.guess + "/s HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL);
    // Gives the proxy time to take in the first part, so that the clock covers only the work after
    // the head is complete.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto sent = std::chrono::steady_clock::now();
    ::send(fd, "\r\n", 2, MSG_NOSIGNAL);
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    const auto got = std::chrono::steady_clock::now();
    QByteArray answer(buffer, n > 0 ? int(n) : 0);
    ssize_t more;
    // Reads until the proxy closes the connection, so that whole answers are compared; `got` was
    // taken before this and is not affected.
    while ((more = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        answer.append(buffer, int(more));
    ::close(fd);
    kind.micros.push_back(std::chrono::duration<double, std::micro>(got - sent).count());
    kind.answers.insert(answer);
    return n > 0;
}

// Takes a copy because it sorts. The index is rounded down: of 10 values, 0.9 picks index 8 (8.1)
// and 0.5 index 4, the lower middle one.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[size_t(p * double(v.size() - 1))];
}

} // namespace

int runTokenTiming(int runs)
{
    test::FakeHttpServer server;
    AudioProxyOptions options;
    options.baseUrl = [&server] { return server.baseUrl() + QStringLiteral("/"); };
    options.headTimeoutMs = 10000;
    options.refusalReportMs = 3600000;
    AudioProxy proxy(options);
    if (!proxy.start())
        return 1;
    const QByteArray token = proxy.token();
    // The replacement must differ from the real last character, or this guess would be the right
    // token.
    const char last = token.endsWith('0') ? '1' : '0';
    std::vector<Kind> kinds{{"wrong_first_character", (token[0] == 'x' ? "y" : "x") + token.mid(1), {}, {}},
                            {"all_but_the_last_right", token.left(token.size() - 1) + last, {}, {}},
                            {"no_token", "rest", {}, {}},
                            {"token_and_one_more", token + 'x', {}, {}}};
    const quint16 port = proxy.port();
    bool ok = true;
    std::thread caller([&] {
        // The kinds take turns within a round, so a slow spell of the machine touches them all
        // alike. After a failed try the round is finished, then the loop stops.
        for (int r = 0; r < runs && ok; ++r)
            for (Kind& kind : kinds)
                ok = tryOnce(port, kind) && ok;
        // Queued to the application's thread: if the tries end before exec() starts, the quit
        // waits in the queue, where a direct call would be lost.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    caller.join();
    if (!ok) {
        std::printf("a try got no answer\n");
        return 1;
    }
    QSet<QByteArray> all;
    std::vector<double> medians;
    for (const Kind& kind : kinds) {
        const double median = percentile(kind.micros, 0.5);
        medians.push_back(median);
        all.unite(kind.answers);
        std::printf("kind=%s median_us=%.1f p10_us=%.1f p90_us=%.1f answers=%lld\n", kind.name, median,
                    percentile(kind.micros, 0.1), percentile(kind.micros, 0.9), qlonglong(kind.answers.size()));
    }
    const auto [lo, hi] = std::minmax_element(medians.begin(), medians.end());
    std::printf("spread_of_medians_us=%.1f distinct_answers=%lld\n", *hi - *lo, qlonglong(all.size()));
    for (const QByteArray& a : all)
        std::printf("answer: %s\n", a.simplified().constData());
    // Two kinds that each got one answer, but not the same one, make the size 2 and the result 2.
    // So does `runs` of 0, which leaves the set empty.
    return all.size() == 1 ? 0 : 2;
}
