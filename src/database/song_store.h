#pragma once

#include "database/database.h"
#include "database/song_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin {

struct FolderRow;

// One batch: every song inserted or replaced, then its local state when one is attached.
// A song without local state leaves its stored local_song row alone.
QCoro::Task<> saveSongs(QList<SongRow> songs);

// The folder rows of every song's directory, parents first, inserted one by one and never
// updated; sets each song's folderId in memory. `songs` must stay alive until this finishes.
// Paths are database text only: nothing here touches the file system.
QCoro::Task<> saveFoldersOfSongs(QList<SongRow>& songs);
// The folder rows saveFoldersOfSongs inserts, each once; sets each song's folderId in memory.
QList<FolderRow> foldersOfSongs(QList<SongRow>& songs);
// The folder rows one song path gives, root first (what saveFoldersOfSongs inserts).
QList<FolderRow> foldersOfPath(const QString& songPath, const QString& serverId, const QString& serverType,
    const QString& sectionId);

QCoro::Task<std::optional<SongRow>> songById(QString songKey);
// Any section of the server.
QCoro::Task<std::optional<SongRow>> songByServerItemId(QString serverId, QString itemId);
// Newest first; an empty list answers an empty list.
QCoro::Task<QList<SongRow>> songsByItemIds(QStringList itemIds, QString serverId);
// The songs of these row keys in their order; keys no song has are left out.
QCoro::Task<QList<SongRow>> songsByKeys(QStringList songKeys);
// The saved play queue in order.
QCoro::Task<QList<SongRow>> queueSongs();
QCoro::Task<qint64> countSongsOfSection(QString sectionId, QString serverId);

// Writes every column of the song to its row (matched by _id); does nothing without a database.
QCoro::Task<> updateSongRow(SongRow song);
// Updates the matching rows of `table` and answers their count.
QCoro::Task<int> dbUpdate(std::shared_ptr<Database> db, QString table, QVariantMap values, QString where,
    QVariantList whereArgs);

// "SELECT a.*, <local columns> FROM song a LEFT JOIN local_song b ON a._id = b._id"
QString joinedSongSelect();

} // namespace velorin
