#pragma once

#include "model/paged_result.h"

#include "support/database_fixture.h"
#include "support/stub_music_service.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace velorin::test {

// A client of any kind that records every data call and answers from scripted handlers.
// A call without a handler fails, as a server error would.
class ScriptedService : public StubMusicService {
public:
    // A server "S1" (or `serverId`) with section "default", its configuration kept alive here.
    static std::shared_ptr<ScriptedService> make(MusicServerType kind, bool directMode,
        const QString& serverId = QStringLiteral("S1"), const QString& sectionId = QStringLiteral("default"));

    ScriptedService(MusicServerType kind, std::shared_ptr<ServerConfig> config);

    QStringList calls;   // operation names in call order
    QList<SongQuery> songQueries;
    QList<AlbumQuery> albumQueries;
    QList<ArtistQuery> artistQueries;
    QStringList keys;    // the id or name argument of the single-item calls
    struct PlaylistSongsCall {
        QString playlistId;
        int page = 0;
        int pageSize = 0;
        QList<SortOption> sorts;
    };
    QList<PlaylistSongsCall> playlistSongsCalls;
    QList<SearchOptions> searchOptions;

    std::function<PagedResult<Song>(const SongQuery&)> onGetSongs;
    std::function<PagedResult<Album>(const AlbumQuery&)> onGetAlbums;
    std::function<PagedResult<Artist>(const ArtistQuery&)> onGetArtists;
    std::function<std::optional<Album>(const QString&)> onGetAlbum;
    std::function<std::optional<Artist>(const QString&)> onGetArtistInfo;
    std::function<PagedResult<Playlist>(int)> onGetPlaylists;
    std::function<std::optional<Playlist>(const QString&)> onGetPlaylist;
    std::function<PagedResult<Song>(const PlaylistSongsCall&)> onGetPlaylistSongs;
    std::function<std::optional<Song>(const QString&)> onGetSong;
    std::function<PagedResult<FolderEntry>(int page, std::optional<QString> folderId, int pageSize)> onGetFolderItems;
    std::function<SearchResult(const QString&)> onSearch;

    QCoro::Task<bool> login() override { co_return true; }
    QCoro::Task<bool> pingHost(std::optional<QString>) override { co_return true; }
    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override;
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override;
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString artistId) override;
    QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize,
        QList<SortOption> sortOptions) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<PagedResult<FolderEntry>> getFolderItems(int page, std::optional<QString> folderId, int pageSize) override;
    QCoro::Task<SearchResult> serverSearch(QString searchText, SearchOptions options) override;

    int callCount(const QString& operation) const { return int(calls.count(operation)); }

private:
    std::shared_ptr<ServerConfig> m_config;
};

// What a server answers when it is down.
class ScriptedFailure : public std::runtime_error {
public:
    explicit ScriptedFailure(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Records of `kind` on server S1 (or the given one), section "default", with the required fields.
Song songOf(const QString& itemId, MusicServerType kind = MusicServerType::subsonic,
    const QString& serverId = QStringLiteral("S1"), const QString& sectionId = QStringLiteral("default"));
Album albumOf(const QString& itemId, const QString& title, MusicServerType kind = MusicServerType::subsonic,
    const QString& serverId = QStringLiteral("S1"));
Artist artistOf(const QString& itemId, const QString& name, MusicServerType kind = MusicServerType::subsonic,
    const QString& serverId = QStringLiteral("S1"));
Playlist playlistOf(const QString& itemId, const QString& name, MusicServerType kind = MusicServerType::subsonic,
    const QString& serverId = QStringLiteral("S1"));

using DataFixture = DatabaseFixture;

} // namespace velorin::test
