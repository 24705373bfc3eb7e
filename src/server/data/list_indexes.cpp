#include "server/data/list_indexes.h"

#include "base/background_priority.h"
#include "base/freed_memory.h"
#include "base/worker_pool.h"
#include "base/logging.h"
#include "database/database.h"
#include "database/schema.h"
#include "database/staged_song_copy.h"

#include <QCoroFuture>
#include <QPromise>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace velorin {

namespace {

// The schema's own statement, so that its columns are written in one place.
const QString kSongUniqueIndex = QString(schema::createSongUniqueIndex())
                                     .replace(QStringLiteral("CREATE UNIQUE INDEX "), QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS "));

// A first copy checkpoints on the worker itself, in place of the checkpoints beside it, and far
// more rarely, but still does: the WAL of a 100,000-song copy would otherwise grow to half a
// gigabyte before its closing checkpoint.
int& bulkCopyWalPages()
{
    static int pages = 16384;   // 64 MiB of 4 KiB pages
    return pages;
}
// Up to this many rows a first copy's rows are moved into the list indexes kept (see
// keepsListIndexes); none but for tests.
qint64& indexedMoveRows()
{
    static qint64 rows = 0;
    return rows;
}
// A first copy moves its staged rows during the walk in about this many parts (the last one at
// its end): the key's index takes each part in one sweep over its pages, and the copy's writes
// grow with the library rather than with its square.
constexpr qint64 kPartsPerCopy = 4;
// Rows of a first copy moved from its stage in one transaction: about half the WAL's bound
// (a song row and its key take some 500 bytes).
qint64 movedRowsPerCommit()
{
    return std::max<qint64>(100, qint64(bulkCopyWalPages()) * 4);
}
// The page cache while a synchronisation writes.
constexpr int kWriteCacheKiB = 8192;
// The page cache while rows are added to a held mirror.
constexpr int kInsertCacheKiB = 32768;
// The page cache while the list indexes of a first copy are built, when the whole file fits;
// otherwise the size of each run of keys sorted, and the helper threads that sort them.
constexpr int kIndexBuildCacheKiB = 32768;
constexpr int kSortRunKiB = 1024;
constexpr int kSortThreads = 4;
// Rows ANALYZE reads of each index.
constexpr int kAnalysisRows = 2000;

// The checkpoint after a first copy, while it runs on a connection of its own; settled at the
// end of the synchronisation.
struct BulkCheckpoint {
    std::optional<QCoro::Task<>> building;
    QFuture<void> running;
    bool pending = false;
};

BulkCheckpoint& bulkCheckpoint()
{
    static BulkCheckpoint checkpoint;
    return checkpoint;
}

void settleCheckpoints(SqliteConnection& db)
{
    db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.resumeWalHook();
    db.query(QStringLiteral("PRAGMA journal_size_limit=-1"));
}

qint64 pragmaValue(SqliteConnection& db, const QString& name)
{
    return db.query(QStringLiteral("PRAGMA ") + name).value(0).value(name).toLongLong();
}

QCoro::Task<> setPageCache(int kib)
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->run<void>([kib](SqliteConnection& connection) {
        const qint64 before = pragmaValue(connection, QStringLiteral("cache_size"));   // pages, or -KiB
        const qint64 beforeKiB = before < 0 ? -before : before * pragmaValue(connection, QStringLiteral("page_size")) / 1024;
        connection.execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kib));
        // A sync that starts after a while of browsing finds the list-sized cache full: what the
        // smaller one no longer holds goes back to the system before the sync's own work piles
        // on it.
        if (beforeKiB > kib)
            releaseFreedMemory();
    });
}

bool isFileDatabase(const QString& path)
{
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

} // namespace

// "CREATE [UNIQUE] INDEX IF NOT EXISTS <name> ON ..." -> name
QString indexNameOf(const QString& statement)
{
    return statement.section(QStringLiteral(" ON "), 0, 0).section(QLatin1Char(' '), -1);
}

