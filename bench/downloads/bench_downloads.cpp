// The download queue:
// - queueing 5,000 songs into an empty table (goal: under 1 s);
// - one 50 MB download from a server on 127.0.0.1 against curl fetching the same file in the
//   same run (goal: at least 80 % of curl's throughput). Rounds alternate; the best of each is
//   reported, which keeps other load on the machine from deciding the comparison.
// Prints: queue_ms=… ours_mb_s=… curl_mb_s=… ratio=…
#include "database/download_task_store.h"
#include "database/song_store.h"
#include "player/downloads/download_manager.h"
#include "settings/global_settings.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr int kSongs = 5000;
constexpr int kBodyBytes = 50 * 1000 * 1000;
constexpr int kRounds = 5;

class BenchService : public StubMusicService {
public:
    BenchService(ServerConfig& config, HttpClient* http, QString base)
        : StubMusicService(MusicServerType::subsonic, config, http), m_base(std::move(base)) {}
    QString streamUrl(const QString& id, AudioFormat, const std::optional<QString>&, AudioQuality) override
    {
        return m_base + QStringLiteral("/rest/stream?id=") + id;
    }

private:
    QString m_base;
};

double mbPerSecond(qint64 bytes, qint64 ns) { return ns > 0 ? double(bytes) / 1e6 / (double(ns) / 1e9) : 0; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakeHttpServer server;
    server.route("*", QStringLiteral("/rest/stream"), FakeReply::ok(QByteArray(kBodyBytes, 'x'), "audio/mpeg"));
    DatabaseFixture db;
    CurrentServerFixture current([&](ServerConfig& config, HttpClient* http) {
        return std::make_shared<BenchService>(config, http, server.baseUrl());
    });
    GlobalSettings::instance().transform.lastDownloadPath = QDir(db.folder.root()).filePath(QStringLiteral("music"));
    DownloadManager manager;
    manager.environment().networkUsable = [] { return false; };   // queueing only, first

    QList<SongRow> songs;
    for (int i = 0; i < kSongs; ++i)
        songs.append(SongRow::fromServer(fixtureSong(QString::number(i))));
    runTask(saveSongs(songs), 60000);
    QElapsedTimer timer;
    timer.start();
    const int queued = runTask(manager.queueSongDownloads(songs, AudioQuality::origin), 60000);
    const double queueMs = double(timer.nsecsElapsed()) / 1e6;
    if (queued != kSongs)
        return 1;
    runTask(db.db->execute(QStringLiteral("DELETE FROM download_task")));

    double bestOurs = 0;
    double bestCurl = 0;
    manager.environment().networkUsable = [] { return true; };
    for (int round = 0; round < kRounds; ++round) {
        // curl into /dev/null
        QProcess curl;
        timer.restart();
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                            server.url(QStringLiteral("/rest/stream?id=c")).toString()});
        QEventLoop wait;
        QObject::connect(&curl, &QProcess::finished, &wait, &QEventLoop::quit);
        wait.exec();
        bestCurl = std::max(bestCurl, mbPerSecond(kBodyBytes, timer.nsecsElapsed()));

        timer.restart();
        runTask(manager.queueSongDownloads({songs.at(round)}, AudioQuality::origin));
        waitUntil([&] { return db.count(QStringLiteral("SELECT COUNT(*) FROM download_task")) == 0 && !manager.running(); }, 120000);
        bestOurs = std::max(bestOurs, mbPerSecond(kBodyBytes, timer.nsecsElapsed()));
    }
    std::printf("queue_ms=%.1f ours_mb_s=%.1f curl_mb_s=%.1f ratio=%.2f\n", queueMs, bestOurs, bestCurl,
                bestCurl > 0 ? bestOurs / bestCurl : 0.0);
    return 0;
}
