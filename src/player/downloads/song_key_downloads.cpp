#include "player/downloads/song_key_downloads.h"

#include "database/database.h"
#include "database/download_task_store.h"
#include "database/repeated_text_reader.h"
#include "database/row_values.h"
#include "database/schema.h"
#include "database/song_row.h"
#include "database/sql_filters.h"
#include "player/downloads/download_manager.h"
#include "player/downloads/download_names.h"

#include <QHash>

#include <sqlite3.h>

namespace velorin {

namespace {

std::optional<QString> optionalText(const SqliteStatement& row, int column)
{
    if (row.columnType(column) == SQLITE_NULL)
        return std::nullopt;
    return row.columnText(column);
}

// The cached file of every song that has one: few songs next to a whole library, so one read
// beats a join per song.
QHash<QString, QString> cachedFilePaths(SqliteConnection& connection)
{
    QHash<QString, QString> paths;
    SqliteStatement& read = connection.cached(
        QStringLiteral("SELECT _id, cached_file_path FROM local_song WHERE cached_file_path IS NOT NULL"));
    while (read.step())
        paths.insert(optionalText(read, 0).value_or(QString()), optionalText(read, 1).value_or(QString()));
    read.reset();
    return paths;
}

} // namespace

QCoro::Task<int> queueDownloadsOfSongKeys(QStringList songKeys, AudioQuality quality, AudioFormat transcodeFormat,
                                          QDateTime now)
{
    auto db = requireAppDatabase();
    if (songKeys.isEmpty())
        co_return 0;
    co_return co_await db->run<int>([songKeys = std::move(songKeys), quality, transcodeFormat, now](SqliteConnection& connection) {
        // one transaction for the reads and the writes: a statement on its own locks the file each time
        SqliteTransaction transaction(connection);
        const QHash<QString, QString> cached = cachedFilePaths(connection);
        // every key's song in one statement, in the keys' order (the keys drive the loop; a key
        // of no song gives no row): one statement a key cost more than the lookup itself
        SqliteStatement& read = connection.cached(QStringLiteral(
            "SELECT k.key, s.title, s.artist, s.path, s.suffix FROM json_each(?) AS k "
            "CROSS JOIN song AS s ON s._id = k.value"));
        read.bind({jsonTextArray(songKeys)});
        DownloadTaskWriter writer(connection);
        int written = 0;
        // one row reused: a song row is large, and a task needs a few of its fields
        SongRow song;
        song.local = LocalSongRow{};
        // the suffixes of a library are a handful of texts
        RepeatedTextReader suffixes(1);
        while (read.step()) {
            const QString& key = songKeys[qsizetype(read.columnInt64(0))];
            song.rowKey = key;
            song.title = optionalText(read, 1).value_or(QString());
            song.path = optionalText(read, 3);
            // the file title comes from the path when there is one: the artists only without
            song.artists = song.path && !song.path->isEmpty() ? QStringList()
                                                              : fromListText(optionalText(read, 2).value_or(QString()));
            song.suffix = read.columnType(4) == SQLITE_NULL ? std::nullopt
                                                            : std::optional<QString>(suffixes.text(read, 4, 0));
            song.local->id = key;
            const auto file = cached.constFind(key);
            song.local->cachedFilePath = file == cached.constEnd() ? std::nullopt : std::optional<QString>(*file);
            if (!isSongDownloaded(song)) {
                writer.write(downloadTaskFromSong(song, quality, transcodeFormat, now));
                ++written;
            }
        }
        read.reset();
        read.clearBindings();   // SQLite's copy of the keys goes now, not when the statement is next used
        writer.flush();
        transaction.commit();
        return written;
    });
}

} // namespace velorin
