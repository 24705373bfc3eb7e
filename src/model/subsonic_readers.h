#pragma once

#include "base/clock.h"
#include "model/album.h"
#include "model/artist.h"
#include "model/genre.h"
#include "model/playlist.h"
#include "model/song.h"
#include "model/xml_node.h"

namespace velorin {

// Readers of one element of a Subsonic XML reply (serverType "subsonic", sectionId "default").
// A number attribute that is not a decimal number throws ReadError. `clock` gives the time
// used where the reply has no creation date.
Song parseSubsonicSong(const XmlNode& element, const QString& serverId, const Clock& clock = Clock::system());
Album parseSubsonicAlbum(const XmlNode& element, const QString& serverId, const Clock& clock = Clock::system());
Artist parseSubsonicArtist(const XmlNode& element, const QString& serverId);
Playlist parseSubsonicPlaylist(const XmlNode& element, const QString& serverId, const Clock& clock = Clock::system());
Genre parseSubsonicGenre(const XmlNode& element, const QString& serverId);

} // namespace velorin
