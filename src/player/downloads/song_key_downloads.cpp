#include "player/downloads/song_key_downloads.h"

#include "database/cached_file_path.h"
#include "database/database.h"
#include "database/download_task_store.h"
#include "database/row_values.h"
#include "database/schema.h"
#include "database/sql_filters.h"
#include "player/downloads/download_names.h"

#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

namespace velorin {

namespace {

QString textArgument(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

// download_title(path, artist, title, suffix): downloadTitleOf of the stored columns
void downloadTitle(sqlite3_context* context, int, sqlite3_value** argv)
{
    // the path's bytes as they are: most songs have one, and a whole library passes here
    const auto* path = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* suffix = reinterpret_cast<const char*>(sqlite3_value_text(argv[3]));
    const std::string_view suffixBytes = suffix ? std::string_view(suffix, size_t(sqlite3_value_bytes(argv[3]))) : std::string_view();
    if (const std::optional<std::string_view> name
        = path ? fileTitleOfPath(std::string_view(path, size_t(sqlite3_value_bytes(argv[0]))), suffixBytes) : std::nullopt) {
        sqlite3_result_text(context, name->data(), int(name->size()), SQLITE_TRANSIENT);
        return;
    }
    const QStringList artists = sqlite3_value_type(argv[1]) == SQLITE_NULL
        ? QStringList() : fromListText(textArgument(argv[1]));
    const QByteArray title = artistTitleName(artists, textArgument(argv[2])).toUtf8();
    sqlite3_result_text(context, title.constData(), int(title.size()), SQLITE_TRANSIENT);
}

// The keys among these whose song has a cached file on the disk. Few songs have a cached file
// next to a whole library, so they are read once, and only those files are looked at.
QStringList downloadedKeys(SqliteConnection& connection, const QStringList& songKeys)
{
    QHash<QString, QString> cached;
    SqliteStatement& read = connection.cached(QStringLiteral(
        "SELECT _id, cached_file_path FROM local_song WHERE cached_file_path IS NOT NULL AND cached_file_path <> ''"));
    while (read.step())
        cached.insert(read.columnText(0), read.columnText(1));
    read.reset();
    QStringList downloaded;
    if (cached.isEmpty())
        return downloaded;
    for (const QString& key : songKeys) {
        const auto file = cached.constFind(key);
        if (file != cached.constEnd() && QFileInfo::exists(resolveCachedFilePath(*file)))
            downloaded << key;
    }
    return downloaded;
}

} // namespace

QCoro::Task<int> queueDownloadsOfSongKeys(QStringList songKeys, AudioQuality quality, AudioFormat transcodeFormat,
                                          QDateTime now)
{
    auto db = requireAppDatabase();
    if (songKeys.isEmpty())
        co_return 0;
    co_return co_await db->run<int>([songKeys = std::move(songKeys), quality, transcodeFormat, now](SqliteConnection& connection) {
        connection.defineFunction("download_title", 4, downloadTitle);
        // one transaction for the reads and the writes: a statement on its own locks the file each time
        SqliteTransaction transaction(connection);
        const QStringList downloaded = downloadedKeys(connection, songKeys);
        // One statement makes every task inside SQLite, in the keys' order (the keys drive the
        // loop; a key of no song gives no row). A song already queued keeps its row: the no-op
        // update counts it as handed, as a row written on its own is.
        SqliteStatement& insert = connection.cached(QStringLiteral(
            "INSERT INTO download_task (_id, title, quality, download_url, suffix, create_time, downloaded_bytes, "
            "total_bytes, download_status) "
            "SELECT s._id, download_title(s.path, s.artist, s.title, s.suffix), ?1, ?2, "
            "CASE WHEN ?3 AND s.suffix <> '' THEN s.suffix ELSE ?4 END, ?5, ?6, ?7, ?8 "
            "FROM json_each(?9) AS k CROSS JOIN song AS s ON s._id = k.value "
            "WHERE s._id NOT IN (SELECT value FROM json_each(?10)) "
            "ON CONFLICT (_id) DO UPDATE SET download_status = download_status"));
        const DownloadTask blank;   // a new task's counters and status
        insert.bind({qlonglong(static_cast<int>(quality)), QStringLiteral(""), quality == AudioQuality::origin,
                     enumName(transcodeFormat), now.toMSecsSinceEpoch(), blank.downloadedBytes, blank.totalBytes,
                     qlonglong(static_cast<int>(blank.status)), jsonTextArray(songKeys), jsonTextArray(downloaded)});
        insert.run();
        const int handed = connection.changes();
        insert.clearBindings();   // SQLite's copy of the keys goes now, not when the statement is next used
        transaction.commit();
        return handed;
    });
}

} // namespace velorin
