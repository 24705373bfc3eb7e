#pragma once

namespace velorin {

// The pages around one song and the library tools: details, lyrics, text viewer, duplicates
// and unorganized songs.
void registerSongToolPages();

} // namespace velorin
