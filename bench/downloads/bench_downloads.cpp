// The download queue:
// - queueing 5,000 songs into an empty table (goal: under 1 s);
// - one 50 MB download from a server on 127.0.0.1 against curl fetching the same file in the
//   same run (goal: at least 80 % of curl's throughput). Rounds alternate; the best of each is
//   compared, which keeps other load on the machine from deciding the comparison.
// The server answers on a thread of its own, as a real one runs beside the program: on the
// program's loop it would slow our transfer and not curl's.
// Prints min/median/max of each measure, then: queue_ms=… ours_mb_s=… curl_mb_s=… ratio=…
#include "kit/figures.h"
#include "kit/stream_service.h"

#include "database/download_task_store.h"
#include "database/song_store.h"
#include "player/downloads/download_manager.h"
#include "settings/global_settings.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QProcess>

#include <cstdio>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr int kSongs = 5000;
constexpr int kBodyBytes = 50 * 1000 * 1000;
constexpr int kRounds = 5;

double mbPerSecond(qint64 bytes, qint64 ns) { return ns > 0 ? double(bytes) / 1e6 / (double(ns) / 1e9) : 0; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::DownloadRig rig(FakeReply::ok(QByteArray(kBodyBytes, 'x'), "audio/mpeg"));
    DatabaseFixture& db = rig.db;
    DownloadManager& manager = rig.manager;
    const QString& base = rig.base;
    FakeHttpServer& server = rig.server;
    manager.environment().networkUsable = [] { return false; };   // queueing only, first

    QList<SongRow> songs;
    for (int i = 0; i < kSongs; ++i)
        songs.append(SongRow::fromServer(fixtureSong(QString::number(i))));
    runTask(saveSongs(songs), 60000);
    QElapsedTimer timer;
    QList<double> queueMs;
    for (int round = 0; round < kRounds; ++round) {
        timer.start();
        const int queued = runTask(manager.queueSongDownloads(songs, AudioQuality::origin), 60000);
        queueMs << double(timer.nsecsElapsed()) / 1e6;
        if (queued != kSongs)
            return 1;
        runTask(db.db->execute(QStringLiteral("DELETE FROM download_task")));
    }

    QList<double> ours;
    QList<double> curls;
    manager.environment().networkUsable = [] { return true; };
    for (int round = 0; round < kRounds; ++round) {
        // curl writes its copy beside ours, so both pay for the same disk
        const QString curlCopy = QDir(GlobalSettings::instance().transform.lastDownloadPath.value_or(QString())).filePath(QStringLiteral("curl.part"));
        QDir().mkpath(QFileInfo(curlCopy).path());
        QProcess curl;
        timer.restart();
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), curlCopy,
                                            base + QStringLiteral("/rest/stream?id=c")});
        QEventLoop wait;
        QObject::connect(&curl, &QProcess::finished, &wait, &QEventLoop::quit);
        wait.exec();
        curls << mbPerSecond(kBodyBytes, timer.nsecsElapsed());
        QFile::remove(curlCopy);

        // the end is the runner stopping with nothing left, not the next poll after it
        QEventLoop stopped;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &stopped, &QEventLoop::quit);
        // the queue starts the runner after it answers
        bool started = false;
        const auto finished = [&] { return started && !manager.running(); };
        const auto check = [&] {
            started = started || manager.running();
            if (finished())
                stopped.quit();
        };
        const auto watchRunning = QObject::connect(&manager, &DownloadManager::runningChanged, &stopped, check);
        timer.restart();
        runTask(manager.queueSongDownloads({songs.at(round)}, AudioQuality::origin));
        bound.start(120000);
        if (!finished())
            stopped.exec();
        ours << mbPerSecond(kBodyBytes, timer.nsecsElapsed());
        QObject::disconnect(watchRunning);
        if (db.count(QStringLiteral("SELECT COUNT(*) FROM download_task")) != 0) {
            std::printf("round %d: the download did not finish (status %lld, running %d, requests %d)\n", round + 1,
                        db.count(QStringLiteral("SELECT download_status * 1000000000 + downloaded_bytes FROM download_task")), int(manager.running()),
                        server.requestCount());
            return 1;
        }
    }
    using bench::percentile;
    const auto spread = [](const char* what, const QList<double>& values) {
        std::printf("%s: min %.1f, median %.1f, max %.1f\n", what, percentile(values, 0), percentile(values, 0.5),
                    percentile(values, 1));
    };
    spread("queue 5000 songs (ms, budget 1000)", queueMs);
    spread("one download, ours (MB/s)", ours);
    spread("one download, curl (MB/s)", curls);
    const double bestOurs = percentile(ours, 1);
    const double bestCurl = percentile(curls, 1);
    const double ratio = bestCurl > 0 ? bestOurs / bestCurl : 0.0;
    std::printf("queue_ms=%.1f ours_mb_s=%.1f curl_mb_s=%.1f ratio=%.2f\n", percentile(queueMs, 0.5), bestOurs,
                bestCurl, ratio);
    const bool pass = percentile(queueMs, 0.5) < 1000 && ratio >= 0.8;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
    return 0;
}
