/*
 * Reads and writes `local_song` rows and changes the status of `download_task` rows, each step a
 * coroutine on the application database. Whole-row replaces stand beside writes that touch one
 * column and leave what other steps stored in the rest. repairLocalSongPaths joins the two tables
 * with the disk: it reads the rows that have a path, finishes a stopped download where it can, and
 * saves the rows whose path it had to clear.
 */
#include "database/local_song_store.h"

#include "base/logging.h"
#include "database/cached_file_path.h"
#include "database/schema.h"
#include "model/enums.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velorin {

namespace {

const QString kLocalSong = QStringLiteral("local_song");

QList<LocalSongRow> localRows(const SqlRows& rows)
{
    QList<LocalSongRow> result;
    result.reserve(rows.size());
    for (const SqlRow& row : rows)
        result.append(LocalSongRow::fromRow(row));
    return result;
}

QVariantList toArgs(const QStringList& values)
{
    QVariantList args;
    args.reserve(values.size());
    for (const QString& v : values)
        args.append(v);
    return args;
}

// Sets one column (a program constant) of a song's row, creating the row when the song has none.
QString upsertColumn(const QString& column)
{
    // On a conflict `excluded` names the row that could not be inserted, so only this column takes
    // the new value. The name becomes part of the SQL text and must not come from input; callers
    // bind the key first, then the value.
    return QStringLiteral("INSERT INTO local_song (_id, %1) VALUES (?, ?) ON CONFLICT(_id) DO UPDATE SET %1 = excluded.%1")
        .arg(column);
}

qlonglong statusValue(DownloadStatus status)
{
    return qlonglong(static_cast<int>(status));
}

} // namespace

// Replace drops a stored row with the same `_id` before inserting, so a column the new row leaves
// out does not survive. A change to one column belongs in the upserts below.
QCoro::Task<qint64> saveLocalSong(LocalSongRow row)
{
    auto db = requireAppDatabase();
    co_return co_await db->insert(kLocalSong, row.toRow(), ConflictAlgorithm::replace);
}

QCoro::Task<std::optional<LocalSongRow>> localSongById(QString songKey)
{
    auto db = requireAppDatabase();
    QueryOptions options;
    options.where = QStringLiteral("_id = ?");
    options.whereArgs = {songKey};
    const SqlRows rows = co_await db->query(kLocalSong, options);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return LocalSongRow::fromRow(rows.first());
}

QCoro::Task<> saveLocalSongs(QList<LocalSongRow> rows)
{
    auto db = requireAppDatabase();
    Batch batch;
    for (const LocalSongRow& row : rows)
        batch.insert(kLocalSong, row.toRow(), ConflictAlgorithm::replace);
    co_await db->commit(std::move(batch), false);
}

QCoro::Task<> updateLyricOffset(QString songKey, qint64 offsetMs)
{
    auto db = requireAppDatabase();
    co_await db->execute(upsertColumn(QStringLiteral("lyric_offset")), {songKey, offsetMs});
}

QCoro::Task<> saveLyricOf(QString songKey, QString lyric)
{
    auto db = requireAppDatabase();
    co_await db->execute(upsertColumn(QStringLiteral("saved_lyrics")), {songKey, lyric});
}

QCoro::Task<> markRecommended(QStringList songKeys, QString dateKey)
{
    auto db = requireAppDatabase();
    Batch batch;
    // One SQL text serves the whole batch; only the key differs from entry to entry.
    const QString upsert = upsertColumn(QStringLiteral("recommend_date"));
    for (const QString& key : songKeys)
        batch.execute(upsert, {key, dateKey});
    if (!batch.isEmpty())
        co_await db->commit(std::move(batch), false);
}

QCoro::Task<> recordDownloadedFile(QString songKey, QString path)
{
    auto db = requireAppDatabase();
    co_await db->execute(QStringLiteral("INSERT INTO local_song (_id, cached_file_path) VALUES (?, ?) "
                                        "ON CONFLICT(_id) DO UPDATE SET cached_file_path = excluded.cached_file_path"),
                         {songKey, path});
}

QCoro::Task<bool> isRecordedFile(QString path)
{
    auto db = requireAppDatabase();
    co_return co_await db->count(QStringLiteral("SELECT COUNT(*) FROM local_song WHERE cached_file_path = ?"), {path}) > 0;
}

