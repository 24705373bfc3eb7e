#pragma once

#include <QCoro/QCoroTask>
#include "database/song_row.h"
#include "database/sqlite_connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velorin {

// Deletes by key and by section on appDatabase; each answers the number of rows deleted.
// Every delete by item id is scoped to its server and section: item ids of different servers collide.
QCoro::Task<int> deleteSongList(QString itemId, QString sectionId, QString serverId);
QCoro::Task<int> deleteSongListsOfSection(QString sectionId, QString serverId);
QCoro::Task<int> deleteSongsOfSection(QString sectionId, QString serverId);
QCoro::Task<int> deleteSongByItemId(QString itemId, QString sectionId, QString serverId);
// Songs a walk over the server's list read, noted on the database's connection (a temporary
// table, so a large library costs no memory here): forgetKeptSongs starts a new list, keepSongs
// adds to it inside the caller's transaction, and deleteSongsOfSectionNotKept deletes the songs
// of the section not on it, then the folders of the section that no song left lies in (nor any
// folder below them), in one transaction, and empties the list.
QCoro::Task<> forgetKeptSongs();
void keepSongs(SqliteConnection& connection, const QList<SongRow>& songs);
QCoro::Task<int> deleteSongsOfSectionNotKept(QString sectionId, QString serverId);
// Rows of the section whose sync id is NULL or differs from `syncId`.
QCoro::Task<int> deleteStaleArtists(QString syncId, QString sectionId, QString serverId);
QCoro::Task<int> deleteStaleAlbums(QString syncId, QString sectionId, QString serverId);
QCoro::Task<int> deleteAlbumRow(QString albumItemId, QString sectionId, QString serverId);

// By row key (`_id`): the songs, and the playlist links of those songs (song_list_relation.song_id).
// One transaction each, however many keys.
QCoro::Task<int> deleteSongsByIds(QStringList songKeys);
QCoro::Task<int> deleteSongListRelationsBySongIds(QStringList songKeys);

// Whether the server lists all its songs at once: every kind but a Subsonic server that
// refused token authentication (the client's legacy-authentication flag).
bool canListAllSongs(const QString& serverType, bool legacyAuthentication);

} // namespace velorin
