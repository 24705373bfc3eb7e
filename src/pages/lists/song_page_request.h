#pragma once

#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "player/page_info.h"
#include "server/data/folder_data.h"
#include "settings/data_fetch_settings.h"
#include "settings/player_settings.h"
#include "settings/sort_type_settings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

// One row of a song list: a song, or a sub-folder of a folder list.
using SongListItem = FolderListItem;

// What one page load of a song list asks for.
struct SongPageRequest {
    PageInfo pageInfo;
    QString keyword;                    // in-list search text; blank means none
    std::optional<FilterItem> filter;   // the one active filter
    int page = 1;
    int pageSize = 100;                 // 0: every row
    bool random = false;                // random order first (filling a shuffled queue)
    bool forceServer = false;
    // A page of songs only may come in SongPage::songs as read, not wrapped into the items
    // (a whole long list: each wrapping moves every row).
    bool songsAsRead = false;
    // A whole list (page size 0) may answer with the songs' row keys only, in SongPage::songKeys,
    // where the loader reads them without the rows.
    bool keysOnly = false;
};

// A loaded page, with the list's new subtitle when the load rewrites it (local music).
struct SongPage {
    PagedResult<SongListItem> result;
    std::optional<QString> pageSubTitle;
    // The rows, when asked for as read and they are all songs; the items are then empty.
    std::optional<QList<SongRow>> songs;
    // The row keys of every row, in order, when asked for keys only and the loader gave them;
    // the items and the songs are then empty.
    std::optional<QStringList> songKeys;
};

// Loads one page; none when the list kind has no loader or no server is current.
using SongPageFetcher = std::function<QCoro::Task<std::optional<SongPage>>(SongPageRequest)>;

// Which data operation serves a list kind, with which sorts, filters and force flag.
enum class SongPageOperation { none, cachedSongs, recommendedSongs, songsInPlaylist, folders, songs };
struct SongPagePlan {
    SongPageOperation operation = SongPageOperation::none;
    QList<SortType> sorts;
    QList<FilterItem> filters;
    bool force = false;
};
SongPagePlan planSongPage(const SongPageRequest& request, const SortTypeSettings& sorts);

// The loader of every list: the plan carried out against the current server and the database.
QCoro::Task<std::optional<SongPage>> fetchSongListPage(SongPageRequest request);

// The search text as a keyword filter narrows a song by title, then album, then the artist
// names joined with "/": a plain substring test.
bool songMatchesKeyword(const QString& keyword, const SongRow& song);
bool folderMatchesKeyword(const QString& keyword, const FolderRow& folder);
// Every filter but a folder one carries into a sub-folder query.
bool isNotFolderFilter(const FilterItem& filter);
// The size of the song's local file as its local row records it; 0 when unknown.
qint64 localFileSize(const SongRow& song);

} // namespace velorin