QStringList songListIndexStatements()
{
    // The column lists of the song orders (songOrderBy), so each order can use its own index;
    // the key order uses the unique key below.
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
    };
    QStringList statements;
    for (const auto& [name, columns] : orders)
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS song_order_%1 ON song (server_id, section_id, %2)")
                          .arg(name, columns);
    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS song_album ON song (server_id, section_id, album_id)");
    // The schema's own key of a song, made again where a copy of an earlier version was stopped
    // without it.
    statements << kSongUniqueIndex;
    return statements;
}

void createSongListIndexes(SqliteConnection& db)
{
    // Made by earlier versions. The key order needs no index of its own: within a section a
    // row key is the section's prefix and the item id, so songOrderBy orders by the item id
    // and the unique key gives that order. Each new song cost it an insert at a random place.
    db.execute(QStringLiteral("DROP INDEX IF EXISTS song_order_key"));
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

namespace {

qint64 songRows(SqliteConnection& db)
{
    return db.query(QStringLiteral("SELECT count(*) AS n FROM song")).value(0).value(QStringLiteral("n")).toLongLong();
}

// The song key's unique index stays: a copy moves its rows in the order of the row key, which
// within a section is the order of this index too, so each row is added at its end. Building
// it again after a copy of 300,000 songs read the whole table once more (0.4 s).
void dropSongListIndexes(SqliteConnection& db)
{
    for (const QString& statement : songListIndexStatements())
        if (statement != kSongUniqueIndex)
            db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + indexNameOf(statement));
}

// Whether a first copy of `rows` songs goes into the list indexes as its rows move, rather than
// into indexes built again once they are all there: one into a table that already holds more
// rows (each build reads them all).
bool keepsListIndexes(SqliteConnection& db, qint64 rows)
{
    return rows <= indexedMoveRows() || songRows(db) > rows;
}

} // namespace

SongBulkCopy beginSongBulkCopy(SqliteConnection& db, qint64 expectedSongs)
{
    // The file shrinks back to the bound whenever a checkpoint lets the WAL start over.
    const int pages = bulkCopyWalPages();
    const qint64 pageSize = pragmaValue(db, QStringLiteral("page_size"));
    db.query(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(pages));
    db.query(QStringLiteral("PRAGMA journal_size_limit=%1").arg(qint64(pages) * std::max<qint64>(pageSize, 512)));
    SongBulkCopy copy;
    if (expectedSongs > 0 && keepsListIndexes(db, expectedSongs)) {
        // Written as the pages come, into the indexes kept.
        db.execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kIndexBuildCacheKiB));
        return copy;
    }
    beginStagedSongCopy(db);
    copy.writes = SongRowWrites::staged;
    // A copy of unknown size is moved at its end, when its size is known.
    if (expectedSongs <= 0)
        return copy;
    dropSongListIndexes(db);
    copy.rowsPerMove = std::max<qint64>({1, indexedMoveRows(), expectedSongs / kPartsPerCopy});
    return copy;
}

void moveSongBulkCopyPart(SqliteConnection& db)
{
    moveStagedSongs(db, movedRowsPerCommit());
}

void setBulkCopyWalBound(int pages)
{
    bulkCopyWalPages() = std::max(1, pages);
}

void setIndexedMoveRows(qint64 rows)
{
    indexedMoveRows() = std::max<qint64>(0, rows);
}

