#pragma once

#include "server/jellyfin/media_browser_service.h"

namespace velorin {

// The Emby client. Playlists are listed within the selected section, playlist and item edits
// carry no re-login, lyrics come from the song's lrc subtitle stream, and folders can be browsed.
class EmbyService final : public MediaBrowserService {
    Q_OBJECT
public:
    EmbyService(ServerConfig& server, HttpClient* httpClient);

    MusicServerType kind() const override { return MusicServerType::emby; }

    QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override;
    // Songs and sub-folders in the server's order; without a folder id the selected section.
    QCoro::Task<PagedResult<FolderEntry>> getFolderItems(int page, std::optional<QString> folderId,
                                                         int pageSize) override;

protected:
    QVariantMap editExtras() override;
    QCoro::Task<bool> renamePlaylist(QString playlistId, QString name) override;
};

} // namespace velorin
