#include "server/data/recommendations.h"

#include "database/local_song_store.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "server/data/data_support.h"
#include "server/data/filter_songs.h"
#include "server/data/song_data.h"

namespace velorin {

QCoro::Task<PagedResult<SongRow>> recommendedSongs(std::shared_ptr<MusicService> server, SortType sortType,
    qint64 maxDurationSeconds, int count, QString dateKey, bool force, std::optional<QList<FilterItem>> filters)
{
    const ServerScope scope = scopeOf(*server);
    QList<SongRow> set = co_await songsRecommendedOn(dateKey, sortType, scope.sectionId, scope.serverId);
    if (set.size() < count || force) {
        co_await clearRecommendations(scope.sectionId, scope.serverId);
        SongsOptions options;
        options.filters = QList<FilterItem>{{FilterType::maxDuration, maxDurationSeconds}};
        options.sortTypes = sortList({SortType::random});
        // The draw has stored the songs; only their mark is written, never a whole local row read
        // earlier, which would undo a lyric or cache path another step saved in between.
        const PagedResult<SongRow> drawn = co_await songs(server, count, options);
        QStringList keys;
        for (const SongRow& song : drawn.items)
            keys << song.rowKey;
        co_await markRecommended(keys, dateKey);
        set = co_await songsRecommendedOn(dateKey, sortType, scope.sectionId, scope.serverId);
    }
    if (set.size() < count)
        set.clear();
    PagedResult<SongRow> result;
    result.items = filterSongsInMemory(scope.serverType, filters, set);
    result.total = result.items.size();
    result.page = 1;
    result.pageSize = count;
    co_return result;
}

QCoro::Task<QList<SongRow>> songsRecommendedOn(QString dateKey, SortType sortType, QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    const QString order = sortType == SortType::random ? QStringLiteral("random()") : QStringLiteral("a.") + songOrderBy(sortType);
    // The few local rows lead (CROSS JOIN fixes the order): led by the song table, SQLite walks
    // the whole library in the sort's index to find them, half a second at 100,000 songs.
    const QString text = QStringLiteral("SELECT a.*, ") + localSongColumns(QStringLiteral("b"))
        + QStringLiteral(" FROM local_song b CROSS JOIN song a ON a._id = b._id"
                         " WHERE b.recommend_date = ? AND a.server_id = ? AND a.section_id = ? ORDER BY ")
        + order;
    QList<SongRow> result;
    for (const SqlRow& row : co_await db->rawQuery(text, {dateKey, serverId, sectionId}))
        result.append(songFromRow(row));
    co_return result;
}

QCoro::Task<> clearRecommendations(QString sectionId, QString serverId)
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->execute(QStringLiteral("UPDATE local_song SET recommend_date = NULL WHERE _id IN"
                                        " (SELECT _id FROM song WHERE server_id = ? AND section_id = ?)"),
        {serverId, sectionId});
}

} // namespace velorin
