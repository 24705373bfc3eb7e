// Time from `play` of a new song to its first position event: streamed from a local fake
// server through the caching proxy, and from a cached file. Median of 20 starts each.
#include "kit/command_line.h"
#include "base/logging.h"
#include "cache/audio_proxy.h"
#include "player/mpv/libmpv.h"
#include "player/mpv/local_player.h"
#include "player/playback_settings.h"
#include "player/queue_control.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <clocale>
#include <cstdio>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Applies to both kinds of start, and the check on the server's request count relies on it too.
constexpr int kStarts = 20;

struct Settings : PlaybackSettings {
    double volume() const override { return 1.0; }
    ReplayGainChoice replayGain() const override { return {}; }
    bool stopWhenSongFinished() const override { return false; }
};

class Queue : public QueueControl {
public:
    // Public so that measure() can swap the whole queue and move currentIndex directly, with no
    // controller in between.
    PlayQueue q;
    const PlayQueue* queue() const override { return q.items.isEmpty() ? nullptr : &q; }
    // Reports that there was no next song, so the queue never advances by itself; measure() alone
    // decides which song is current.
    QCoro::Task<bool> skipToNext() override { co_return false; }
};

// The proxy as the player sees it: cached files open directly, streams go through the proxy
// with the save path and song id headers the proxy tees by.
class ProxyControl : public AudioProxyControl {
public:
    ProxyControl(AudioProxy& proxy, QString server, QString cacheFolder)
        : m_proxy(proxy), m_server(std::move(server)), m_cacheFolder(std::move(cacheFolder)) {}
    bool isRunning() const override { return m_proxy.isRunning(); }
    QCoro::Task<> restart() override
    {
        // The proxy's start() is called only here; main constructs the proxy but leaves starting
        // it to whoever calls restart().
        m_proxy.start();
        co_return;
    }
    MediaItem mediaForItem(const QueueItem& item) override
    {
        // This branch decides which path is measured: an item with a cached file becomes a plain
        // file URL without headers and bypasses the proxy entirely.
        if (item.cachedFilePath)
            return {QUrl::fromLocalFile(*item.cachedFilePath).toString(), {}, {}};
        const QUrl stream(m_server + QStringLiteral("/rest/stream?id=") + item.itemId);
        // The name comes from the item's id, so songs with different ids never share a save path.
        // Item s3 streams from /rest/stream?id=s3 and is saved as s3.wav in the cache folder.
        const QString savePath = m_cacheFolder + QLatin1Char('/') + item.id + QStringLiteral(".wav");
        return {m_proxy.proxyUrlFor(stream),
                {{"X-Velorin-SavePath", AudioProxy::encodeSavePath(savePath)}, {"X-Velorin-AudioId", item.id.toUtf8()}},
                {}};
    }

private:
    AudioProxy& m_proxy;
    QString m_server;
    QString m_cacheFolder;
};

// Passing std::nullopt for cached makes a song that ProxyControl streams; passing a path makes one
// it opens directly.
QueueItem song(const QString& id, const std::optional<QString>& cached)
{
    QueueItem item;
    item.id = id;
    item.itemId = id;
    item.title = id;
    item.cachedFilePath = cached;
    return item;
}

