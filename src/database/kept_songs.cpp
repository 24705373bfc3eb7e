/*
 * Removes from a section the songs that a walk did not come across, and the folders this leaves
 * without songs. keep gathers a key for each song read, and deleteNotKept compares the stored
 * songs with them. It must follow a complete walk: with nothing kept or spared, all songs of the
 * section are deleted.
 */
#include "database/kept_songs.h"

#include "database/schema.h"

#include <QHashFunctions>

#include <algorithm>

namespace velorin {

namespace {

// Hashes the same UTF-16 bytes with two seeds, and both must agree for a match. A collision could
// only spare a song, not delete a kept one.
std::pair<quint64, quint64> keyOf(QStringView itemId)
{
    const size_t bytes = size_t(itemId.size()) * sizeof(char16_t);
    return {qHashBits(itemId.utf16(), bytes, 0x51ed27), qHashBits(itemId.utf16(), bytes, 0x2545f491)};
}

const QString kSection = QStringLiteral("server_id = ? AND section_id = ?");

} // namespace

void KeptSongs::keep(const QList<SongRow>& songs)
{
    for (const SongRow& song : songs)
        m_items.push_back(keyOf(song.id));
}

int KeptSongs::deleteNotKept(SqliteConnection& connection, const QString& sectionId, const QString& serverId)
{
    // keep appends in the order of reading, but binary_search needs sorted keys.
    std::sort(m_items.begin(), m_items.end());
    QList<qint64> gone;
    SqliteStatement& select = connection.cached(QStringLiteral("SELECT rowid, item_id FROM song WHERE ") + kSection);
    select.bind({serverId, sectionId});
    while (select.step()) {
        if (!std::binary_search(m_items.begin(), m_items.end(), keyOf(select.columnText(1))))
            gone.append(select.columnInt64(0));
    }
    select.reset();
    m_items = {};
    SqliteTransaction transaction(connection);
    int removed = 0;
    for (const qint64 row : std::as_const(gone))
        removed += connection.execute(QStringLiteral("DELETE FROM song WHERE rowid = ?"), {row});
    // Starts from the folders that songs still lie in and climbs by parent_id. If A holds B and C
    // and only B has a song, B and A are used and C goes. UNION drops repeats, so the climb ends
    // even if parents form a loop. The songs must be deleted first.
    connection.execute(
        QStringLiteral("WITH RECURSIVE used(id) AS (SELECT DISTINCT folder_id FROM song WHERE ") + kSection
            + QStringLiteral(" AND folder_id IS NOT NULL UNION SELECT f.parent_id FROM folder f JOIN used ON f._id = used.id"
                             " WHERE f.parent_id IS NOT NULL) DELETE FROM folder WHERE ")
            + kSection + QStringLiteral(" AND _id NOT IN (SELECT id FROM used)"),
        {serverId, sectionId, serverId, sectionId});
    transaction.commit();
    // Counts songs only, not the folders.
    return removed;
}

QCoro::Task<int> KeptSongs::deleteNotKept(std::shared_ptr<KeptSongs> kept, QString sectionId, QString serverId,
                                         QStringList spared)
{
    // The job holds its own share of `kept`, so the list lives until it has run.
    co_return co_await requireAppDatabase()->run<int>([kept, sectionId, serverId, spared](SqliteConnection& connection) {
        for (const QString& itemId : spared)
            kept->m_items.push_back(keyOf(itemId));
        return kept->deleteNotKept(connection, sectionId, serverId);
    });
}

} // namespace velorin
