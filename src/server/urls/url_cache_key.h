#pragma once

#include <QString>

namespace velorin {

// The image-cache key of a cover URL: its path, "?" and its query (the "?" even when the
// query is empty), with a leading "/". Scheme, host and port are left out, so one cover over
// two lines of a server has one key; so is every credential ("u", "t", "s", "p", "v", "c",
// "f", "_sid", "X-Plex-Token", "api_key"), also inside Plex's nested "url" value, so a salted
// or session-bound URL keeps one key across calls and no secret names a cache file.
QString urlCacheKey(const QString& url);

} // namespace velorin