QCoro::Task<bool> saveLyricIfNone(QString songKey, QString lyric)
{
    auto db = requireAppDatabase();
    // The check is part of the WHERE clause, so no other write can come between test and store. A
    // row holding NULL or '' counts 1 and gives true; a row with a lyric, or no row, counts 0 and
    // gives false. Unlike saveLyricOf, this creates no row.
    co_return co_await db->update(kLocalSong, {{QStringLiteral("saved_lyrics"), lyric}},
                                  QStringLiteral("_id = ? AND (saved_lyrics IS NULL OR saved_lyrics = '')"), {songKey})
        > 0;
}

QCoro::Task<QList<LocalSongRow>> localSongsByIds(QStringList songKeys)
{
    auto db = requireAppDatabase();
    // Returns before an IN list without keys would be built.
    if (songKeys.isEmpty())
        co_return {};
    QueryOptions options;
    options.where = sql::inList(QStringLiteral("_id"), songKeys.size());
    options.whereArgs = toArgs(songKeys);
    co_return localRows(co_await db->query(kLocalSong, options));
}

QCoro::Task<int> deleteLocalSongs(QStringList songKeys)
{
    auto db = requireAppDatabase();
    co_return co_await db->remove(kLocalSong, sql::inList(QStringLiteral("_id"), songKeys.size()), toArgs(songKeys));
}

QCoro::Task<QList<LocalSongRow>> localSongsWithCachedFile()
{
    auto db = requireAppDatabase();
    QueryOptions options;
    // repairLocalSongPaths dereferences the path of each row returned here and relies on this
    // filter.
    options.where = QStringLiteral("cached_file_path IS NOT NULL");
    co_return localRows(co_await db->query(kLocalSong, options));
}

QCoro::Task<> repairLocalSongPaths()
{
    const QList<LocalSongRow> rows = co_await localSongsWithCachedFile();
    auto db = requireAppDatabase();
    QList<LocalSongRow> missing;
    for (LocalSongRow row : rows) {
        // The resolved path serves the checks only: a row whose file exists keeps its stored text,
        // relative or not.
        const QString path = resolveCachedFilePath(*row.cachedFilePath);
        if (QFileInfo::exists(path))
            continue;
        // The record of a download is written once its file is complete, and its task goes only
        // after the file is in place: a stop in between leaves the whole file under its partial name.
        if (QDir::isAbsolutePath(path) && QFileInfo::exists(partialDownloadPath(path))
            && co_await db->count(QStringLiteral("SELECT COUNT(*) FROM download_task WHERE _id = ?"), {row.id}) > 0
            && QFile::rename(partialDownloadPath(path), path)) {
            logInfo(QStringLiteral("完成中断的下载: ") + path);
            continue;
        }
        // Reached when the file is missing and could not be completed. The conditions above run in
        // order: the database is asked only when a partial file exists, and the rename comes last
        // because it changes the disk. If it fails, the path is cleared too.
        row.cachedFilePath.reset();
        missing.append(row);
    }
    if (missing.isEmpty())
        co_return;
    co_await saveLocalSongs(missing);
    logInfo(QStringLiteral("修正本地音乐路径: %1 条").arg(missing.size()));
}

QCoro::Task<int> resumeDownloadTasks(std::optional<QString> taskId)
{
    auto db = requireAppDatabase();
    const QVariantMap values{{"download_status", statusValue(DownloadStatus::pending)}};
    if (taskId)
        co_return co_await db->update("download_task", values, QStringLiteral("_id = ?"), {*taskId});
    // Tasks already pending or downloading are not touched, while a task named by id is set
    // whatever its status.
    co_return co_await db->update("download_task", values, QStringLiteral("download_status IN (?,?)"),
        {statusValue(DownloadStatus::paused), statusValue(DownloadStatus::failed)});
}

QCoro::Task<int> pauseDownloadTasks(std::optional<QString> taskId)
{
    auto db = requireAppDatabase();
    const QVariantMap values{{"download_status", statusValue(DownloadStatus::paused)}};
    if (taskId)
        co_return co_await db->update("download_task", values, QStringLiteral("_id = ?"), {*taskId});
    // A failed task stays failed here. After a resume of all tasks it is pending, though, so a
    // following pause of all leaves it paused.
    co_return co_await db->update("download_task", values, QStringLiteral("download_status IN (?,?)"),
        {statusValue(DownloadStatus::pending), statusValue(DownloadStatus::downloading)});
}

} // namespace velorin
