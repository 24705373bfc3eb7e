#pragma once

#include "database/song_row.h"
#include "server/config/server_config.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin {

// The current server's entry in the loaded configuration; none before one is loaded.
std::shared_ptr<ServerConfig> currentServerConfig();

// Marks (or clears) the favourite star of songs, by server item id, on the current server one
// after the other, with a "i/n" progress overlay for more than one song. The songs the server
// accepted get their local `starred` set (or cleared) and, with `notify`, are announced; then a
// refusal is shown ("Operation failed"). Offline or without a server nothing is asked.
// Answers true when every song was changed.
QCoro::Task<bool> setSongsStarred(bool starred, QStringList itemIds, bool notify = true);

// Rates a song on the server (the server's own scale); the song as the server then has it, or none.
QCoro::Task<std::optional<SongRow>> rateSongOnServer(QString itemId, int rating);

// The Ctrl + L action: flips the playing song's star, with "Operation successful" when done.
QCoro::Task<> toggleCurrentSongStarred();

} // namespace velorin
