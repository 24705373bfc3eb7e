/*
 * Converts albums between the server's record, the in-memory row and the database columns.
 * fromServer bounds the texts and builds a new row; fromRow and toRow are counterparts that must
 * agree on column names and on how lists, dates and absent values are written.
 */
#include "database/album_row.h"

#include "database/row_values.h"
#include "model/text_bounds.h"

namespace velorin {

// The row key is built from server type, server, section and item id, so these four together
// identify a row.
AlbumRow::AlbumRow(const Album& album, std::optional<QString> sync)
    : Album(album)
    , rowKey(rowKeyOf(album.serverType, album.serverId, album.sectionId, album.id))
    , syncId(std::move(sync))
{
}

AlbumRow AlbumRow::fromServer(const Album& album, std::optional<QString> syncId)
{
    // Bounded on a copy before construction, so the key and the stored columns come from the same
    // values.
    Album bounded = album;
    boundRecordTexts(bounded);
    return AlbumRow(std::move(bounded), std::move(syncId));
}

AlbumRow AlbumRow::fromRow(const SqlRow& row)
{
    Album album;
    const QString key = column::requiredText(row, "_id");
    album.serverType = column::requiredText(row, "server_type");
    album.serverId = column::requiredText(row, "server_id");
    album.sectionId = column::requiredText(row, "section_id");
    album.id = column::requiredText(row, "item_id");
    album.title = column::requiredText(row, "title");
    album.artists = fromListText(row.value("artist"));
    album.albumArtists = fromListText(row.value("album_artist"));
    album.year = column::requiredInt(row, "year");
    album.coverArtId = column::requiredText(row, "cover_art_id");
    album.rating = column::realOrZero(row, "rating");
    album.starred = parseDateText(row.value("starred"));
    album.duration = column::requiredInt(row, "duration");
    // A missing or unreadable creation time becomes the moment of loading, so such a row can get a
    // different time on each read; `starred` stays empty instead.
    album.createdTime = parseDateText(row.value("create_time")).value_or(QDateTime::currentDateTime());
    album.artistIds = fromListText(row.value("artist_id"));
    album.albumArtistIds = fromListText(row.value("album_artist_id"));
    album.songCount = column::requiredInt(row, "song_count");

    AlbumRow result(album, column::optionalText(row, "sync_id"));
    // The stored key replaces the one the constructor derived, so toRow writes back the `_id` that
    // was read.
    result.rowKey = key;
    result.cachedCoverArtPath = column::optionalText(row, "cached_cover_art_path");
    result.cachedCoverArtMd5 = column::optionalText(row, "cached_cover_art_md5");
    // The title_alpha and artist_alpha columns are not read above; this runs last, on the finished
    // record.
    computeAlbumSortKeys(result);
    return result;
}

SqlRow AlbumRow::toRow() const
{
    // Empty album artists and their ids are stored as NULL, while empty artists and artist ids
    // still go through toListText.
    return {
        {"_id", rowKey},
        {"server_type", serverType},
        {"server_id", serverId},
        {"section_id", sectionId},
        {"item_id", id},
        {"title", title},
        {"artist", toListText(artists)},
        {"album_artist", albumArtists.isEmpty() ? QVariant() : QVariant(toListText(albumArtists))},
        {"year", year},
        {"cover_art_id", coverArtId},
        {"rating", rating},
        {"starred", dateValue(starred)},
        {"duration", duration},
        {"create_time", dateValue(createdTime)},
        {"artist_id", toListText(artistIds)},
        {"album_artist_id", albumArtistIds.isEmpty() ? QVariant() : QVariant(toListText(albumArtistIds))},
        {"song_count", songCount},
        {"cached_cover_art_path", optionalValue(cachedCoverArtPath)},
        {"cached_cover_art_md5", optionalValue(cachedCoverArtMd5)},
        {"title_alpha", optionalValue(titleAlpha)},
        {"artist_alpha", optionalValue(artistAlpha)},
        {"sync_id", optionalValue(syncId)},
    };
}

std::optional<QString> AlbumRow::albumArtistText() const
{
    if (albumArtists.isEmpty())
        return std::nullopt;
    // Two names "A" and "B" give "A/B"; an album without album artists gives nullopt, not an empty
    // text.
    return albumArtists.join(QLatin1Char('/'));
}

AlbumRow albumFromServer(const Album& album)
{
    return AlbumRow::fromServer(album);
}

} // namespace velorin
