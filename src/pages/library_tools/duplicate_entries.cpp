/*
 * Ranks the copies of a song by the weighted reasons for keeping each one. leaderOf() first finds
 * the row with the highest bit rate and the one with the earliest year, along with their ties. One
 * pass then turns every row into an entry with its reasons, and a stable sort orders the entries
 * by score().
 */
#include "pages/library_tools/duplicate_entries.h"

#include <algorithm>

namespace velorin {
namespace {

// The row that leads by `better`, and how many rows tie with it; rows `skip` leaves out take no part.
template <class Value, class Better, class Skip>
std::pair<qsizetype, int> leaderOf(const QList<SongRow>& rows, Value value, Better better, Skip skip)
{
    qsizetype leader = -1;
    int count = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (skip(rows[i]))
            continue;
        // A better row restarts the tie count. Bit rates 128, 320, 320 end with leader 1 and count
        // 2; if every row is skipped, the result is -1 and 0.
        if (leader < 0 || better(value(rows[i]), value(rows[leader]))) {
            leader = i;
            count = 1;
        } else if (value(rows[i]) == value(rows[leader])) {
            ++count;
        }
    }
    return {leader, count};
}

} // namespace

int DuplicateEntry::score() const
{
    int sum = 0;
    for (RateReason reason : reasons)
        sum += rateReasonWeight(reason);
    return sum;
}

QList<DuplicateEntry> rankDuplicateEntries(const QList<SongRow>& rows, const QList<qint64>& playlistCounts)
{
    const auto [bitRateLeader, bitRateTies] = leaderOf(
        rows, [](const SongRow& r) { return r.bitRate; }, std::greater<qint64>(), [](const SongRow&) { return false; });
    // A missing year counts as 0 and is skipped, or it would win as the earliest. Years 0, 2005,
    // 1999 give leader 2.
    const auto [releaseLeader, releaseTies] = leaderOf(
        rows, [](const SongRow& r) { return r.year.value_or(0); }, std::less<qint64>(),
        [](const SongRow& r) { return r.year.value_or(0) == 0; });

    QList<DuplicateEntry> entries;
    entries.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SongRow& row = rows[i];
        DuplicateEntry entry;
        entry.rowKey = row.rowKey;
        entry.itemId = row.id;
        entry.title = row.title;
        entry.album = row.album;
        // A count list shorter than rows is allowed; rows beyond its end count as being in no
        // playlist.
        entry.playlistCount = i < playlistCounts.size() ? playlistCounts[i] : 0;
        entry.path = row.path;
        entry.createTime = row.createTime;
        // Only a sole leader earns the reason: with two copies at the top bit rate, neither gets
        // it.
        if (i == bitRateLeader && bitRateTies == 1)
            entry.reasons << RateReason::maxBitrate;
        if (row.starred)
            entry.reasons << RateReason::loved;
        if (row.title == row.album)
            entry.reasons << RateReason::sameAlbumName;
        if (i == releaseLeader && releaseTies == 1)
            entry.reasons << RateReason::earliestReleaseDate;
        if (entry.playlistCount > 0)
            entry.reasons << RateReason::inPlaylist;
        entries.append(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DuplicateEntry& a, const DuplicateEntry& b) { return a.score() > b.score(); });
    return entries;
}

} // namespace velorin
