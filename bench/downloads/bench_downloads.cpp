// The download queue against a fast server on 127.0.0.1 (threads of its own that write every
// body from one buffer, as a real server runs beside the program):
// - queueing 5,000 songs into an empty table (goal: under 1 s);
// - a batch of songs (200 of 16.8 MB, 3.36 GB, by default; the server takes 15 ms to start each
//   answer, as a library server finds the song and opens its file) against curl fetching the same
//   files with the same parallelism in the same run (goal: at most 1.2 times curl's time).
//   Rounds alternate; the best of each is compared, which keeps other load on the machine from
//   deciding the comparison;
// - one large download (1 GiB by default): the process's peak memory meanwhile (goal: under 250 MB).
// Prints min/median/max of each measure, then:
//   queue_ms=… ours_s=… curl_s=… ratio=… peak_mb=…
//   bench_downloads [--songs N] [--song-mb MB] [--parallel N] [--rounds N] [--first-byte-ms MS] [--large-mb MB]
#include "kit/command_line.h"
#include "kit/figures.h"
#include "kit/process_cpu.h"
#include "kit/stream_service.h"

#include "database/download_task_store.h"
#include "database/song_store.h"
#include "player/downloads/download_manager.h"
#include "settings/global_settings.h"
#include "support/fast_body_server.h"
#include "support/process_memory.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr int kQueuedSongs = 5000;
constexpr double kGoalRatio = 1.2;
constexpr qint64 kGoalPeakBytes = qint64(250) << 20;

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The files of `folder` and their bytes.
QPair<int, qint64> filesIn(const QString& folder)
{
    QPair<int, qint64> found{0, 0};
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        ++found.first;
        found.second += file.size();
    }
    return found;
}

