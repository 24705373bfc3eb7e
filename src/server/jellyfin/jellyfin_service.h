#pragma once

#include "server/jellyfin/media_browser_service.h"

namespace velorin {

// The Jellyfin client. Playlists are listed without sections, edits re-login on a 401, and
// lyrics come from the server's lyric endpoint. Jellyfin lists no folders (the interface's
// empty page).
class JellyfinService final : public MediaBrowserService {
    Q_OBJECT
public:
    JellyfinService(ServerConfig& server, HttpClient* httpClient);

    MusicServerType kind() const override { return MusicServerType::jellyfin; }

    QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // True when the server answered 204.
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override;
};

} // namespace velorin
