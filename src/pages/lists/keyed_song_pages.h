#pragma once

#include "pages/lists/song_page_request.h"

#include <QStringList>

namespace velorin {

// The loader of a list whose songs are known by their row keys, in order (a search's songs):
// each page reads only its own rows from the database, so the list keeps the keys and the rows
// near the view instead of every row. A whole-list read may answer with the keys alone; a
// random read takes the keys shuffled. Keys whose songs are gone are left out of their page.
SongPageFetcher songPagesOfKeys(QStringList keys);

} // namespace velorin
