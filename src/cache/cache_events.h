#pragma once

#include <QString>

namespace velorin {

// A streamed song was written to the audio cache completely and its tags hold lyric text;
// the play queue controller keeps that text as the song's saved lyric.
struct SongCachedEvent {
    QString songId; // the song's row id
    QString lyric;
};

// The proxy finished streaming a song into the cache (the next song may be pre-cached now).
struct SongStreamCompletedEvent {
    QString songId;
};

} // namespace velorin
