#pragma once

#include "database/batch.h"
#include "database/database.h"
#include "server/config/music_service_config.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace velorin {

// The deletes of every local row of one server, of all its sections: playlist links and the
// local playlist order (found through its playlists), playlists, download tasks and local song
// state (found through its songs), folders, artists, albums, songs. Rows found through another
// table go before that table's own rows.
Batch serverDataDeletes(const QString& serverId);

// Removes a server: all its rows in one transaction, then its configuration entry (whose save
// drops its stored secrets with it). When the database refuses, nothing is deleted, the
// configuration stays as it was, and the error is raised to the caller.
QCoro::Task<> removeServerWithData(MusicServiceConfig& config, QString serverId, std::shared_ptr<Database> db);

} // namespace velorin
