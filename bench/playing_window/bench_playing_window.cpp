// The real program playing with its window shown on a private X display: the share of one core
// the whole process takes over a stretch of playback (CPU time from /proc), then the same paused.
// The profile is a first session's: one Subsonic server, five songs and the queue saved on the
// third; the server is a fake on 127.0.0.1 on a thread of this process that answers every stream
// with a generated tone. The sound goes to a JACK server of this run with its dummy driver (no
// sound card, paced in real time). Playback starts through the media controls (MPRIS) on a
// private bus.
//   bench_playing_window [--seconds N] [--program PATH] [--profile DIR]
// --profile keeps the profile (and the program's log in it) in DIR.
#include "kit/command_line.h"
#include "kit/mpris_player.h"
#include "kit/process_cpu.h"
#include "kit/stream_service.h"
#include "kit/window_session.h"
#include "support/fake_http_server.h"
#include "support/profile_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace velorin;

namespace {

constexpr double kPlayingBudgetPercent = 1.0;
using bench::wait;

// Where the CPU time of a stretch went, in % of one core: the whole process and its threads
// grouped by what they do.
struct Shares {
    double whole = 0;
    QMap<QString, double> parts;
};

QString threadGroup(qint64 pid, qint64 tid, const QString& name)
{
    if (tid == pid)
        return QStringLiteral("UI thread");
    if (name.startsWith(QLatin1String("QSGRender")) || name.startsWith(QLatin1String("llvmpipe")))
        return QStringLiteral("drawing");
    if (name.startsWith(QLatin1String("mpv")))
        return QStringLiteral("player");
    return QStringLiteral("other");
}

Shares sharesOver(qint64 pid, int seconds)
{
    const double before = bench::processCpuSeconds(pid);
    const QHash<qint64, bench::ThreadCpu> threadsBefore = bench::threadCpuSeconds(pid);
    QElapsedTimer clock;
    clock.start();
    wait(seconds * 1000);
    const double wall = double(clock.elapsed()) / 1000.0;
    Shares shares;
    shares.whole = (bench::processCpuSeconds(pid) - before) / wall * 100.0;
    const QHash<qint64, bench::ThreadCpu> threadsAfter = bench::threadCpuSeconds(pid);
    for (auto it = threadsAfter.begin(); it != threadsAfter.end(); ++it)
        shares.parts[threadGroup(pid, it.key(), it->name)] +=
            (it->seconds - threadsBefore.value(it.key()).seconds) / wall * 100.0;
    return shares;
}

QString partsText(const Shares& shares)
{
    QStringList parts;
    for (auto it = shares.parts.begin(); it != shares.parts.end(); ++it)
        parts << QStringLiteral("%1 %2 %").arg(it.key()).arg(it.value(), 0, 'f', 2);
    return parts.join(QStringLiteral(", "));
}

int fail(const char* why)
{
    std::fprintf(stderr, "bench_playing_window: %s\n", why);
    return 1;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_playing_window [--seconds N] [--program PATH] [--profile DIR]\n"
    "  The real program playing with its window shown on a private X display: the share of one core\n"
    "  over N seconds (30) of playback, then the same paused.\n"
    "  --program PATH  the program to run (../src/velorin beside this benchmark)\n"
    "  --profile DIR   keeps the profile in DIR\n";

int main(int argc, char** argv)
{
    int seconds = 30;
    QString program;
    QString profile;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("seconds", &seconds);
    commandLine.option("program", &program);
    commandLine.option("profile", &profile);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    seconds = qMax(1, seconds);
    QTemporaryDir temporary;
    const QString home = profile.isEmpty() ? temporary.path() : profile;
    test::usePerUserFolders(home);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/velorin"));

    // A tone as long as the saved songs, answered to every stream request.
    const QString tone = QDir(home).filePath(QStringLiteral("tone.mp3"));
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), tone,
                                                  QStringLiteral("synth"), QStringLiteral("200"), QStringLiteral("sine"),
                                                  QStringLiteral("440")}) != 0)
        return fail("sox failed");
    QFile toneFile(tone);
    if (!toneFile.open(QIODevice::ReadOnly))
        return fail("no tone");
    test::FakeHttpServer server;
    server.route("*", QStringLiteral("/rest/stream"), test::FakeReply::ok(toneFile.readAll(), "audio/mpeg"));
    const QString url = server.baseUrl();
    bench::ServerThread serverThread(server);
    test::writeProfileWithSavedQueue(url, QStringLiteral("bench-pass"));

    bench::WindowSession session;
    if (const QString failure = session.start(program); !failure.isEmpty())
        return fail(qPrintable(failure));
    bench::MprisPlayer player(session.bus());
    player.call(QStringLiteral("Play"));
    if (!player.waitForStatus(QStringLiteral("Playing"), 30000))
        return fail("playback did not start");
    const qint64 pid = session.pid();
    wait(3000);   // what follows the start (cover, lyrics, the queue saved) settles
    const double startedAt = player.position();
    const Shares playing = sharesOver(pid, seconds);
    const double played = player.position() - startedAt;
    player.call(QStringLiteral("Pause"));
    player.waitForStatus(QStringLiteral("Paused"), 10000);
    wait(1000);
    const Shares paused = sharesOver(pid, qMin(seconds, 10));
    std::printf("playing, window shown: %.2f %% of one core over %d s, %.1f s of the song played (limit %.0f %%)\n",
                playing.whole, seconds, played, kPlayingBudgetPercent);
    std::printf("  of it: %s\n", qPrintable(partsText(playing)));
    std::printf("paused, window shown: %.2f %% of one core (%s)\n", paused.whole, qPrintable(partsText(paused)));
    // Playback that stalled would take nothing and prove nothing.
    const bool pass = playing.whole < kPlayingBudgetPercent && played > seconds * 0.8;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
