/*
 * Small helpers without state: they work on their arguments alone and send nothing.
 */
#include "server/subsonic/subsonic_family_helpers.h"

namespace velorin {

QString ratingTargetId(const RatingTarget& target)
{
    if (target.songId)
        return *target.songId;
    if (target.albumId)
        return *target.albumId;
    // With none of the three ids set, the result is a null string rather than an error.
    return target.artistId.value_or(QString());
}

Artist placeholderArtist(const QString& artistId, const QString& serverId, const QString& serverType)
{
    Artist artist;
    artist.itemId = artistId;
    artist.name = QString();
    artist.sectionId = QStringLiteral("default");
    artist.serverId = serverId;
    artist.serverType = serverType;
    return artist;
}

} // namespace velorin
