#pragma once

#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/song_row.h"

#include <QList>

#include <optional>

namespace velorin {

// A library item changed locally (a play report, a favourite or a rating); one field is set.
// Open lists and the play queue replace their copy of the item.
struct LibraryItemChangedEvent {
    std::optional<SongRow> song;
    std::optional<QList<SongRow>> songs;
    std::optional<ArtistRow> artist;
    std::optional<AlbumRow> album;
};

} // namespace velorin
