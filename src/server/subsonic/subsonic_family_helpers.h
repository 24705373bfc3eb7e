#pragma once

#include "model/artist.h"
#include "model/paged_result.h"
#include "server/music_service_types.h"

#include <QString>

namespace velorin {

// The id a rating goes to: the song, else the album, else the artist.
QString ratingTargetId(const RatingTarget& target);

// The artist an artist-detail call starts from before the server has said anything.
Artist placeholderArtist(const QString& artistId, const QString& serverId, const QString& serverType);

} // namespace velorin
