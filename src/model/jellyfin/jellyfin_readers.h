#pragma once

#include "base/clock.h"
#include "model/album.h"
#include "model/artist.h"
#include "model/folder.h"
#include "model/playlist.h"
#include "model/song.h"

#include <QJsonObject>

namespace velorin {

// Readers of one item object of a Jellyfin or Emby reply. Both kinds answer with the same item
// shape; the Emby flag picks the server type and the few fields that differ. A value of the
// wrong type or a missing required value throws ReadError. `clock` gives the time of reading,
// used for "starred" and for missing dates. A cover (a song's or album's `coverArtId`, an
// artist's `artistImageUrl`) is the picture the server says the item shows
// (`primaryPicturePath`), and none when it gave none.

// "MediaSources" (a list) and "UserData" (an object) must be present.
Song parseJellyfinSong(const QJsonObject& item, const QString& sectionId, const QString& serverId,
                       bool emby = false, const Clock& clock = Clock::system());
// "UserData" with "IsFavorite" must be present.
Album parseJellyfinAlbum(const QJsonObject& item, const QString& sectionId, const QString& serverId,
                         const Clock& clock = Clock::system());
// "UserData" with "IsFavorite" must be present.
Album parseEmbyAlbum(const QJsonObject& item, const QString& sectionId, const QString& serverId,
                     const Clock& clock = Clock::system());
// An artist without "UserData" is not starred.
Artist parseJellyfinArtist(const QJsonObject& item, const QString& sectionId, const QString& serverId,
                           bool emby = false, const Clock& clock = Clock::system());
Playlist parseJellyfinPlaylist(const QJsonObject& item, const QString& owner, const QString& sectionId,
                               const QString& serverId, bool emby = false, const Clock& clock = Clock::system());
// Only Emby lists folders, so the server type is always "emby".
Folder parseJellyfinFolder(const QJsonObject& item, const QString& sectionId, const QString& serverId);

// Ticks of 100 ns (an integer or a real) rounded up to whole seconds.
qint64 ticksToWholeSeconds(const QJsonValue& ticks, QLatin1String what);

} // namespace velorin
