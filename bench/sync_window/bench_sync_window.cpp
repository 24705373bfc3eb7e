// The real program's window while it copies a library, as a user sees it: the program on a
// private X display (Xvfb) with a fresh profile of one Subsonic server, a fake on loopback in this
// process serving a generated library of 100,000 songs. From the first page of songs asked to the
// end of the sync: the frames the window drew (per second, and the median time between two), the
// share of one core the program took, and how long the sync ran; then the frames of a few idle
// seconds after it. Nothing on screen needs more than the display's rate, and no frame may leave
// every pixel as it was (the program compares each frame with the window as the display showed it
// before).
//   bench_sync_window [--songs N] [--idle-ms N] [--program PATH] [--profile DIR]
// --profile keeps the profile (and the program's log in it) in DIR.
#include "kit/command_line.h"
#include "kit/process_cpu.h"
#include "kit/program_stop.h"
#include "server_sync/generated_library.h"
#include "settings/preference_store.h"
#include "support/profile_writer.h"
#include "support/xvfb_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace velorin;
using namespace velorin::test;

namespace {

// Xvfb's one screen mode runs at 60 Hz; a frame rate within a few per cent of it is that rate.
constexpr double kDisplayHz = 60;
constexpr double kFrameRateBudget = kDisplayHz * 1.05;
constexpr int kSyncTimeoutMs = 600000;

constexpr const char* kUsage =
    "usage: bench_sync_window [--songs N] [--idle-ms N] [--program PATH] [--profile DIR]\n"
    "  The program's window on a private X display while it syncs N songs (100,000) from a fake\n"
    "  server: frames per second, frames that changed no pixel and CPU during the sync, then frames\n"
    "  over --idle-ms (3000) idle. The program reads its window back after every frame to compare.\n";

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What the program said: its frames (by the time this process read them) and the sync's marks.
struct Watch {
    QElapsedTimer clock;
    QList<double> frames;  // ms on `clock`
    QList<double> frameStamps;  // ms on the program's own clock
    QList<bool> frameChanged;   // the frame changed a pixel of the window
    bool frameContentKnown = false;
    std::optional<double> syncStarted;
    std::optional<double> syncEnded;
    QByteArray out;
    QByteArray err;

