/*
 * Fills the song table with generated rows and gives the music service manager a server they
 * belong to. The rows and the Subsonic server share the id S1, which ties the two halves together,
 * so a change to one id needs the same change in the other. Loading an empty configuration takes
 * that server away again.
 */
#include "kit/bench_library.h"

#include "database/song_store.h"
#include "model/song.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "support/run_task.h"

namespace velorin::bench {

void fillBenchLibrary(int songs)
{
    QList<SongRow> rows;
    rows.reserve(songs);
    for (int i = 0; i < songs; ++i) {
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = QStringLiteral("S1");
        s.sectionId = QStringLiteral("default");
        s.id = QStringLiteral("song%1").arg(i);
        s.title = QStringLiteral("Track %1 of the long library").arg(i);
        // Integer division groups the songs by twelve per album and fifty per artist, so an album
        // can span two artists: songs 49 and 50 both fall in album 4, but under artists 0 and 1.
        s.album = QStringLiteral("Album %1").arg(i / 12);
        s.albumId = QStringLiteral("al%1").arg(i / 12);
        s.artists = {QStringLiteral("Artist %1").arg(i / 50)};
        s.artistIds = {QStringLiteral("ar%1").arg(i / 50)};
        // Runs from 180 to 419, then repeats.
        s.duration = 180 + i % 240;
        s.size = 5000000;
        s.path = QStringLiteral("Artist %1/Album %2/%3.mp3").arg(i / 50).arg(i / 12).arg(i);
        s.createTime = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        s.type = QStringLiteral("music");
        computeSongSortKeys(s);
        rows << SongRow::fromServer(s);
    }
    test::runTask(saveSongs(rows), 600000);
}

namespace {

const MusicServiceConfig::Identity identity{QStringLiteral("bench"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                            QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};

} // namespace

void forgetBenchServer()
{
    // Static, so the object outlives this call and later calls load the same one.
    static MusicServiceConfig none(identity, std::nullopt, {});
    musicServiceManager().loadConfig(none);
}

std::unique_ptr<MusicServiceConfig> useBenchSubsonicServer()
{
    registerSubsonicFamilyFactories();
    auto config = std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    addServer(*config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                            {credentials}, options), true);
    // The manager gets the very object the caller then owns; returning the pointer does not move
    // it.
    musicServiceManager().loadConfig(*config);
    return config;
}

} // namespace velorin::bench
