#pragma once

#include "database/playlist_rows.h"
#include "database/song_list_row.h"
#include "database/song_row.h"

#include <QHash>

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace velorin {

// The song entries of playlists and the sidebar order. A playlist is named by its row key
// (SongListRow::listKey), a song by its row key. Every value is a bound argument.

// One batch, insert or replace.
QCoro::Task<> saveSongListRelations(QList<SongListRelationRow> relations);
// A playlist's entries, with their songs and the songs' folders (as saveSongListRelations,
// saveFoldersOfSongs and saveSongs write them), in one transaction; with `replacing`, the
// entries it held go first. Sets each song's folderId in memory.
QCoro::Task<> savePlaylistEntries(QString playlistKey, bool replacing, QList<SongListRelationRow> relations,
                                  QList<SongRow>& songs);
// Does nothing without an open database.
QCoro::Task<> deleteSongListRelations(QString playlistKey);
QCoro::Task<> removeSongsFromSongList(QString playlistKey, QStringList songKeys);
// Entries whose removal id, read as a number, lies in [lowest, highest], in that numeric order.
QCoro::Task<QList<SongListRelationRow>> relationsInRemoveIdRange(QString playlistKey, qint64 lowest, qint64 highest);
// Removal ids of the songs' entries, ascending as text.
QCoro::Task<QStringList> removeIdsOfSongs(QString playlistKey, QStringList songKeys);
QCoro::Task<bool> isSongInSongList(QString playlistKey, QString songKey);
// Each playlist counts once, however often the song is in it.
QCoro::Task<qint64> countSongListsWithSong(QString songKey);

// One batch, insert or replace.
QCoro::Task<> saveLocalPlaylistOrder(QList<LocalPlaylistRow> rows);
QCoro::Task<std::optional<LocalPlaylistRow>> localPlaylistRowById(QString playlistKey);
// Every stored sidebar position, by playlist key; none without a database.
QCoro::Task<QHash<QString, qint64>> localPlaylistOrders();
// The sidebar's order: by stored position ascending (0 without one), on a tie the newer first.
void sortByLocalPlaylistOrder(QList<SongListRow>& playlists, const QHash<QString, qint64>& orders);

} // namespace velorin
