#pragma once

#include <QString>

namespace velorin {

// The lyric text stored in an audio file's tags: ID3v2 USLT, Xiph "LYRICS" (FLAC, Ogg
// Vorbis / Opus) or MP4 "©lyr". Empty when the tags hold none.
// Throws std::runtime_error when the file cannot be read as audio.
QString readLyricsFromTags(const QString& path);

} // namespace velorin
