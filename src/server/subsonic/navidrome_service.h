#pragma once

#include "server/subsonic/subsonic_family_service.h"

namespace velorin {

// The client of a Navidrome server: lists, items, playlists and lyrics through the native API
// ("api/", bearer token, X-Total-Count), the rest through the Subsonic API with JSON replies.
class NavidromeService : public SubsonicFamilyService {
    Q_OBJECT
public:
    static constexpr int kTokenLifetimeMinutes = 30;

    NavidromeService(ServerConfig& server, HttpClient* httpClient, QObject* parent = nullptr,
                     const Clock& clock = Clock::system());

    MusicServerType kind() const override { return MusicServerType::navidrome; }

    // The sign-in request, once more on another host after a connection time-out.
    QCoro::Task<bool> login() override;
    // POST "auth/login"; stores the token, its expiry and the configuration.
    QCoro::Task<bool> signInRequest();
    // The same sign-in on a plain HTTP client, so a refusal cannot start another re-login.
    QCoro::Task<bool> relogin() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;

    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override;
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override;
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query = {}) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    // The whole album: page size 0, by album order.
    QCoro::Task<PagedResult<Song>> getAlbumSongs(QString albumId, int pageSize = 0, int page = 1) override;
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString artistId) override;
    QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    // Without sort options the entries come in playlist order.
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                    QList<SortOption> sortOptions) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<QList<Genre>> getGenres() override;
    QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count = 0) override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override;
    // The three list calls side by side, each with everything that matches.
    QCoro::Task<SearchResult> serverSearch(QString searchText, SearchOptions options = {}) override;

    QCoro::Task<> scrobble(QString songId, bool submission, qint64 playedAtMs) override;
    QCoro::Task<bool> setRating(int rating, RatingTarget target) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // Additions, removals (by entry id) and a rename, each its own request, in that order; true
    // only when every one of them answered 200.
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;

protected:
    void checkSubsonicApiAnswer(const HttpResponse& response) override;

private:
    QCoro::Task<HttpResponse> nativeSend(QByteArray method, QString path, QueryItems query = {},
                                         QByteArray jsonBody = {});
    QCoro::Task<PagedResult<Song>> songsByGenre(QString genre, int page, int pageSize);
    void acceptToken(const QJsonObject& answer);
};

} // namespace velorin
