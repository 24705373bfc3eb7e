#include "database/row_deletes.h"

#include "database/schema.h"

namespace velorin {

namespace {

const QString kSection = QStringLiteral("server_id = ? AND section_id = ?");
const QString kItem = QStringLiteral("server_id = ? AND section_id = ? AND item_id = ?");
const QString kStale = QStringLiteral("server_id = ? AND section_id = ? AND (sync_id IS NULL OR sync_id != ?)");

QCoro::Task<int> removeRows(QString table, QString where, QVariantList args)
{
    auto db = requireAppDatabase();
    co_return co_await db->remove(table, where, args);
}

} // namespace

QCoro::Task<int> deleteSongList(QString itemId, QString sectionId, QString serverId)
{
    return removeRows("song_list", kItem, {serverId, sectionId, itemId});
}

QCoro::Task<int> deleteSongListsOfSection(QString sectionId, QString serverId)
{
    return removeRows("song_list", kSection, {serverId, sectionId});
}

QCoro::Task<int> deleteSongsOfSection(QString sectionId, QString serverId)
{
    return removeRows("song", kSection, {serverId, sectionId});
}

QCoro::Task<int> deleteSongByItemId(QString itemId, QString sectionId, QString serverId)
{
    return removeRows("song", kItem, {serverId, sectionId, itemId});
}

QCoro::Task<int> deleteStaleArtists(QString syncId, QString sectionId, QString serverId)
{
    return removeRows("artist", kStale, {serverId, sectionId, syncId});
}

QCoro::Task<int> deleteStaleAlbums(QString syncId, QString sectionId, QString serverId)
{
    return removeRows("album", kStale, {serverId, sectionId, syncId});
}

QCoro::Task<int> deleteAlbumRow(QString albumItemId, QString sectionId, QString serverId)
{
    return removeRows("album", kItem, {serverId, sectionId, albumItemId});
}

bool canListAllSongs(const QString& serverType, bool legacyAuthentication)
{
    return !(serverType == QLatin1String("subsonic") && legacyAuthentication);
}

} // namespace velorin
