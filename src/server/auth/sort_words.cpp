/*
 * Translates a sort field and direction into the words each server kind understands. Fields go
 * through one table, with a row per Sort value and a column per server family; directions go
 * through a switch, as they do not depend on the field. A sort named by text enters through
 * toSortOption, whose result can be passed on to the other functions. Title descending for Plex,
 * for example, gives the key "titleSort" and the order ":desc".
 */
#include "server/auth/sort_words.h"

#include "database/sql_filters.h"

namespace velorin {

namespace {

// Columns: subsonic, navidrome, jellyfin and emby, audioStation, plex.
struct SortWords {
    const char* subsonic;
    const char* navidrome;
    const char* mediaBrowser;
    const char* audioStation;
    const char* plex;
};

// In declaration order of Sort. The subsonic words are getAlbumList2 types: a sort that has no
// type of its own there asks the alphabetical list, and the year sort adds its year range.
constexpr SortWords kWords[] = {
    {"random", "random", "Random", "random", "random"},
    {"newest", "createdAt", "DateCreated", "time", "addedAt"},
    {"byYear", "minYear", "PremiereDate,ProductionYear", "year", "year"},
    {"recent", "play_date", "DatePlayed", "name", "lastViewedAt"},
    {"frequent", "play_count", "PlayCount", "name", "lastViewedAt"},
    {"alphabeticalByName", "title", "SortName", "title", "titleSort"},
    {"alphabeticalByName", "album", "Album", "name", "album.titleSort"},
    {"alphabeticalByArtist", "albumArtist", "Artist", "display_artist", "highest"},
    {"highest", "rating", "CommunityRating", "avg_rating", "ratingCount"},
    {"alphabeticalByName", "starredAt", "SortName", "name", "lastRatedAt"},
    {"alphabeticalByName", "id", "SortName", "id", "id"},
};
// Catches a Sort value added without a row, or a row too many. It cannot see rows in the wrong
// order, so a new value needs its row at the same position as in the enum.
static_assert(std::size(kWords) == enumCount<Sort>());

} // namespace

std::optional<SortOption> toSortOption(const ServerSortKey& key)
{
    // The text must name a Sort value: "rating" with descending set gives {rating, true}, while
    // "genre" gives nothing.
    const auto sort = enumFromName<Sort>(key.sort);
    if (!sort)
        return std::nullopt;
    return SortOption{*sort, key.descending};
}

QString serverSortKey(Sort sort, MusicServerType kind)
{
    // The enum value is the row number. Rating is the ninth value, so index 8 is read, and Audio
    // Station gets "avg_rating" from it.
    const SortWords& words = kWords[enumIndex(sort)];
    switch (kind) {
    case MusicServerType::subsonic:
        return QString::fromLatin1(words.subsonic);
    case MusicServerType::navidrome:
        return QString::fromLatin1(words.navidrome);
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return QString::fromLatin1(words.mediaBrowser);
    case MusicServerType::audioStation:
        return QString::fromLatin1(words.audioStation);
    case MusicServerType::plex:
        return QString::fromLatin1(words.plex);
    }
    // Reached only by a value outside the enumerators; no case is missing above, and leaving out a
    // default lets the compiler warn when a new kind has none.
    return QString::fromLatin1(words.subsonic);
}

QString serverSortOrder(const SortOption& option, MusicServerType kind)
{
    const bool desc = option.descending;
    switch (kind) {
    case MusicServerType::subsonic:
        // The word answers "ascending?", so it is the inverse of the flag: descending gives
        // "false".
        return desc ? QStringLiteral("false") : QStringLiteral("true");
    case MusicServerType::navidrome:
    case MusicServerType::audioStation:
        return desc ? QStringLiteral("DESC") : QStringLiteral("ASC");
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return desc ? QStringLiteral("Descending") : QStringLiteral("Ascending");
    case MusicServerType::plex:
        return desc ? QStringLiteral(":desc") : QStringLiteral(":asc");
    }
    return {};
}

// Emby and Jellyfin read the same table column, so these two give equal words for the same field.
QString embySortBy(const SortOption& option) { return serverSortKey(option.sort, MusicServerType::emby); }
QString jellyfinSortBy(const SortOption& option) { return serverSortKey(option.sort, MusicServerType::jellyfin); }

} // namespace velorin
