// Start-up of the desktop program as a user runs it, its window on an X display (a private Xvfb),
// with a profile that holds one server and a library of 100,000 songs: the time from process
// start to the main window's first frame, and the program's resident memory once it has been
// idle for a while. --offscreen runs it on Qt's offscreen platform instead.
//   bench_startup [--runs N] [--songs N] [--idle-ms N] [--program PATH] [--profile DIR] [--offscreen]
// --profile writes the profile into DIR (as the per-user folders' root) and keeps it, for screenshots.
#include "database/schema.h"
#include "database/song_store.h"
#include "server/data/playlist_data.h"
#include "model/song.h"
#include "settings/preference_store.h"
#include "kit/command_line.h"
#include "kit/program_stop.h"
#include "support/profile_writer.h"
#include "support/run_task.h"
#include "support/xvfb_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpServer>

#include <algorithm>
#include <cstdio>

using namespace velorin;

namespace {

// Both limits are held against the medians of all runs, in main; a median equal to its limit
// already fails, as the comparison is strict.
constexpr double kFirstFrameBudgetMs = 400;
constexpr double kIdleMemoryBudgetMb = 150;

// One Subsonic server on a loopback port nothing answers on, and `count` of its songs.
void writeProfile(int count, quint16 deadPort)
{
    PreferenceStore::instance().open();
    test::storeCurrentSubsonicServer(QStringLiteral("http://127.0.0.1:%1").arg(deadPort), QStringLiteral("bench-pass"),
                                     QStringLiteral("bench"));
    PreferenceStore::instance().close();

    auto db = test::runTask(openDatabase(), 600000);
    setAppDatabase(db);
    // The fixed seed gives the same years, durations and creation times on each launch, so two
    // benchmarks read the same library. An added or moved draw in the loop shifts the values that
    // follow it.
    QRandomGenerator random(7);
    const QDateTime base(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    QList<SongRow> songs;
    songs.reserve(count);
    for (int i = 0; i < count; ++i) {
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = QStringLiteral("S1");
        s.sectionId = QStringLiteral("default");
        s.id = QStringLiteral("so%1").arg(i);
        s.title = QStringLiteral("Song %1").arg(i);
        // Integer division groups the songs: 12 to an album, 120 (ten albums) to an artist. Song
        // 1234 lands in album 102 by artist 10 as track 11. With 100,000 songs that makes 8,334
        // albums, the last one partly filled, and 834 artists.
        s.album = QStringLiteral("Album %1").arg(i / 12);
        s.albumId = QStringLiteral("al%1").arg(i / 12);
        s.artists = {QStringLiteral("Artist %1").arg(i / 120)};
        s.artistIds = {QStringLiteral("ar%1").arg(i / 120)};
        s.track = 1 + i % 12;
        s.year = 1960 + int(random.bounded(64));
        s.size = 5000000;
        s.suffix = QStringLiteral("flac");
        s.duration = 120 + int(random.bounded(300));
        s.path = QStringLiteral("/music/%1/%2.flac").arg(s.albumId, s.id);
        // Spreads creation times over about nine and a half years from 2015, in no relation to the
        // song numbers, so order by date differs from order by id.
        s.createTime = base.addSecs(qint64(random.bounded(300000000)));
        s.type = QStringLiteral("music");
        // Called once the fields above are filled in, so that it works on their final values.
        computeSongSortKeys(s);
        songs << SongRow::fromServer(s);
    }
    test::runTask(saveSongs(songs), 600000);
    QList<SongListRow> playlists;
    for (const auto& [id, name, owner] : {std::tuple("p1", "Road trip", "ann"), std::tuple("p2", "Late night jazz", "ann"),
                                          std::tuple("p3", "Bob's mix", "bob"), std::tuple("p4", "周末", "ann")}) {
        Playlist p;
        p.serverType = QStringLiteral("subsonic");
        p.serverId = QStringLiteral("S1");
        p.sectionId = QStringLiteral("default");
        p.itemId = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        p.owner = QString::fromUtf8(owner);
        p.songCount = 12;
        p.createTime = base;
        p.updateTime = base;
        playlists << SongListRow::fromServer(p);
    }
    test::runTask(saveSongLists(playlists), 600000);
    // The database is let go here because the program under test opens the same profile next.
    setAppDatabase(nullptr);
}

// Resident memory of another process in MB, from a line such as "VmRSS: 123456 kB", which gives
// 120.6. Returns -1 when the status file can't be opened or has no such line, as after the process
// has gone.
double rssMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// A figure left at -1 was not measured; main ends the benchmark on any negative one.
struct Run {
    double firstFrameMs = -1;
    double idleRssMb = -1;
};

// The program's environment: the display's, or the offscreen platform without one.
Run runOnce(const QString& program, int idleMs, const test::XvfbDisplay* display)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display)
        env = display->programEnvironment(env);
    else
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELORIN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProgram(program);
    // Only standard output is read for the marker, so error output is dropped instead of piling up
    // in this process.
    child.setStandardErrorFile(QProcess::nullDevice());
    Run run;
    QElapsedTimer clock;
    // Started before the child, so that creating the process counts towards the first frame.
    clock.start();
    child.start();
    if (!child.waitForStarted(10000))
        return run;
    QByteArray out;
    // Output is gathered in one buffer, so a marker split between two reads is still found. The 50
    // ms is only the longest single wait: arriving data ends it at once, so it doesn't round the
    // measured time. The loop gives up after 30 seconds or when the child exits.
    while (!out.contains("first_frame\n") && clock.elapsed() < 30000) {
        if (!child.waitForReadyRead(50) && child.state() == QProcess::NotRunning)
            break;
        out += child.readAllStandardOutput();
    }
    if (out.contains("first_frame\n"))
        run.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    QElapsedTimer idle;
    idle.start();
    // Waiting on the child instead of sleeping ends the idle time early if it exits. The slices of
    // 100 ms can overrun idleMs by up to one slice.
    while (idle.elapsed() < idleMs && child.state() != QProcess::NotRunning)
        child.waitForFinished(100);
    // An ended process has no id to look up, so its memory stays at -1 and the run counts as
    // failed.
    if (child.state() != QProcess::NotRunning)
        run.idleRssMb = rssMb(child.processId());
    bench::stopProgram(child);
    return run;
}

