#pragma once

#include "database/song_list_row.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace velorin {

// The playlists of the server in direct mode (stored); the stored ones of the server and
// section otherwise, when the server has none, or when asking fails.
QCoro::Task<QList<SongListRow>> playlistsExt(std::shared_ptr<MusicService> server);
QCoro::Task<QList<SongListRow>> localPlaylists(QString sectionId, QString serverId);
// One batch, insert or replace.
QCoro::Task<> saveSongLists(QList<SongListRow> playlists);

// Always asks the server; none on failure, or when the server no longer has the playlist (its
// row is then deleted, its relation rows stay).
QCoro::Task<std::optional<SongListRow>> playlistDetailExt(std::shared_ptr<MusicService> server, QString playlistId);
// Insert or replace; the row id, 0 without an open database.
QCoro::Task<qint64> saveSongList(SongListRow playlist);
// Writes every column to the row stored under the playlist's key; the number of rows changed.
QCoro::Task<int> updateSongList(SongListRow playlist);

} // namespace velorin
