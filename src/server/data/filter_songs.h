#pragma once

#include "database/song_row.h"
#include "database/sql_filters.h"
#include "server/music_service.h"

#include <QList>
#include <optional>

namespace velorin {

// The songs that pass every filter item, in their order; the same list without items.
// Tested kinds: keyword (lower-cased title, artists joined with "/" or album), favorite,
// multipleVersions, stars (halved on a rating scale of 10), decade (1970 without a year) and
// fileType (upper-cased suffix); the other kinds pass every song.
QList<SongRow> filterSongsInMemory(const MusicService& server, const std::optional<QList<FilterItem>>& filters,
    const QList<SongRow>& songs);
QList<SongRow> filterSongsInMemory(const QString& serverType, const std::optional<QList<FilterItem>>& filters,
    const QList<SongRow>& songs);

} // namespace velorin