// Takes a copy, so sorting leaves the caller's run order alone. For 300, 320, 340 and 360 it gives
// 330, the mean of the middle two; for an empty list, -1.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_startup [--runs N] [--songs N] [--idle-ms N] [--program PATH] [--profile DIR] [--offscreen]\n"
    "  Starts the program N times (5) on a private X display with a profile of N songs (100,000) and\n"
    "  prints the first frame's time and the resident memory after --idle-ms (5000) of idleness.\n"
    "  --profile keeps the profile in DIR; --runs 0 only writes it. --offscreen: Qt's offscreen platform.\n";

// Exit codes: 0 for a pass or a profile only written, 1 when the display or the program fails, 2
// when a median is over its limit.
int main(int argc, char** argv)
{
    int runs = 5;
    int count = 100000;
    int idleMs = 5000;
    QString program;
    QString profile;
    bool offscreen = false;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("runs", &runs);
    commandLine.option("songs", &count);
    commandLine.option("idle-ms", &idleMs);
    commandLine.option("program", &program);
    commandLine.option("profile", &profile);
    commandLine.flag("offscreen", &offscreen);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QTemporaryDir home;
    // Must come before the profile is written, so that the stores open under this root. The
    // temporary folder is deleted when main returns; a folder given with --profile stays.
    test::usePerUserFolders(profile.isEmpty() ? home.path() : profile);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));

    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/velorin"));

    // a port that was bound and let go: connecting to it is refused at once
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        deadPort = probe.serverPort();
    }
    QElapsedTimer prep;
    prep.start();
    writeProfile(count, deadPort);
    std::printf("profile: 1 server, %d songs, written in %.0f ms\n", count, double(prep.elapsed()));

    // Besides serving --runs 0, this keeps the lists below from being empty, which min_element's
    // dereference relies on.
    if (runs <= 0)
        return 0;
    // Declared outside the condition so that the display outlives all the runs. Offscreen it is
    // never started, and runOnce gets a null pointer instead.
    test::XvfbDisplay display;
    if (!offscreen) {
        const QString failure = display.start();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
            return 1;
        }
    }
    std::printf("window: %s\n", offscreen ? "offscreen platform" : qPrintable(QStringLiteral("X display ") + display.display()));
    QList<double> frames;
    QList<double> memory;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(program, idleMs, offscreen ? nullptr : &display);
        std::printf("run %d: first frame %.1f ms, idle rss %.1f MB\n", i + 1, run.firstFrameMs, run.idleRssMb);
        std::fflush(stdout);
        // One failed run ends the benchmark, so no -1 ever reaches the medians.
        if (run.firstFrameMs < 0 || run.idleRssMb < 0) {
            std::fprintf(stderr, "the program did not show its window (%s)\n", qPrintable(program));
            return 1;
        }
        frames << run.firstFrameMs;
        memory << run.idleRssMb;
    }
    std::printf("first frame ms: min %.1f median %.1f max %.1f\n", *std::min_element(frames.begin(), frames.end()),
                median(frames), *std::max_element(frames.begin(), frames.end()));
    std::printf("idle rss MB: min %.1f median %.1f max %.1f\n", *std::min_element(memory.begin(), memory.end()),
                median(memory), *std::max_element(memory.begin(), memory.end()));
    std::printf("first_frame_ms=%.1f idle_rss_mb=%.1f (limits %.0f ms, %.0f MB on the medians)\n", median(frames),
                median(memory), kFirstFrameBudgetMs, kIdleMemoryBudgetMb);
    // Medians let a single slow start pass: 380, 390, 700, 385 and 395 ms give 390, under the
    // limit of 400.
    const bool pass = median(frames) < kFirstFrameBudgetMs && median(memory) < kIdleMemoryBudgetMb;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
