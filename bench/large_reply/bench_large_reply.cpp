// A 30 MiB JSON reply (a search answer of about 100,000 songs) read by the HTTP client while a
// window animates on the offscreen platform: the time between the window's frames from the
// request's start to its decoded answer, and the process's peak memory meanwhile. Then a 30 MiB
// getArtists reply (about 200,000 artists) taken into the artist table by a sync's artist step:
// its seconds, worst frame and peak memory.
//   bench_large_reply [--runs N] [--artists-only]
// The server is a thread of its own with a plain socket, so it takes nothing from the loop.
#include "kit/command_line.h"
#include "kit/figures.h"
#include "kit/frame_timing.h"

#include "database/schema.h"
#include "fakes/subsonic/client_fixture.h"
#include "server/http/http_client.h"
#include "server/http/http_error.h"
#include "server/subsonic/subsonic_service.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace velorin;

namespace {

// Just under the program's reply limit: the largest answer it takes.
constexpr qsizetype kReplyBytes = kDefaultMaxApiReplyBytes - (qsizetype(2) << 20);
// The longest gap between frames a search run may have, three frames at 60 Hz; a gap of exactly 50
// ms still passes.
constexpr double kBudgetMs = 50;

// Adds songs until fewer than 400 bytes are left, which is room for one more song and the closing
// brackets, so the reply stays under kReplyBytes.
QByteArray searchReply()
{
    QByteArray body = R"({"subsonic-response":{"status":"ok","version":"1.16.1","searchResult3":{"song":[)";
    body.reserve(kReplyBytes + 4096);
    for (int i = 0; body.size() < kReplyBytes - 400; ++i) {
        if (i > 0)
            body += ',';
        // Twelve songs make an album and ten albums an artist: song 250 is in album 20 of artist
        // 2, as track 11, and lasts 190 s.
        body += QStringLiteral(R"({"id":"so%1","parent":"al%2","title":"Song %1","album":"Album %2","artist":"Artist %3",)"
                               R"("albumId":"al%2","artistId":"ar%3","coverArt":"al-%2","duration":%4,"bitRate":320,)"
                               R"("size":%5,"suffix":"mp3","contentType":"audio/mpeg","path":"Artist %3/Album %2/%1.mp3",)"
                               R"("track":%6,"year":2001,"genre":"Rock","isDir":false,"type":"music"})")
                    .arg(i).arg(i / 12).arg(i / 120).arg(180 + i % 120).arg(7000000 + i).arg(i % 12 + 1)
                    .toUtf8();
    }
    body += "]}}}";
    return body;
}

// A getArtists answer of about `bytes`: the artists under one index a letter.
QByteArray artistsReply(qsizetype bytes)
{
    QByteArray body = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      R"(<subsonic-response xmlns="http://subsonic.org/restapi" status="ok" version="1.16.1">)"
                      R"(<artists ignoredArticles="The El La Los Las Le Les">)";
    body.reserve(bytes + 4096);
    // Each letter gets an equal share and runs over it by less than one artist. The result can
    // therefore be a little longer than `bytes`, which the 2 MiB kept below the reply limit
    // absorb.
    const qsizetype perLetter = bytes / 26;
    // Counts on across the letters, so no id appears twice in the reply.
    int id = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        body += QByteArray(R"(<index name=")") + letter + R"(">)";
        const qsizetype end = body.size() + perLetter;
        while (body.size() < end) {
            // The letter of the index starts the name: "Artist 0 of the long name" under A,
            // "Brtist ..." under B.
            body += QStringLiteral(R"(<artist id="ar%1" name="%2rtist %1 of the long name" coverArt="ar-%1" albumCount="%3" )"
                                   R"(artistImageUrl="https://images.example/artist/%1.jpg"/>)")
                        .arg(id).arg(QLatin1Char(letter)).arg(1 + id % 9)
                        .toUtf8();
            ++id;
        }
        body += "</index>";
    }
    body += "</artists></subsonic-response>";
    return body;
}

// Answers every connection with `body`, or, with `chunkedBytes` > 0, with that much filler
// in chunks and no length (stopping early when the client goes), until stopped.
class BodyServer {
public:
    // Binds to port 0 of the loopback address, so the system picks a free port. The socket listens
    // before the constructor returns, so a client may connect at once, even if the thread has not
    // reached accept() yet.
    explicit BodyServer(QByteArray body, qint64 chunkedBytes = 0, QByteArray contentType = "application/json")
        : m_body(std::move(body)), m_chunkedBytes(chunkedBytes), m_contentType(std::move(contentType))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 8);
        // Reads back the port the system chose; the address held 0 until now.
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Comes last, because serve() uses the listener from its first line.
        m_thread = std::thread([this] { serve(); });
    }
    // The shutdown wakes a thread blocked in accept(), which then fails and lets serve() return;
    // closing the descriptor alone need not wake it. The flag is set first, so that a reply in
    // chunks stops after the current one. The join has to come before the members go, since the
    // thread uses them.
    ~BodyServer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    // Serves one connection at a time; others wait in the listener's queue. Each reply announces
    // that the connection closes, so a client opens a new one for its next request.
    void serve()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            QByteArray request;
            char chunk[4096];
            // Reads up to the blank line that ends the request's head. The path is not looked at:
            // every request gets the same answer.
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
                if (n <= 0)
                    break;
                request.append(chunk, n);
            }
            if (m_chunkedBytes > 0) {
                sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                            "Connection: close\r\n\r\n");
                const QByteArray filler(1 << 20, ' ');
                // A chunk's size is written in hexadecimal: 1 MiB goes out as "100000". The chunk
                // is built once and sent again and again, so a 1 GiB reply takes 1024 sends of the
                // same buffer and little memory on this side, which shares the measured process.
                const QByteArray chunk = QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n";
                for (qint64 sent = 0; sent < m_chunkedBytes && !m_stop; sent += filler.size())
                    if (!sendAll(fd, chunk))
                        break;
                // The empty chunk ends the body. When the client has already gone this send fails
                // too, and nothing depends on it.
                sendAll(fd, "0\r\n\r\n");
                ::close(fd);
                continue;
            }
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + m_contentType + "\r\nContent-Length: " +
                                    QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
            sendAll(fd, head);
            sendAll(fd, m_body);
            ::close(fd);
        }
    }
    static bool sendAll(int fd, const QByteArray& data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            // Without MSG_NOSIGNAL, writing to a client that has closed would raise SIGPIPE and
            // end the benchmark. A send may take only part of the data, hence the loop.
            const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    QByteArray m_body;
    qint64 m_chunkedBytes = 0;
    QByteArray m_contentType;
    int m_listener = -1;
    quint16 m_port = 0;
    // Atomic because the destructor sets it on one thread while serve() reads it on another.
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

// The time between the window's frames from start() to stop(), in milliseconds.
class FrameGaps {
public:
    explicit FrameGaps(QQuickWindow& window)
    {
        // The first frame only sets the mark, so n frames give n - 1 gaps. The handler reads the
        // clock, so start() must be called before the event loop turns again after construction.
        m_connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_gaps << double(now - m_last) / 1e6;
            m_last = now;
        });
    }
    ~FrameGaps() { QObject::disconnect(m_connection); }
    void start() { m_clock.start(); }
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // Disconnects first, so that frames shown later, while the results are worked out, are not
    // added.
    QList<double> stop()
    {
        QObject::disconnect(m_connection);
        return m_gaps;
    }

