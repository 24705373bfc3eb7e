#pragma once

#include "base/clock.h"
#include "model/album.h"
#include "model/artist.h"
#include "model/genre.h"
#include "model/playlist.h"
#include "model/song.h"

#include <QJsonObject>

namespace velorin {

// Readers of one object of a Navidrome JSON reply (serverType "navidrome", sectionId "default").
// A value of the wrong type or a missing required value throws ReadError. `clock` gives the time
// used where the reply has no creation date.

// Subsonic API objects.
Song parseNavidromeSubsonicSong(const QJsonObject& object, const QString& serverId,
                                const Clock& clock = Clock::system());
Artist parseNavidromeArtist(const QJsonObject& object, const QString& serverId);
Genre parseNavidromeGenre(const QJsonObject& object, const QString& serverId);

// Native API objects.
Song parseNavidromeSong(const QJsonObject& object, const QString& serverId);
Album parseNavidromeAlbum(const QJsonObject& object, const QString& serverId, const Clock& clock = Clock::system());
Artist parseNavidromeNativeArtist(const QJsonObject& object, const QString& serverId);
Playlist parseNavidromePlaylist(const QJsonObject& object, const QString& serverId,
                                const Clock& clock = Clock::system());

} // namespace velorin