namespace {

// Answers the cache_size to restore once the copy's end is done. Helper threads sort the keys
// of the stage and of each index in runs side by side while the table is read on.
qint64 beginBulkCopyEnd(SqliteConnection& db)
{
    const qint64 cacheBefore = pragmaValue(db, QStringLiteral("cache_size"));   // pages, or -KiB
    db.query(QStringLiteral("PRAGMA threads=%1").arg(std::clamp(QThread::idealThreadCount(), 1, kSortThreads)));
    return cacheBefore;
}

// Each index reads the whole table again: where the file fits the build's cache, the table is
// read from the disk (mostly the WAL) once rather than once per index. A larger table is read
// through a small cache instead: SQLite sorts an index's keys in runs of the cache's size (one
// per helper thread), which must stay small.
void sizeCacheForIndexBuild(SqliteConnection& db)
{
    const qint64 pageKiB = std::max<qint64>(1, pragmaValue(db, QStringLiteral("page_size")) / 1024);
    const qint64 fileKiB = pragmaValue(db, QStringLiteral("page_count")) * pageKiB;
    db.execute(QStringLiteral("PRAGMA cache_size=-%1").arg(fileKiB <= kIndexBuildCacheKiB ? kIndexBuildCacheKiB : kSortRunKiB));
}

void restoreAfterBulkCopy(SqliteConnection& db, qint64 cacheBefore)
{
    db.query(QStringLiteral("PRAGMA threads=0"));
    db.execute(QStringLiteral("PRAGMA cache_size=%1").arg(cacheBefore));
}

// Moves what the stage still holds: into the list indexes where keepsListIndexes keeps them,
// or with the indexes dropped first, to be built again.
void moveRestOfBulkCopy(SqliteConnection& db)
{
    if (!hasStagedSongCopy(db))
        return;
    if (keepsListIndexes(db, db.query(QStringLiteral("SELECT count(*) AS n FROM ") + kStagedSongTable)
                                 .value(0)
                                 .value(QStringLiteral("n"))
                                 .toLongLong()))
        db.execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kIndexBuildCacheKiB));
    else
        dropSongListIndexes(db);
    moveStagedSongs(db, movedRowsPerCommit());
}

void buildSongBulkCopyIndexes(SqliteConnection& db)
{
    sizeCacheForIndexBuild(db);
    SqliteTransaction transaction(db);
    createSongListIndexes(db);
    transaction.commit();
}

} // namespace

