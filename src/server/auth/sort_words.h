#pragma once

#include "server/auth/sort_option.h"
#include "settings/server_enums.h"

#include <QList>
#include <QString>

namespace velorin {

// The kind's own word for a sort field.
QString serverSortKey(Sort sort, MusicServerType kind);
// The kind's order word for the option's direction ("true"/"false" for Subsonic, ":asc"/":desc" for Plex, …).
QString serverSortOrder(const SortOption& option, MusicServerType kind);

// The sort-by word of one option for Emby and for Jellyfin; the direction is not read.
QString embySortBy(const SortOption& option);
QString jellyfinSortBy(const SortOption& option);

} // namespace velorin
