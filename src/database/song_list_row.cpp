/*
 * Converts playlists between the server's model, the SongListRow type and the row maps of table
 * song_list. Both ways in end in the constructor, which derives the key from the playlist's ids,
 * and toRow writes that key as `_id`.
 */
#include "database/song_list_row.h"

#include "database/row_values.h"
#include "model/text_bounds.h"

namespace velorin {

SongListRow::SongListRow(const Playlist& playlist, std::optional<QString> sync)
    : Playlist(playlist)
    , listKey(rowKeyOf(playlist.serverType, playlist.serverId, playlist.sectionId, playlist.itemId))
    , syncId(std::move(sync))
{
}

// Bounds a copy before constructing, so the key is joined from the same texts that are stored.
SongListRow SongListRow::fromServer(const Playlist& playlist)
{
    Playlist bounded = playlist;
    boundRecordTexts(bounded);
    return SongListRow(std::move(bounded));
}

// The `_id` column is not read; the key is built again from the four id columns. A missing id or
// count fails, while a missing name or owner reads as empty.
SongListRow SongListRow::fromRow(const SqlRow& row)
{
    // One "now" for both dates, so a row without dates reads as created when last updated.
    const QDateTime now = QDateTime::currentDateTime();
    Playlist playlist;
    playlist.serverType = column::requiredText(row, "server_type");
    playlist.serverId = column::requiredText(row, "server_id");
    playlist.sectionId = column::requiredText(row, "section_id");
    playlist.itemId = column::requiredText(row, "item_id");
    playlist.name = column::textOrEmpty(row, "name");
    playlist.owner = column::textOrEmpty(row, "owner");
    playlist.rules = column::optionalText(row, "rules");
    playlist.createTime = parseDateText(row.value("create_time")).value_or(now);
    playlist.updateTime = parseDateText(row.value("update_time")).value_or(now);
    playlist.songCount = column::requiredInt(row, "songCount");
    playlist.duration = column::requiredInt(row, "duration");
    // Only a stored 1 means public; NULL, a missing column or another number reads as private.
    const QVariant isPublic = row.value("public");
    playlist.isPublic = isPublic.isValid() && !isPublic.isNull() && isPublic.toLongLong() == 1;
    return SongListRow(playlist, column::optionalText(row, "sync_id"));
}

// `songs` is not written. Absent optionals become NULL, which fromRow turns back into absent.
SqlRow SongListRow::toRow() const
{
    return {
        {"_id", listKey},
        {"server_type", serverType},
        {"server_id", serverId},
        {"section_id", sectionId},
        {"item_id", itemId},
        {"name", name},
        {"songCount", songCount},
        {"duration", duration},
        {"rules", optionalValue(rules)},
        {"public", isPublic ? 1 : 0},
        {"owner", owner},
        {"create_time", dateValue(createTime)},
        {"update_time", dateValue(updateTime)},
        {"sync_id", optionalValue(syncId)},
    };
}

SongListRow songListFromServer(const Playlist& playlist)
{
    return SongListRow::fromServer(playlist);
}

SongListRow songListFromRow(const SqlRow& row)
{
    return SongListRow::fromRow(row);
}

} // namespace velorin
