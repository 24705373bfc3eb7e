#pragma once

#include "database/artist_row.h"

#include <QString>

#include <optional>

namespace velorin {

// The artist an opener has just asked its server for, held for the page it opens so that the page
// does not ask again. One artist at a time: a later hand-over replaces an earlier one.
void handOverArtistDetail(const QString& serverId, const ArtistRow& artist);
// The artist handed over for this server and item, once; none when another or none was.
std::optional<ArtistRow> takeHandedOverArtistDetail(const QString& serverId, const QString& itemId);

} // namespace velorin
