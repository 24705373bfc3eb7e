#include "server/data/list_indexes.h"

#include "database/database.h"
#include "database/schema.h"

namespace velorin {

namespace {

// SQLite's default: a checkpoint each time the WAL passes 1000 pages.
constexpr int kAutoCheckpointPages = 1000;
// The page cache while a synchronisation writes.
constexpr int kWriteCacheKiB = 8192;

QCoro::Task<> setPageCache(int kib)
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->run<void>([kib](SqliteConnection& connection) {
        connection.execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kib));
    });
}

// "CREATE INDEX IF NOT EXISTS <name> ON ..." -> name
QString indexNameOf(const QString& statement)
{
    return statement.section(QLatin1Char(' '), 5, 5);
}

} // namespace

QStringList songListIndexStatements()
{
    // The column lists of the song orders (songOrderBy), so each order can use its own index.
    static const QList<QPair<QString, QString>> orders{
        {"create_time", "create_time"},
        {"title", "title_alpha"},
        {"artist", "artist_alpha"},
        {"album", "disc_number, track, album_alpha"},
        {"album_alpha", "album_alpha"},
        {"starred", "starred"},
        {"year", "year"},
        {"last_play", "last_play_time"},
        {"play_count", "play_count"},
        {"rating", "rating"},
        {"key", "_id"},
    };
    QStringList statements;
    for (const auto& [name, columns] : orders)
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS song_order_%1 ON song (server_id, section_id, %2)")
                          .arg(name, columns);
    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS song_album ON song (server_id, section_id, album_id)");
    return statements;
}

void createSongListIndexes(SqliteConnection& db)
{
    for (const QString& statement : songListIndexStatements())
        db.execute(statement);
}

QCoro::Task<> ensureSongListIndexes()
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->run<void>([](SqliteConnection& connection) {
        createSongListIndexes(connection);
        const bool counted = !connection.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'")).isEmpty()
            && !connection.query(QStringLiteral("SELECT 1 FROM sqlite_stat1 WHERE tbl = 'song' LIMIT 1")).isEmpty();
        if (!counted)
            refreshListStatistics(connection);
    });
}

void beginSongBulkCopy(SqliteConnection& db)
{
    for (const QString& statement : songListIndexStatements())
        db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + indexNameOf(statement));
    db.query(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
}

void endSongBulkCopy(SqliteConnection& db)
{
    {
        SqliteTransaction transaction(db);
        createSongListIndexes(db);
        transaction.commit();
    }
    db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.query(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kAutoCheckpointPages));
}

QCoro::Task<> beginSongBulkCopy()
{
    co_await requireAppDatabase()->run<void>([](SqliteConnection& connection) { beginSongBulkCopy(connection); });
}

QCoro::Task<> endSongBulkCopy()
{
    co_await requireAppDatabase()->run<void>([](SqliteConnection& connection) { endSongBulkCopy(connection); });
}

QCoro::Task<> useWritePageCache() { return setPageCache(kWriteCacheKiB); }

QCoro::Task<> useListPageCache() { return setPageCache(kPageCacheKiB); }

void refreshListStatistics(SqliteConnection& db)
{
    for (const char* table : {"song", "album", "artist"})
        db.execute(QStringLiteral("ANALYZE ") + QLatin1String(table));
}

QCoro::Task<> refreshListStatistics()
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->run<void>([](SqliteConnection& connection) { refreshListStatistics(connection); });
}

} // namespace velorin