private:
    QMetaObject::Connection m_connection;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    QList<double> m_gaps;
};

// The process's resident peak in MiB since the last reset.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel gives the figure in kB: "VmHWM:  51200 kB" becomes 50.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Writing 5 to clear_refs sets the kernel's peak back to the present resident size, so peakMiB()
// read right after it gives the starting point of a measurement. When the file cannot be opened,
// the earlier peak stays.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_large_reply [--runs N] [--artists-only]\n"
    "  A 30 MiB search reply read while a window animates (frame gaps, peak memory), then a 30 MiB\n"
    "  getArtists reply taken in by a sync's artist step.\n"
    "  --runs N        runs (3)\n"
    "  --artists-only  only the getArtists reply\n";

int main(int argc, char** argv)
{
    int runs = 3;
    bool artistsOnly = false;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("runs", &runs);
    commandLine.flag("artists-only", &artistsOnly);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    // Zero or a negative number still makes one run, so the verdict never rests on no measurement.
    runs = std::max(1, runs);
    // Has to come before the application object, which reads the platform from the environment.
    bench::useFramePlatform();
    QGuiApplication app(argc, argv);

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 600);
    // Something that asks for a frame each time one is shown, as a spinner or a scroll would.
    view.setSource(QUrl(QStringLiteral("data:text/plain,"
                                       "import QtQuick\n"
                                       "Rectangle { color: 'white'\n"
                                       "  Rectangle { width: 80; height: 80; color: 'steelblue'; anchors.centerIn: parent\n"
                                       "    RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } } }")));
    view.show();

    // Built once, before the first peak is reset, so its memory is part of the starting figure and
    // not of the rise. With --artists-only it is empty and its server is never asked.
    const QByteArray body = artistsOnly ? QByteArray() : searchReply();
    BodyServer server(body);
    HttpClient client(HttpClientOptions{});
    std::printf("reply: %.1f MiB\n", double(body.size()) / (1 << 20));

    bool allWithin = true;
    for (int run = 0; run < (artistsOnly ? 0 : runs); ++run) {
        FrameGaps gaps(view);
        resetPeak();
        const double before = peakMiB();
        gaps.start();
        HttpRequestOptions options;
        options.responseType = ResponseType::json;
        options.timeoutMs = 0;
        const HttpResponse response =
            test::runTask(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/rest/search3").arg(server.port())), options), 600000);
        const double totalMs = gaps.elapsedMs();
        const QList<double> frames = gaps.stop();
        // Counted after stop(), so this work falls in no gap.
        const qsizetype songs = response.json()[QLatin1String("subsonic-response")][QLatin1String("searchResult3")]
                                    [QLatin1String("song")].toArray().size();
        // Without a gap the whole request counts as one: a window that stood still throughout is
        // then judged by the full time instead of passing with 0.
        const double worst = frames.isEmpty() ? totalMs : *std::max_element(frames.cbegin(), frames.cend());
        const qsizetype over = std::count_if(frames.cbegin(), frames.cend(), [](double ms) { return ms > kBudgetMs; });
        // The song count makes a fast but empty or wrong answer fail as well.
        allWithin = allWithin && worst <= kBudgetMs && songs > 0;
        std::printf("run %d: %lld songs in %.0f ms; %lld frames: median %.1f ms, p99 %.1f ms, worst %.1f ms, %lld over "
                    "%.0f ms; peak memory %.0f MiB (from %.0f)\n",
                    run + 1, qlonglong(songs), totalMs, qlonglong(frames.size()), bench::percentile(frames, 0.5),
                    bench::percentile(frames, 0.99), worst, qlonglong(over), kBudgetMs, peakMiB(), before);
    }
    std::printf("%s\n", allWithin ? "frames within budget" : "FRAMES OVER BUDGET");

    // A 1 GiB answer without a length, refused at the program's reply limit: what it costs.
    bool boundedPeak = true;
    if (!artistsOnly) {
        // The body is empty because a chunked size above 0 makes the server send filler instead.
        BodyServer endless({}, qint64(1) << 30);
        HttpRequestOptions options;
        options.responseType = ResponseType::json;
        options.timeoutMs = 0;
        options.maxBodyBytes = kDefaultMaxApiReplyBytes;
        // Without the reset the peak of the search runs would hide the rise looked for here.
        resetPeak();
        const double before = peakMiB();
        QString failure;
        try {
            test::runTask(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/big").arg(endless.port())), options), 600000);
        } catch (const HttpError& e) {
            failure = e.message();
        }
        const double rise = peakMiB() - before;
        // Both conditions are needed: a request that failed for another reason would also use
        // little memory, and one that succeeded leaves the message empty.
        boundedPeak = rise < 80 && failure.contains(QStringLiteral("larger than the limit"));
        std::printf("refused 1 GiB reply: peak memory rose by %.0f MiB (budget 80): %s\n", rise, qPrintable(failure));
    }

    // A server's whole artist list in one reply, stored by the sync's artist step.
    {
        test::TempAppFolder folder;
        setAppDatabase(test::runTask(openDatabase()));
        // Made before the peak is reset, so the reply's own 30 MiB count in the starting figure.
        const QByteArray artists = artistsReply(kReplyBytes);
        BodyServer server(artists, 0, "text/xml; charset=utf-8");
        test::ServerFixture fixture(MusicServerType::subsonic, {QStringLiteral("http://127.0.0.1:%1/").arg(server.port())},
                                    QStringLiteral("ann"), QStringLiteral("pw"));
        auto client = std::make_shared<SubsonicService>(*fixture.server, fixture.httpClient(), nullptr);
        FrameGaps gaps(view);
        resetPeak();
        const double before = peakMiB();
        gaps.start();
        test::runTask(syncArtists(librarySyncService(), QStringLiteral("bench1"), client), 600000);
        const double totalMs = gaps.elapsedMs();
        const QList<double> frames = gaps.stop();
        // Counted in the table itself, so the line shows what was stored and not what was sent.
        const qint64 rows = test::runTask(appDatabase()->count(QStringLiteral("SELECT COUNT(*) FROM artist")));
        const double worst = frames.isEmpty() ? totalMs : *std::max_element(frames.cbegin(), frames.cend());
        std::printf("getArtists %.1f MiB: %lld artists stored in %.1f s; %lld frames: median %.1f ms, worst %.1f ms; "
                    "peak memory %.0f MiB (from %.0f)\n",
                    double(artists.size()) / (1 << 20), qlonglong(rows), totalMs / 1000, qlonglong(frames.size()),
                    bench::percentile(frames, 0.5), worst, peakMiB(), before);
        // Let go here because `folder` is destroyed at the end of this block.
        setAppDatabase(nullptr);
    }
    // The artist step is only reported: its frames, time and memory do not change the exit code.
    return allWithin && boundedPeak ? 0 : 1;
}
