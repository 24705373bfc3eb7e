#pragma once

#include "base/network_state.h"
#include "model/enums.h"
#include "settings/play_mode_settings.h"
#include "settings/server_enums.h"
#include "settings/sort_type_settings.h"

#include <QString>

#include <optional>

namespace velorin {

// The current server as the list rules see it: its kind and whether it is in direct mode.
// None means no server is current.
struct ListServer {
    MusicServerType kind = MusicServerType::subsonic;
    bool directMode = false;
};

// Whether the in-list search, the filter button and the sort choice are offered for a kind of list.
bool canSearchList(const std::optional<ListServer>& server, const QString& kind);
bool canFilterList(const std::optional<ListServer>& server, const QString& kind);
bool canSortList(const std::optional<ListServer>& server, const QString& kind);
bool canFilterMultipleVersions(const std::optional<ListServer>& server, const QString& kind);
bool canFilterDecade(const std::optional<ListServer>& server, const QString& kind);
bool canFilterFileType(const std::optional<ListServer>& server, const QString& kind);

// The stored order of a list kind; none for kinds that keep no order (artist songs, genres).
std::optional<SortType> currentSortOfList(const SortTypeSettings& settings, const QString& kind);
// Stores `sort` as the kind's order; false (nothing stored) for kinds without one.
bool storeSortOfList(SortTypeSettings& settings, const QString& kind, SortType sort);

// The stored play mode of a list kind; `all` for kinds that keep none.
PlayMode playModeForList(const PlayModeSettings& settings, const QString& kind);
// Stores the mode for the kind (albums and playlists share one entry); false for kinds without one.
bool storePlayModeOfList(PlayModeSettings& settings, const QString& kind, PlayMode mode);

// The key a page compares with the play queue's id: the bare kind for all, local and starred
// songs; kind "=" id for suggestions, albums, playlists, folders, artists and genres; "" for
// every other kind.
QString listKeyOf(const QString& kind, const QString& id);

// Whether locating is offered: always for the queue's own list, else with a current server
// that is not Audio Station.
bool canLocate(bool queueIsThisList, const std::optional<ListServer>& server);

// The number a list shows on its row at `row` (from 0): the row's own position, in full, so
// neighbouring rows of a long list never read alike.
QString rowNumberText(qint64 row);

// Whether playing must first ask about streaming over a mobile network.
bool needsMobileNetworkPrompt(const QString& kind, std::optional<ConnectivityType> connectivity,
                              bool allowMobileStream);

// The current server of the program, or none.
std::optional<ListServer> currentListServer();

} // namespace velorin
