#pragma once

#include <QString>

namespace velorin {

// File names built from server data (titles, ids, suffixes) go through these helpers, so a
// server can neither climb out of a folder nor pick a hidden or oversized name.

// One safe path component: "/", "\\", NUL and control characters become "_", the marks that
// reorder text as it is shown (bidirectional controls) are dropped, leading dots
// are dropped, "." and ".." (and an empty result) become "_", and the UTF-8 form is cut to
// at most `maxBytes` bytes without splitting a character.
QString cleanFileNameComponent(const QString& name, int maxBytes = 255);

// `suffix` when it is 1 to 10 ASCII letters or digits, else `fallback` (the transcode
// format's name) under the same rule, else "mp3".
QString cleanAudioSuffix(const QString& suffix, const QString& fallback);

// The song id as it stands in a cache file name: "%", "/", "\\", "." and control characters
// are percent-encoded, so the id is recoverable and the text before the first "." is the id.
QString encodeCacheId(const QString& songId);
QString decodeCacheId(const QString& encoded);

// Cache file name for a song: encoded id, ".", cleaned suffix (at most 255 bytes).
QString cacheFileName(const QString& songId, const QString& suffix, const QString& fallbackSuffix);

// The song id of a file in the audio cache: the decoded text before the first ".".
QString songIdOfCacheFile(const QString& fileName);

// `folder` joined with `name`, or an empty text when the result's parent is not `folder`
// itself (a name with separators or dot segments).
QString pathInFolder(const QString& folder, const QString& name);

} // namespace velorin