void empty(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Our queue takes `songs` and downloads them all; the seconds it took, or -1.
double runOurs(DownloadManager& manager, const QList<SongRow>& songs, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    runTask(manager.queueSongDownloads(songs, AudioQuality::origin), 60000);
    // the end is the runner stopping with nothing left
    bool started = false;
    const bool done = waitUntil([&] {
        started = started || manager.running();
        return started && !manager.running();
    }, timeoutMs);
    return done ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_downloads [--songs N] [--song-mb MB] [--parallel N] [--rounds N] [--first-byte-ms MS] [--large-mb MIB]\n"
    "  The download queue against curl with the same songs, bytes and parallelism from a fast local\n"
    "  server; queueing 5,000 songs; the memory of one large download.\n"
    "  --songs N          songs of the batch (200)\n"
    "  --song-mb MB       size of each song in MB (16.8)\n"
    "  --parallel N       songs at once, ours and curl's (4)\n"
    "  --rounds N         rounds of each (3)\n"
    "  --first-byte-ms MS how long the server takes to start each answer, as a library server finds\n"
    "                     the song and opens its file (15)\n"
    "  --large-mb MIB     size of the large download in MiB (1024)\n";

int main(int argc, char** argv)
{
    int songCount = 200;
    double songMb = 16.8;
    int parallel = 4;
    int rounds = 3;
    int firstByteMs = 15;
    int largeMb = 1024;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("songs", &songCount);
    commandLine.option("song-mb", &songMb);
    commandLine.option("parallel", &parallel);
    commandLine.option("rounds", &rounds);
    commandLine.option("first-byte-ms", &firstByteMs);
    commandLine.option("large-mb", &largeMb);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    songCount = std::max(1, songCount);
    const qint64 songBytes = qint64(std::max(0.001, songMb) * 1e6);
    parallel = std::max(1, parallel);
    rounds = std::max(1, rounds);
    firstByteMs = std::max(0, firstByteMs);
    const qint64 largeBytes = qint64(std::max(1, largeMb)) << 20;

    bench::DownloadRig rig(FakeReply::withStatus(404));
    DatabaseFixture& db = rig.db;
    DownloadManager& manager = rig.manager;
    manager.environment().parallelDownloads = parallel;
    FastBodyServer server("/rest/stream", songBytes);
    server.setFirstByteDelayMs(firstByteMs);
    const QString base = server.baseUrl().chopped(1);
    rig.base = base;
    const QString folder = GlobalSettings::instance().transform.lastDownloadPath.value_or(QString());
    const QString curlFolder = QDir(db.folder.root()).filePath(QStringLiteral("curl"));

    // queueing only, first
    QList<SongRow> many;
    for (int i = 0; i < kQueuedSongs; ++i)
        many.append(SongRow::fromServer(fixtureSong(QStringLiteral("q%1").arg(i))));
    runTask(saveSongs(many), 60000);
    QElapsedTimer timer;
    QList<double> queueMs;
    for (int round = 0; round < 5; ++round) {
        timer.start();
        const int queued = runTask(manager.queueSongDownloads(many, AudioQuality::origin), 60000);
        queueMs << double(timer.nsecsElapsed()) / 1e6;
        if (queued != kQueuedSongs)
            return 1;
        runTask(db.db->execute(QStringLiteral("DELETE FROM download_task")));
    }

    QList<SongRow> songs;
    QStringList curlArguments{QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-Z"), QStringLiteral("--parallel-max"),
                              QString::number(parallel), QStringLiteral("--output-dir"), curlFolder};
    for (int i = 0; i < songCount; ++i) {
        Song song = fixtureSong(QString::number(i));
        song.title = QStringLiteral("Song %1").arg(i);
        song.suffix = QStringLiteral("mp3");
        song.size = songBytes;
        songs.append(SongRow::fromServer(song));
        curlArguments << QStringLiteral("-o") << QStringLiteral("c%1.mp3").arg(i) << base + QStringLiteral("/rest/stream?id=") + song.id;
    }
    runTask(saveSongs(songs), 60000);
    const qint64 batchBytes = songBytes * songCount;
    const int batchTimeoutMs = 600000;

    QList<double> ours;
    QList<double> curls;
    QList<double> ourCpu;
    QList<double> curlCpu;
    manager.environment().networkUsable = [] { return true; };
    for (int round = 0; round < rounds; ++round) {
        // both write beside each other, so both pay for the same disk
        empty(curlFolder);
        const double curlCpuBefore = childCpuSeconds();
        const double serverCpuBefore = bench::processCpuSeconds(QCoreApplication::applicationPid());
        QProcess curl;
        timer.restart();
        curl.start(QStringLiteral("curl"), curlArguments);
        if (!curl.waitForFinished(batchTimeoutMs) || curl.exitCode() != 0 || filesIn(curlFolder) != qMakePair(songCount, batchBytes)) {
            std::printf("round %d: curl did not fetch the batch (exit %d): %s\n", round + 1, curl.exitCode(),
                        curl.readAllStandardError().constData());
            return 1;
        }
        curls << double(timer.nsecsElapsed()) / 1e9;
        curlCpu << childCpuSeconds() - curlCpuBefore;
        // what the server took to send the batch, to be left out of our own
        const double serverCpu = bench::processCpuSeconds(QCoreApplication::applicationPid()) - serverCpuBefore;
        empty(curlFolder);

        empty(folder);
        const double cpuBefore = bench::processCpuSeconds(QCoreApplication::applicationPid());
        const double seconds = runOurs(manager, songs, batchTimeoutMs);
        ourCpu << bench::processCpuSeconds(QCoreApplication::applicationPid()) - cpuBefore - serverCpu;
        if (seconds < 0 || db.count(QStringLiteral("SELECT COUNT(*) FROM download_task")) != 0
            || filesIn(folder) != qMakePair(songCount, batchBytes)) {
            std::printf("round %d: the queue did not download the batch (%d rows left, %d files)\n", round + 1,
                        int(db.count(QStringLiteral("SELECT COUNT(*) FROM download_task"))), filesIn(folder).first);
            return 1;
        }
        ours << seconds;
        empty(folder);
    }

    // one large song, as fast as the loopback carries it
    FastBodyServer large("/rest/stream", largeBytes);
    rig.base = large.baseUrl().chopped(1);
    Song big = fixtureSong(QStringLiteral("large"));
    big.suffix = QStringLiteral("mp3");
    big.size = largeBytes;
    const SongRow bigRow = SongRow::fromServer(big);
    runTask(saveSongs({bigRow}), 60000);
    resetPeakResident();
    const double largeSeconds = runOurs(manager, {bigRow}, batchTimeoutMs);
    const qint64 peak = peakResidentBytes();
    const bool largeDone = largeSeconds > 0 && filesIn(folder) == qMakePair(1, largeBytes);
    empty(folder);

    using bench::percentile;
    const auto spread = [](const char* what, const QList<double>& values) {
        std::printf("%s: min %.2f, median %.2f, max %.2f\n", what, percentile(values, 0), percentile(values, 0.5),
                    percentile(values, 1));
    };
    std::printf("batch: %d songs of %.1f MB (%.2f GB), %d at once, %d ms to each answer's first byte\n", songCount,
                double(songBytes) / 1e6, double(batchBytes) / 1e9, parallel, firstByteMs);
    spread("queue 5000 songs (ms, budget 1000)", queueMs);
    spread("batch, ours (s)", ours);
    spread("batch, curl (s)", curls);
    spread("batch, ours CPU (s, less the server's as it sent curl the batch)", ourCpu);
    spread("batch, curl CPU (s)", curlCpu);
    std::printf("large download: %.0f MiB in %.2f s, peak memory %.1f MB (limit 250)\n", double(largeBytes) / (1 << 20),
                largeSeconds, double(peak) / (1 << 20));
    const double bestOurs = percentile(ours, 0);
    const double bestCurl = percentile(curls, 0);
    const double ratio = bestCurl > 0 ? bestOurs / bestCurl : 0.0;
    std::printf("queue_ms=%.1f ours_s=%.2f curl_s=%.2f ratio=%.2f (limit %.1f) peak_mb=%.1f\n", percentile(queueMs, 0.5),
                bestOurs, bestCurl, ratio, kGoalRatio, double(peak) / (1 << 20));
    const bool pass = percentile(queueMs, 0.5) < 1000 && ratio > 0 && ratio <= kGoalRatio && largeDone && peak > 0
        && peak < kGoalPeakBytes;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
