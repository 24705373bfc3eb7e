#pragma once

#include "model/paged_result.h"
#include "server/music_service_types.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velorin {

class MusicService;

// Songs and albums fetched per request by the list-based search of Emby and Jellyfin.
inline constexpr int kSearchPageSize = 500;

// serverSearch of the kinds without a search call, from three list calls that run side by side.
// Emby and Jellyfin: songs and albums page by page (500 each, the client's default sort) and
// the artists in one call without limit. Any failure fails the whole search, after the other
// collections have finished.
QCoro::Task<SearchResult> pagedListSearch(MusicService& client, QString keyword);

// Navidrome: one call each with size 0 (everything at once); songs and albums by title ascending.
QCoro::Task<SearchResult> singleListSearch(MusicService& client, QString keyword);

} // namespace velorin
