#pragma once

#include "base/clock.h"
#include "model/album.h"
#include "model/artist.h"
#include "model/folder.h"
#include "model/playlist.h"
#include "model/song.h"
#include "model/xml_node.h"

namespace velorin {

// Readers of one element of a Plex Media Server reply (serverType "plex"). The server's own
// rating scale (0 to 10) is kept; a rating of exactly 10 is a favourite. Strict integer
// attributes and unreadable times throw ReadError. `clock` gives the time of reading, used where
// a favourite or a record has no time of its own.

// Needs a "Media" child with a "Part" child; `mediaSourceId` is the part key followed by the
// ids of the lyric streams, joined with ",".
Song parsePlexTrack(const XmlNode& element, const QString& sectionId, const QString& serverId,
                    const Clock& clock = Clock::system());
Album parsePlexAlbum(const XmlNode& element, const QString& sectionId, const QString& serverId,
                     const Clock& clock = Clock::system());
Artist parsePlexArtist(const XmlNode& element, const QString& sectionId, const QString& serverId);
Playlist parsePlexPlaylist(const XmlNode& element, const QString& sectionId, const QString& serverId,
                           const QString& owner, const Clock& clock = Clock::system());
// The id is what follows the last "=" of the key ("…/folder?parent=123" → "123").
Folder parsePlexFolder(const XmlNode& element, const QString& sectionId, const QString& serverId);

} // namespace velorin
