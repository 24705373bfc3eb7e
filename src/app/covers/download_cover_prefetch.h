#pragma once

#include "database/song_row.h"

#include <memory>

namespace velorin {

class MusicService;

// Puts a downloaded song's cover into the image cache (not awaited); a failure is only logged.
void prefetchDownloadCover(SongRow song, std::shared_ptr<MusicService> server);

} // namespace velorin
