#pragma once

#include "model/enum_meta.h"

#include <optional>

namespace velorin {

struct ServerSortKey;

// The field a server list is sorted by; never stored.
VELORIN_ENUM(Sort, random, recentAdd, productionYear, recentPlay, oftenPlay, title, album, artist, rating, starTime, id)

VELORIN_ENUM(ListSortOrder, asc, desc)

// A server-side sort request.
struct SortOption {
    Sort sort = Sort::recentAdd;
    bool descending = false;

    bool operator==(const SortOption&) const = default;
};

// The database layer names the sort field by text; absent for a name that is no Sort value.
std::optional<SortOption> toSortOption(const ServerSortKey& key);

} // namespace velorin
