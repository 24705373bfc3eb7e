#pragma once

#include "database/sqlite_connection.h"
#include "model/song.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velorin {

// A song's state on this installation: one row of local_song, keyed by the song's row key.
struct LocalSongRow {
    QString id;
    // Relative: inside the audio cache's "songs" folder; absolute: a download (see cached_file_path.h).
    std::optional<QString> cachedFilePath;
    std::optional<qint64> cacheFileSize;    // in memory only
    std::optional<QString> cacheFileSuffix; // in memory only
    std::optional<QString> recommendDate;
    std::optional<qint64> lastQueueOrder;
    std::optional<qint64> lyricOffset;
    std::optional<QString> savedLyrics;
    std::optional<qint64> lastPlayProgress; // whole seconds

    // The seven columns of local_song.
    SqlRow toRow() const;
    // `_id` is required; every other column may be missing or NULL.
    static LocalSongRow fromRow(const SqlRow& row);
};

// The song as the database holds it: the server record plus its key, sync run, folder and local state.
struct SongRow : Song {
    QString rowKey;                      // column _id
    std::optional<LocalSongRow> local;   // present on every row read from the database
    std::optional<QString> cacheFilePath;   // in memory only
    std::optional<QString> cacheFileSuffix; // in memory only
    std::optional<QString> syncId;
    std::optional<QString> folderId;

    SongRow() = default;
    // `rowKey` empty takes the default key of the song's server, section and id.
    explicit SongRow(Song song, QString rowKey = {}, std::optional<QString> syncId = {},
        std::optional<QString> folderId = {});

    static SongRow fromServer(const Song& song, std::optional<QString> syncId = {});
    static SongRow fromRow(const SqlRow& row);
    // The 40 columns of table song.
    SqlRow toRow() const;
    // The column map plus "cached_file_path" and "recommend_date" of the attached local row.
    QJsonObject toJson() const;
    // Title key with padded digit runs; artist key joined with "/"; album key.
    SongRow& computeSortKeys();

    QStringList artistNames() const { return artists; }
    // The album artists joined with "/", absent when there are none.
    std::optional<QString> albumArtistText() const;

    // Inserts (replacing) the song, then its local state when one is attached; the song's row id.
    QCoro::Task<qint64> save() const;
    // Attaches the stored local state, or an empty one with this key; stores nothing.
    QCoro::Task<> attachLocalSong();

    // Rows are the same row when their keys are.
    bool operator==(const SongRow& other) const { return this == &other || rowKey == other.rowKey; }
};

// What a song query puts after "select a.*, " to join the local state: "b.cached_file_path,…".
QString localSongColumns(const QString& alias);

SongRow songFromRow(const SqlRow& row);
SongRow songFromServer(const Song& song);

// Maps server songs to rows tagged with the running synchronisation's id.
struct SongFromServerSync {
    QString syncId;
    SongRow operator()(const Song& song) const { return SongRow::fromServer(song, syncId); }
};

} // namespace velorin
