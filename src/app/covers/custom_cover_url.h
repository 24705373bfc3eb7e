#pragma once

#include "settings/server_enums.h"

#include <QString>

namespace velorin {

// A text percent-encoded as a URI component: only letters, digits and - _ . ! ~ * ' ( ) stay.
QString encodeUriComponent(const QString& text);

// The custom cover API's address for an item: the base without one trailing "/", then
// "?artist=" and the artist, and for an album "&album=" and the album, each encoded as a
// URI component. "" when the base is empty.
QString customCoverUrl(const QString& base, CoverType type, const QString& artist, const QString& album);

} // namespace velorin
