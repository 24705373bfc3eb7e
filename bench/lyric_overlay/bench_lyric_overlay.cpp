// The desktop lyric while a song plays: the main program's lyric-line step at every position
// update (every 50 ms, as libmpv reports them) with the desktop-lyric sync feeding the overlay,
// and the overlay process's CPU use over a stretch of real playback time.
//   bench_lyric_overlay [--seconds N]
// Run it on a display (xvfb-run) to measure the overlay as the desktop draws it; offscreen works too.
#include "kit/command_line.h"
#include "kit/figures.h"
#include "kit/process_cpu.h"
#include "lyrics/desktop_lyric/overlay_process.h"
#include "lyrics/desktop_lyric_fixture.h"
#include "player/lyric_line_updater.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// A four-minute song with a line every 2 s and a translation under each.
QStringList songLyric()
{
    QStringList main;
    QStringList translation;
    for (int i = 0; i < 120; ++i) {
        const QString stamp = QStringLiteral("[%1:%2.000]").arg(i * 2 / 60, 2, 10, QLatin1Char('0')).arg(i * 2 % 60, 2, 10, QLatin1Char('0'));
        main << stamp + QStringLiteral("Line number %1 of the song, sung slowly").arg(i);
        translation << stamp + QStringLiteral("第 %1 行歌词").arg(i);
    }
    return {main.join('\n'), translation.join('\n')};
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_lyric_overlay [--seconds N]\n"
    "  The desktop lyric while a song plays: the main side's work per lyric line and the overlay\n"
    "  process's CPU over N seconds (20) of playback. Run it on a display (xvfb-run).\n";

int main(int argc, char** argv)
{
    int seconds = 20;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("seconds", &seconds);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QGuiApplication app(argc, argv);

    // The sync as the program runs it, over the real overlay process.
    test::SyncFixture<OverlayProcess> playing(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/velorin-lyric-overlay"));
    playing.settings.desktopLyricDisplayType = DesktopLyricDisplayType::doubleLine;
    QueueItem item = playing.queue->held->items.first();
    item.lyricLines = songLyric();
    playing.queue->held = PlayQueue({item, test::song("s2")}, 0, QStringLiteral("q"), PlayMode::all, {});
    OverlayProcess& overlay = playing.overlay;
    LyricLineUpdater updater(playing.service, [] { return LyricLineSettings{}; });

    QSignalSpy connected(&overlay.channel(), &OverlayChannelServer::peerConnected);
    playing.lifecycle("AppLifecycleState.paused");
    playing.setPlaying(true);
    if (!playing.sync->overlayShown() || !connected.wait(30000)) {
        std::fputs("the overlay did not start\n", stderr);
        return 1;
    }
    const qint64 pid = overlay.process()->processId();

    // Real time: a position every 50 ms, each line change sent to the overlay.
    QList<double> stepNs;
    QList<double> changeNs;
    qint64 positionMs = 1;
    int posted = 0;
    QObject::connect(&playing.service, &PlayerService::lyricLineChanged, &app, [&] { ++posted; });
    const double cpuBefore = bench::processCpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    QTimer positions;
    positions.setInterval(50);
    QObject::connect(&positions, &QTimer::timeout, &app, [&] {
        const int before = posted;
        QElapsedTimer step;
        step.start();
        updater.updateCurrentLyricLine(PlaybackProgress{std::chrono::milliseconds(positionMs)});
        const double ns = double(step.nsecsElapsed());
        stepNs.append(ns);
        if (posted != before)
            changeNs.append(ns);
        positionMs += 50;
        if (wall.elapsed() >= seconds * 1000)
            app.quit();
    });
    positions.start();
    app.exec();
    const double cpuSeconds = bench::processCpuSeconds(pid) - cpuBefore;
    const double cpuShare = 100.0 * cpuSeconds / (double(wall.elapsed()) / 1000.0);

    std::printf("platform %s, %d s of playback, %lld position updates, %lld line changes\n",
                qPrintable(QGuiApplication::platformName()), seconds, qlonglong(stepNs.size()), qlonglong(changeNs.size()));
    std::printf("main side, per position update: median %.1f us, p99 %.1f us, max %.1f us\n",
                bench::percentile(stepNs, 0.5) / 1000, bench::percentile(stepNs, 0.99) / 1000,
                bench::percentile(stepNs, 1.0) / 1000);
    std::printf("main side, per line change (sent to the overlay): median %.1f us, max %.1f us (target < 1000 us)\n",
                bench::percentile(changeNs, 0.5) / 1000, bench::percentile(changeNs, 1.0) / 1000);
    std::printf("overlay process CPU: %.2f %% of one core (target < 2 %%)\n", cpuShare);
    overlay.close();
    const bool pass = bench::percentile(changeNs, 1.0) < 1e6 && cpuShare < 2.0;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
