/*
 * Turns a request for one page of a song list into rows. planSongPage first maps the list kind to
 * an operation, filters and sort order, without reading anything; fetchSongListPage then carries
 * out that plan against the current music server and awaits the answer. Rows come back in one of
 * three shapes: mixed list items, plain songs, or row keys alone. Songs without local state get it
 * attached before the page is returned, except in the keys-only answer. The small predicates at
 * the end match rows against a keyword or filter.
 */
#include "pages/lists/song_page_request.h"

#include "base/formatters.h"
#include "cache/cached_songs.h"
#include "model/app_localizations.h"
#include "server/data/recommendations.h"
#include "server/data/song_data.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

namespace velorin {

// Works only from its two arguments, so the same request and sort settings give the same plan. A
// kind that no branch matches keeps the operation SongPagePlan starts with.
SongPagePlan planSongPage(const SongPageRequest& request, const SortTypeSettings& sorts)
{
    SongPagePlan plan;
    // Trimming only decides whether there is a keyword: "  " adds no filter, while " abc" is
    // passed on with its leading space.
    if (!request.keyword.trimmed().isEmpty())
        plan.filters << FilterItem{FilterType::keyword, request.keyword};
    if (request.filter)
        plan.filters << *request.filter;

    const QString& kind = request.pageInfo.type;
    const QString& id = request.pageInfo.id;
    // Shared by the kinds read through the general songs query. Random goes before the given sort,
    // so a random request sorted by rating yields {random, ratingDesc}; callers may append further
    // tie-breakers afterwards.
    auto songsWith = [&](SortType sort) {
        plan.operation = SongPageOperation::songs;
        if (request.random)
            plan.sorts << SortType::random;
        plan.sorts << sort;
        plan.force = request.forceServer;
    };
    if (kind == QLatin1String("local_music")) {
        plan.operation = SongPageOperation::cachedSongs;
        plan.sorts = {sorts.localSongSortType};
    } else if (kind == QLatin1String("suggest")) {
        plan.operation = SongPageOperation::recommendedSongs;
        plan.sorts = {sorts.suggestSongSortType};
    } else if (kind == QLatin1String("song_list")) {
        plan.operation = SongPageOperation::songsInPlaylist;
        plan.sorts = {sorts.songListSongSortType};
    } else if (kind == QLatin1String("folder")) {
        plan.operation = SongPageOperation::folders;
        // A blank id adds no folder filter, so the folder query runs with at most the keyword and
        // the request's own filter.
        if (!id.trimmed().isEmpty())
            plan.filters << FilterItem{FilterType::folder, id};
    } else if (kind == QLatin1String("artist_song")) {
        songsWith(SortType::ratingDesc);
        // songs of one rating (most are unrated) by album, oldest first, and track: rows that
        // tie on the rating alone would come in the reverse of their storing order
        plan.sorts << SortType::publishTimeAsc << SortType::albumAsc;
        plan.filters << FilterItem{FilterType::artist, id};
    } else if (kind == QLatin1String("all_music")) {
        songsWith(sorts.allSongSortType);
    } else if (kind == QLatin1String("starred_music")) {
        songsWith(sorts.starredSongSortType);
        plan.filters << FilterItem{FilterType::favorite, true};
    } else if (kind == QLatin1String("album")) {
        songsWith(sorts.albumSongSortType);
        plan.filters << FilterItem{FilterType::album, id} << FilterItem{FilterType::albumName, request.pageInfo.pageTitle};
    } else if (kind == QLatin1String("genre")) {
        songsWith(sorts.genreSortType);
        plan.filters << FilterItem{FilterType::genre, id};
        // Must follow songsWith, which sets force from the request and would overwrite this.
        plan.force = true;
    }
    return plan;
}

namespace {

// Takes the page by value so each song can be moved into its list item; the paging numbers are
// carried over unchanged.
PagedResult<SongListItem> asListItems(PagedResult<SongRow> songs)
{
    PagedResult<SongListItem> out;
    out.items.reserve(songs.items.size());
    for (SongRow& song : songs.items)
        out.items << SongListItem(std::move(song));
    out.total = songs.total;
    out.page = songs.page;
    out.pageSize = songs.pageSize;
    return out;
}

} // namespace

// The request is taken by value because the coroutine may suspend: its frame then owns the copy,
// whatever the caller does with its own. Without a server or an operation the answer is nullopt,
// which differs from an empty page.
QCoro::Task<std::optional<SongPage>> fetchSongListPage(SongPageRequest request)
{
    const GlobalSettings& settings = GlobalSettings::instance();
    const SongPagePlan plan = planSongPage(request, settings.sortType);
    const auto server = musicServiceManager().currentMusicServer();
    if (plan.operation == SongPageOperation::none || !server)
        co_return std::nullopt;

    SongPage page;
    switch (plan.operation) {
    case SongPageOperation::none:
        co_return std::nullopt;
    case SongPageOperation::cachedSongs: {
        page.result = asListItems(co_await cachedSongsPage(*server, plan.filters, request.page, request.pageSize,
                                                           plan.sorts.value(0)));
        // Songs with no known file size add 0: sizes of 3000, unset and 2000 sum to 5000.
        qint64 bytes = 0;
        for (const SongListItem& item : page.result.items)
            if (const auto* song = std::get_if<SongRow>(&item))
                bytes += localFileSize(*song);
        const QString size = formatFileSize(bytes, 2);
        page.pageSubTitle = appLocalizations().pick(QStringLiteral("Total space occupied: ") + size,
                                                    QStringLiteral("共计占用 ") + size + QStringLiteral(" 空间"));
        break;
    }
    case SongPageOperation::recommendedSongs:
        page.result = asListItems(co_await recommendedSongs(server, plan.sorts.value(0),
            qint64(settings.player.longAudioMinDuration) * 60, settings.dataFetch.suggestionSize,
            settings.dataFetch.suggestionListId, false, plan.filters));
        break;
    case SongPageOperation::songsInPlaylist:
        page.result = asListItems(co_await songsInPlaylist(server, request.pageInfo.id, request.pageInfo.pageTitle,
                                                           request.pageSize, plan.sorts.value(0), request.page));
        break;
    case SongPageOperation::folders:
        page.result = co_await foldersExt(server, plan.filters, request.page, request.pageSize);
        break;
    case SongPageOperation::songs: {
        SongsOptions options;
        options.force = plan.force;
        options.filters = plan.filters;
        options.sortTypes = sortList(plan.sorts);
        options.page = request.page;
        // Keys suffice only for an unpaged read (pageSize below 1) in the planned order; a random
        // or paged request falls through to reading the songs.
        if (request.keysOnly && request.pageSize < 1 && !request.random) {
            QStringList keys = co_await songKeys(server, options);
            // The count is taken before the keys are moved into the page.
            page.result.total = keys.size();
            page.result.page = 1;
            page.songKeys = std::move(keys);
            co_return page;
        }
        PagedResult<SongRow> read = co_await songs(server, request.pageSize, options);
        // Here the songs go to page.songs and result.items stays empty; only the paging numbers
        // are in result.
        if (request.songsAsRead) {
            page.result.total = read.total;
            page.result.page = read.page;
            page.result.pageSize = read.pageSize;
            page.songs = std::move(read.items);
        } else {
            page.result = asListItems(std::move(read));
        }
        break;
    }
    }
    if (page.songs) {
        // Songs are awaited one after another, in list order.
        for (SongRow& song : *page.songs)
            if (!song.local)
                co_await song.attachLocalSong();
        co_return page;
    }
    // Rows read from the database carry their local state already; rows from a server may not.
    for (SongListItem& item : page.result.items)
        if (auto* song = std::get_if<SongRow>(&item); song && !song->local)
            co_await song->attachLocalSong();
    co_return page;
}

// Case-sensitive, and an empty keyword matches every song. Artists are matched as one joined
// string, so "Ann/Bob" finds a song by Ann and Bob in that order.
bool songMatchesKeyword(const QString& keyword, const SongRow& song)
{
    return song.title.contains(keyword) || song.album.contains(keyword)
        || song.artists.join(QLatin1Char('/')).contains(keyword);
}

bool folderMatchesKeyword(const QString& keyword, const FolderRow& folder)
{
    return folder.folderName.contains(keyword);
}

bool isNotFolderFilter(const FilterItem& filter) { return filter.type != FilterType::folder; }

qint64 localFileSize(const SongRow& song)
{
    // Both a song without local state and one whose cached size is unset count as 0.
    return song.local ? song.local->cacheFileSize.value_or(0) : 0;
}

} // namespace velorin
