#pragma once

#include "base/clock.h"
#include "model/album.h"
#include "model/artist.h"
#include "model/genre.h"
#include "model/playlist.h"
#include "model/song.h"
#include "model/xml_node.h"

#include <QJsonObject>

namespace velorin {

// Readers of one element of a Subsonic XML reply (serverType "subsonic", sectionId "default").
// A number attribute that is not a decimal number throws ReadError. `clock` gives the time
// used where the reply has no creation date.
Song parseSubsonicSong(const XmlNode& element, const QString& serverId, const Clock& clock = Clock::system());
// The same song from an object of the JSON form of the API (attributes as members, child
// elements as arrays of objects); the same data gives the same Song.
Song parseSubsonicJsonSong(const QJsonObject& object, const QString& serverId, const Clock& clock = Clock::system());
// A member of such an object as the XML attribute's text would read: texts as they are, numbers
// and booleans as printed; absent for a missing or null member, an object or an array.
std::optional<QString> subsonicJsonText(const QJsonObject& object, const char* name);
Album parseSubsonicAlbum(const XmlNode& element, const QString& serverId, const Clock& clock = Clock::system());
Album parseSubsonicJsonAlbum(const QJsonObject& object, const QString& serverId, const Clock& clock = Clock::system());
Artist parseSubsonicArtist(const XmlNode& element, const QString& serverId);
Playlist parseSubsonicPlaylist(const XmlNode& element, const QString& serverId, const Clock& clock = Clock::system());
Genre parseSubsonicGenre(const XmlNode& element, const QString& serverId);

} // namespace velorin
