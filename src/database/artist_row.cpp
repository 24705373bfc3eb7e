/*
 * Converts artists between the model's form and rows of the artist table. A server's record enters
 * through fromServer, which bounds its texts first; a stored row enters through fromRow, which
 * takes the values as saved. Both end in the constructor, which settles the row key. toRow writes
 * the same column names that fromRow reads, so a column added to one has to be added to the other.
 */
#include "database/artist_row.h"

#include "database/row_values.h"
#include "model/text_bounds.h"

namespace velorin {

// A key that is present but empty is kept as it is; only an absent one is replaced by the
// composite.
ArtistRow::ArtistRow(const Artist& artist, std::optional<QString> key, std::optional<QString> sync)
    : Artist(artist)
    , rowKey(key ? *key : rowKeyOf(artist.serverType, artist.serverId, artist.sectionId, artist.itemId))
    , syncId(std::move(sync))
{
}

ArtistRow ArtistRow::fromServer(const Artist& artist, std::optional<QString> syncId)
{
    // Bounding comes before the constructor, so the key is built from the same ids the row will
    // hold.
    Artist bounded = artist;
    boundRecordTexts(bounded);
    return ArtistRow(std::move(bounded), std::nullopt, std::move(syncId));
}

ArtistRow ArtistRow::fromRow(const SqlRow& row)
{
    Artist artist;
    // The stored key is carried over, not rebuilt from the four id columns.
    const std::optional<QString> key = column::optionalText(row, "_id");
    artist.serverType = column::requiredText(row, "server_type");
    artist.serverId = column::requiredText(row, "server_id");
    artist.sectionId = column::requiredText(row, "section_id");
    artist.itemId = column::requiredText(row, "item_id");
    artist.name = column::requiredText(row, "name");
    artist.biography = column::optionalText(row, "biography");
    artist.albumCount = column::requiredInt(row, "album_count");
    artist.songCount = column::optionalInt(row, "song_count");
    artist.playCount = column::optionalInt(row, "play_count");
    artist.rating = column::optionalInt(row, "rating");
    artist.size = column::optionalReal(row, "size");
    artist.artistImageUrl = column::optionalText(row, "artist_image_url");
    artist.indexType = column::requiredText(row, "index_type");
    artist.playDate = parseDateText(row.value("play_date"));
    artist.starred = parseDateText(row.value("starred"));
    return ArtistRow(artist, key, column::optionalText(row, "sync_id"));
}

SqlRow ArtistRow::toRow() const
{
    return {
        {"_id", rowKey},
        {"server_type", serverType},
        {"server_id", serverId},
        {"section_id", sectionId},
        {"item_id", itemId},
        {"name", name},
        {"biography", optionalValue(biography)},
        {"album_count", albumCount},
        {"song_count", optionalValue(songCount)},
        {"play_count", optionalValue(playCount)},
        {"rating", optionalValue(rating)},
        {"size", optionalValue(size)},
        {"artist_image_url", optionalValue(artistImageUrl)},
        {"index_type", indexType},
        {"play_date", dateValue(playDate)},
        {"starred", dateValue(starred)},
        {"sync_id", optionalValue(syncId)},
    };
}

ArtistRow artistFromServer(const Artist& artist)
{
    return ArtistRow::fromServer(artist);
}

ArtistRow artistFromRow(const SqlRow& row)
{
    return ArtistRow::fromRow(row);
}

int compareArtistRowsByIndex(const ArtistRow& a, const ArtistRow& b)
{
    // Case counts: "Z" (0x5A) comes before "a" (0x61), so that pair gives a negative result.
    return QString::compare(a.indexType, b.indexType, Qt::CaseSensitive);
}

} // namespace velorin
