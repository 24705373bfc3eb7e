#pragma once

#include <QString>

namespace velorin {

// Query texts of the playlist edits that repeat one key. Each value is percent-encoded as a
// URL query value: unreserved characters stay, every other UTF-8 byte becomes %XX.

// "id=" + id, nothing behind it (the Navidrome removal joins these with "&").
QString idQueryPart(const QString& entryId);
// "songIndexToRemove=" + position + "&".
QString removeIndexQueryPart(const QString& position);
// "songIdToAdd=" + id + "&".
QString addSongQueryPart(const QString& songId);

} // namespace velorin