void endSongBulkCopy(SqliteConnection& db)
{
    const qint64 cacheBefore = beginBulkCopyEnd(db);
    const auto restore = qScopeGuard([&] { restoreAfterBulkCopy(db, cacheBefore); });
    // A move that fails leaves the rows it did not move; the indexes are built all the same.
    std::exception_ptr error;
    try {
        moveRestOfBulkCopy(db);
    } catch (...) {
        error = std::current_exception();
    }
    dropStagedSongCopy(db);
    buildSongBulkCopyIndexes(db);
    settleCheckpoints(db);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<SongBulkCopy> beginSongBulkCopy(qint64 expectedSongs)
{
    co_return co_await requireAppDatabase()->run<SongBulkCopy>(
        [expectedSongs](SqliteConnection& connection) { return beginSongBulkCopy(connection, expectedSongs); });
}

namespace {

// A passive checkpoint on a connection of its own, which never blocks the writes going on
// meanwhile; `done` is finished when it ends.
void checkpointBeside(const QString& path, std::shared_ptr<QPromise<void>> done)
{
    workerPool().start([done, path] {
        runThisThreadBelowTheWindow(BackgroundPriority::pool);
        try {
            SqliteConnection connection(path);
            connection.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        } catch (const std::exception& error) {
            // What it left is copied by the closing checkpoint.
            logWarning(QStringLiteral("Background checkpoint failed: ") + QString::fromUtf8(error.what()));
        }
        done->finish();
    });
}

// Started once the copy's last page is staged: the rows still staged move into the table, then
// the indexes are built. The table's pages move from the WAL into the file while the indexes
// are built, and each index's pages while the next one is; `promise` is the last of these
// checkpoints.
QCoro::Task<> buildIndexesThenCheckpoint(std::shared_ptr<Database> db, QString path, std::shared_ptr<QPromise<void>> promise)
{
    // One checkpoint at a time: each index's pages follow as soon as the one before is done.
    QFuture<void> copying;
    const auto copyWhenIdle = [&copying, &path] {
        if (!copying.isFinished() && copying.isStarted())
            return;
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        copying = done->future();
        checkpointBeside(path, done);
    };
    copyWhenIdle();
    // One job for the rest of the move and one per index, each asked for when the one before is
    // done: the album, artist and playlist writes queued meanwhile wait for one of them, not for
    // all, so those steps go on with the server meanwhile. A stop between two leaves the songs
    // not moved to the next synchronisation and the indexes to ensureSongListIndexes. A move
    // that fails leaves the rows it did not move; the indexes are built all the same.
    std::exception_ptr error;
    const auto noteError = [&error] {
        if (!error)
            error = std::current_exception();
    };
    std::optional<qint64> cacheBefore;
    try {
        cacheBefore = co_await db->run<qint64>(&beginBulkCopyEnd);
        co_await db->run<void>(&moveRestOfBulkCopy);
        copyWhenIdle();
    } catch (...) {
        noteError();
    }
    try {
        co_await db->run<void>(&dropStagedSongCopy);
    } catch (...) {
        noteError();
    }
    try {
        co_await db->run<void>(&sizeCacheForIndexBuild);
        for (const QString& statement : songListIndexStatements()) {
            co_await db->run<void>([statement](SqliteConnection& connection) { connection.execute(statement); });
            copyWhenIdle();
        }
    } catch (...) {
        noteError();
    }
    try {
        if (cacheBefore)
            co_await db->run<void>([before = *cacheBefore](SqliteConnection& connection) { restoreAfterBulkCopy(connection, before); });
    } catch (...) {
        noteError();
    }
    if (!copying.isFinished())
        co_await copying;
    checkpointBeside(path, promise);
    if (error)
        std::rethrow_exception(error);
}

} // namespace

QCoro::Task<> endSongBulkCopy()
{
    const auto db = requireAppDatabase();
    const QString path = db->path();
    BulkCheckpoint& checkpoint = bulkCheckpoint();
    if (!isFileDatabase(path) || checkpoint.pending) {
        co_await db->run<void>([](SqliteConnection& connection) { endSongBulkCopy(connection); });
        co_return;
    }
    // The index build is not awaited here: the database runs it before anything asked of it
    // later, so the next steps' requests travel while it runs. settleSongBulkCopy raises its
    // failure.
    auto promise = std::make_shared<QPromise<void>>();
    checkpoint.running = promise->future();
    checkpoint.pending = true;
    promise->start();
    checkpoint.building.emplace(buildIndexesThenCheckpoint(db, path, promise));
}

QCoro::Task<> songBulkCopyBuilt()
{
    BulkCheckpoint& checkpoint = bulkCheckpoint();
    if (!checkpoint.building)
        co_return;
    QCoro::Task<> building = std::move(*checkpoint.building);
    checkpoint.building.reset();
    co_await std::move(building);
}

QCoro::Task<> settleSongBulkCopy()
{
    BulkCheckpoint& checkpoint = bulkCheckpoint();
    if (!checkpoint.pending)
        co_return;
    std::exception_ptr error;
    try {
        co_await songBulkCopyBuilt();
    } catch (...) {
        error = std::current_exception();
    }
    const QFuture<void> running = checkpoint.running;
    if (!running.isFinished())
        co_await running;
    checkpoint = {};
    if (auto db = appDatabase())
        co_await db->run<void>([](SqliteConnection& connection) { settleCheckpoints(connection); });
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> useWritePageCache() { return setPageCache(kWriteCacheKiB); }

QCoro::Task<> useInsertPageCache() { return setPageCache(kInsertCacheKiB); }

QCoro::Task<> useListPageCache() { return setPageCache(kPageCacheKiB); }

void refreshListStatistics(SqliteConnection& db)
{
    // A sample of each index is enough for the planner's choices, and reads a small part of it.
    db.query(QStringLiteral("PRAGMA analysis_limit=%1").arg(kAnalysisRows));
    for (const char* table : {"song", "album", "artist"})
        db.execute(QStringLiteral("ANALYZE ") + QLatin1String(table));
    db.query(QStringLiteral("PRAGMA analysis_limit=0"));
}

QCoro::Task<> refreshListStatistics()
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->run<void>([](SqliteConnection& connection) { refreshListStatistics(connection); });
}

} // namespace velorin
