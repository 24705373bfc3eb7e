#pragma once

#include "database/song_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// local_song: the per-installation state of songs, on appDatabase.
QCoro::Task<qint64> saveLocalSong(LocalSongRow row);
QCoro::Task<std::optional<LocalSongRow>> localSongById(QString songKey);
// One batch, committed without results.
QCoro::Task<> saveLocalSongs(QList<LocalSongRow> rows);
QCoro::Task<QList<LocalSongRow>> localSongsByIds(QStringList songKeys);
QCoro::Task<int> deleteLocalSongs(QStringList songKeys);
QCoro::Task<QList<LocalSongRow>> localSongsWithCachedFile();
// Stores a song's lyric offset (milliseconds), creating its row when the song has none yet;
// the other columns of an existing row stay as they are.
QCoro::Task<> updateLyricOffset(QString songKey, qint64 offsetMs);
// These two change only their own column, as the offset does: a row read earlier and written back
// whole would undo what another step (the cache, a lyric search, the day's draw) stored meanwhile.
QCoro::Task<> saveLyricOf(QString songKey, QString lyric);
QCoro::Task<> markRecommended(QStringList songKeys, QString dateKey);

// Records a song's downloaded file, creating its row when the song has none yet.
QCoro::Task<> recordDownloadedFile(QString songKey, QString path);
// Whether some song's row records this file.
QCoro::Task<bool> isRecordedFile(QString path);
// Stores a lyric for a song that has no saved lyric yet; false when it had one (or is gone).
QCoro::Task<bool> saveLyricIfNone(QString songKey, QString lyric);

// Clears every cached file path whose file is gone. Relative paths are resolved against the
// audio cache first, so a file that is there is never cleared. A download recorded by a task
// that was stopped before its complete file was moved into place is moved into place.
QCoro::Task<> repairLocalSongPaths();

// download_task state changes; without a task id they act on every task of the matching states.
QCoro::Task<int> resumeDownloadTasks(std::optional<QString> taskId = std::nullopt);
QCoro::Task<int> pauseDownloadTasks(std::optional<QString> taskId = std::nullopt);

} // namespace velorin