// Takes the list by value, so sorting leaves the caller's order alone. An even count averages the
// two middle values: for 20 starts, those at indexes 9 and 10. The list must not be empty.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Plays each song once and measures play() to its first position event.
QList<double> measure(LocalPlayer& player, Queue& queue, const QList<QueueItem>& songs)
{
    QList<double> times;
    queue.q = PlayQueue(songs, 0, QStringLiteral("bench"), PlayMode::all, {});
    for (int i = 0; i < songs.size(); ++i) {
        // Each start begins from a stopped player, and the short run of the event loop lets events
        // left over from the previous song arrive before the new handler is connected.
        test::runTask(player.stop());
        test::processEvents(30);
        queue.q.currentIndex = i;
        // Left unstarted on purpose: isValid() is false until start(), so the handler ignores a
        // position event that arrives before play() is called.
        QElapsedTimer clock;
        double firstPosition = -1;
        // The handler takes the time itself, at the moment the event arrives. That holds whether
        // the event comes during play() or during the wait after it, and the polling of the wait
        // adds nothing to the figure. Later events are ignored because firstPosition is no longer
        // negative.
        auto connection = QObject::connect(&player, &PlayerBackend::playerEvent, &player, [&](const PlayerEvent& e) {
            if (e.type == PlayerEventType::position && firstPosition < 0 && clock.isValid())
                firstPosition = double(clock.nsecsElapsed()) / 1e6;
        });
        clock.start();
        test::runTask(player.play(), 10000);
        test::waitUntil([&] { return firstPosition >= 0; }, 5000);
        // The handler refers to clock and firstPosition of this pass, so it must be gone before
        // they go out of scope.
        QObject::disconnect(connection);
        // A start without an event ends the whole run, so the -1 marker never gets into the times.
        if (firstPosition < 0) {
            std::fprintf(stderr, "no position event for %s\n", qPrintable(songs[i].id));
            std::exit(1);
        }
        times << firstPosition;
    }
    return times;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_playback\n"
    "  Time from play of a new song to its first position event, streamed through the caching proxy\n  and from a cached file (median of 20 starts each).\n";

int main(int argc, char* argv[])
{
    bench::CommandLine commandLine(kUsage);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    // Needed after the application object, which adopts the environment's locale on Unix, and
    // before LocalPlayer, since libmpv only accepts the "C" numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    QString error;
    if (!loadLibmpv(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(libmpvMissingBanner(error)));
        return 1;
    }

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("song.wav"));
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                      QStringLiteral("2"), wav, QStringLiteral("synth"), QStringLiteral("30"), QStringLiteral("sine"),
                                      QStringLiteral("440")});
    // waitForFinished() also returns false when sox could not be started, so a missing program
    // ends up here as well.
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }
    QFile file(wav);
    file.open(QIODevice::ReadOnly);
    // Held in memory so that the fake server answers each request without reading the disk; the
    // cached starts open the same file directly, so both kinds play identical audio.
    const QByteArray body = file.readAll();

    test::FakeHttpServer server;
    server.setDefaultHandler([body](const test::RecordedRequest&) { return test::FakeReply::ok(body, "audio/wav"); });
    const QString cacheFolder = dir.filePath(QStringLiteral("songs"));
    QDir().mkpath(cacheFolder);
    AudioProxy proxy({[&] { return server.baseUrl(); }, [] { return false; }, cacheFolder});
    ProxyControl control(proxy, server.baseUrl(), cacheFolder);

    Queue queue;
    Settings settings;
    LocalPlayer::Options options;
    // The null output needs no sound device, so the times leave out the opening of real audio
    // hardware.
    options.engine.extra = {{"ao", "null"}};
    LocalPlayer player(queue, settings, control, options);

    QList<QueueItem> streamed;
    QList<QueueItem> cached;
    for (int i = 0; i < kStarts; ++i) {
        // Each streamed song has its own id, s0 to s19, and so its own save path; no start can
        // find a file saved by an earlier one. The cached songs differ in id but share one file.
        streamed << song(QStringLiteral("s%1").arg(i), std::nullopt);
        cached << song(QStringLiteral("c%1").arg(i), wav);
    }
    // One start of each kind first, so both measure warm paths.
    measure(player, queue, {song(QStringLiteral("warm-s"), std::nullopt), song(QStringLiteral("warm-c"), wav)});
    const QList<double> proxyTimes = measure(player, queue, streamed);
    // Every streamed start must have reached the server through the proxy.
    if (server.requestCount(QStringLiteral("/rest/stream")) < kStarts + 1) {
        std::fprintf(stderr, "the proxy passed on only %d requests\n", server.requestCount(QStringLiteral("/rest/stream")));
        return 1;
    }
    // Counts requests to any path, so the comparison after the cached starts notices every kind of
    // access to the server.
    const int before = server.requestCount();
    const QList<double> cachedTimes = measure(player, queue, cached);
    if (server.requestCount() != before) {
        std::fprintf(stderr, "a cached start went to the server\n");
        return 1;
    }
    test::runTask(player.stop());

    std::printf("through the proxy: min %.1f ms, median %.1f ms, max %.1f ms\n", *std::min_element(proxyTimes.begin(), proxyTimes.end()),
                median(proxyTimes), *std::max_element(proxyTimes.begin(), proxyTimes.end()));
    std::printf("cached file:       min %.1f ms, median %.1f ms, max %.1f ms\n", *std::min_element(cachedTimes.begin(), cachedTimes.end()),
                median(cachedTimes), *std::max_element(cachedTimes.begin(), cachedTimes.end()));
    // Repeats the two medians as key=value pairs on a single line.
    std::printf("proxy_start_ms=%.1f cached_start_ms=%.1f\n", median(proxyTimes), median(cachedTimes));
    return 0;
}
