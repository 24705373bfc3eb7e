#pragma once

#include "server/music_service.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace velorin::test {

// What a server holds of its playlists, asked of it directly (bounded waits), for tests that
// check what the program's window made there.
std::optional<QString> playlistIdNamed(const std::shared_ptr<MusicService>& server, const QString& name);
// The playlist's songs in their order (the first 50).
QList<Song> playlistSongs(const std::shared_ptr<MusicService>& server, const QString& playlistId);
QStringList playlistSongIds(const std::shared_ptr<MusicService>& server, const QString& playlistId);
QStringList playlistSongTitles(const std::shared_ptr<MusicService>& server, const QString& playlistId);

} // namespace velorin::test
