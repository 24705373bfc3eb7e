#pragma once

#include "model/enum_meta.h"

#include <QString>

#include <optional>

namespace velorin {

// Enumerations that travel with the server configuration, the settings and requests.
// Stored by index: the declaration order is the storage format.

// The server kind; its request tag is the value name ("audioStation").
VELORIN_ENUM(MusicServerType, subsonic, navidrome, jellyfin, emby, audioStation, plex)

// "Subsonic", "Navidrome", ... as the window names the kinds.
QString serverKindDisplayName(MusicServerType kind);

// Stream and download quality. Not ordered by bit rate: `higher` (256) follows `low`.
VELORIN_ENUM(AudioQuality, origin, high, standard, low, higher, unknown)

// The format the server transcodes into.
VELORIN_ENUM(AudioFormat, origin, mp3, aac, opus)

// The kind of picture a cover request asks for; never stored.
VELORIN_ENUM(CoverType, album, artist, song)

// Kilobits per second asked for; 0 for `origin` (no transcoding); `unknown` behaves like `standard`.
int audioQualityKbps(AudioQuality quality);
// Bits per second as Jellyfin and Emby take it ("320000"); none for `origin`.
std::optional<QString> audioQualityBitsText(AudioQuality quality);

} // namespace velorin
