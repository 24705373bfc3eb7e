/*
 * Counts the songs, albums, artists and playlists of one server section with a single SELECT made
 * of four subqueries, which returns them as one row.
 */
#include "database/section_counts.h"

#include "database/schema.h"

namespace velorin {

// The texts are taken by value so they outlive the suspension at co_await.
QCoro::Task<SectionCounts> sectionCounts(QString sectionId, QString serverId)
{
    const auto db = appDatabase();
    if (!db)
        co_return SectionCounts{};
    // The closing bracket ends the subquery that each use opens. Numbered parameters let all four
    // share two bound values, server first, the reverse of the argument order.
    const QString of = QStringLiteral(" WHERE server_id = ?1 AND section_id = ?2)");
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT (SELECT count(*) FROM song") + of + QStringLiteral(" AS songs, (SELECT count(*) FROM album") + of
            + QStringLiteral(" AS albums, (SELECT count(*) FROM artist") + of
            + QStringLiteral(" AS artists, (SELECT count(*) FROM song_list") + of + QStringLiteral(" AS playlists"),
        {serverId, sectionId});
    SectionCounts counts;
    if (rows.isEmpty())
        co_return counts;
    const SqlRow& row = rows.first();
    counts.songs = row.value(QStringLiteral("songs")).toLongLong();
    counts.albums = row.value(QStringLiteral("albums")).toLongLong();
    counts.artists = row.value(QStringLiteral("artists")).toLongLong();
    counts.playlists = row.value(QStringLiteral("playlists")).toLongLong();
    co_return counts;
}

} // namespace velorin