    void readOut(QProcess& program)
    {
        out += program.readAllStandardOutput();
        for (qsizetype end = out.indexOf('\n'); end >= 0; end = out.indexOf('\n')) {
            const QByteArray line = out.left(end);
            out.remove(0, end + 1);
            if (line.startsWith("frame ")) {
                const QList<QByteArray> fields = line.mid(6).split(' ');
                frames << double(clock.nsecsElapsed()) / 1e6;
                frameStamps << fields.value(0).toDouble();
                frameContentKnown = frameContentKnown || fields.size() > 1;
                frameChanged << (fields.value(1) != "unchanged");
            }
        }
    }
    void readErr(QProcess& program)
    {
        err += program.readAllStandardError();
        for (qsizetype end = err.indexOf('\n'); end >= 0; end = err.indexOf('\n')) {
            const QByteArray line = err.left(end);
            err.remove(0, end + 1);
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (!syncStarted && line.contains("同步歌曲数据中"))
                syncStarted = now;
            else if (syncStarted && !syncEnded && line.contains("服务器数据同步完成"))
                syncEnded = now;
        }
    }
};

struct Stretch {
    int frames = 0;
    int unchanged = 0;
    QList<double> unchangedAt;  // s from the stretch's start
    double seconds = 0;
    double medianIntervalMs = -1;
    double framesPerSecond() const { return seconds > 0 ? frames / seconds : 0; }
    double unchangedPercent() const { return frames > 0 ? 100.0 * unchanged / frames : 0; }
};

Stretch stretchOf(const Watch& watch, double fromMs, double toMs)
{
    Stretch stretch;
    stretch.seconds = (toMs - fromMs) / 1000.0;
    QList<double> intervals;
    double previous = -1;
    for (qsizetype i = 0; i < watch.frames.size(); ++i) {
        if (watch.frames[i] < fromMs || watch.frames[i] > toMs)
            continue;
        ++stretch.frames;
        if (!watch.frameChanged[i]) {
            ++stretch.unchanged;
            stretch.unchangedAt << (watch.frames[i] - fromMs) / 1000.0;
        }
        if (previous >= 0)
            intervals << watch.frameStamps[i] - previous;
        previous = watch.frameStamps[i];
    }
    stretch.medianIntervalMs = median(intervals);
    return stretch;
}

void waitFor(QProcess& program, const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs && program.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

int main(int argc, char** argv)
{
    int songs = 100000;
    int idleMs = 3000;
    QString program;
    QString profile;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("songs", &songs);
    commandLine.option("idle-ms", &idleMs);
    commandLine.option("program", &program);
    commandLine.option("profile", &profile);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QTemporaryDir home;
    usePerUserFolders(profile.isEmpty() ? home.path() : profile);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/velorin"));

    auto library = std::make_shared<GeneratedLibrary>();
    library->songs = songs;
    library->scrambled = true;
    FakeSubsonicServer server(QStringLiteral("ann"), QStringLiteral("bench-pass"), QStringLiteral("Velorin"));
    serveGeneratedLibrary(server, library);
    PreferenceStore::instance().open();
    storeCurrentSubsonicServer(server.baseUrl(), QStringLiteral("bench-pass"), QStringLiteral("bench"));
    PreferenceStore::instance().close();

    XvfbDisplay display;
    if (const QString failure = display.start(); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    QProcessEnvironment env = display.programEnvironment();
    env.insert(QStringLiteral("VELORIN_REPORT_FRAMES"), QStringLiteral("content"));
    env.insert(QStringLiteral("VELORIN_LOG_STDERR"), QStringLiteral("1"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(program);
    Watch watch;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { watch.readOut(child); });
    QObject::connect(&child, &QProcess::readyReadStandardError, [&] { watch.readErr(child); });
    watch.clock.start();
    child.start();
    if (!child.waitForStarted(10000)) {
        std::fprintf(stderr, "the program did not start (%s)\n", qPrintable(program));
        return 1;
    }
    const auto stop = qScopeGuard([&] { bench::stopProgram(child); });

    waitFor(child, [&] { return watch.syncStarted.has_value(); }, 60000);
    const double cpuAtStart = bench::processCpuSeconds(child.processId());
    waitFor(child, [&] { return watch.syncEnded.has_value(); }, kSyncTimeoutMs);
    const double cpuAtEnd = bench::processCpuSeconds(child.processId());
    if (!watch.syncStarted || !watch.syncEnded) {
        std::fprintf(stderr, "the program did not %s the sync\n", watch.syncStarted ? "finish" : "start");
        return 1;
    }
    const double idleFrom = double(watch.clock.nsecsElapsed()) / 1e6;
    waitFor(child, [] { return false; }, idleMs);
    const double idleTo = double(watch.clock.nsecsElapsed()) / 1e6;

    const Stretch sync = stretchOf(watch, *watch.syncStarted, *watch.syncEnded);
    const Stretch idle = stretchOf(watch, idleFrom, idleTo);
    const double cpuPercent = 100.0 * (cpuAtEnd - cpuAtStart) / sync.seconds;
    std::printf("library: %d songs from a fake Subsonic server on loopback; window on X display %s\n", songs,
                qPrintable(display.display()));
    std::printf("sync: %.2f s, %d frames, %.1f frames/s, median frame interval %.1f ms, program CPU %.0f %% of one core\n",
                sync.seconds, sync.frames, sync.framesPerSecond(), sync.medianIntervalMs, cpuPercent);
    QStringList idleAt;
    for (double second : idle.unchangedAt.mid(0, 12))
        idleAt << QString::number(second, 'f', 2);
    std::printf("idle after the sync: %d frames in %.1f s, %d of them changing no pixel%s%s\n", idle.frames, idle.seconds,
                idle.unchanged, idleAt.isEmpty() ? "" : " (s into the idle time: ", idleAt.isEmpty() ? "" : qPrintable(idleAt.join(QStringLiteral(", ")) + QLatin1Char(')')));
    bool pass = sync.framesPerSecond() <= kFrameRateBudget;
    std::printf("sync_frames_per_second=%.1f (limit %.0f, the display's %.0f Hz)\n", sync.framesPerSecond(),
                kFrameRateBudget, kDisplayHz);
    if (watch.frameContentKnown) {
        pass = pass && sync.unchanged == 0;
        QStringList at;
        for (double second : sync.unchangedAt.mid(0, 12))
            at << QString::number(second, 'f', 2);
        if (!at.isEmpty())
            std::printf("frames that changed no pixel, s into the sync: %s%s\n", qPrintable(at.join(QStringLiteral(", "))),
                        sync.unchangedAt.size() > at.size() ? ", ..." : "");
        std::printf("sync_unchanged_frames_percent=%.1f (limit 0; %d of %d frames changed no pixel)\n",
                    sync.unchangedPercent(), sync.unchanged, sync.frames);
    } else {
        std::printf("sync_unchanged_frames_percent: not measured (the window was not drawn by the software renderer)\n");
    }
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
