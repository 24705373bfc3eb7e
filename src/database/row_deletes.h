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
