#pragma once

#include "app/startup/init_players.h"
#include "app/startup/server_session_watcher.h"
#include "app_startup/startup_fixture.h"
#include "integration_supysonic/supysonic_server.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin::test {

// The three tracks of the end-to-end library.
QList<SupysonicServer::Track> sampleTracks();

// The program started against a running supysonic as start-up does: the server stored, the
// globals made, the players started (libmpv without audio output) and the library synced.
class SupysonicSession {
public:
    // False with `error` filled when a step fails; the log of the fixture says more.
    bool start(SupysonicServer& supysonic, StartupFixture& fixture, QString* error);
    // A playlist made on the current server with these songs, and the playlists synced so the
    // program lists it; its id, or none when the server refused.
    static std::optional<QString> makePlaylist(const QString& name, const QStringList& songIds = {});

private:
    InitPlayersOptions m_options;
    bool m_syncEnded = false;
    std::unique_ptr<ServerSessionWatcher> m_watcher;
};

} // namespace velorin::test
