#pragma once

#include "base/event_bus.h"
#include "database/database.h"
#include "model/background_task_event.h"
#include "server/config/music_service_config.h"
#include "server/sync/sync_events.h"
#include "scripted_music_service.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QObject>

#include <functional>

#include <memory>

namespace velorin::test {

// What a fresh run holds: the store in `folder`, default settings, a usable network, no
// synchronisation, and a new database as appDatabase (or the file `writeFile` leaves at the
// database's path, opened as the program opens it). leaveFreshRun undoes it.
std::shared_ptr<Database> enterFreshRun(const TempAppFolder& folder,
                                        const std::function<void(const QString& path)>& writeFile = {});
void leaveFreshRun();
// A configuration without servers, client name "Velorin".
std::unique_ptr<MusicServiceConfig> emptyTestConfiguration();

// A fresh database and store, default settings, a usable network, and one scripted Subsonic
// server "S1" that is current on the process's manager.
struct SyncFixture {
    explicit SyncFixture(MusicServerType kind = MusicServerType::subsonic,
                         const std::function<void(const QString& path)>& writeFile = {});
    ~SyncFixture();

    TempAppFolder folder;
    std::shared_ptr<Database> db;
    std::unique_ptr<MusicServiceConfig> config;
    std::shared_ptr<ServerConfig> server;
    ScriptedMusicService& client() const { return scripted(server->client); }

    // The row count of a table for this server (or all servers).
    qint64 count(const QString& table, bool allServers = false) const;
    // The item ids stored in a table for this server, sorted.
    QStringList itemIds(const QString& table, const QString& idColumn) const;
};

// `count` songs in albums of 12, by `count / 12 / 3 + 1` artists, with paths for folders.
void fillLibrary(ScriptedMusicService& client, int count, const QString& serverId = QStringLiteral("S1"));
Song librarySong(int n, const QString& serverId = QStringLiteral("S1"));
Album libraryAlbum(int n, const QString& serverId = QStringLiteral("S1"));
Artist libraryArtist(int n, const QString& serverId = QStringLiteral("S1"));
// The scan count the server reports.
void reportSongCount(ScriptedMusicService& client, std::optional<qint64> count);

// Records the background-task events and changed playlists posted meanwhile.
class EventTrail : public QObject {
public:
    EventTrail();
    QList<BackgroundTaskEvent> tasks;
    QList<PlaylistChangedEvent> playlists;
    // Delivers what was posted so far.
    void drain();
    QStringList textsOf(BackgroundTaskType type) const;
    QList<bool> runningOf(BackgroundTaskType type) const;

private:
    Subscription m_tasks;
    Subscription m_playlists;
};

} // namespace velorin::test
