/*
 * Converts playlist order rows and playlist entries to and from SqlRow maps keyed by column name.
 * Reading is strict: a column that is absent, NULL or of another type throws instead of giving a
 * default.
 */
#include "database/playlist_rows.h"

#include "database/row_values.h"

namespace velorin {

SqlRow LocalPlaylistRow::toRow() const
{
    return {{"_id", id}, {"order_index", orderIndex}};
}

LocalPlaylistRow LocalPlaylistRow::fromRow(const SqlRow& row)
{
    return {column::requiredText(row, "_id"), column::requiredInt(row, "order_index")};
}

SqlRow SongListRelationRow::toRow() const
{
    return {
        {"song_list_id", songListId},
        {"song_list_name", songListName},
        {"song_id", songId},
        {"song_title", songTitle},
        {"list_index", listIndex},
        {"remove_id", removeId},
    };
}

SongListRelationRow SongListRelationRow::fromRow(const SqlRow& row)
{
    // Values fill the struct by position, so their order must follow its members; two swapped
    // texts would still compile.
    return {column::requiredText(row, "song_list_id"), column::requiredText(row, "song_list_name"),
            column::requiredText(row, "song_id"), column::requiredText(row, "song_title"),
            column::requiredInt(row, "list_index"), column::requiredText(row, "remove_id")};
}

} // namespace velorin
