#pragma once

#include "database/sql_filters.h"
#include "model/enums.h"
#include "settings/server_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace velorin {

// What the albums page's filter and sort menus depend on: the current server (kind and
// direct mode), the page's genre and the text set.
struct AlbumMenuContext {
    bool hasServer = false;
    MusicServerType kind = MusicServerType::subsonic; // subsonic without a current server
    bool directMode = false;
    bool hasGenre = false;
    bool chinese = false;
};

// One entry of a menu or a choice panel. `filter` (panels and the Starred entry) is what
// choosing it makes active; `sort` is the sort menu's order.
struct AlbumMenuEntry {
    QString key;
    QString text;
    bool enabled = true;
    bool checked = false;
    std::optional<FilterItem> filter;
    std::optional<SortType> sort;
};

bool isDecadeFilterEnabled(const AlbumMenuContext& context);
bool isAlbumTypeFilterEnabled(const AlbumMenuContext& context);

// The filter menu's entries that are shown, in order: "starred", "rating", "decade",
// "albumType", "clear". Built afresh each time the menu opens.
QList<AlbumMenuEntry> buildAlbumFilterMenu(const AlbumMenuContext& context, const std::optional<FilterItem>& active);
QString ratingPanelTitle(bool chinese);
QString decadePanelTitle(bool chinese);
QString albumTypePanelTitle(bool chinese);
// 5 to 1 stars, then unrated (0).
QList<AlbumMenuEntry> buildRatingPanel(const std::optional<FilterItem>& active, bool chinese);
// The decades from that of `currentYear` down to 1970.
QList<AlbumMenuEntry> buildDecadePanel(const std::optional<FilterItem>& active, int currentYear, bool chinese);
QList<AlbumMenuEntry> buildAlbumTypePanel(const AlbumMenuContext& context, const std::optional<FilterItem>& active);

// Every SortType but those a Subsonic server in direct mode cannot order albums by.
QList<SortType> supportedAlbumSorts(const AlbumMenuContext& context);
// The eight album orders; the current one is checked and disabled.
QList<AlbumMenuEntry> buildAlbumSortMenu(const AlbumMenuContext& context, SortType current);

} // namespace velorin
