#pragma once

#include <QCoro/QCoroTask>
#include <QString>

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

// Whether the server lists all its songs at once: every kind but a Subsonic server that
// refused token authentication (the client's legacy-authentication flag).
bool canListAllSongs(const QString& serverType, bool legacyAuthentication);

} // namespace velorin
