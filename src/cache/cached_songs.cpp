/*
 * Builds the list of songs that have a local file, drawn from two sources: downloads recorded in
 * the database and files found in the audio cache folder. The downloads are read first and their
 * row keys remembered, so that the pass over the cache folder can leave them out. That pass looks
 * up the song of each remaining file and keeps it if it belongs to the requested server and
 * section. The joined list is then filtered and sorted in memory, with comparators that give a
 * three-way result and leave the direction to the sort.
 */
#include "cache/cached_songs.h"

#include "cache/audio_cache.h"
#include "database/cached_file_path.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "server/data/data_support.h"
#include "server/data/filter_songs.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <random>

namespace velorin {
namespace {

// SQLite's order: NULL before every value.
template <typename T>
int compareOptional(const std::optional<T>& a, const std::optional<T>& b)
{
    // Two empty values give 0 and count as equal. An empty one against a set one gives 0 - 1 = -1,
    // so it goes first in ascending order and last in descending order.
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

template <typename T>
int compareValues(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    // QString::compare promises only the sign of its result, so comparing that with 0 brings it to
    // -1, 0 or 1.
    return compareValues(a->compare(*b), 0);
}

// Negative when `a` goes before `b` in the ascending form of the sort's key.
int compareKey(const SongRow& a, const SongRow& b, SortType sort)
{
    switch (sort) {
    case SortType::addTimeAsc:
    case SortType::addTimeDesc: return compareOptional(a.createTime, b.createTime);
    case SortType::nameAsc:
    case SortType::nameDesc: return compareText(a.titleAlpha, b.titleAlpha);
    case SortType::artistAsc:
    case SortType::artistDesc: return compareText(a.artistAlpha, b.artistAlpha);
    case SortType::albumAsc:
        // The album text decides last here: disc 1 track 2 of "B" goes before disc 1 track 3 of
        // "A". The descending form compares the album text alone, so it is not this order
        // reversed.
        if (int c = compareOptional(a.discNumber, b.discNumber))
            return c;
        if (int c = compareOptional(a.track, b.track))
            return c;
        return compareText(a.albumAlpha, b.albumAlpha);
    case SortType::albumDesc: return compareText(a.albumAlpha, b.albumAlpha);
    case SortType::starTimeAsc:
    case SortType::starTimeDesc: return compareOptional(a.starred, b.starred);
    case SortType::publishTimeAsc:
    case SortType::publishTimeDesc: return compareOptional(a.year, b.year);
    case SortType::playTimeAsc:
    case SortType::playTimeDesc: return compareOptional(a.lastPlayTime, b.lastPlayTime);
    case SortType::playCountAsc:
    case SortType::playCountDesc: return compareValues(a.playCount, b.playCount);
    case SortType::ratingDesc: return compareValues(a.rating, b.rating);
    case SortType::idAsc:
    case SortType::idDesc: return compareValues(a.rowKey, b.rowKey);
    // sortSongRows shuffles and returns before it compares, so this case only completes the
    // switch.
    case SortType::random: return 0;
    }
    return 0;
}

// compareKey knows only the ascending key, so a new descending sort type must be listed here too;
// otherwise it falls to the default and sorts ascending.
bool isDescending(SortType sort)
{
    switch (sort) {
    case SortType::addTimeDesc:
    case SortType::nameDesc:
    case SortType::artistDesc:
    case SortType::albumDesc:
    case SortType::starTimeDesc:
    case SortType::publishTimeDesc:
    case SortType::playTimeDesc:
    case SortType::playCountDesc:
    case SortType::ratingDesc:
    case SortType::idDesc: return true;
    default: return false;
    }
}

QString suffixOfPath(const QString& path)
{
    // A dot counts only after the last separator of either kind. In "music/a.b/song" the dot is at
    // 7 and the slash at 9, so the suffix is empty.
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return dot > slash ? path.mid(dot + 1) : QString();
}

} // namespace

void sortSongRows(QList<SongRow>& rows, SortType sortType)
{
    if (sortType == SortType::random) {
        std::shuffle(rows.begin(), rows.end(), std::mt19937(QRandomGenerator::global()->generate()));
        return;
    }
    const bool descending = isDescending(sortType);
    // Turning the sign, rather than reversing a sorted list, keeps rows with equal keys in their
    // incoming order in both directions. Equal keys must give false both ways, as std::stable_sort
    // needs a strict ordering.
    std::stable_sort(rows.begin(), rows.end(), [&](const SongRow& a, const SongRow& b) {
        const int c = compareKey(a, b, sortType);
        return descending ? c > 0 : c < 0;
    });
}

QCoro::Task<QList<SongRow>> cachedSongRows(QString serverId, QString sectionId)
{
    auto db = requireAppDatabase();
    // The local rows lead: led by the song table, SQLite walks the library's create-time index.
    const QString sql = QStringLiteral("SELECT a.*, ") + localSongColumns(QStringLiteral("b")) +
                        QStringLiteral(" FROM local_song b CROSS JOIN song a ON a._id = b._id"
                                       " WHERE b.cached_file_path IS NOT NULL AND a.server_id = ? AND a.section_id = ?"
                                       " ORDER BY a.create_time DESC");
    const SqlRows rows = co_await db->rawQuery(sql, {serverId, sectionId});
    QList<SongRow> out;
    out.reserve(rows.size());
    for (const SqlRow& row : rows)
        out.append(songFromRow(row));
    co_return out;
}

// The texts and filters are taken by value because they are used after a co_await, when a caller's
// temporaries may be gone.
QCoro::Task<PagedResult<SongRow>> cachedSongsPage(QString serverType, QString serverId, QString sectionId,
    std::optional<QList<FilterItem>> filters, int page, int pageSize, SortType sortType, QString cacheFolder)
{
    QList<SongRow> list;
    QSet<QString> listed;
    const QList<SongRow> downloads = co_await cachedSongRows(serverId, sectionId);
    for (SongRow row : downloads) {
        if (!row.local || !row.local->cachedFilePath)
            continue;
        // The database may still name a file that has since been deleted. Such a row is skipped
        // before it enters `listed`, so a cached copy of the same song can still take its place
        // below.
        const QFileInfo file(resolveCachedFilePath(*row.local->cachedFilePath));
        if (!file.isFile())
            continue;
        row.local->cacheFileSize = file.size();
        row.cacheFilePath = file.filePath();
        row.cacheFileSuffix = suffixOfPath(*row.local->cachedFilePath);
        listed.insert(row.rowKey);
        list.append(std::move(row));
    }

    // A song both downloaded and in the cache is listed once, as the download.
    for (const CachedSongFile& file : listCachedSongFiles(cacheFolder)) {
        if (file.songId.isEmpty() || listed.contains(file.songId))
            continue;
        std::optional<SongRow> row = co_await songById(file.songId);
        // The cache is shared by every server; only this server's and section's songs are listed.
        if (!row || row->serverId != serverId || row->sectionId != sectionId)
            continue;
        // A song that was never downloaded may have no local record. It gets one in this row only,
        // to hold the size; nothing is written to the database.
        if (!row->local)
            row->local = LocalSongRow{};
        row->local->id = row->rowKey;
        row->local->cacheFileSize = file.size;
        row->cacheFilePath = file.path;
        row->cacheFileSuffix = file.suffix;
        // Recording the key here as well skips a later cache file with the same song id, for
        // example one with another suffix.
        listed.insert(row->rowKey);
        list.append(std::move(*row));
    }

    QList<SongRow> kept = filterSongsInMemory(serverType, filters, list);
    sortSongRows(kept, sortType);
    // The page number and size are only echoed and nothing is sliced: 30 kept rows with a page
    // size of 10 still come back as 30 items.
    PagedResult<SongRow> result;
    result.items = std::move(kept);
    result.total = 0;
    result.page = page;
    result.pageSize = pageSize;
    co_return result;
}

QCoro::Task<PagedResult<SongRow>> cachedSongsPage(const MusicService& server,
    std::optional<QList<FilterItem>> filters, int page, int pageSize, SortType sortType)
{
    // `server` is read only here, before the first co_await; what follows works on the scope's
    // values.
    const ServerScope scope = scopeOf(server);
    co_return co_await cachedSongsPage(scope.serverType, scope.serverId, scope.sectionId, std::move(filters), page,
        pageSize, sortType, audioCacheFolder());
}

} // namespace velorin
