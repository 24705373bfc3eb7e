#pragma once

#include <QString>

namespace velorin {

// Where the Plex account service answers (sign-in and resource list), ending in "/".
// A setting of the program: tests point it at a local fake.
QString plexAccountBaseUrl();
// An empty text restores the default; a missing trailing "/" is added.
void setPlexAccountBaseUrl(const QString& baseUrl);

} // namespace velorin
