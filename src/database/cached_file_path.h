#pragma once

#include <QString>

namespace velorin {

// The audio cache's "songs" folder, under the temporary folder.
QString audioCacheSongsFolder();

// The one reading of local_song.cached_file_path: a relative path lies inside the audio
// cache's "songs" folder, an absolute path (a download) is used as it is.
QString resolveCachedFilePath(const QString& storedPath);

// Where a download is written until it is complete; never a name a finished file could have.
QString partialDownloadPath(const QString& finalPath);

} // namespace velorin
