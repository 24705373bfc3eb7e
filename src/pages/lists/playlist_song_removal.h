#pragma once

#include "database/song_row.h"
#include "pages/lists/list_action_environment.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velorin {

// "T" for one song, "T and N more songs" ("T等 N 首歌曲") for more, N counting every song.
QString songNamesText(const QList<SongRow>& songs);
// "Are you sure you want to remove <names> from the playlist?"
QString removeFromPlaylistQuestion(const QList<SongRow>& songs);
// "Are you sure you want to remove <names> from favorites?"
QString removeFromFavoritesQuestion(const QList<SongRow>& songs);

// Asks, then takes the songs out of the playlist on the server and, when it took them, out
// of the stored playlist. Offline or without a server it refuses with a toast. Every confirmed
// attempt announces a changed song list. Answers whether the songs were removed.
QCoro::Task<bool> removeSongsFromPlaylist(QString playlistId, QList<SongRow> songs,
                                          const ListActionEnvironment& env = listActionEnvironment());

} // namespace velorin
